// Page 8's four choice sheets and its Continue.
#include "auth/pages/driver_registration/driver_registration_sheets.h"
#include "auth/pages/driver_registration/driver_step1_rules.h"
#include "auth/pages/driver_registration/driver_step8_catalogs.h"
#include "auth/pages/driver_registration/driver_step8_company.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

namespace {

// Half the height of the window holding the page, passed to the sheets as the limit of their
// lists: a window 800 high gives 400. With no window the height counts as 900, so the limit is
// 450.
int step8HalfWindow(const QWidget* w) {
  const QWidget* top = w->window();
  return (top ? top->height() : 900) / 2;
}

}  // namespace

// Suspends while the sheet is open and resumes with the index of the chosen row. Rows are appended
// in the order of the country list, so that index fits the list directly.
QCoro::Task<void> DriverStep8Company::_showCountryBottomSheet() {
  QPointer self(this);
  const QList<driver_company::CompanyCountry>& countries = driver_company::countries();
  DriverChoiceSheetOptions options;
  options.glyph = QuillonGlyph::Globe;
  options.title = t("selectCountry", "Select Country");
  options.listMaxHeight = step8HalfWindow(this);
  for (const auto& country : countries) {
    options.rows.append({country.emoji, country.name, country.name == _selectedCountry});
  }
  const int index = co_await chooseDriverRow(this, std::move(options));
  // The page may have been destroyed during the wait, so self is tested before a member is
  // touched. A negative index counts as no choice and changes nothing.
  if (!self || index < 0) co_return;
  const QString country = countries.at(index).name;
  // Choosing the current country again must not reset the state, legal structure and phone code
  // already picked.
  if (country != _selectedCountry) {
    // A new country brings its own defaults; the phone number stays as typed.
    _selectedCountry = country;
    _selectedState = driver_company::defaultState(country);
    _selectedLegalStructure = driver_company::defaultLegalStructure(country);
    _selectedPhoneCode = driver_company::defaultPhoneCode(country);
    _refreshPhone(false);
  }
  _refresh();
}

QCoro::Task<void> DriverStep8Company::_showStateBottomSheet() {
  QPointer self(this);
  const QStringList& states = driver_company::statesList(_selectedCountry);
  DriverChoiceSheetOptions options;
  options.glyph = QuillonGlyph::Pin;
  options.title = QStringLiteral("Select ") +
                  driver_company::stateLabel(_selectedCountry, AppLocalizations::of(this));
  options.listMaxHeight = step8HalfWindow(this);
  for (const QString& state : states) options.rows.append({{}, state, state == _selectedState});
  const int index = co_await chooseDriverRow(this, std::move(options));
  if (!self || index < 0) co_return;
  // Read again: the list is the one of the country chosen now.
  const QStringList& now = driver_company::statesList(_selectedCountry);
  // The index was counted on the list shown at opening. Had that list 50 entries and the present
  // one 16, index 40 would lie past the end, so the choice is dropped.
  if (index >= now.size()) co_return;
  _selectedState = now.at(index);
  _refresh();
}

QCoro::Task<void> DriverStep8Company::_showLegalStructureBottomSheet() {
  QPointer self(this);
  // A copy kept across the wait: the index still finds the text of the chosen row, whatever
  // country or language is set when the sheet closes.
  const QStringList list =
      driver_company::legalStructures(_selectedCountry, AppLocalizations::of(this));
  DriverChoiceSheetOptions options;
  options.glyph = QuillonGlyph::Buildings;
  options.title = t("selectLegalStructure", "Select Legal Structure");
  for (const QString& entry : list) {
    options.rows.append({{}, entry, entry == _selectedLegalStructure});
  }
  const int index = co_await chooseDriverRow(this, std::move(options));
  if (!self || index < 0) co_return;
  // Kept as the text shown, in the language of the moment.
  _selectedLegalStructure = list.at(index);
  _refresh();
}

