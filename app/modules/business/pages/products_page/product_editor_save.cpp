// The editor's one request: the whole product, POST for a new one and PUT for an edited one.
#include <QVBoxLayout>

#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/product_editor_rules.h"
#include "modules/business/pages/products_page/product_ui.h"
#include "modules/business/pages/products_page/products_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The timeout message in _saveProduct spells out 30 seconds, so a change here needs the same
// change there.
constexpr int kEditorSaveTimeoutMs = 30000;

// Zero means no override. The static local is shared by all modals in the process, so a value set
// by one test lasts until it is set again.
int& editorSaveTimeoutOverride() {
  static int ms = 0;
  return ms;
}

QWidget* editorSavingSheet(const AppLocalizations& l10n) {
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("saving_product_sheet"));
  QBoxLayout* column = product_ui::column(sheet, 16, QMargins(8, 0, 8, 32));
  column->addWidget(new DragHandle());
  column->addSpacing(24);
  column->addWidget(new TellumoLoadingIndicator(80), 0, Qt::AlignHCenter);
  column->addWidget(product_ui::text(l10n.savingProduct(), 16, 600), 0, Qt::AlignHCenter);
  column->addStretch(1);
  return sheet;
}

// Does nothing for null content or content outside a sheet, which lets the save call it on its
// failure path even when no saving sheet was opened.
void editorCloseSheetOf(QWidget* content) {
  if (!content) return;
  if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet();
}

// Expects the result of saveBody, not the editor's own variants: `variants` must be present
// because at() throws without it, and the description is read from `longDesc`, where saveBody has
// put it.
void editorLogBody(const Json& body) {
  consoleLine(QStringLiteral("💾 Saving product: status %1, %2 variant(s)")
                  .arg(QString::fromStdString(body.value("publishStatus", std::string())))
                  .arg(body.at("variants").size()));
  for (const Json& v : body.at("variants")) {
    const Json shipping = v.value("shipping", Json::object());
    const Json location = v.value("location", Json::object());
    consoleLine(
        QStringLiteral("   • %1 | %2 | %3 | price %4 | stock %5 | unit %6 | min %7 | always %8 | "
                       "%9 image(s) | %10 %11 %12 days %13 | %14, %15, %16")
            .arg(product_editor::textOf(v, "title"), product_editor::textOf(v, "subtitle"),
                 product_editor::textOf(v, "longDesc"), product_editor::textOf(v, "category"),
                 product_editor::textOf(v, "price"), product_editor::textOf(v, "stock"),
                 product_editor::textOf(v, "unit"), product_editor::textOf(v, "minOrder"),
                 product_editor::textOf(v, "alwaysAvailable"))
            .arg(v.contains("images") && v.at("images").is_array() ? v.at("images").size() : 0)
            .arg(product_editor::textOf(shipping, "incoterm"),
                 product_editor::textOf(shipping, "wagonType"),
                 product_editor::textOf(shipping, "deliveryTime"),
                 product_editor::textOf(shipping, "cleaning_certificate"),
                 product_editor::textOf(location, "street"),
                 product_editor::textOf(location, "city"),
                 product_editor::textOf(location, "country")));
  }
}

}  // namespace

void MultiStepProductModal::setSaveTimeoutForTesting(int ms) { editorSaveTimeoutOverride() = ms; }

// Runs in order: resolve the token, build the body, test its encoding, send, then report. While
// the modal lives, every ending emits saveFinished once, with true for a 200 or 201 reply and
// false otherwise. If the modal is destroyed during a wait, the coroutine ends silently.
QCoro::Task<void> MultiStepProductModal::_saveProduct() {
  // The modal can be deleted while the coroutine is suspended. `self` then turns null, so it has
  // to be tested after each co_await before a member is touched.
  QPointer self(this);
  _isStep5Valid();
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // The same token the page's deletions use, so a seller fresh from registration can save.
  const std::optional<QString> token = co_await ProductsPage::_resolveAuthToken();
  if (!self) co_return;
  if (!token) {
    _showValidationBottomSheet(l10n.authenticationError(), l10n.needToBeLoggedInToSaveProducts(),
                               QuillonGlyph::Lock);
    emit saveFinished(false);
    co_return;
  }

  // Built after the token wait, so it holds the status and variants as they are at that moment.
  // saveBody works on copies and leaves `_variants` in the editor's form for another attempt.
  const Json body = product_editor::saveBody(_publishStatus, _variants);
  std::optional<QString> failure;
  // A trial run whose text is thrown away: dump() throws on strings that are not valid UTF-8.
  // Catching that here turns it into an ordinary failure before a sheet is opened or a request is
  // sent.
  try {
    (void)body.dump();
  } catch (const std::exception& error) {
    failure = QStringLiteral("Exception: Failed to encode product data: ") +
              QString::fromUtf8(error.what());
  }
  ApiResponse reply;
  // Turns null by itself if the sheet's content is deleted during the wait, and stays null when
  // encoding failed; editorCloseSheetOf accepts both.
  QPointer<QWidget> saving;
  if (!failure) {
    editorLogBody(body);
    _saving = true;
    saving = editorSavingSheet(l10n);
    (void)QuillonBottomSheet::show(saving, this, QuillonSheetOptions{.isDismissible = false});
    ApiRequest request;
    // `_productId` decides method and path together: with an id the product is updated by PUT
    // under its own path, without one it is created by POST on the collection.
    request.method = _productId ? "PUT" : "POST";
    request.path = _productId
                       ? QStringLiteral("/api/business/products/") + ApiClient::segment(*_productId)
                       : QStringLiteral("/api/business/products");
    request.body = body;
    request.signedIn = false;
    request.token = *token;
    request.timeoutMs =
        editorSaveTimeoutOverride() > 0 ? editorSaveTimeoutOverride() : kEditorSaveTimeoutMs;
    consoleLine(QStringLiteral("📡 %1 %2").arg(QString::fromLatin1(request.method), request.path));
    // `request` is moved from here and must not be read afterwards, which is why its method and
    // path are logged first.
    reply = co_await ApiClient::send(std::move(request));
    // Must come before `_saving` is reset, since that already writes to the modal.
    if (!self) co_return;
    _saving = false;
    editorCloseSheetOf(saving);
    consoleLine(QStringLiteral("📥 Save reply: status %1").arg(reply.status));
    // The order matters because a status means something only once a reply has arrived: first the
    // timeout, then other transport errors, then the status. A 409 with {"error": "In use"} ends
    // as "Exception: In use".
    if (reply.timedOut) {
      failure = QStringLiteral("Exception: Request timed out after 30 seconds");
    } else if (!reply.answered()) {
      failure = reply.error;
    } else if (reply.status != 200 && reply.status != 201) {
      failure = QStringLiteral("Exception: ") + product_editor::saveReplyMessage(reply.body);
    }
  }
  // Encoding and request failures meet here. The modal is not closed, so the seller's entries
  // remain for another try.
  if (failure) {
    consoleLine(QStringLiteral("❌ Saving the product failed: %1").arg(*failure));
    editorCloseSheetOf(saving);
    TopNotification::error(this, l10n.errorSavingProduct() + QStringLiteral(": ") + *failure);
    emit saveFinished(false);
    co_return;
  }
  // Copied to locals because closing the sheet may destroy this modal, and the callback runs after
  // that. From the closeSheet call on, no member may be used.
  const QString status = _publishStatus;
  const auto onSaved = _onSaved;
  emit saveFinished(true);
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet();
  if (onSaved) onSaved(status);
}

}  // namespace tellumo::app
