/*
 * Builds the company page, fills it from the driver record and keeps its widgets in step with the
 * current choices. The constructor builds the widgets, loads the record into the text fields and
 * the `_selected` members, replaces a legal structure the list does not hold, and then shows the
 * result. Later changes go to a member first and reach the cards and tiles through `_refresh`.
 * `_refreshPhone` is separate, because the dialling code also decides the phone formatter. A
 * language change runs the legal structure check again before the refresh.
 */
#include "auth/pages/driver_registration/driver_step8_company.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step8_catalogs.h"
#include "auth/pages/driver_registration/driver_step8_formatters.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

// One of the two driver-type tiles: filled while chosen, faint otherwise, the change
// animated over 200 ms.
class DriverTypeTile final : public QWidget {
 public:
  DriverTypeTile(QuillonGlyph glyph, QString title, QString subtitle, QWidget* parent = nullptr)
      : QWidget(parent),
        _glyph(glyph),
        _title(std::move(title)),
        _subtitle(std::move(subtitle)),
        _level(new QuillonAnimatedValue(0, 200, QEasingCurve::InOutCubic, this)) {
    setMinimumHeight(112);
    connect(_level, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
  }
  // With `animate` the level runs towards 0 or 1; without it the level jumps there, as the page's
  // constructor needs for the first look. `_chosen` changes at once either way, so isChosen does
  // not wait for the animation.
  void setChosen(bool chosen, bool animate = true) {
    _chosen = chosen;
    if (animate) {
      _level->setTarget(chosen ? 1 : 0);
    } else {
      _level->setValue(chosen ? 1 : 0);
    }
    update();
  }
  [[nodiscard]] bool isChosen() const { return _chosen; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // 0 is the faint look and 1 the filled one; every colour painted below depends on this number.
    // Halfway, at 0.5, the outline's alpha argument is 0.1 * (1 - 0.5) = 0.05, and at 1 it is 0.
    const double t = _level->value();
    const QColor fg = driverForeground(this);
    const QColor bg = QuillonTheme::isLight(this) ? QColor(Qt::white) : QColor(Qt::black);
    const auto mix = [t](const QColor& a, const QColor& b) {
      return QColor::fromRgbF(
          a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
    };
    QPainterPath shape;
    // The half pixel inset keeps the 1 px pen, which is centred on the path, inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    p.fillPath(shape, mix(QuillonTheme::withAlpha(fg, 0.04), fg));
    p.setPen(QPen(QuillonTheme::withAlpha(fg, 0.1 * (1 - t)), 1));
    p.drawPath(shape);
    // The ink runs opposite to the fill, from foreground to background colour, so that text and
    // glyph still stand out once the tile is filled.
    const QColor ink = mix(fg, bg);
    paintQuillonGlyph(p, _glyph, QRectF(width() / 2.0 - 14, 18, 28, 28), ink, 1.8);
    QFont titleFont = QuillonTextStyle{15, 700, std::nullopt, QColor()}.font(this);
    p.setFont(titleFont);
    p.setPen(ink);
    p.drawText(QRect(8, 54, width() - 16, 22), Qt::AlignCenter, _title);
    QFont subtitleFont = QuillonTextStyle{12, 500, std::nullopt, QColor()}.font(this);
    p.setFont(subtitleFont);
    p.setPen(QuillonTheme::withAlpha(ink, 0.65));
    p.drawText(QRect(8, 78, width() - 16, 20), Qt::AlignCenter, _subtitle);
  }

 private:
  QuillonGlyph _glyph;
  QString _title;
  QString _subtitle;
  QuillonAnimatedValue* _level;
  bool _chosen = false;
};

namespace {

QHBoxLayout* step8Row() {
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  return row;
}

}  // namespace

// The order matters: `_loadInitialData` writes into fields that `_build` creates, and the legal
// structure check needs the country that loading chose. Both tiles are set without animation
// before `_refresh`, whose own setChosen calls then ask for the level they already have. A null
// record is replaced by a new one, since the methods dereference `_record` without a test.
DriverStep8Company::DriverStep8Company(DriverRecord initialData, std::function<void()> onNext,
                                       std::function<void()> onBack, QWidget* parent)
    : QWidget(parent),
      _record(initialData ? std::move(initialData) : driver_record::create()),
      _onNext(std::move(onNext)),
      _onBack(std::move(onBack)) {
  setObjectName(QStringLiteral("step_8_company"));
  _build();
  _loadInitialData();
  _checkLegalStructure();
  // The first look without the move between the tiles.
  _singleTile->setChosen(_isSingleDriver, false);
  _companyTile->setChosen(!_isSingleDriver, false);
  _refresh();
}

DriverStep8Company::~DriverStep8Company() = default;

QString DriverStep8Company::t(const char* key, const char* english) const {
  return driverText(this, key, english);
}

QString DriverStep8Company::text(Field field) const { return _inputs[field]->text(); }

// Looks at the driver's personal country in the record, not at the company country chosen on this
// page. The match is exact, so "usa" does not count.
bool DriverStep8Company::_isUSCountry() const {
  const QString country = driver_record::text(*_record, "country");
  return country == QLatin1String("United States") || country == QLatin1String("USA");
}

bool DriverStep8Company::showsCarrierNumbers() const { return _isUSCountry(); }

// A country key that is present but empty is passed on as it is; only a missing or null one falls
// back to the localized name of the United States, or to an empty string when no localizations are
// found.
QString DriverStep8Company::_personalCountry() const {
  if (driver_record::has(*_record, "country") && !(*_record)["country"].is_null()) {
    return driver_record::text(*_record, "country");
  }
  const AppLocalizations* l10n = AppLocalizations::of(this);
  return l10n ? l10n->unitedStates() : QString();
}

void DriverStep8Company::_build() {
  auto* frame = DriverPageFrame::filling(this);
  QWidget* body = frame->body();
  QVBoxLayout* column = frame->column();

  QString subtitle = t("stepSevenCarrierDetails", "Step 8 of 10 – Carrier registration details");
  if (!_isUSCountry()) subtitle += QStringLiteral(" (") + _personalCountry() + QLatin1Char(')');
  column->addSpacing(12);
  column->addWidget(driverHeader(QuillonGlyph::Briefcase,
                                 t("companyInformation", "Company Information"), subtitle, body));
  column->addSpacing(30);
  column->addWidget(driverSectionTitle(QStringLiteral("Driver Type"), body));
  column->addSpacing(12);
  auto* tiles = step8Row();
  _singleTile = new DriverTypeTile(QuillonGlyph::Person, t("singleDriver", "Single Driver"),
                                   t("independent", "Independent"));
  _singleTap = new QuillonTap(_singleTile, {.onTap = [this] { _setSingleDriver(true); }}, body);
  _singleTap->setObjectName(QStringLiteral("single_driver_tile"));
  _companyTile = new DriverTypeTile(QuillonGlyph::Buildings, t("companyDriver", "Company Driver"),
                                    t("workForACompany", "Work for a company"));
  _companyTap = new QuillonTap(_companyTile, {.onTap = [this] { _setSingleDriver(false); }}, body);
  _companyTap->setObjectName(QStringLiteral("company_driver_tile"));
  for (QuillonTap* tap : {_singleTap, _companyTap}) tap->setCursor(Qt::PointingHandCursor);
  tiles->addWidget(_singleTap, 1);
  tiles->addWidget(_companyTap, 1);
  column->addLayout(tiles);

  // Built for a single driver too, so that every entry of `_inputs` exists before the record is
  // loaded; `_refresh` decides whether the section is shown.
  _companySection = _buildCompanySection();
  column->addWidget(_companySection);
  column->addSpacing(32);
  QuillonButton* back = driverBackButton(_onBack, nullptr, 52);
  _continue = driverPrimaryButton(
      t("continueToVerification", "Continue to Verification"), QuillonGlyph::ArrowRight,
      [this] { _validateAndContinue(); }, body);
  column->addLayout(driverButtonRow(back, _continue));
  column->addStretch(1);
}

// Makes a labelled card and records it and its text field under `field`. Loading, `text` and
// `_setError` reach the widgets through these two arrays, so each field is built just once; a
// second call would leave the first card on screen but out of reach. The label also serves as the
// hint until a caller replaces it. The card has no parent here and gets one from the layout it is
// put in.
DriverFieldCard* DriverStep8Company::_buildField(Field field, QuillonGlyph glyph,
                                                 const QString& label,
                                                 QuillonKeyboardType keyboard) {
  QuillonTextFieldOptions options;
  options.hint = label;
  options.keyboardType = keyboard;
  options.textInputAction = QuillonInputAction::Next;
  auto* card = new DriverFieldCard(glyph, label, std::move(options));
  _inputs[field] = card->field();
  _cards[field] = card;
  return card;
}

QWidget* DriverStep8Company::_buildCompanySection() {
  auto* section = new QWidget(this);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const auto sectionTitle = [&](const QString& title) {
    column->addSpacing(28);
    column->addWidget(driverSectionTitle(title, section));
    column->addSpacing(12);
  };

  // Built whatever the personal country; shown and checked only for a US driver.
  auto* carrier = new QWidget(section);
  auto* carrierColumn = new QVBoxLayout(carrier);
  carrierColumn->setContentsMargins(0, 0, 0, 0);
  carrierColumn->setSpacing(0);
  carrierColumn->addSpacing(28);
  carrierColumn->addWidget(driverSectionTitle(QStringLiteral("DOT & MC Numbers"), carrier));
  carrierColumn->addSpacing(12);
  auto* numbers = step8Row();
  DriverFieldCard* usdot = _buildField(Usdot, QuillonGlyph::Car, t("usdotNumber", "USDOT Number"),
                                       QuillonKeyboardType::Number);
  const AppLocalizations* l10n = AppLocalizations::of(this);
  QString usdotHint = QStringLiteral("8 digits");
  if (l10n) {
    // Cuts the hint out of a whole sentence: "Please enter the 8-digit code" becomes "8-digit
    // code" and then "8 digits". The pieces are English, so a translation without them is used
    // unchanged.
    usdotHint = l10n->pleaseEnter8DigitCode()
                    .replace(QStringLiteral("Please enter the "), QString())
                    .replace(QStringLiteral("-digit code"), QStringLiteral(" digits"));
  }
  QuillonTextFieldOptions usdotOptions = usdot->field()->options();
  usdotOptions.hint = usdotHint;
  usdotOptions.inputFormatters = {driver_company::USDOTFormatter{}};
  usdot->field()->setOptions(std::move(usdotOptions));
  DriverFieldCard* mc = _buildField(Mc, QuillonGlyph::Document, t("mcNumber", "MC Number"),
                                    QuillonKeyboardType::Number);
  QuillonTextFieldOptions mcOptions = mc->field()->options();
  mcOptions.hint = l10n ? l10n->sixToSevenDigits() : QString();
  mcOptions.inputFormatters = {driver_company::MCNumberFormatter{}};
  mc->field()->setOptions(std::move(mcOptions));
  numbers->addWidget(usdot, 1);
  numbers->addWidget(mc, 1);
  carrierColumn->addLayout(numbers);
  // Hiding keeps both fields alive, so loading can write to them for any driver. `_refresh` does
  // not touch this row: it depends on the personal country, not on the company country picked
  // below.
  carrier->setVisible(_isUSCountry());
  carrier->setObjectName(QStringLiteral("carrier_numbers"));
  column->addWidget(carrier);

  column->addSpacing(16);
  _legalCard = new DriverSelectorCard(
      QuillonGlyph::Buildings, t("legalStructure", "Legal Structure"),
      [this] { _showLegalStructureBottomSheet(); }, section);
  _legalCard->setObjectName(QStringLiteral("legal_structure_card"));
  column->addWidget(_legalCard);

  sectionTitle(QStringLiteral("Official Company Registration"));
  column->addWidget(_buildField(CompanyName, QuillonGlyph::Briefcase,
                                t("officialCompanyName", "Official Company Name"),
                                QuillonKeyboardType::Text));
  column->addSpacing(12);
  column->addWidget(_buildField(DbaName, QuillonGlyph::Document,
                                t("dbaNameOptional", "DBA Name (Optional)"),
                                QuillonKeyboardType::Text));

  sectionTitle(QStringLiteral("Main Business Address"));
  auto* street = step8Row();
  street->addWidget(
      _buildField(Street, QuillonGlyph::Pin, t("street", "Street"), QuillonKeyboardType::Text), 2);
  street->addWidget(_buildField(StreetNumber, QuillonGlyph::Pin, t("numberAbbreviation", "No."),
                                QuillonKeyboardType::Text),
                    1);
  column->addLayout(street);
  column->addSpacing(12);
  auto* place = step8Row();
  place->addWidget(
      _buildField(City, QuillonGlyph::Buildings, t("city", "City"), QuillonKeyboardType::Text), 2);
  place->addWidget(
      _buildField(Zip, QuillonGlyph::Pin, t("zip", "ZIP"), QuillonKeyboardType::Number), 1);
  column->addLayout(place);
  column->addSpacing(12);
  _countryCard = new DriverSelectorCard(
      QuillonGlyph::Globe, t("country", "Country"), [this] { _showCountryBottomSheet(); }, section);
  _countryCard->setObjectName(QStringLiteral("company_country_card"));
  column->addWidget(_countryCard);
  column->addSpacing(12);
  _regionCard = new DriverSelectorCard(
      QuillonGlyph::Pin, QString(), [this] { _showStateBottomSheet(); }, section);
  _regionCard->setObjectName(QStringLiteral("region_card"));
  column->addWidget(_regionCard);

  sectionTitle(QStringLiteral("Company Contact Information"));
  column->addWidget(_buildField(CompanyEmail, QuillonGlyph::Mail,
                                t("companyEmail", "Company Email"), QuillonKeyboardType::Email));
  column->addSpacing(12);
  column->addWidget(_buildPhoneField());
  return section;
}

// The phone is the one field not made by `_buildField`, as its card also holds the dialling code
// button. Its input and card are entered in the two arrays by hand, so that it is reached by index
// like the others.
QWidget* DriverStep8Company::_buildPhoneField() {
  DriverPhoneField field = driverPhoneField(t("companyPhone", "Company Phone"),
                                            [this] { _showPhoneCountryCodeBottomSheet(); },
                                            std::nullopt, this);
  _phoneCard = field.card;
  _codeFlag = field.flag;
  _codeText = field.code;
  _codeTap = field.codeTap;
  _codeTap->setObjectName(QStringLiteral("phone_code_button"));
  _inputs[CompanyPhone] = field.input;
  _cards[CompanyPhone] = _phoneCard;
  return _phoneCard;
}

// Each choice takes the record's value when there is one and a default otherwise. The country is
// settled first, because the defaults for legal structure, region and dialling code come from it;
// a stored region that the country's list does not hold gives way to the default too.
void DriverStep8Company::_loadInitialData() {
  const Json& record = *_record;
  _isSingleDriver = driver_record::isTrue(record, "isSingleDriver");
  const std::pair<Field, const char*> fields[] = {
      {Usdot, "usdotNumber"},         {Mc, "mcNumber"},
      {CompanyName, "companyName"},   {DbaName, "dbaName"},
      {Street, "companyStreet"},      {StreetNumber, "companyStreetNumber"},
      {City, "companyCity"},          {Zip, "companyZip"},
      {CompanyEmail, "companyEmail"}, {CompanyPhone, "companyPhone"},
  };
  for (const auto& [field, key] : fields) _inputs[field]->setText(driver_record::text(record, key));
  const auto present = [&record](const char* key) {
    return driver_record::has(record, key) && !record[key].is_null();
  };
  // The company country wins over the personal one, and the United States stands in when the
  // record has neither.
  if (present("companyCountry")) {
    _selectedCountry = driver_record::text(record, "companyCountry");
  } else if (present("country")) {
    _selectedCountry = driver_record::text(record, "country");
  } else {
    _selectedCountry = QStringLiteral("United States");
  }
  _selectedLegalStructure = present("legalStructure")
                                ? driver_record::text(record, "legalStructure")
                                : driver_company::defaultLegalStructure(_selectedCountry);
  _selectedState = present("companyState") ? driver_record::text(record, "companyState")
                                           : driver_company::defaultState(_selectedCountry);
  if (!driver_company::statesList(_selectedCountry).contains(_selectedState)) {
    _selectedState = driver_company::defaultState(_selectedCountry);
  }
  // Kept also when empty: only a missing key takes the country's default.
  _selectedPhoneCode = driver_record::has(record, "phoneCountryCode")
                           ? driver_record::text(record, "phoneCountryCode")
                           : driver_company::defaultPhoneCode(_selectedCountry);
  // Runs after the code is known, since the code picks the formatter, and must not clear the
  // number just loaded.
  _refreshPhone(false);
  // The formatter changed with the code: the restored number keeps its stored form.
  _inputs[CompanyPhone]->setText(driver_record::text(record, "companyPhone"));
}

// The choice is kept as shown text, not as a key, so it is compared with the list in the current
// language. A translated entry chosen in one language may be missing after a switch and then gives
// way to the country's default, which is a fixed text and so is in the list in each language.
void DriverStep8Company::_checkLegalStructure() {
  const QStringList list =
      driver_company::legalStructures(_selectedCountry, AppLocalizations::of(this));
  if (!list.contains(_selectedLegalStructure)) {
    _selectedLegalStructure = driver_company::defaultLegalStructure(_selectedCountry);
  }
}

// Done on show rather than in the constructor, when the page may not yet sit under a scope.
// Without a scope the flag stays false and the next show tries again; with one it keeps later
// shows from connecting a second time, which would run the handler twice per change.
void DriverStep8Company::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_scopeConnected) return;
  if (LocalizationScope* scope = LocalizationScope::nearest(this)) {
    _scopeConnected = true;
    connect(scope, &LocalizationScope::localizationsChanged, this, [this] {
      _checkLegalStructure();
      _refresh();
    });
  }
}

