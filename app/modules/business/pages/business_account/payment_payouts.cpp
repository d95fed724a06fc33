// Payouts: the schedule control and its save, the manual payout sheet, and the instant payout
// behind its confirmation. The fee tiers are payment_rules::payoutFee.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <limits>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace pp = payment_parts;

namespace {

// Texts for one segment of the schedule control, held as localization keys paired with English
// text. The label names the segment, the description stands under the control while that segment
// is selected, and the banner opens the notification after a successful save, as in "Daily payout
// activated!".
struct ScheduleTexts {
  const char* labelKey;
  const char* label;
  const char* descriptionKey;
  const char* description;
  const char* bannerKey;
  const char* banner;
};

// The order is a contract with payment_rules::scheduleIndex and scheduleValue: row 0 is daily, 1
// weekly, 2 monthly, 3 manual. Rows are looked up by that index, so moving one here alone would
// show the wrong description and banner.
const ScheduleTexts kScheduleTexts[] = {
    {"daily", "Daily", "autoPayoutsDaily", "Automatic payouts every day at 9:00 AM", "dailyPayout",
     "Daily payout"},
    {"weekly", "Weekly", "autoPayoutsWeekly", "Automatic payouts every Monday at 9:00 AM",
     "weeklyPayout", "Weekly payout"},
    {"monthly", "Monthly", "autoPayoutsMonthly",
     "Automatic payouts on the first Monday of each month", "payoutSchedule", "Payout schedule"},
    {"manual", "Manual", "withdrawManually",
     "Withdraw manually anytime (tiered margin: 1.5% / 1.25% / 1% / 0.5% enterprise)",
     "payoutSchedule", "Payout schedule"},
};

// Finds the bottom sheet scope around `content` and closes it with `value`, which becomes the
// answer for code awaiting the sheet. Callers that pass no value close with null, which the payout
// confirmation does not count as consent.
void closeSheetOf(QWidget* content, Json value = nullptr) {
  // Callers hand in QPointers, which turn null once their widget is destroyed, so a tap that
  // arrives late ends here quietly.
  if (!content) return;
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(content)) {
    scope->closeSheet(std::move(value));
  }
}

}  // namespace

// Takes the label from the same payoutFee call that computes the amounts, so the percentage shown
// cannot drift from the rate charged in the sheets.
QString BusinessAccountPage::_sellerPayoutMarginPercentLabel(double balance) {
  return payment_rules::payoutFee(balance).label;
}

// Builds a label and value row shared by the manual sheet and the confirmation. The first bool is
// unnamed and has no effect on the row; isBold marks the closing total and isNegative a deduction.
QWidget* BusinessAccountPage::_buildPayoutDetailRow(const QString& label, const QString& value,
                                                    bool, bool isBold, bool isNegative) {
  // Created without a parent: the row belongs to nobody until the caller adds it to a layout,
  // which then reparents it.
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->addWidget(pp::line(label, isBold ? 16 : 14, isBold ? 700 : 500, isBold ? 1.0 : 0.7), 1);
  std::optional<QColor> colour;
  if (isNegative) colour = pp::kRed;
  // Runs after the red assignment, so a row that is both bold and negative comes out green.
  if (isBold) colour = pp::kGreen;
  auto* shown = pp::line(value, isBold ? 20 : 15, isBold ? 800 : 600, 1.0, colour);
  shown->setObjectName(QStringLiteral("payout_value"));
  layout->addWidget(shown);
  return row;
}

