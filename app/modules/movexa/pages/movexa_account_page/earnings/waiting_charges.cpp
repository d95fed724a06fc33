// Waiting-time credits: their load into the page and the receipt of one credit.
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/earnings/earnings_rules.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/drag_handle.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

const QColor kReceiptGreen(0x34, 0xC7, 0x59);
const QColor kReceiptOrange(0xFF, 0x95, 0x00);

// The first present of the preference keys; none when it is empty.
std::optional<QString> waitingChargeUserId() {
  PreferenceStore& prefs = PreferenceStore::instance();
  // The order sets the priority: user_id is looked at only when userId is absent.
  for (const char* key : {"userId", "user_id"}) {
    if (std::optional<QString> value = prefs.getString(QString::fromLatin1(key))) {
      // An empty userId ends the search even if user_id holds a value.
      if (value->isEmpty()) return std::nullopt;
      return value;
    }
  }
  return std::nullopt;
}

// Checks the shape of the list before the page keeps it. One entry that is not an object rejects
// the whole list, while an empty list passes.
bool waitingChargesUsable(const Json& charges) {
  // Null counts as having no charges; _loadWaitingChargeCredits turns it into an empty array.
  if (charges.is_null()) return true;
  if (!charges.is_array()) return false;
  for (const Json& charge : charges) {
    if (!charge.is_object()) return false;
  }
  return true;
}

}  // namespace

// Replaces _waitingChargeCredits only after a complete, well-formed reply. Any failure leaves the
// earlier credits on the page and is written to the console instead of being shown to the driver.
QCoro::Task<void> MovexaAccountPage::_loadWaitingChargeCredits() {
  QPointer self(this);
  const std::optional<QString> id = waitingChargeUserId();
  if (!id) co_return;
  const ApiResponse reply = co_await ApiClient::get(
      QStringLiteral("/api/movexa/driver/") + ApiClient::segment(*id) +
      QStringLiteral("/waiting-charges"));
  // The page may have been destroyed during the request, so this test has to come before any
  // member is used.
  if (!self) co_return;
  const Json charges = reply.member("charges");
  // All three conditions are needed, as a reply with status 200 can still report no success or
  // carry a malformed list. In that case the log line reads "HTTP 200".
  if (reply.status != 200 || !reply.success() || !waitingChargesUsable(charges)) {
    consoleLine(QStringLiteral("⚠️ Waiting charges not loaded: ") +
                (reply.answered() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error));
    co_return;
  }
  // Storing an array in either case means the member is never set to null here.
  _waitingChargeCredits = charges.is_array() ? charges : Json::array();
  // Comes after the assignment so that the rebuild finds the new credits.
  scheduleRebuild();
}

// The label takes the spare width and the value keeps to the right edge, so values line up from
// row to row.
QWidget* MovexaAccountPage::_buildDriverInvoiceRow(bool light, const QString& label,
                                                   const QString& value) {
  auto* line = ui::row(12);
  line->setContentsMargins(0, 6, 0, 6);
  auto* left = new ui::Text(label, 13, 400, ui::tint(light, 0.54));
  // Every row uses the same two object names, so a search by name has to expect several matches.
  left->setObjectName(QStringLiteral("receipt_label"));
  line->addWidget(left, 1);
  auto* right = new ui::Text(value, 13, 600, ui::foreground(light));
  right->setObjectName(QStringLiteral("receipt_value"));
  right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(right);
  return ui::box(line);
}

// Reads everything from `record` while building the sheet, so later changes to the record do not
// reach a receipt that is already open.
void MovexaAccountPage::_showWaitingChargeInvoice(const Json& record, bool light) {
  const AppLocalizations& t = l10n();
  const AppSettings& settings = AppSettings::instance();
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("waiting_charge_receipt"));
  // No scroll area of its own: the sheet scrolls, and sizes itself to this content's height.
  auto* column = new QVBoxLayout(content);
  // The bottom inset keeps the note clear of the window's edge.
  column->setContentsMargins(24, 8, 24, 32);
  column->setSpacing(0);

  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  auto* header = ui::row(12);
  header->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Document, kReceiptGreen, 22,
                                                 ui::withAlpha(kReceiptGreen, 0.15), 44, 12}));
  auto* titles = ui::column(2);
  // The title wraps: the side sheet of a small window is narrower than it on one line.
  auto* title =
      new ui::Text(t.tr(QStringLiteral("Waiting Charges Receipt")), 18, 700, ui::foreground(light));
  title->setWordWrap(true);
  titles->addWidget(title);
  auto* order = new ui::Text(t.tr(QStringLiteral("orderNumber")) + earnings::orderIdText(record),
                             13, 500, ui::tint(light, 0.55));
  order->setObjectName(QStringLiteral("receipt_order"));
  titles->addWidget(order);
  header->addLayout(titles, 1);
  // One flag picks both the wording and the colour of the pill, so the two cannot disagree.
  const bool paid = earnings::isPaid(record);
  QWidget* pill = ui::pill(t.tr(paid ? QStringLiteral("Paid") : QStringLiteral("Pending")),
                           Qt::white, paid ? kReceiptGreen : kReceiptOrange, 12, 700);
  pill->setObjectName(QStringLiteral("receipt_status"));
  header->addWidget(pill, 0, Qt::AlignTop);
  column->addLayout(header);
  column->addSpacing(20);

  // The rows and their order come from earnings::receiptRows; a change to what the receipt lists
  // belongs there, not in this loop.
  for (const auto& [label, value] : earnings::receiptRows(record, settings, t)) {
    column->addWidget(_buildDriverInvoiceRow(light, label, value));
  }
  column->addSpacing(10);
  auto* divider = new QWidget();
  divider->setFixedHeight(1);
  // A plain QWidget paints no background of its own by default. With this set, it fills itself
  // with the Window colour of the palette set below, which draws the line.
  divider->setAutoFillBackground(true);
  QPalette p = divider->palette();
  p.setColor(QPalette::Window, ui::tint(light, 0.1));
  divider->setPalette(p);
  column->addWidget(divider);
  column->addSpacing(14);
  auto* total = ui::row(12);
  total->addWidget(new ui::Text(t.tr(QStringLiteral("You received")), 15, 600,
                                ui::foreground(light)),
                   1);
  // The plus sign is joined in front of the finished currency text, so it precedes whatever
  // formatCurrency puts first, such as a currency symbol.
  auto* amount = new ui::Text(
      u'+' + settings.formatCurrency(earnings::amountOf(record, "total_charges")), 26, 800,
      kReceiptGreen);
  amount->setObjectName(QStringLiteral("receipt_amount"));
  total->addWidget(amount);
  column->addLayout(total);
  column->addSpacing(12);
  auto* note = new ui::Text(
      t.tr(QStringLiteral(
          "This amount was transferred to you for waiting beyond the free waiting time.")),
      11, 400, ui::tint(light, 0.5));
  note->setWordWrap(true);
  column->addWidget(note);
  // Takes up any spare height at the bottom, so the rows above stay together instead of spreading
  // apart.
  column->addStretch(1);
  (void)presentSheet(content, Frame::none);
}

}  // namespace tellumo::app
