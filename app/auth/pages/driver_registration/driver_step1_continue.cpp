// Page 1's sheets and its Continue: every field checked, then the e-mail address and the
// user name against the backend, then the record written.
#include <QUrlQuery>

#include "auth/pages/driver_registration/driver_registration_sheets.h"
#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step1_personal_info.h"
#include "auth/pages/driver_registration/driver_step1_rules.h"
#include "auth/pages/register/availability_check.h"
#include "auth/pages/register/register_countries.h"
#include "auth/pages/register/register_format.h"
#include "auth/pages/register/register_picker_sheets.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The country lists' sheets: 70 % of the window high.
double step1SheetHeight(const QWidget* w) {
  // The share is taken from the top-level window and not from the page, so a sheet keeps its
  // height however the page is laid out. A window 800 high gives 560, and the fallback of 900
  // gives 630.
  const QWidget* top = w->window();
  return (top ? top->height() : 900) * 0.7;
}

// A country list's sheet without its rows: the current row inverted.
DriverChoiceSheetOptions step1CountrySheet(const QWidget* page, QuillonGlyph glyph, QString title) {
  // Rows are left empty on purpose: the two callers append one row per country in list order and
  // later use the chosen row's index to look the country up again.
  DriverChoiceSheetOptions options;
  options.glyph = glyph;
  options.title = std::move(title);
  options.inverted = true;
  // The cast drops the fraction, so 563.5 becomes 563 here, while the callers pass the uncut
  // double to chooseDriverRow().
  options.sheetHeight = static_cast<int>(step1SheetHeight(page));
  return options;
}

}  // namespace

// Awaits the same coroutine that the Continue button starts without waiting, so a caller learns
// when the run has ended, though not whether it moved on.
QCoro::Task<void> DriverStep1PersonalInfo::pressContinue() { co_await _validateAndContinue(); }

QCoro::Task<void> DriverStep1PersonalInfo::_selectDate() {
  // The page can be destroyed while the sheet is open. The QPointer lives in the coroutine's frame
  // and turns null then, so it has to be tested after the await and before any member is touched.
  QPointer self(this);
  const QDate today = Clock::now().date();
  // The wheel opens on a date worked out from the text already in the field, with today's date
  // handed in so that the same day also sets the latest allowed birthdate below.
  const QDate initial = driver_step1::initialBirthdate(text(Birthdate), today);
  BirthdateSheetOptions form;
  form.confirmBelow = true;
  form.wheelHeight = 216;
  auto* sheet =
      new BirthdateSheet(QuillonTheme::isLight(this), initial, driver_step1::earliestBirthdate(),
                         driver_step1::latestBirthdate(today), nullptr, form);
  QCoro::Task<Json> shown = QuillonBottomSheet::show(sheet, this);
  const Json chosen = co_await std::move(shown);
  // Any result that is not a string ends the coroutine here, and the date already shown stays as
  // it was.
  if (!self || !chosen.is_string()) co_return;
  // The sheet's answer is read as ISO text, such as 1990-05-17. What lands in the field is the
  // form made by formatBirthdate(), which is also what the record gets later.
  const QDate date =
      QDate::fromString(QString::fromStdString(chosen.get<std::string>()), Qt::ISODate);
  if (!date.isValid()) co_return;
  _inputs[Birthdate]->setText(driver_step1::formatBirthdate(date));
  // A picked date only takes the mark off this field; the other fields keep theirs until the next
  // validation.
  _setError(Birthdate, false);
}

QCoro::Task<void> DriverStep1PersonalInfo::_showCountryBottomSheet() {
  QPointer self(this);
  const QList<driver_step1::Country>& countries = driver_step1::countries();
  DriverChoiceSheetOptions options =
      step1CountrySheet(this, QuillonGlyph::Globe, t("selectCountry", "Select Country"));
  for (const driver_step1::Country& country : countries) {
    // The current row is found by name, because the name is what the page keeps and stores. With
    // no country chosen yet, no row is marked.
    options.rows.append({flagOfIsoCode(country.isoCode), country.name,
                         _selectedCountry && *_selectedCountry == country.name});
  }
  const int index = co_await chooseDriverRow(this, std::move(options), step1SheetHeight(this));
  // A negative index stands for no choice and must not reach at(), which needs an index inside the
  // list.
  if (!self || index < 0) co_return;
  // The dialling code stays: a driver in France may keep "+1".
  _selectedCountry = countries.at(index).name;
  _refreshCountry();
}

