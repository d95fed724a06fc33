// The instant payout of the whole pending balance: the checks, the confirmation, the progress
// sheet the driver cannot dismiss, the request and the refresh after it.
#include <QPointer>
#include <QVBoxLayout>
#include <limits>

#include "modules/movexa/pages/movexa_account_page/earnings/payment_rules.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Marks the money the driver receives, and the icon above it.
const QColor kPayoutGreen(0x34, 0xC7, 0x59);

// Looks up the enclosing sheet from a widget inside it and closes it with a result. Outside a
// sheet the lookup finds nothing and the call has no effect.
void payoutCloseSheet(QWidget* inside, Json value) {
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(inside)) {
    scope->closeSheet(std::move(value));
  }
}

// One line of the confirmation box, with the label stretched so that the value sits at the right
// edge. The name goes on the value, the part that differs between payouts.
QWidget* payoutRow(const QString& label, const QString& value, const QColor& color, bool light,
                   const QString& name) {
  auto* line = ui::row(12);
  line->setContentsMargins(0, 8, 0, 8);
  line->addWidget(new ui::Text(label, 14, 500, ui::tint(light, 0.6)), 1);
  auto* shown = new ui::Text(value, 16, 700, color);
  shown->setObjectName(name);
  line->addWidget(shown);
  return ui::box(line);
}

// Lays out the question and answers through the sheet's result: true from the confirm button,
// false from cancel. The same amount text fills both the available and the received row, as the
// whole balance is paid out with no deduction shown.
QWidget* buildPayoutConfirmation(const QString& amount, bool light, const AppLocalizations& t) {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("instant_payout_confirm"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 8, 24, 0);
  column->setSpacing(12);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::DollarCircle, kPayoutGreen, 40}), 0,
                    Qt::AlignHCenter);
  auto* title = ui::wrapped(
      new ui::Text(t.tr(QStringLiteral("instantPayout")), 22, 700, ui::foreground(light)));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* subtitle = new ui::Text(t.tr(QStringLiteral("confirmPayoutDetailsDesc")), 14, 500,
                                ui::tint(light, 0.6));
  subtitle->setAlignment(Qt::AlignCenter);
  column->addWidget(subtitle);
  auto* box = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 16});
  box->column()->addWidget(payoutRow(t.tr(QStringLiteral("availableBalance")), amount,
                                     ui::foreground(light), light,
                                     QStringLiteral("payout_available")));
  auto* divider = new QWidget();
  divider->setFixedHeight(1);
  // A plain child widget does not paint its palette's window colour by itself; without this flag
  // the one-pixel line would stay invisible.
  divider->setAutoFillBackground(true);
  QPalette p = divider->palette();
  p.setColor(QPalette::Window, ui::tint(light, 0.08));
  divider->setPalette(p);
  box->column()->addWidget(divider);
  box->column()->addWidget(payoutRow(t.tr(QStringLiteral("youWillReceiveLabel")), amount,
                                     kPayoutGreen, light, QStringLiteral("payout_receive")));
  column->addWidget(box);
  auto* note = new ui::Text(t.tr(QStringLiteral("fundsTransferredImmediately")), 13, 500,
                            ui::tint(light, 0.55));
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignCenter);
  column->addWidget(note);
  QuillonButtonOptions confirm;
  confirm.label = t.tr(QStringLiteral("confirmPayout"));
  confirm.leadingIcon = QuillonIcon{QuillonGlyph::Sparkle};
  confirm.width = std::numeric_limits<double>::infinity();
  // Captures the content widget and looks for the sheet at the press, since the content is built
  // before it is placed in one.
  confirm.onPressed = [content] {
    QuillonHaptics::lightImpact();
    payoutCloseSheet(content, true);
  };
  auto* confirmButton = new QuillonButton(confirm);
  confirmButton->setObjectName(QStringLiteral("payout_confirm_button"));
  column->addWidget(confirmButton);
  QuillonButtonOptions cancel;
  cancel.label = t.tr(QStringLiteral("cancel"));
  cancel.isSecondary = true;
  cancel.width = std::numeric_limits<double>::infinity();
  cancel.onPressed = [content] {
    QuillonHaptics::lightImpact();
    payoutCloseSheet(content, false);
  };
  auto* cancelButton = new QuillonButton(cancel);
  cancelButton->setObjectName(QStringLiteral("payout_cancel_button"));
  column->addWidget(cancelButton);
  column->addSpacing(16);
  return content;
}