// Builds the section for the schedule the sheet holds at this moment. The selected index is fixed
// at build time and drives the control, the description and the extra manual button alike, so a
// changed schedule needs a freshly built section to show correctly.
QWidget* BusinessAccountPage::_buildPayoutScheduleSection(PaymentSettingsSheet* sheet) {
  const bool isLight = sheet->isLight();
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("payout_schedule_section"));
  QVBoxLayout* column = pp::column(section, 12);
  column->addWidget(pp::heading(
      QuillonGlyph::Calendar, pp::localText(this, "payoutSchedule", "Payout Schedule"),
      pp::localText(this, "chooseWhenToReceiveEarnings", "Choose when to receive your earnings")));
  QStringList labels;
  for (const ScheduleTexts& texts : kScheduleTexts) labels << pp::localText(this, texts.labelKey, texts.label);
  const int selected = payment_rules::scheduleIndex(sheet->selectedSchedule);
  // The callbacks below can fire after the page or the settings sheet is gone, so they hold
  // QPointers and test them instead of keeping raw pointers.
  QPointer self(this);
  QPointer<PaymentSettingsSheet> sheetRef(sheet);
  auto* control = new QuillonSliderExpanded(labels, selected, [self, sheetRef, isLight, selected](int index) {
    // Choosing the segment that was selected when the section was built does nothing, which avoids
    // a needless save request.
    if (!self || !sheetRef || index == selected) return;
    const QString value = payment_rules::scheduleValue(index);
    // The sheet takes the new value before the server has answered, so the control responds at
    // once; the outcome of the save arrives later as a notification.
    sheetRef->update([&sheetRef, &value] { sheetRef->selectedSchedule = value; });
    // The task is not awaited. The coroutine keeps its own copy of the schedule text, so it
    // carries on after this callback returns and `value` goes out of scope.
    self->_savePayoutSchedule(value);
    // Manual has no automatic payout to wait for, so the settings sheet closes and the payout
    // sheet opens straight away, while the save is still under way.
    if (value == QLatin1String("manual")) {
      closeSheetOf(sheetRef);
      self->_showManualPayoutModal(self, isLight);
    }
  });
  control->setObjectName(QStringLiteral("payout_schedule_control"));
  column->addWidget(control);
  auto* description = pp::line(pp::localText(this, kScheduleTexts[selected].descriptionKey,
                                          kScheduleTexts[selected].description),
                               13, 500, 0.6);
  description->setObjectName(QStringLiteral("payout_schedule_description"));
  column->addWidget(description);
  // Index 3 is manual. The control ignores a tap on the segment already selected, so without this
  // button there would be no way from here back to the payout sheet.
  if (selected == 3) {
    // Manual already chosen: the payout sheet is one tap away, without saving the schedule again.
    auto* manual = new QuillonButton(QuillonButtonOptions{
        .label = pp::localText(this, "manualPayout", "Manual Payout"),
        .onPressed =
            [self, sheetRef, isLight] {
              if (!self) return;
              closeSheetOf(sheetRef);
              self->_showManualPayoutModal(self, isLight);
            },
        .isSecondary = true,
        .height = 40});
    manual->setObjectName(QStringLiteral("manual_payout"));
    column->addWidget(manual, 0, Qt::AlignLeft);
  }
  return section;
}

