// The three sheets of the registration and what their choices change.
#include <QDateTime>

#include "auth/pages/register/register_format.h"
#include "auth/pages/register/register_picker_sheets.h"
#include "auth/pages/register_page.h"
#include "config/app_config.h"
#include "shared/platform/url_launcher_client.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

namespace {

// A sheet's answer arrives as Json; anything other than text gives an empty string instead of an
// exception from get().
QString pickerReplyText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The sheets cap their height as a share of this value: a window 800 px high gives the country
// sheet at most 480 px at the 0.6 used below.
double windowHeight(const QWidget* w) {
  const QWidget* top = w->window();
  return top ? top->height() : 900;
}

}  // namespace

QCoro::Task<void> RegisterPage::showCountryPicker() {
  // The page may be destroyed while the sheet is open. The QPointer then turns null, and the check
  // after co_await ends the coroutine before it touches a member.
  QPointer self(this);
  QuillonSheetOptions options;
  options.maxHeight = windowHeight(this) * 0.6;
  const Json chosen = co_await QuillonBottomSheet::show(
      new CountryPickerSheet(_phoneCountry, light(), static_cast<int>(windowHeight(this))), this,
      options);
  // An answer that is not text leaves the earlier choice as it was.
  if (!self || !chosen.is_string()) co_return;
  setPhoneCountry(registerCountryNamed(pickerReplyText(chosen), _phoneCountry));
}

QCoro::Task<void> RegisterPage::pickBusinessCountry() {
  QPointer self(this);
  QuillonSheetOptions options;
  options.maxHeight = windowHeight(this) * 0.6;
  // The business country is held as a name, but the sheet takes a RegisterCountry, so the name is
  // looked up before each opening.
  const RegisterCountry selected = registerCountryNamed(_businessCountry, _phoneCountry);
  const Json chosen = co_await QuillonBottomSheet::show(
      new CountryPickerSheet(selected, light(), static_cast<int>(windowHeight(this))), this,
      options);
  if (!self || !chosen.is_string()) co_return;
  // Member and field change together: the next opening preselects from the member, while the user
  // sees the field.
  _businessCountry = pickerReplyText(chosen);
  _fields[BusinessCountry]->setText(_businessCountry);
}

QCoro::Task<void> RegisterPage::pickBusinessSize() {
  QPointer self(this);
  const Json chosen =
      co_await QuillonBottomSheet::show(new BusinessSizePickerSheet(_businessSize, light()), this);
  if (!self || !chosen.is_string()) co_return;
  _businessSize = pickerReplyText(chosen);
  _fields[BusinessSize]->setText(_businessSize);
}

QCoro::Task<void> RegisterPage::pickBirthdate() {
  QPointer self(this);
  const QDateTime now = Clock::now();
  const QDate latest = now.date();
  const QDate earliest(1900, 1, 1);
  // The birthdate has no member of its own; the field's text is the state from which the sheet's
  // starting day is derived.
  const QDate initial = initialBirthdate(latest, text(Birthdate));
  QuillonSheetOptions options;
  options.maxHeight = 360;
  const Json chosen = co_await QuillonBottomSheet::show(
      new BirthdateSheet(light(), initial, earliest, latest), this, options);
  if (!self || !chosen.is_string()) co_return;
  _fields[Birthdate]->setText(pickerReplyText(chosen));
}

void RegisterPage::openTerms() { openLegal(QStringLiteral("business_terms")); }

void RegisterPage::openPrivacyPolicy() { openLegal(QStringLiteral("business_privacy")); }

// The fragment is taken by value so that the coroutine keeps its own copy; openTerms() and
// openPrivacyPolicy() pass temporaries and do not await the task.
QCoro::Task<void> RegisterPage::openLegal(QString fragment) {
  QString base = AppConfig::current().legalPagesUrl;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  // With the trailing slashes gone, the join has a single slash: a setting of "host//" gives
  // "host/us/us_legal_app#business_terms".
  const QString url = base + QStringLiteral("/us/us_legal_app#") + fragment;
  // The launcher refuses anything but http and https, whatever the setting holds.
  const UrlLauncher launcher;
  (void)co_await launcher.launch(url, UrlLauncher::Mode::InAppWebView);
}

}  // namespace tellumo::app
