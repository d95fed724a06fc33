// Past payouts: their load, one row per payout and the download of its invoice.
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/earnings/earnings_rules.h"
#include "modules/movexa/pages/movexa_account_page/earnings/invoice_file.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "shared/platform/printing_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/document_kind.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

// Fetches the payouts of the user named in the account map, builds a swipeable row for each and,
// on a swipe, downloads that payout's invoice, saves it and opens it. The loader does not report
// failures: a bad status, an unsuccessful reply or a payout list of the wrong type gives an empty
// array, and entries that are not objects are dropped. Each row keeps its own copy of its payout,
// and the download needs only the id in it. Once the invoice request has been sent, the download
// no longer depends on the page, which is used just for notices.
QCoro::Task<Json> MovexaAccountPage::_loadPayoutHistory() {
  const QString username =
      _userData ? json::textOr(json::first(*_userData, {"username"})) : QString();
  const ApiResponse reply = co_await ApiClient::get(QStringLiteral("/api/movexa/payout-history/") +
                                                    ApiClient::segment(username));
  const Json data = reply.member("data");
  // Status and success flag are both checked: a 200 whose body reports no success is also treated
  // as having no payouts.
  if (reply.status != 200 || !reply.success() || data.is_null()) co_return Json::array();
  // An object without the key gives an empty array, while data that is not an object gives null;
  // the array check below turns the latter into an empty list too.
  const Json payouts = data.is_object() ? data.value("payouts", Json::array()) : Json();
  Json list = Json::array();
  if (!payouts.is_array()) co_return list;
  for (const Json& payout : payouts) {
    if (payout.is_object()) list.push_back(payout);
  }
  co_return list;
}

// Returns a row without a parent; the caller has to place it in a layout, which then gives it an
// owner.
QWidget* MovexaAccountPage::_buildPayoutHistoryItem(const Json& payout, bool light) {
  const AppLocalizations& t = l10n();
  const AppSettings& settings = AppSettings::instance();
  const earnings::PayoutStatus status = earnings::payoutStatus(payout, light, t);
  // The member is read only from an object, and an amount that is missing or not a number is shown
  // as 0.
  const double amount = json::number(payout.is_object() ? payout.value("amount", Json()) : Json())
                            .value_or(0.0);

  auto* panel = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 16, std::nullopt, 1,
                                             QMargins(12, 10, 12, 10)});
  auto* line = ui::row(12);
  line->addWidget(new ui::Glyph(ui::GlyphStyle{status.glyph, status.color, 22,
                                               ui::withAlpha(status.color, 0.12), 44, 12}));
  auto* texts = ui::column(2);
  auto* shownAmount = new ui::Text(settings.formatCurrency(amount), 17, 600, ui::foreground(light));
  shownAmount->setObjectName(QStringLiteral("payout_amount"));
  texts->addWidget(shownAmount);
  auto* deliveries = new ui::Text(earnings::deliveriesLine(payout), 12, 500, ui::tint(light, 0.5));
  deliveries->setObjectName(QStringLiteral("payout_deliveries"));
  texts->addWidget(deliveries);
  // The stretch goes to this column, so the date, the status and the chevron are pushed to the
  // right edge.
  line->addLayout(texts, 1);
  auto* right = ui::column(2);
  auto* date = new ui::Text(earnings::payoutDateLabel(payout, t), 13, 600, ui::foreground(light));
  date->setObjectName(QStringLiteral("payout_date"));
  date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  right->addWidget(date);
  auto* label = new ui::Text(status.label, 12, 600, status.color);
  label->setObjectName(QStringLiteral("payout_status"));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  right->addWidget(label);
  line->addLayout(right);
  line->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, ui::tint(light, 0.3), 14}));
  panel->column()->addLayout(line);

  QuillonSwipeSpec download;
  download.icon = QuillonIcon{QuillonGlyph::ArrowCircleFilled};
  download.label = t.tr(QStringLiteral("download"));
  // The payout is captured by value because the parameter refers to an element of the caller's
  // list, which is gone once the loading coroutine has ended, long before a swipe.
  download.onTrigger = [this, payout] { (void)_downloadPayoutInvoice(payout); };
  QuillonSwipeActionOptions options;
  options.trailing = std::move(download);
  auto* swipe = new QuillonSwipeAction(panel, std::move(options));
  // The name carries the id, so an id of 42 gives "payout_42"; without an id only the prefix is
  // left.
  swipe->setObjectName(QStringLiteral("payout_") + earnings::payoutId(payout).value_or(QString()));
  return swipe;
}

// Takes the payout by value, so the coroutine has its own copy even if the row and its callback
// are deleted during the download.
QCoro::Task<void> MovexaAccountPage::_downloadPayoutInvoice(Json payout) {
  QPointer self(this);
  const AppLocalizations& t = l10n();
  const std::optional<QString> id = earnings::payoutId(payout);
  // The id forms the request path and the file name, so without one nothing is sent.
  if (!id) {
    TopNotification::error(this, t.tr(QStringLiteral("payoutIdNotFound")));
    co_return;
  }
  TopNotification::info(this, t.tr(QStringLiteral("downloadingInvoice")));
  ApiRequest request;
  request.path =
      QStringLiteral("/api/movexa/payout/") + ApiClient::segment(*id) + QStringLiteral("/invoice");
  // The request is a plain fetch of a file and has no JSON body to announce.
  request.jsonContentType = false;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // No answer at all is told apart from a refusal: here the transport's error text is shown, while
  // a wrong status or an empty body below gets a general message.
  if (!reply.answered()) {
    if (self) TopNotification::error(this, l10n().tr(QStringLiteral("error")) + QStringLiteral(": ") + reply.error);
    co_return;
  }
  if (reply.status != 200 || reply.body.isEmpty()) {
    if (self) TopNotification::error(this, l10n().tr(QStringLiteral("failedToDownloadInvoice")));
    co_return;
  }
  // Saved as ".pdf", the desktop would open whatever came under that name.
  if (!document_kind::isPdf(reply.body)) {
    if (self) {
      TopNotification::error(this, l10n().tr(QStringLiteral("failedToDownloadInvoice")) +
                                       QStringLiteral(": ") +
                                       l10n().tr(QStringLiteral("documentIsNotPdf")));
    }
    co_return;
  }
  // From here on the work goes on even if the page has been closed: the file is still saved and
  // opened, and only the notices are skipped.
  const QString fileName = earnings::invoiceFileName(*id);
  QString error;
  const QString path = earnings::saveInvoice(earnings::invoiceFolder(), fileName, reply.body, &error);
  // An empty path is the sign of a failed save; the reason is then in the error text filled by the
  // call.
  if (path.isEmpty()) {
    if (self) TopNotification::error(this, l10n().tr(QStringLiteral("error")) + QStringLiteral(": ") + error);
    co_return;
  }
  // Success is announced before the file is opened, because a viewer that fails to start does not
  // undo the save.
  if (self) TopNotification::success(this, l10n().tr(QStringLiteral("invoiceDownloaded")));
  const Printing printing;
  QCoro::Task<std::string> opening = printing.openPdf(path);
  const std::string openError = co_await opening;
  // When opening fails, the user is told the file name, so the saved invoice can be found by hand.
  if (!openError.empty() && self) {
    TopNotification::info(this, l10n().tr(QStringLiteral("savedTo")) + QStringLiteral(": ") + fileName);
  }
}

}  // namespace tellumo::app