// Sends the schedule to the server and mirrors it into the user data once accepted. While the page
// lives, each path through here raises _scheduleSavesFinished once, whether the save worked or
// not; a new early return has to do the same.
QCoro::Task<void> BusinessAccountPage::_savePayoutSchedule(QString schedule) {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  // The page can be destroyed during a co_await, so `self` is tested after each one before a
  // member is touched.
  if (!self) co_return;
  if (!token) {
    _showSafeNotification(pp::localText(this, "authRequired", "Authentication required"), true);
    ++_scheduleSavesFinished;
    co_return;
  }
  ApiRequest request = StoredToken::request(
      "POST", QStringLiteral("/business_groups/update-payout-schedule"), token);
  // The 10.0 is a literal of its own, equal to payment_rules::kMinimumPayout; changing the
  // constant does not change what is sent here.
  request.body = Json{{"schedule", schedule.toStdString()}, {"minimumAmount", 10.0}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const QString failed = pp::localText(this, "failedPayout", "Failed to update payout schedule");
  // Covers the cases with a technical reason to show: no answer at all, or a 200 whose body is not
  // a JSON object. Another status with an unreadable body falls to the next branch and gets the
  // general message.
  if (!reply.answered() || (reply.status == 200 && !reply.isObject())) {
    _showSafeNotification(pp::localText(this, "failedToSavePayoutSchedule", "Failed to save payout schedule") +
                              QStringLiteral(": ") + (reply.answered() ? reply.jsonError : reply.error),
                          true);
  } else if (reply.status != 200) {
    _showSafeNotification(failed, true);
  } else if (reply.member("success") != Json(true)) {
    // The server's own wording is preferred but cut to 200 characters to keep the notification
    // short. An error that is missing or not a string gives the general text.
    const Json error = reply.member("error");
    _showSafeNotification(error.is_string() ? QString::fromStdString(error.get<std::string>()).left(200)
                                            : failed,
                          true);
  } else {
    // Written after the server has accepted the schedule, so a refused save leaves the stored user
    // data untouched. The result of the update is discarded, and the banner below depends on the
    // server's acceptance alone.
    Json fields{{"payout_schedule", schedule.toStdString()}};
    QCoro::Task<bool> updated = _updateUserData(std::move(fields));
    (void)co_await updated;
    if (!self) co_return;
    const ScheduleTexts& texts = kScheduleTexts[payment_rules::scheduleIndex(schedule)];
    _showSafeNotification(pp::localText(this, texts.bannerKey, texts.banner) + QStringLiteral(" ") +
                          pp::localText(this, "activated", "activated!"));
  }
  ++_scheduleSavesFinished;
}

// Shows what a withdrawal of the whole balance would yield and offers to start it. A balance of
// 200 falls in the 1.5% tier, so the rows read 200, minus 3 and 197. The sheet moves no money
// itself; its button leads to _processInstantPayout, which asks for confirmation first.
void BusinessAccountPage::_showManualPayoutModal(QWidget* context, bool isLight) {
  const double balance = _getDisplayableBalance(_earningsData.value("availableBalance", Json()));
  const payment_rules::PayoutFee fee = payment_rules::payoutFee(balance);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("manual_payout_sheet"));
  QVBoxLayout* column = pp::column(sheet, 14);
  column->setContentsMargins(24, 8, 24, 28);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* title = new QHBoxLayout();
  title->setSpacing(10);
  title->addWidget(pp::iconTile(QuillonGlyph::DollarCircle, pp::kGreen, 40));
  title->addWidget(pp::line(pp::localText(this, "manualPayout", "Manual Payout"), 22, 800), 1);
  column->addLayout(title);
  column->addWidget(pp::line(pp::localText(this, "withdrawYourBalance", "Withdraw your available balance now"),
                             14, 500, 0.6));
  auto* summary = new QWidget();
  QVBoxLayout* rows = pp::column(summary, 0);
  rows->addWidget(_buildPayoutDetailRow(pp::localText(this, "availableBalance", "Available Balance"),
                                        _formatCurrency(balance), isLight));
  rows->addWidget(new QuillonDivider());
  rows->addWidget(_buildPayoutDetailRow(QStringLiteral("Platform service fee (") + fee.label + QStringLiteral(")"),
                                        QStringLiteral("-") + _formatCurrency(fee.fee), isLight, false, true));
  rows->addWidget(new QuillonDivider());
  rows->addWidget(_buildPayoutDetailRow(pp::localText(this, "youWillReceiveLabel", "You will receive"),
                                        _formatCurrency(fee.net), isLight, true));
  column->addWidget(pp::box(summary, isLight));
  auto* note = new QHBoxLayout();
  note->addWidget(pp::icon(QuillonGlyph::Info, pp::kBlue, 18), 0, Qt::AlignTop);
  note->addWidget(pp::line(pp::localText(this, "fundsTransferred1to3Days",
                                      "Funds will be transferred to your bank account within 1-3 business days."),
                           13, 500, 1.0, pp::kBlue),
                  1);
  column->addLayout(note);
  QPointer self(this);
  QPointer<QWidget> sheetRef(sheet);
  // The minimum is inclusive: exactly 10 is enough, with a fee of 0.15 and 9.85 to receive. It is
  // the balance before the fee that is compared, not the net.
  const bool enough = balance >= payment_rules::kMinimumPayout;
  // Stays empty below the minimum, so the button gets no action and its label states the required
  // amount instead.
  std::function<void()> withdraw;
  if (enough) {
    withdraw = [self, sheetRef] {
      // The sheet closes first because _processInstantPayout opens its own confirmation sheet,
      // which would otherwise stack on top of this one.
      closeSheetOf(sheetRef);
      if (self) self->_processInstantPayout();
    };
  }
  auto* button = new QuillonButton(QuillonButtonOptions{
      .label = enough ? QStringLiteral("Withdraw ") + _formatCurrency(fee.net)
                      : QStringLiteral("Minimum ") + _formatCurrency(payment_rules::kMinimumPayout) +
                            QStringLiteral(" required"),
      .onPressed = std::move(withdraw),
      .width = std::numeric_limits<double>::infinity(),
      .height = 52});
  button->setObjectName(QStringLiteral("manual_payout_withdraw"));
  column->addWidget(button);
  column->addStretch(1);
  // A null context falls back to the page. The sheet may take three quarters of the window's
  // height, so 600 in a window 800 high, or 640 when the anchor has no window.
  QWidget* anchor = context ? context : this;
  const double height = anchor->window() ? anchor->window()->height() * 0.75 : 640.0;
  (void)QuillonBottomSheet::show(sheet, anchor, QuillonSheetOptions{.maxHeight = height});
}

