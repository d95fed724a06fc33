// The Account tab's sheets: the reviews list and a review's detail, the sign-out confirmation,
// the waiting-terms editor and clearing the navigation data.
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/account_record.h"
#include "modules/movexa/pages/movexa_account_page/account_rules.h"
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/navigation/navigator.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_rules.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/decimal_format.h"
#include "shared/utils/json_read.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/driver_ui.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Time allowed for the server request that clears the navigation data, in milliseconds: ten
// seconds.
constexpr int kClearNavigationTimeoutMs = 10000;

using accountsheet::AccountSheetBox;

// Pressing the button closes the sheet with `value`, which is what the coroutine waiting for the
// sheet then receives. Confirm buttons send true and Cancel sends false. The callers compare with
// true, so a sheet closed in some other way counts as a refusal too.
QuillonButton* accountSheetButton(const QString& label, bool secondary, QWidget* sheet, Json value,
                                  const QString& name) {
  QuillonButtonOptions options;
  options.label = label;
  options.isSecondary = secondary;
  options.height = 48;
  options.onPressed = [sheet, value] { accountsheet::closeSheetOf(sheet, value); };
  auto* button = new QuillonButton(options);
  button->setObjectName(name);
  return button;
}

// A card shows the start of a very long text (wrapping many thousand characters takes the
// layout seconds, and the list waits for every card); the detail sheet shows far more than
// any review a customer writes, but not a text of a hundred kilobytes, which its label would
// lay out again on every paint.
QString reviewCardText(const QString& text) {
  // Customer names go through this limit as well, on the card and in the detail sheet.
  return shown_text::bounded(text, shown_text::kBlock);
}

}  // namespace

// Every field of a review may be missing: the name falls back to the anonymous label, the date is
// passed on as null, the rating counts as 0 and an empty comment is left out. The card has no tap
// of its own; _showReviewsModal wraps it in one.
QWidget* MovexaAccountPage::_buildReviewCard(const Json& review, bool light) {
  const AppLocalizations& t = l10n();
  auto* card = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 16});
  card->setObjectName(QStringLiteral("review_card"));
  auto* top = ui::row(12);
  top->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Person, ui::foreground(light), 22,
                                              ui::tint(light, 0.06), 40, 12}));
  auto* who = ui::column(2);
  const QString customer =
      account::rowValue(review, "customer_name").value_or(t.anonymousCustomer());
  auto* name = new ui::Text(reviewCardText(customer), 16, 700, ui::foreground(light));
  name->setObjectName(QStringLiteral("review_customer"));
  who->addWidget(name);
  // A pointer into `review` or null, so that reviewDateText decides what to show for a review
  // without a date. It is used only during this call.
  const auto created = review.find("created_at");
  auto* date = new ui::Text(account::reviewDateText(created == review.end() ? nullptr : &*created,
                                                    Clock::now(), AppSettings::instance(), t),
                            13, 500, ui::tint(light, 0.5));
  date->setObjectName(QStringLiteral("review_date"));
  who->addWidget(date);
  top->addLayout(who, 1);
  // A rating that is missing or cannot be read as a number counts as 0.0. The star row gets a test
  // for each star instead of the number, and the detail sheet uses the same test, so both fill the
  // same stars.
  const double rating = json::number(review.value("rating", Json(0))).value_or(0.0);
  top->addWidget(accountui::stars([rating](int i) { return account::ratingStarFilled(i, rating); },
                                  20, QStringLiteral("review_stars")));
  card->column()->addLayout(top);
  const QString comment = account::rowValue(review, "comment").value_or(QString());
  // Without a comment the spacing is left out too, so the card ends right below its top row.
  if (!comment.isEmpty()) {
    auto* text = new ui::Text(reviewCardText(comment), 15, 400, ui::tint(light, 0.85));
    text->setWordWrap(true);
    card->column()->addSpacing(10);
    card->column()->addWidget(text);
  }
  return card;
}

