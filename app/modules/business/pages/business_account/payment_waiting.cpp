// The Waiting Costs rows and the invoice of one waiting charge. Everything shown comes from the
// record as loaded; the amount is the record's own, never recomputed.
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace pp = payment_parts;

namespace {

// Builds the tappable row for one waiting charge and the invoice sheet that a tap on it opens.
// Both read the same JSON record through small helpers that cope with absent members, while
// payment_rules derives the minutes, dates and rates. The row keeps its own copy of the record and
// hands it on, so opening the invoice needs no new request. The code here only reads the record
// and does not change the page's data.
QString waitingField(const Json& record, const char* key) {
  return json::textOr(json::first(record, {key}));
}

// Asks for the display name before the username, and falls back to the localized word for unknown
// when the record has neither.
QString waitingDriver(const QWidget* context, const Json& record) {
  const Json* name = json::first(record, {"driver_name", "driver_username"});
  return name ? json::textOr(name) : pp::localText(context, "unknownLabel", "Unknown");
}

// Returns a copy, or a JSON null when the member is absent, so callers can pass the result
// straight to the date helpers without testing a pointer.
Json waitingMember(const Json& record, const char* key) {
  const Json* value = json::first(record, {key});
  return value ? *value : Json();
}

// Whole values are turned into integers first, so 45.0 is written from the integer 45 and carries
// no decimals, while 12.5 keeps its fraction. A value without a text form becomes 0.
QString minutesText(double minutes) {
  return json::text(Json(minutes == std::floor(minutes) ? Json(qint64(minutes)) : Json(minutes)))
      .value_or(QStringLiteral("0"));
}

}  // namespace

// Makes one line of the invoice, with the label taking the spare width so that the value sits at
// the right edge. Highlighting turns the value red and bolder. All rows share the same object
// names, so a lookup by name finds many of them.
QWidget* BusinessAccountPage::_invoiceRow(const QString& label, const QString& value, bool,
                                          bool highlight) {
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("invoice_row"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->addWidget(pp::line(label, 14, 500, 0.55), 1);
  auto* shown = highlight ? pp::line(value, 14, 700, 1.0, pp::kRed) : pp::line(value, 14, 600);
  shown->setObjectName(QStringLiteral("invoice_value"));
  shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(shown);
  return row;
}

// Returns a new widget without a parent here, which the caller has to place in a layout. The
// context is kept only as the anchor for the invoice sheet; texts are localized through the page.
QWidget* BusinessAccountPage::_buildWaitingChargeRow(QWidget* context, bool isLight,
                                                     const Json& record) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(pp::iconTile(QuillonGlyph::Hourglass, pp::kRed, 36));
  auto* texts = new QWidget();
  QVBoxLayout* column = pp::column(texts, 2);
  column->addWidget(pp::line(pp::localText(this, "orderNumber", "Order #") + waitingField(record, "order_id"),
                             15, 600));
  // The row uses rowMinutes and the invoice invoiceMinutes, each with its own rule, so a change to
  // one does not carry over to the other.
  const qint64 minutes = payment_rules::rowMinutes(payment_rules::waitingSeconds(record));
  // Reads for example "Driver: Unknown • 45 Min (30 Min)", with the waiting time first and the
  // free minutes in brackets.
  auto* detail = pp::line(pp::localText(this, "driverLabel", "Driver") + QStringLiteral(": ") +
                              waitingDriver(this, record) + QStringLiteral(" • ") +
                              QString::number(minutes) + QStringLiteral(" Min (") +
                              payment_rules::freeMinutesText(record) + QStringLiteral(" Min)"),
                          13, 500, 0.6);
  detail->setObjectName(QStringLiteral("waiting_row_detail"));
  column->addWidget(detail);
  const Json orderDate = waitingMember(record, "order_date");
  // A missing or unreadable order date drops the whole line, so the row is shorter instead of
  // showing a blank.
  if (payment_rules::parsesAsDateTime(orderDate)) {
    column->addWidget(pp::line(payment_rules::waitingDate(orderDate), 12, 500, 0.5));
  }
  layout->addWidget(texts, 1);
  // The minus sign is added to the text, so the record is expected to hold the charge as a
  // positive number.
  layout->addWidget(pp::line(QStringLiteral("-") + _formatCurrency(payment_rules::real(record, "amount")),
                             15, 700, 1.0, pp::kRed));
  layout->addWidget(pp::icon(QuillonGlyph::ChevronRight, QColor(0x94, 0xA3, 0xB8), 16));
  QPointer self(this);
  QPointer<QWidget> anchor(context);
  // The handler copies the record, because the reference passed in may no longer be valid when the
  // tap comes. Page and anchor are weak: without the page nothing opens, and a lost anchor arrives
  // as null, which the invoice replaces with the page.
  auto* tap = new QuillonTap(pp::box(row, isLight, 14),
                             QuillonTapOptions{.onTap = [self, anchor, isLight, record] {
                               if (self) self->_showWaitingChargeInvoice(anchor, isLight, record);
                             }});
  tap->setObjectName(QStringLiteral("waiting_charge_row"));
  return tap;
}