// Runs the payout from checks through confirmation to request and refresh. The checks go from
// sign-in to payment setup to balance, and the first that fails decides the message. While the
// page lives, each exit raises _payoutsFinished once.
QCoro::Task<void> BusinessAccountPage::_processInstantPayout() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  if (!token) {
    _showSafeNotification(pp::localText(this, "authRequired", "Authentication required"), true);
    ++_payoutsFinished;
    co_return;
  }
  if (!hasConnectedPaymentSetup(_userData)) {
    _showSafeNotification(pp::localText(this, "addBankAccountFirst",
                                     "Please add a bank account first before requesting a payout"),
                          true);
    ++_payoutsFinished;
    co_return;
  }
  // Read again from the page's earnings rather than passed on from the manual sheet, so a refresh
  // in between is taken into account.
  const double balance = payment_rules::real(_earningsData, "availableBalance");
  // Written as a negation so that NaN is turned away too; `balance <= 0` would let it through.
  if (!(balance > 0)) {
    _showSafeNotification(pp::localText(this, "noBalanceAvailable", "No balance available for payout"), true);
    ++_payoutsFinished;
    co_return;
  }
  // Computed once for the confirmation rows and used again at the end as the fallback amount. It
  // is not part of the request, which carries no figure from here.
  const payment_rules::PayoutFee fee = payment_rules::payoutFee(balance);
  const bool isLight = _appSettings->isLightMode(this);

  auto* confirm = new QWidget();
  confirm->setObjectName(QStringLiteral("payout_confirmation"));
  QVBoxLayout* column = pp::column(confirm, 14);
  column->setContentsMargins(24, 8, 24, 28);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* title = new QHBoxLayout();
  title->setSpacing(10);
  title->addWidget(pp::iconTile(QuillonGlyph::DollarCircle, pp::kGreen, 40));
  auto* titles = new QWidget();
  QVBoxLayout* titleColumn = pp::column(titles, 2);
  titleColumn->addWidget(pp::line(pp::localText(this, "instantPayout", "Instant Payout"), 20, 800));
  titleColumn->addWidget(pp::line(pp::localText(this, "confirmPayoutDetailsDesc", "Confirm your payout details"),
                                  13, 500, 0.6));
  title->addWidget(titles, 1);
  column->addLayout(title);
  auto* details = new QWidget();
  QVBoxLayout* rows = pp::column(details, 0);
  rows->addWidget(_buildPayoutDetailRow(pp::localText(this, "availableBalance", "Available Balance"),
                                        _formatCurrency(balance), isLight));
  rows->addWidget(_buildPayoutDetailRow(QStringLiteral("Platform service fee (") + fee.label + QStringLiteral(")"),
                                        QStringLiteral("-") + _formatCurrency(fee.fee), isLight, false, true));
  rows->addWidget(new QuillonDivider());
  rows->addWidget(_buildPayoutDetailRow(pp::localText(this, "youWillReceiveLabel", "You will receive"),
                                        _formatCurrency(fee.net), isLight, true));
  column->addWidget(pp::box(details, isLight));
  column->addWidget(pp::line(pp::localText(this, "fundsTransferredImmediately",
                                        "Funds will be transferred to your bank account immediately."),
                             13, 500, 0.6));
  QPointer<QWidget> confirmRef(confirm);
  auto* yes = new QuillonButton(QuillonButtonOptions{
      .label = pp::localText(this, "confirmPayout", "Confirm Payout"),
      .onPressed =
          [confirmRef] {
            QuillonHaptics::lightImpact();
            // The value given here is what the co_await on the shown sheet returns. Confirm
            // answers true and Cancel false, so the code after the await can tell them apart.
            closeSheetOf(confirmRef, true);
          },
      .leadingIcon = QuillonIcon{.glyph = QuillonGlyph::Sparkle},
      .width = std::numeric_limits<double>::infinity()});
  yes->setObjectName(QStringLiteral("payout_confirm"));
  column->addWidget(yes);
  auto* no = new QuillonButton(QuillonButtonOptions{
      .label = pp::localText(this, "cancel", "Cancel"),
      .onPressed =
          [confirmRef] {
            QuillonHaptics::lightImpact();
            closeSheetOf(confirmRef, false);
          },
      .isSecondary = true,
      .width = std::numeric_limits<double>::infinity()});
  no->setObjectName(QStringLiteral("payout_cancel"));
  column->addWidget(no);
  column->addStretch(1);
  QCoro::Task<Json> shown = QuillonBottomSheet::show(confirm, this, QuillonSheetOptions{});
  // The coroutine is suspended here until the sheet is closed, and no request has gone out yet.
  const Json answer = co_await shown;
  if (!self) co_return;
  // Consent has to be exactly the JSON value true. Cancel, or a close that delivers null, ends the
  // payout without contacting the server.
  if (answer != Json(true)) {
    ++_payoutsFinished;
    co_return;
  }

  auto* progress = new QWidget();
  progress->setObjectName(QStringLiteral("payout_progress"));
  QVBoxLayout* progressColumn = pp::column(progress, 16);
  progressColumn->setContentsMargins(24, 8, 24, 32);
  progressColumn->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  progressColumn->addWidget(new TellumoLoadingIndicator(28), 0, Qt::AlignHCenter);
  auto* progressText = pp::line(pp::localText(this, "processingInstantPayoutMsg", "Processing instant payout..."),
                                15, 500, 0.7);
  progressText->setAlignment(Qt::AlignCenter);
  progressColumn->addWidget(progressText);
  progressColumn->addStretch(1);
  // The sheet's widget may be destroyed while the request is pending, hence a QPointer. The sheet
  // is shown as not dismissible and its result is dropped, since it is the reply that closes it.
  QPointer<QWidget> progressRef(progress);
  (void)QuillonBottomSheet::show(progress, this, QuillonSheetOptions{.isDismissible = false});

  ApiRequest request = StoredToken::request("POST", QStringLiteral("/api/business/instant-payout"), token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  _safePopIfPossible(progressRef);
  if (!self) co_return;
  // Stricter than the schedule save: a body that is not an object is reported with its parse error
  // whatever the status, because without one there is no success flag or message to read.
  if (!reply.answered() || !reply.isObject()) {
    _showSafeNotification(pp::localText(this, "failedToProcessInstantPayout", "Failed to process instant payout") +
                              QStringLiteral(": ") + (reply.answered() ? reply.jsonError : reply.error),
                          true);
    ++_payoutsFinished;
    co_return;
  }
  // Both signs are needed, status 200 and a literal true in `success`; the text "true" does not
  // count. The reason is read from `message` here, whereas the schedule reply carries it in
  // `error`.
  if (reply.status != 200 || reply.member("success") != Json(true)) {
    const Json message = reply.member("message");
    _showSafeNotification(message.is_string()
                              ? QString::fromStdString(message.get<std::string>()).left(200)
                              : pp::localText(this, "failedInstantPayout", "Failed to process instant payout"),
                          true);
    ++_payoutsFinished;
    co_return;
  }
  // What the backend says it sent; the computed net only when it names no amount.
  const Json sent = reply.member("amount");
  // With a balance of 200 and no numeric `amount` in the reply, the notification names the
  // computed 197.
  const double amount = sent.is_number() ? sent.get<double>() : fee.net;
  _showSafeNotification(QStringLiteral("✅ ") +
                        pp::localText(this, "instantPayoutCompleted", "Instant payout completed!") +
                        QStringLiteral(" ") + _formatCurrency(amount) + QStringLiteral(" ") +
                        pp::localText(this, "transferred", "transferred") + QStringLiteral("."));
  // The payout has changed the balance, so earnings and then history are loaded again before the
  // rebuild. The counter rises last, which means that after a success it also signals that the
  // refreshed page has been built.
  co_await _loadEarningsData();
  if (!self) co_return;
  co_await _loadEarningsHistory();
  if (!self) co_return;
  _rebuild();
  ++_payoutsFinished;
}

}  // namespace tellumo::app