// Offers no button of its own; _processDriverInstantPayout closes it when the reply is in.
QWidget* buildPayoutProgress(bool light, const AppLocalizations& t) {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("instant_payout_progress"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(16);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(new TellumoLoadingIndicator(20), 0, Qt::AlignHCenter);
  auto* text = new ui::Text(t.tr(QStringLiteral("processingInstantPayoutMsg")), 15, 600,
                            ui::foreground(light));
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  return content;
}

}  // namespace

// Runs as a coroutine on the page: three checks, the confirmation, the request, then the outcome.
// Each failed check shows its own message and ends before anything is sent. The page can be
// destroyed during a suspension, so its members are touched again only after self has been tested.
QCoro::Task<void> MovexaAccountPage::_processDriverInstantPayout(bool light) {
  // Turns null when the page is destroyed, which the raw this pointer would not show.
  QPointer self(this);
  const AppLocalizations& t = l10n();
  const Json map = _userData ? *_userData : Json();
  const QString username = json::textOr(json::first(map, {"username"}));
  if (username.isEmpty()) {
    TopNotification::error(this, t.tr(QStringLiteral("authRequired")));
    co_return;
  }
  // Takes the pointer as it is, because the rule itself answers false for a missing profile.
  if (!payment::hasConnectedAccount(_userData.get())) {
    TopNotification::error(this, t.tr(QStringLiteral("addBankAccountFirst")));
    co_return;
  }
  const double amount =
      json::number(map.is_object() ? map.value("pendingPayout", Json()) : Json()).value_or(0.0);
  // Written as a negation so that NaN is refused along with zero and negative amounts, since every
  // comparison with NaN is false.
  if (!(amount > 0)) {
    TopNotification::error(this, t.tr(QStringLiteral("noBalanceAvailable")));
    co_return;
  }
  // Formatted once and reused in the success message, so the driver reads the same amount before
  // and after, even if the profile changes meanwhile.
  const QString shown = AppSettings::instance().formatCurrency(amount);
  const Json confirmed = co_await presentSheet(buildPayoutConfirmation(shown, light, t), Frame::none);
  // self is tested first because the page may have gone while the question was open. Only an exact
  // true goes on; cancel or any other result ends quietly, with no request.
  if (!self || confirmed != Json(true)) co_return;

  // Held through a QPointer because the sheet's content may be destroyed while the request runs.
  // The texts are fetched through l10n() again here, and the reference taken before the suspension
  // is not used any more.
  QPointer<QWidget> progress = buildPayoutProgress(light, l10n());
  QuillonSheetOptions options;
  options.isDismissible = false;
  (void)QuillonBottomSheet::show(progress, this, options);
  Json body = Json::object();
  // The body carries the username alone; the amount the driver confirmed is not part of the
  // request.
  body["username"] = username.toStdString();
  QCoro::Task<ApiResponse> sending =
      ApiClient::post(QStringLiteral("/api/movexa/payout/instant"), std::move(body));
  const ApiResponse reply = co_await sending;
  // Closed exactly once, whether or not the page is still there.
  if (progress) payoutCloseSheet(progress, nullptr);
  // Must stay behind the closing of the progress sheet: returning earlier would leave a sheet open
  // that the driver cannot dismiss.
  if (!self) co_return;
  const QString errorText = l10n().tr(QStringLiteral("error")) + QStringLiteral(": ");
  // The reply is judged in layers: no answer at all, an answer that is no JSON object, then the
  // status. Each layer relies on the one before, so the json member is read only once it is known
  // to be an object.
  if (!reply.answered()) {
    TopNotification::error(this, errorText + reply.error);
    co_return;
  }
  if (!reply.isObject()) {
    // An empty jsonError here means that the text did parse but gave something other than an
    // object, so a wording of its own is needed.
    TopNotification::error(this, errorText + (reply.jsonError.isEmpty()
                                                  ? QStringLiteral("The reply is not a JSON object")
                                                  : reply.jsonError));
    co_return;
  }
  if (reply.status == 200) {
    if (!json::flag(json::first(reply.json, {"success"}), json::FlagTrue)) co_return;
    // Shown before the refresh is awaited, so the driver learns the outcome without waiting for
    // the reload.
    TopNotification::success(this, QStringLiteral("✅ ") +
                                       l10n().tr(QStringLiteral("instantPayoutCompleted")) + u' ' +
                                       shown + u' ' + l10n().tr(QStringLiteral("transferred")) +
                                       u'.');
    co_await _refreshAllData();
    co_return;
  }
  // The server's own wording goes first, as it can name the cause; the general text covers replies
  // without one.
  const std::optional<QString> error = json::firstText(reply.json, {"error"});
  TopNotification::error(this, error ? *error
                                     : l10n().tr(QStringLiteral("Payout failed. Please try again.")));
}

}  // namespace tellumo::app