// Works out the shared figures first and then lays out the sections from top to bottom. The texts
// for rate, free minutes and amount are each made once and reused, so the places that show them
// cannot disagree.
void BusinessAccountPage::_showWaitingChargeInvoice(QWidget* context, bool isLight,
                                                    const Json& record) {
  const qint64 minutes = payment_rules::invoiceMinutes(payment_rules::waitingSeconds(record));
  const QString free = payment_rules::freeMinutesText(record);
  // Starts from the whole minutes that the invoice prints, not from the raw seconds, so the
  // chargeable time matches the total shown above it.
  const double chargeable = payment_rules::chargeableMinutes(minutes, payment_rules::freeMinutes(record));
  const QString rate = _formatCurrency(payment_rules::ratePerHour(record));
  const QString amount = QStringLiteral("-") + _formatCurrency(payment_rules::real(record, "amount"));
  const QString username = waitingField(record, "driver_username");

  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("waiting_invoice_sheet"));
  auto* outer = pp::column(sheet, 0);
  outer->setContentsMargins(0, 8, 0, 0);
  // Sits outside the scroll area, so the handle stays in place while the invoice scrolls beneath
  // it.
  outer->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* scroll = new QScrollArea();
  scroll->setFrameShape(QFrame::NoFrame);
  // Makes the body follow the viewport's width, which is why the horizontal bar can be switched
  // off.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  applyQuillonScrollBars(scroll);
  scroll->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget();
  body->setAutoFillBackground(false);
  QVBoxLayout* column = pp::column(body, 8);
  column->setContentsMargins(24, 8, 24, 28);
  auto* title = new QHBoxLayout();
  title->setSpacing(10);
  title->addWidget(pp::iconTile(QuillonGlyph::Document, pp::kRed, 40));
  title->addWidget(pp::line(QStringLiteral("Wartekosten-Rechnung"), 20, 800), 1);
  column->addLayout(title);
  column->addWidget(pp::line(pp::localText(this, "orderNumber", "Order #") + waitingField(record, "order_id") +
                                 QStringLiteral(" • ") +
                                 payment_rules::waitingDate(waitingMember(record, "order_date")),
                             13, 500, 0.6));
  auto* total = pp::line(amount, 32, 800, 1.0, pp::kRed);
  total->setObjectName(QStringLiteral("invoice_amount"));
  total->setAlignment(Qt::AlignCenter);
  column->addWidget(total);
  auto* deduction = pp::line(pp::localText(this, "deductionFromBalance", "Deduction from your balance"), 13, 500, 0.6);
  deduction->setAlignment(Qt::AlignCenter);
  column->addWidget(deduction);
  column->addWidget(new QuillonDivider());
  // Captures by reference, which is fine because it is only called while this method runs.
  const auto heading = [&](const char* key, const char* fallback) {
    column->addSpacing(6);
    column->addWidget(pp::line(pp::localText(this, key, fallback), 15, 700));
  };
  heading("driverInformation", "Driver Information");
  column->addWidget(_invoiceRow(pp::localText(this, "driverLabel", "Driver"), waitingDriver(this, record), isLight));
  // Left out when empty, so that no lone @ appears. If the record has no driver name, the row
  // above already shows the username, and it then appears twice.
  if (!username.isEmpty()) {
    column->addWidget(_invoiceRow(pp::localText(this, "usernameLabel", "Username"),
                                  QStringLiteral("@") + username, isLight));
  }
  heading("timeBreakdown", "Time Breakdown");
  column->addWidget(_invoiceRow(pp::localText(this, "waitingTimeStart", "Waiting Start"),
                                payment_rules::waitingTime(waitingMember(record, "waiting_start")), isLight));
  column->addWidget(_invoiceRow(pp::localText(this, "waitingTimeEnd", "Waiting End"),
                                payment_rules::waitingTime(waitingMember(record, "waiting_end")), isLight));
  column->addWidget(_invoiceRow(pp::localText(this, "totalWaitingTime", "Total Waiting Time"),
                                QString::number(minutes) + QStringLiteral(" Min"), isLight));
  column->addWidget(_invoiceRow(pp::localText(this, "freeMinutes", "Free Minutes"),
                                free + QStringLiteral(" Min"), isLight));
  // The only highlighted row: it marks the part of the waiting time that costs money.
  column->addWidget(_invoiceRow(pp::localText(this, "chargeableTime", "Chargeable Time"),
                                minutesText(chargeable) + QStringLiteral(" Min"), isLight, true));
  const Json checkIn = waitingMember(record, "check_in");
  const Json checkOut = waitingMember(record, "check_out");
  // One readable time is enough to show both rows, so a check-in without a check-out still
  // appears. With neither, the pair is left out.
  if (payment_rules::parsesAsDateTime(checkIn) || payment_rules::parsesAsDateTime(checkOut)) {
    column->addWidget(_invoiceRow(QStringLiteral("Check-In"), payment_rules::waitingTime(checkIn), isLight));
    column->addWidget(_invoiceRow(QStringLiteral("Check-Out"), payment_rules::waitingTime(checkOut), isLight));
  }
  heading("costCalculation", "Cost Calculation");
  column->addWidget(_invoiceRow(pp::localText(this, "hourlyRate", "Hourly Rate"),
                                rate + QStringLiteral(" ") + pp::localText(this, "perHourAbbr", "/ hr"), isLight));
  column->addWidget(_invoiceRow(pp::localText(this, "freeMinutes", "Free Minutes"),
                                free + QStringLiteral(" ") + pp::localText(this, "minutesFree", "Min (free)"),
                                isLight));
  // Repeats the chargeable time next to the rate, so the cost section can be read on its own.
  column->addWidget(_invoiceRow(pp::localText(this, "calculatedTime", "Calculated Time"),
                                minutesText(chargeable) + QStringLiteral(" Min"), isLight));
  column->addWidget(new QuillonDivider());
  auto* totalRow = new QHBoxLayout();
  totalRow->addWidget(pp::line(pp::localText(this, "totalAmount", "Total Amount"), 16, 700), 1);
  totalRow->addWidget(pp::line(amount, 18, 800, 1.0, pp::kRed));
  column->addLayout(totalRow);
  QString info = pp::localText(this, "waitingCostInfoBusiness",
                             "Waiting costs apply when the driver has to wait longer than {0} minutes "
                             "at pickup. The hourly rate is {1}.");
  // The placeholders are replaced by name, so a translation may put them in either order or repeat
  // them. With 30 free minutes the default text reads "longer than 30 minutes at pickup".
  info.replace(QLatin1String("{0}"), free).replace(QLatin1String("{1}"), rate);
  auto* noteRow = new QWidget();
  auto* note = new QHBoxLayout(noteRow);
  note->setContentsMargins(0, 0, 0, 0);
  note->addWidget(pp::icon(QuillonGlyph::Info, pp::kBlue, 18), 0, Qt::AlignTop);
  auto* noteText = new QLabel(info);
  // Keeps Qt from guessing at rich text, so markup characters in a translation or a formatted
  // value appear as they are.
  noteText->setTextFormat(Qt::PlainText);
  noteText->setWordWrap(true);
  noteText->setObjectName(QStringLiteral("invoice_note"));
  note->addWidget(noteText, 1);
  column->addWidget(pp::box(noteRow, isLight));
  // Takes up the spare height when the invoice is shorter than the viewport, keeping the sections
  // together at the top.
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);
  // The widget that opened the invoice may be gone by now, and the page then serves as the anchor.
  QWidget* anchor = context ? context : this;
  // Limits the sheet to three quarters of the window, so a window 800 pixels high gives 600;
  // longer invoices scroll inside it.
  const double height = anchor->window() ? anchor->window()->height() * 0.75 : 640.0;
  (void)QuillonBottomSheet::show(sheet, anchor, QuillonSheetOptions{.maxHeight = height});
}

}  // namespace tellumo::app