void DriverStep8Company::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Another language may no longer hold a translated legal structure.
  if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
    _checkLegalStructure();
    _refresh();
  }
}

// Copies the current choices to the widgets and can be called at any time after `_build`, as often
// as needed. It leaves typed texts, error marks and the phone formatter alone, so code that
// changes `_selectedPhoneCode` also has to call `_refreshPhone`.
void DriverStep8Company::_refresh() {
  _singleTile->setChosen(_isSingleDriver);
  _companyTile->setChosen(!_isSingleDriver);
  _companySection->setVisible(!_isSingleDriver);
  _legalCard->setValue(_selectedLegalStructure);
  _countryCard->setValue(_selectedCountry, false, driver_company::countryFlag(_selectedCountry));
  _regionCard->setLabel(driver_company::stateLabel(_selectedCountry, AppLocalizations::of(this)));
  _regionCard->setValue(_selectedState);
  _codeFlag->setText(driver_company::phoneCodeFlag(_selectedPhoneCode));
  _codeText->setText(_selectedPhoneCode);
}

// Only the exact code "+1" gets the US formatter and hint; any other code, an empty one included,
// gets the German formatter, so "+44" does too.
void DriverStep8Company::_refreshPhone(bool clearNumber) {
  QuillonTextField* phone = _inputs[CompanyPhone];
  QuillonTextFieldOptions options = phone->options();
  if (_selectedPhoneCode == QLatin1String("+1")) {
    options.hint = QStringLiteral("(555) 123-4567");
    options.inputFormatters = {driver_company::USPhoneFormatter{}};
  } else {
    options.hint = QStringLiteral("1234 5678901");
    options.inputFormatters = {driver_company::GermanPhoneFormatter{}};
  }
  phone->setOptions(std::move(options));
  if (clearNumber) phone->setText(QString());
}

void DriverStep8Company::_setSingleDriver(bool single) {
  // Only the choice changes: texts and error flags stay as they are.
  _isSingleDriver = single;
  // Hiding the section does not empty it: going from company to single and back shows the same
  // texts again.
  _refresh();
}

// The flag is stored whatever the card is. Field cards have their own error look; the phone card
// is a plain one and gets a faint red tint, or nullopt when the error is off. qobject_cast gives
// null for a null card, so then only the flag changes.
void DriverStep8Company::_setError(Field field, bool on) {
  _errors[field] = on;
  if (auto* card = qobject_cast<DriverFieldCard*>(_cards[field])) {
    card->setError(on);
  } else if (auto* plain = qobject_cast<DriverCard*>(_cards[field])) {
    plain->setTint(on ? std::optional(driver_colors::at(driver_colors::red, 0.08)) : std::nullopt);
  }
}

}  // namespace tellumo::app

#include "moc_driver_step8_company.cpp"