QCoro::Task<void> DriverStep1PersonalInfo::_showPhoneCodeBottomSheet() {
  QPointer self(this);
  const QList<driver_step1::Country>& countries = driver_step1::countries();
  DriverChoiceSheetOptions options =
      step1CountrySheet(this, QuillonGlyph::Phone, t("countryCode", "Country Code"));
  for (const driver_step1::Country& country : countries) {
    options.rows.append({flagOfIsoCode(country.isoCode),
                         country.name + QStringLiteral(" (") + country.dialCode + QLatin1Char(')'),
                         country.dialCode == _dialCode});
  }
  const int index = co_await chooseDriverRow(this, std::move(options), step1SheetHeight(this));
  if (!self || index < 0) co_return;
  // The chosen country stays; the number goes, since its format may differ.
  _dialCode = countries.at(index).dialCode;
  // Both codes have to be set before the refresh, since _refreshPhone() takes the flag from
  // _isoCode and the hint and input formatters from _dialCode.
  _isoCode = countries.at(index).isoCode;
  _refreshPhone(true);
}

// Runs through all fields instead of stopping at the first bad one, so the user sees every mark at
// once. It looks only at what is on the page; the backend's answers are handled by
// _validateAndContinue().
bool DriverStep1PersonalInfo::_validateFields() {
  // Old marks go first, because the checks below only set marks and would leave one standing on a
  // field that has since been corrected.
  for (int f = 0; f < FieldCount; ++f) _setError(static_cast<Field>(f), false);
  bool valid = true;
  const auto require = [&](Field field, bool ok) {
    if (ok) return;
    _setError(field, true);
    valid = false;
  };
  // A text of spaces counts as filled: nothing is trimmed.
  for (Field field : {FirstName, LastName, Birthdate, Phone, Street, StreetNumber, Zip, City}) {
    require(field, !text(field).isEmpty());
  }
  require(Email, driver_step1::isValidEmail(text(Email)));
  // The minimum of 3 is the same as in the live check's rule for user names, so change both
  // together. "ab" is marked, "abc" passes.
  require(Username, text(Username).size() >= 3);
  require(Password, text(Password).size() >= 6);
  // Two empty passwords are equal, so emptiness is tested as well. With "abcdef" and "abcdeg" only
  // the confirmation is marked, not the password.
  require(Confirm, !text(Confirm).isEmpty() && text(Confirm) == text(Password));
  require(Country, _selectedCountry.has_value());
  return valid;
}

// Goes from cheap to costly: local checks, then the e-mail address, then the user name. Each
// failing step returns before _writeRecord(), so a stopped run leaves the record untouched.
QCoro::Task<void> DriverStep1PersonalInfo::_validateAndContinue() {
  QPointer self(this);
  if (!_validateFields()) co_return;

  const QString email = text(Email);
  const QString emailTaken = AppLocalizations::ofOrEnglish(this).tr(
      QStringLiteral("This email is already registered. Please use a different email."));
  // An answer the live check already holds is used as it is. Taken stops here, and Free skips both
  // blocks and costs no request.
  if (_emailCheck->availability() == Availability::Taken) {
    TopNotification::error(this, emailTaken);
    _setError(Email, true);
    co_return;
  }
  // No answer is held yet, for instance because Continue was pressed before the typing delay ran
  // out. After the forced check only Taken stops the run; if the answer is still open, it goes on.
  if (_emailCheck->availability() == Availability::Undetermined) {
    co_await _emailCheck->checkNow(email);
    if (!self) co_return;
    if (_emailCheck->availability() == Availability::Taken) {
      TopNotification::error(this, emailTaken);
      _setError(Email, true);
      co_return;
    }
  }

  const QString username = text(Username);
  if (_usernameCheck->availability() == Availability::Taken) {
    TopNotification::error(
        this, AppLocalizations::ofOrEnglish(this).tr(QStringLiteral(
                  "This username is already taken. Please choose a different username.")));
    _setError(Username, true);
    co_return;
  }
  // Unlike the e-mail address, the user name is asked for by the page's own request, which covers
  // the page with a loading sheet and reports its result itself. That is why only the mark is set
  // here.
  if (_usernameCheck->availability() == Availability::Undetermined) {
    const bool free = co_await _checkUsernameAvailability(username);
    if (!self) co_return;
    if (!free) {
      _setError(Username, true);
      co_return;
    }
  }
  // The record has to be complete before _onNext runs, because the callback moves the registration
  // on. The callback may be empty, and calling an empty std::function would throw.
  _writeRecord();
  if (_onNext) _onNext();
}