// Shows one of three bodies: the loading indicator, the list or a note that there are no reviews
// yet. Loading is tested first, so the indicator is shown even when _reviews already holds
// entries. The theme is read once and handed to each card.
QCoro::Task<void> MovexaAccountPage::_showReviewsModal() {
  QPointer self(this);
  const bool isLight = light();
  const AppLocalizations& t = l10n();
  // Built once, from the state as it is now.
  auto* sheet = new AccountSheetBox(this, 1.0);
  sheet->setObjectName(QStringLiteral("reviews_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addWidget(
      ui::wrapped(new ui::Text(t.customerReviews(), 28, 700, ui::foreground(isLight))));
  if (_isLoadingReviews) {
    column->addStretch(1);
    column->addWidget(new TellumoLoadingIndicator(80), 0, Qt::AlignCenter);
    column->addStretch(1);
  } else if (!_reviews.empty()) {
    auto* scroll = new QScrollArea();
    applyQuillonScrollBars(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget();
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    for (const Json& review : _reviews) {
      QuillonTapOptions options;
      // Captures a copy of the review, not a reference into _reviews, so the tap still opens the
      // right one if the page replaces its list while the sheet is open.
      options.onTap = [this, review] { (void)_showReviewDetailModal(review); };
      auto* tap = new QuillonTap(_buildReviewCard(review, isLight), std::move(options));
      tap->setCursor(Qt::PointingHandCursor);
      rows->addWidget(tap);
    }
    // Takes up the height left over by a short list, so the cards stay at the top at their own
    // height instead of being spread out.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
  } else {
    // This stretch and its twin at the end share the spare height equally, which centres the icon
    // and both texts.
    column->addStretch(1);
    column->addWidget(
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChatBubble, ui::tint(isLight, 0.3), 64}), 0,
        Qt::AlignCenter);
    auto* none = new ui::Text(t.noReviewsYet(), 18, 600, ui::foreground(isLight));
    none->setAlignment(Qt::AlignCenter);
    column->addWidget(none);
    auto* later = new ui::Text(t.customerReviewsWillAppearHere(), 14, 400, ui::tint(isLight, 0.6));
    later->setAlignment(Qt::AlignCenter);
    column->addWidget(later);
    column->addStretch(1);
  }
  co_await presentSheet(sheet, Frame::full);
}

// Takes the review by value: the coroutine then owns it and does not depend on the tap handler it
// was called from, which belongs to a row of the list sheet. Nothing of the page is used after the
// await, so no guard is kept.
QCoro::Task<void> MovexaAccountPage::_showReviewDetailModal(Json review) {
  const bool isLight = light();
  const AppLocalizations& t = l10n();
  // Asks for 0.7 of the window's height, 700 in a window 1000 high. A longer review scrolls inside
  // that height.
  auto* sheet = new AccountSheetBox(this, 0.7);
  sheet->setObjectName(QStringLiteral("review_detail_sheet"));
  auto* outer = new QVBoxLayout(sheet);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea();
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(18);

  auto* header = ui::row(12);
  header->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChatBubble, ui::foreground(isLight),
                                                 32, ui::tint(isLight, 0.06), 56, 14}));
  auto* titles = ui::column(2);
  titles->addWidget(
      ui::wrapped(new ui::Text(t.customerReview(), 20, 700, ui::foreground(isLight))));
  const auto created = review.find("created_at");
  // A date that is missing or cannot be read leaves out the line under the title, while the card
  // always has a date label. The value is converted to local time before it is formatted.
  if (const std::optional<QDateTime> when =
          account::reviewDate(created == review.end() ? nullptr : &*created)) {
    titles->addWidget(new ui::Text(AppSettings::instance().formatDate(when->toLocalTime()), 14, 500,
                                   ui::tint(isLight, 0.6)));
  }
  header->addLayout(titles, 1);
  column->addLayout(header);

  auto* ratingBox = new ui::Panel(ui::PanelStyle{ui::tint(isLight, 0.04), 20});
  // The same value is read twice: as text for the large figure and as a number for the stars. A
  // missing rating is 0 in both; one that is not a number leaves the stars at 0.0.
  const Json ratingValue = review.value("rating", Json(0));
  auto* rating = new ui::Text(json::textOr(&ratingValue), 48, 700, ui::foreground(isLight));
  rating->setObjectName(QStringLiteral("review_detail_rating"));
  rating->setAlignment(Qt::AlignCenter);
  ratingBox->column()->addWidget(rating);
  const double stars = json::number(ratingValue).value_or(0.0);
  ratingBox->column()->addWidget(
      accountui::stars([stars](int i) { return account::ratingStarFilled(i, stars); }, 32), 0,
      Qt::AlignCenter);
  column->addWidget(ratingBox);

  auto* customer = ui::row(12);
  customer->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Person, ui::foreground(isLight),
                                                   20, ui::tint(isLight, 0.06), 36, 10}));
  auto* customerName = new ui::Text(
      reviewCardText(account::rowValue(review, "customer_name").value_or(t.anonymousCustomer())),
      16, 600, ui::foreground(isLight));
  customerName->setObjectName(QStringLiteral("review_detail_customer"));
  // A name of any length keeps to its line instead of widening the sheet.
  customerName->setElided(true);
  customer->addWidget(customerName, 1);
  column->addLayout(customer);

  const QString comment = account::rowValue(review, "comment").value_or(QString());
  // The whole box, heading included, is left out when there is no comment.
  if (!comment.isEmpty()) {
    auto* box = new ui::Panel(ui::PanelStyle{ui::tint(isLight, 0.04), 16});
    auto* label = ui::row(8);
    label->addWidget(
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChatBubble, ui::tint(isLight, 0.6), 16}));
    label->addWidget(new ui::Text(t.review(), 13, 600, ui::tint(isLight, 0.6)), 1);
    box->column()->addLayout(label);
    auto* text = new ui::Text(shown_text::bounded(comment, shown_text::kPage), 15, 400,
                              ui::foreground(isLight));
    text->setObjectName(QStringLiteral("review_detail_comment"));
    text->setWordWrap(true);
    box->column()->addWidget(text);
    column->addWidget(box);
  }
  // Keeps a short review at the top when the body is stretched to the height of the scroll area.
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  co_await presentSheet(sheet, Frame::none);
}