QCoro::Task<void> DriverStep8Company::_showPhoneCountryCodeBottomSheet() {
  QPointer self(this);
  const QList<driver_company::PhoneCode>& codes = driver_company::phoneCodes();
  DriverChoiceSheetOptions options;
  options.glyph = QuillonGlyph::Phone;
  options.title = t("selectCountryCode", "Select Country Code");
  options.listMaxHeight = step8HalfWindow(this);
  for (const auto& code : codes) {
    options.rows.append({code.emoji, code.code + QStringLiteral("   ") + code.country,
                         code.code == _selectedPhoneCode});
  }
  const int index = co_await chooseDriverRow(this, std::move(options));
  if (!self || index < 0) co_return;
  // Emptied also when the same code is chosen again.
  _selectedPhoneCode = codes.at(index).code;
  _refreshPhone(true);
  _refresh();
}

// Checks the fields and, if they pass, writes the record before calling _onNext, so the next step
// finds the values in place.
void DriverStep8Company::_validateAndContinue() {
  // Marks of an earlier press go first. The loop needs the Field values to run from 0 to
  // FieldCount - 1.
  for (int f = 0; f < FieldCount; ++f) _setError(static_cast<Field>(f), false);
  // A single driver skips the checks below, since the record then takes empty texts for the
  // company fields whatever they hold.
  if (_isSingleDriver) {
    _writeRecord(true);
    consoleLine(QStringLiteral("DEBUG Step 7: Saved single driver data"));
    if (_onNext) _onNext();
    return;
  }
  bool valid = true;
  // Marks the field and goes on instead of stopping, so one press shows all failing fields
  // together.
  const auto require = [&](Field field, bool ok) {
    if (ok) return;
    _setError(field, true);
    valid = false;
  };
  if (_isUSCountry()) {
    // The formatters cut input at 8 and 7 digits but let shorter numbers stand, so the lower bound
    // is tested here: an MC text of 5 digits fails, one of 6 or 7 passes.
    require(Usdot, text(Usdot).size() == 8);
    require(Mc, text(Mc).size() == 6 || text(Mc).size() == 7);
  }
  // A text of spaces counts as filled.
  for (Field field : {CompanyName, Street, StreetNumber, City, Zip}) {
    require(field, !text(field).isEmpty());
  }
  require(CompanyEmail,
          !text(CompanyEmail).isEmpty() && driver_step1::isValidEmail(text(CompanyEmail)));
  require(CompanyPhone, !text(CompanyPhone).isEmpty());
  if (!valid) return;
  _writeRecord(false);
  consoleLine(QStringLiteral("DEBUG Step 7: Saved company data"));
  if (_onNext) _onNext();
}

// Writes the same keys in both modes, so switching from company to single driver overwrites the
// company values of an earlier pass.
void DriverStep8Company::_writeRecord(bool single) {
  Json& record = *_record;
  const auto field = [&](Field f) { return single ? QString() : text(f); };
  driver_record::setFlag(record, "isSingleDriver", single);
  // The hidden carrier numbers of a driver outside the United States go as they stand.
  driver_record::setText(record, "usdotNumber", field(Usdot));
  driver_record::setText(record, "mcNumber", field(Mc));
  driver_record::setText(record, "legalStructure",
                         single ? QStringLiteral("Individual") : _selectedLegalStructure);
  driver_record::setText(record, "companyName", field(CompanyName));
  driver_record::setText(record, "dbaName", field(DbaName));
  driver_record::setText(record, "companyStreet", field(Street));
  driver_record::setText(record, "companyStreetNumber", field(StreetNumber));
  driver_record::setText(record, "companyCity", field(City));
  driver_record::setText(record, "companyState", single ? QString() : _selectedState);
  driver_record::setText(record, "companyZip", field(Zip));
  driver_record::setText(record, "companyEmail", field(CompanyEmail));
  driver_record::setText(record, "companyPhone", field(CompanyPhone));
  driver_record::setText(record, "phoneCountryCode", single ? QString() : _selectedPhoneCode);
  // Unlike the state and the phone code, the country is stored for a single driver too.
  driver_record::setText(record, "companyCountry", _selectedCountry);
}

}  // namespace tellumo::app