// Gives false only when the server says the name is taken; a failed check counts as true. The name
// is passed by value so that the coroutine's frame owns its copy across the await.
QCoro::Task<bool> DriverStep1PersonalInfo::_checkUsernameAvailability(QString name) {
  QPointer self(this);
  DriverLoadingSheet loading;
  loading.open(this);
  ApiRequest request;
  request.path = QStringLiteral("/api/auth/check-username");
  request.query.addQueryItem(QStringLiteral("username"), name);
  request.signedIn = false;
  request.acceptJson = true;
  request.timeoutMs = DriverRegistrationTimings::current().checkTimeoutMs;
  consoleLine(QStringLiteral("[DEBUG] Checking username availability: %1").arg(name));
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // Closed on every path, and only once: the sheet may outlive the page.
  loading.close();
  // This value has no effect, since the caller tests its own pointer to the page before it looks
  // at the result.
  if (!self) co_return true;
  consoleLine(QStringLiteral("[DEBUG] Username check status: %1").arg(reply.status));

  // The cases run from the outermost to the innermost, and the first match gives the reason: no
  // reply in time, no reply, wrong status, wrong body. A reply with status 503 ends as "Failed to
  // check username: 503", whatever its body holds.
  QString reason;
  if (reply.timedOut) {
    reason = QStringLiteral("Connection timeout. Please check your internet connection.");
  } else if (!reply.answered()) {
    reason = QStringLiteral("Network error. Please check your connection.");
  } else if (reply.status != 200) {
    reason = QStringLiteral("Exception: Failed to check username: %1").arg(reply.status);
  } else if (!reply.isObject()) {
    reason = QStringLiteral("Invalid response from server.");
  }
  if (!reason.isEmpty()) {
    TopNotification::error(this, t("errorCheckingUsername", "Error checking username") +
                                     QStringLiteral(": ") + reason);
    // The user has been told, and the run goes on: a check that could not be made does not hold up
    // the registration.
    co_return true;
  }
  // Only a boolean false under "available" blocks the name. Any other value falls through to the
  // success message.
  const Json available = reply.member("available");
  if (available.is_boolean() && !available.get<bool>()) {
    TopNotification::error(this, QStringLiteral("Username \"%1\" is already taken. Please choose "
                                                "a different one.")
                                     .arg(name));
    co_return false;
  }
  TopNotification::success(this, QStringLiteral("Username \"%1\" is available!").arg(name));
  co_return true;
}

// Copies the inputs as they stand at this moment into the record. The confirmation is left out, as
// it only serves to check the password.
void DriverStep1PersonalInfo::_writeRecord() {
  Json& record = *_record;
  driver_record::setText(record, "firstName", text(FirstName));
  driver_record::setText(record, "lastName", text(LastName));
  driver_record::setText(record, "birthdate", text(Birthdate));
  driver_record::setText(record, "email", text(Email));
  driver_record::setText(record, "username", text(Username));
  driver_record::setText(record, "password", text(Password));
  // The code and the number share one key, parted by a space: "+1" and "(555) 123-4567" become "+1
  // (555) 123-4567". _loadInitialData() takes them apart again with splitStoredPhone(), so keep
  // the two in step.
  driver_record::setText(record, "phone", _dialCode + QLatin1Char(' ') + text(Phone));
  driver_record::setText(record, "country", _selectedCountry.value_or(QString()));
  driver_record::setText(record, "street", text(Street));
  driver_record::setText(record, "streetNumber", text(StreetNumber));
  driver_record::setText(record, "zipCode", text(Zip));
  driver_record::setText(record, "city", text(City));
}

}  // namespace tellumo::app