// Asks for confirmation, then logs out, clears the preferences, empties the secure storage and
// finally goes to the login page. The steps are in this order so that logout still runs with the
// stored values in place and the login page opens only when they have been removed.
QCoro::Task<void> MovexaAccountPage::_handleSignOut() {
  QPointer self(this);
  const bool isLight = light();
  const AppLocalizations& t = l10n();
  auto* sheet = new AccountSheetBox(this, 0);
  sheet->setObjectName(QStringLiteral("sign_out_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addWidget(
      accountui::sheetTitle(QuillonGlyph::LeaveSquare, t.signOut(), isLight, accountui::kLeaveRed));
  auto* message = new ui::Text(t.signOutConfirmation(), 15, 400, ui::tint(isLight, 0.6));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  column->addWidget(message);
  column->addWidget(
      accountSheetButton(t.signOut(), false, sheet, true, QStringLiteral("sign_out_confirm")));
  column->addWidget(
      accountSheetButton(t.cancel(), true, sheet, false, QStringLiteral("sign_out_cancel")));
  const Json confirmed = co_await presentSheet(sheet, Frame::none);
  // Cancel sends false, and any other way of closing gives something that is not true either; in
  // both cases nothing has been changed yet.
  if (confirmed != Json(true)) co_return;
  QuillonHaptics::heavyImpact();
  // From here to the end of the wipe no page member is touched, so a sign-out once confirmed is
  // carried through even if the page is destroyed meanwhile. Clearing the preferences also removes
  // the switches saved by _saveSettingPref, which then start from their defaults again.
  co_await AppSettings::instance().logout();
  (void)PreferenceStore::instance().clear();
  const SecureStorage storage;
  co_await storage.deleteAll();
  // Only the navigation needs the page, as the navigator is looked up from it.
  if (!self) co_return;
  if (Navigator* navigator = Navigator::rootOf(this)) {
    // The test accepts no route, so none of the earlier pages is kept below the login page to go
    // back to.
    navigator->showNamedAndRemoveUntil(QStringLiteral("/login"),
                                       [](const RouteSettings&) { return false; });
  }
}

// One editor for both waiting terms: with `rate` it edits the hourly charge, otherwise the free
// minutes. The sheet only returns the text that was typed; it is parsed and applied here after the
// sheet has closed.
QCoro::Task<void> MovexaAccountPage::_showWaitingTimeEditDialog(bool rate) {
  QPointer self(this);
  const bool isLight = light();
  const AppLocalizations& t = l10n();
  const AppSettings& settings = AppSettings::instance();
  // The rate is kept in US dollars and edited in the display currency.
  const display_rules::Currency* currency =
      display_rules::findCurrency(settings.effectiveCurrency());
  // An unknown currency or a rate of 0 or less gives a factor of 1.0, so the division on saving
  // can never be by zero. With a factor of 0.9 a stored 30 dollars is shown as 27.00, and an
  // entered 36 is kept as 36 / 0.9 = 40 dollars.
  const double factor = currency && currency->rate > 0 ? currency->rate : 1.0;
  const QString title = rate ? t.waitingCharges() : t.freeWaiting();
  const QString initial =
      rate ? toFixed(_waitingRatePerHour * factor, 2) : QString::number(_freeWaitingMinutes);
  // The unit stands beside the field and not in it, so the parsers are not given the symbol or
  // "min" along with the number.
  const QString suffix =
      rate ? settings.currencySymbol() + QStringLiteral("/h") : QStringLiteral("min");

  auto* sheet = new AccountSheetBox(this, 0);
  sheet->setObjectName(QStringLiteral("waiting_edit_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(18);
  column->addWidget(accountui::sheetTitle(QuillonGlyph::Pencil, title, isLight));
  QuillonTextFieldOptions fieldOptions;
  fieldOptions.keyboardType = QuillonKeyboardType::Decimal;
  fieldOptions.autofocus = true;
  fieldOptions.textAlign = Qt::AlignCenter;
  fieldOptions.style = QuillonTextStyle{36, 800, std::nullopt, ui::foreground(isLight)};
  auto* field = new QuillonTextField(fieldOptions);
  field->setObjectName(QStringLiteral("waiting_edit_field"));
  field->setText(initial);
  auto* line = ui::row(8);
  line->addWidget(field, 1);
  line->addWidget(new ui::Text(suffix, 18, 600, ui::tint(isLight, 0.6)));
  column->addLayout(line);
  QuillonButtonOptions save;
  save.label = t.save();
  save.height = 48;
  // The text is read at the press, while the field still exists, and goes out as a JSON string.
  // That type is how the code after the await recognises Save.
  save.onPressed = [sheet, field] {
    accountsheet::closeSheetOf(sheet, field->text().trimmed().toStdString());
  };
  auto* saveButton = new QuillonButton(save);
  saveButton->setObjectName(QStringLiteral("waiting_edit_save"));
  column->addWidget(saveButton);

  const Json entered = co_await presentSheet(sheet, Frame::none);
  // Anything but a string means the sheet was closed without Save. An empty field still arrives as
  // a string and is left to the parser.
  if (!self || !entered.is_string()) co_return;
  const QString text = QString::fromStdString(entered.get<std::string>());
  if (rate) {
    // Text that does not parse ends the edit without a message: the sheet has already closed and
    // the stored rate stays.
    const std::optional<double> shown = account::parseWaitingRate(text);
    if (!shown) co_return;
    // Divides by the factor taken before the sheet opened, the one the shown amount was made with,
    // so a change of currency in between cannot mix two rates. Just one of the two arguments is
    // filled, depending on what was edited.
    co_await applyWaitingEdit(std::nullopt, *shown / factor);
  } else {
    const std::optional<int> minutes = account::parseFreeMinutes(text);
    if (!minutes) co_return;
    co_await applyWaitingEdit(minutes, std::nullopt);
  }
}

// Clears the local navigation keys first and then asks the server to do the same. The two results
// are kept apart in `removed` and `cleared`, and success is reported only when both are true.
QCoro::Task<void> MovexaAccountPage::_settingsClearNavigationData() {
  QPointer self(this);
  const bool isLight = light();
  const AppLocalizations& t = l10n();
  auto* sheet = new AccountSheetBox(this, 0);
  sheet->setObjectName(QStringLiteral("clear_navigation_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addWidget(accountui::sheetTitle(QuillonGlyph::Trash, t.clearNavDataQuestion(), isLight));
  auto* message =
      new ui::Text(t.deleteNavigationSessionsConfirm(), 15, 400, ui::tint(isLight, 0.6));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  column->addWidget(message);
  column->addWidget(accountSheetButton(t.clearNavigationData(), false, sheet, true,
                                       QStringLiteral("clear_navigation_confirm")));
  column->addWidget(accountSheetButton(t.cancel(), true, sheet, false,
                                       QStringLiteral("clear_navigation_cancel")));
  const Json confirmed = co_await QuillonBottomSheet::show(sheet, this);
  // The page is checked as well as the answer, since the notifications at the end are shown on it.
  if (!self || confirmed != Json(true)) co_return;
  PreferenceStore& store = PreferenceStore::instance();
  bool removed = true;
  for (const char* key : {"multi_order_session_id", "navigation_state", "quick_navigation_state"}) {
    // The removal stands to the left of && so that it runs for every key. The other way round, the
    // first failure would skip the remaining keys. With results of true, false, true all three are
    // tried and `removed` ends as false.
    removed = store.remove(QString::fromLatin1(key)) && removed;
  }
  // The user id is not among the keys removed above, so it can still be read here. Without one no
  // request is sent, `cleared` stays false and the driver gets the error message, although the
  // local keys may be gone.
  const std::optional<QString> id =
      PreferenceStore::instance().getString(QStringLiteral("user_id"));
  bool cleared = false;
  if (id && !id->isEmpty()) {
    ApiRequest request;
    request.method = "DELETE";
    request.path = QStringLiteral("/api/navigation/clear-all/") + ApiClient::segment(*id);
    request.timeoutMs = kClearNavigationTimeoutMs;
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    // The request may take up to its full time limit, and the page can be left during that time;
    // there is then nowhere to show the outcome.
    if (!self) co_return;
    // Only 200 counts as done; another success code such as 204 would be reported as an error.
    cleared = reply.status == 200;
    if (!cleared) {
      // Logs the status when the server answered and the client's own error text when it did not,
      // which tells a refusal from a failed connection.
      consoleLine(QStringLiteral("❌ Navigation data not cleared on the server: ") +
                  (reply.answered() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error));
    }
  }
  // Local keys already removed are not put back after a server error. Using the row again removes
  // them once more and repeats the request.
  if (cleared && removed) {
    TopNotification::success(this, t.navigationDataClearedSuccessfully());
  } else {
    TopNotification::error(this, t.errorClearingNavData());
  }
}

}  // namespace tellumo::app
