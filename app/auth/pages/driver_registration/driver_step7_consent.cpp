/*
 * Runs the tax and consent step of driver registration. The constructor copies earlier answers
 * from the JSON record into fields, works out whether the form is valid, and then builds the
 * widgets. From there a press on the consent card or its switch goes through _setConsent, which
 * updates the look, revalidates and so enables or disables the continue button. Continuing writes
 * the fields back into the record and then calls the onNext callback, which takes no arguments.
 * The country is read from the record on each use and decides the tax section, the consent
 * wording, the validity rule and what is stored.
 */
#include "auth/pages/driver_registration/driver_step7_consent.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/register/register_controls.h"
#include "config/app_config.h"
#include "shared/platform/url_launcher_client.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

// A null record is replaced by a new one, so the other methods can dereference _record without a
// check. The order in the body matters: _build picks the tax card and the switch position from the
// fields that _loadInitialData fills. _validateForm runs while the continue button is still null,
// so it only sets _isFormValid here, and _build applies that value to the button at its end.
DriverStep7Consent::DriverStep7Consent(DriverRecord initialData, std::function<void()> onNext,
                                       std::function<void()> onBack, QWidget* parent)
    : QWidget(parent),
      _record(initialData ? std::move(initialData) : driver_record::create()),
      _onNext(std::move(onNext)),
      _onBack(std::move(onBack)) {
  setObjectName(QStringLiteral("step_7_consent"));
  _loadInitialData();
  _validateForm();
  _build();
}

DriverStep7Consent::~DriverStep7Consent() = default;

QString DriverStep7Consent::t(const char* key, const char* english) const {
  return driverText(this, key, english);
}

// Gives a name fit for display, so a missing or null country becomes the translated word for
// unknown, or an empty string when no localizations are found. That fallback matches no row of the
// tax catalog and so gets its general entry.
QString DriverStep7Consent::_selectedCountry() const {
  if (driver_record::has(*_record, "country") && !(*_record)["country"].is_null()) {
    return driver_record::text(*_record, "country");
  }
  const AppLocalizations* l10n = AppLocalizations::of(this);
  return l10n ? l10n->unknown() : QString();
}

// Reads the record directly instead of calling _selectedCountry, so the translated fallback never
// takes part in the comparison. A missing country therefore follows the non-US path. The match is
// exact and case-sensitive.
bool DriverStep7Consent::_isUSCountry() const {
  const QString country = driver_record::text(*_record, "country");
  return country == QLatin1String("United States") || country == QLatin1String("USA");
}

driver_tax::CountryTaxInfo DriverStep7Consent::_countryTaxInfo() const {
  return driver_tax::countryTaxInfo(_selectedCountry(), AppLocalizations::of(this));
}

QString DriverStep7Consent::_getCountryCurrency() const {
  return driver_tax::countryCurrency(_selectedCountry());
}

// A completed status wins even if a form URL is still stored. "pending" alone is not enough for
// InProgress, because it is also the default status: without a URL the form has not been started.
// So "pending" with a URL gives InProgress, "pending" without one gives Start, and so does any
// other status, with or without a URL.
DriverStep7Consent::TaxCard DriverStep7Consent::taxCard() const {
  if (_taxFormStatus == QLatin1String("completed")) return TaxCard::Completed;
  if (_taxFormStatus == QLatin1String("pending") && _taxFormUrl && !_taxFormUrl->isEmpty()) {
    return TaxCard::InProgress;
  }
  return TaxCard::Start;
}

// Empty texts count as absent: the account id and the URL stay unset, and the status falls back to
// "pending", the value taxCard expects for a form that is not finished.
void DriverStep7Consent::_loadInitialData() {
  const Json& record = *_record;
  const QString account = driver_record::text(record, "stripeAccountId");
  if (!account.isEmpty()) _stripeAccountId = account;
  const QString status = driver_record::text(record, "taxFormStatus");
  _taxFormStatus = status.isEmpty() ? QStringLiteral("pending") : status;
  const QString url = driver_record::text(record, "taxFormUrl");
  if (!url.isEmpty()) _taxFormUrl = url;
  _agreeTerms = driver_record::isTrue(record, "agreeTerms");
}

// US drivers need both a completed tax form and the consent, while others need the consent alone.
// With the consent given, a US driver at "pending" is still invalid, but a driver in Germany is
// valid. Call this after any change to the status or the consent, since _isFormValid is stored and
// not computed on reading.
void DriverStep7Consent::_validateForm() {
  _isFormValid =
      _isUSCountry() ? _taxFormStatus == QLatin1String("completed") && _agreeTerms : _agreeTerms;
  _refreshContinue();
}

// Both the switch and the tap on the card end here, so the field, the switch and the tint cannot
// drift apart. The field must be set first, because the two calls below read it.
void DriverStep7Consent::_setConsent(bool value) {
  _agreeTerms = value;
  _refreshConsent();
  _validateForm();
}

void DriverStep7Consent::_build() {
  auto* frame = DriverPageFrame::filling(this);
  QWidget* body = frame->body();
  QVBoxLayout* column = frame->column();

  QString subtitle = t("stepSixTaxCompliance", "Step 7 of 10 – Tax compliance");
  // Drivers outside the US see their country in the subtitle, for example "Step 7 of 10 – Tax
  // compliance (Germany)".
  if (!_isUSCountry()) subtitle += QStringLiteral(" (") + _selectedCountry() + QLatin1Char(')');
  column->addSpacing(12);
  column->addWidget(
      driverHeader(QuillonGlyph::Document, t("taxInformation", "Tax Information"), subtitle, body));
  column->addSpacing(30);

  if (_isUSCountry()) {
    column->addWidget(_buildSectionHeader(QStringLiteral("Tax Compliance via Stripe")));
    column->addSpacing(12);
  }
  // The tax section gets a layout of its own so that a rebuilt section lands in the same place,
  // above the consent card, and not at the end of the column.
  _taxHolder = new QVBoxLayout();
  _taxHolder->setContentsMargins(0, 0, 0, 0);
  column->addLayout(_taxHolder);
  _rebuildTaxSection();

  column->addSpacing(20);
  column->addWidget(_buildConsentItem());
  column->addSpacing(28);

  QuillonButton* back = driverBackButton(_onBack, nullptr, 52);
  _continue = driverPrimaryButton(t("continueToCompany", "Continue to Company"),
                                  QuillonGlyph::ArrowRight, nullptr, body);
  column->addLayout(driverButtonRow(back, _continue));
  column->addStretch(1);
  // These two calls bring the new widgets in line with the loaded fields. The validation in the
  // constructor ran before the button existed and could not do it.
  _refreshConsent();
  _refreshContinue();
}

void DriverStep7Consent::_rebuildTaxSection() {
  if (!_taxHolder) return;
  if (_taxSection) {
    // Later: the press that asked for the change may still be running in a button of it.
    _taxSection->hide();
    _taxSection->deleteLater();
  }
  _taxSection = _isUSCountry() ? _buildStripeTaxSection() : _buildNonUSTaxSection();
  _taxHolder->addWidget(_taxSection);
}

void DriverStep7Consent::_refreshConsent() {
  // The card stands in for the switch too: _buildConsentItem creates both, so one check covers
  // them.
  if (!_consentCard) return;
  _consentCard->setTint(_agreeTerms ? std::optional(driver_colors::at(driver_colors::green, 0.08))
                                    : std::optional(QColor(Qt::transparent)));
  _switch->setValue(_agreeTerms);
}

void DriverStep7Consent::_refreshContinue() {
  if (!_continue) return;
  // Starts from the button's current options and changes only onPressed, so that the label, icon
  // and other settings survive.
  QuillonButtonOptions options = _continue->options();
  // Faded and inert until the form is valid.
  if (_isFormValid) {
    options.onPressed = [this] { _proceedToVerification(); };
  } else {
    options.onPressed = nullptr;
  }
  _continue->setOptions(std::move(options));
}

QWidget* DriverStep7Consent::_buildConsentItem() {
  _consentCard = new DriverCard(nullptr, 16);
  auto* row = new QHBoxLayout(_consentCard);
  row->setContentsMargins(16, 14, 14, 14);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(6);
  texts->addWidget(driverLabel(t("termsAgreement", "Terms Agreement"), 15, 600, 1.0, _consentCard));
  // A segment with a non-empty second value is a link, and that value is the name linkActivated
  // reports. The names "terms" and "privacy" must match the comparison in the handler below, where
  // any name other than "terms" opens the privacy policy.
  QList<TermsSegment> segments;
  if (_isUSCountry()) {
    segments.append({t("iAgreeAccurateTaxInfo",
                       "I agree to provide accurate tax information via Stripe for IRS 1099 "
                       "reporting.") +
                         QLatin1Char(' '),
                     {}});
  } else {
    segments.append({QStringLiteral("I agree to provide accurate information, comply with local "
                                    "tax regulations in ") +
                         _selectedCountry() + QStringLiteral(", and accept the "),
                     {}});
  }
  segments.append({t("termsConditions", "Terms & Conditions"), QStringLiteral("terms")});
  segments.append({QStringLiteral(" and "), {}});
  segments.append({t("privacyPolicy", "Privacy Policy"), QStringLiteral("privacy")});
  segments.append({QStringLiteral("."), {}});
  TermsTextStyle style;
  style.textOpacity = 0.7;
  style.linkColor = driver_colors::blue;
  style.underlineLinks = true;
  style.linkWeight = 500;
  _consentText = new TermsText(std::move(segments), style, _consentCard);
  _consentText->setObjectName(QStringLiteral("consent_text"));
  connect(_consentText, &TermsText::linkActivated, this, [this](const QString& name) {
    _openLegalLink(name == QLatin1String("terms") ? QStringLiteral("movexa_terms")
                                                  : QStringLiteral("movexa_privacy"));
  });
  texts->addWidget(_consentText);
  row->addLayout(texts, 1);
  _switch = new QuillonSwitch(
      _agreeTerms, [this](bool value) { _setConsent(value); }, 40, _consentCard);
  _switch->setObjectName(QStringLiteral("consent_switch"));
  row->addWidget(_switch, 0, Qt::AlignVCenter);
  // The tap area wraps the whole card and inverts the current consent, whereas the switch passes
  // the value it wants. The wrapper is what goes into the page's column, so it is returned in
  // place of the card.
  _consentTap = new QuillonTap(_consentCard, {.onTap = [this] { _setConsent(!_agreeTerms); }});
  _consentTap->setObjectName(QStringLiteral("consent_card"));
  return _consentTap;
}

void DriverStep7Consent::_proceedToVerification() {
  // Checks again although the button has no handler while the form is invalid, so the record stays
  // untouched if this is reached some other way.
  if (!_isFormValid) {
    _showErrorDialog(
        t("pleaseCompleteTaxFormAndAgree", "Please complete the tax form and agree to terms"));
    return;
  }
  Json& record = *_record;
  if (_isUSCountry()) {
    // The absent id is written as an explicit null, so an older value does not stay in the record.
    if (_stripeAccountId) {
      driver_record::setText(record, "stripeAccountId", *_stripeAccountId);
    } else {
      driver_record::setNull(record, "stripeAccountId");
    }
    driver_record::setText(record, "taxFormStatus", _taxFormStatus);
    driver_record::setText(record, "taxFormType", QStringLiteral("w9"));
    driver_record::setText(record, "taxCountry", QStringLiteral("United States"));
    driver_record::setText(record, "taxCurrency", QStringLiteral("USD"));
  } else {
    const driver_tax::CountryTaxInfo info = _countryTaxInfo();
    // There is no Stripe form outside the US, so the account is cleared and the status is stored
    // as "completed" whatever _taxFormStatus holds. The authority and identifier names come from
    // the catalog as display texts, and some of them depend on the current language.
    driver_record::setNull(record, "stripeAccountId");
    driver_record::setText(record, "taxFormStatus", QStringLiteral("completed"));
    driver_record::setText(record, "taxFormType", QStringLiteral("local"));
    driver_record::setText(record, "taxCountry", _selectedCountry());
    driver_record::setText(record, "taxAuthority", info.authority);
    driver_record::setText(record, "taxIdType", info.taxId);
    driver_record::setText(record, "vatIdType", info.vatId);
    driver_record::setText(record, "taxCurrency", _getCountryCurrency());
  }
  // The consent is stored for both paths. It has to be in the record before _onNext runs, because
  // the callback receives no data of its own.
  driver_record::setFlag(record, "agreeTerms", _agreeTerms);
  if (_onNext) _onNext();
}

// The fragment is taken by value because a coroutine outlives the call that started it, and a
// reference could dangle after the first co_await. What follows that point uses only locals, not
// members of the page.
QCoro::Task<void> DriverStep7Consent::_openLegalLink(QString fragment) {
  // Trailing slashes are cut so that the path below, which starts with one, does not produce a
  // double slash. A base with two slashes at the end gives the same address as a base with none.
  QString base = AppConfig::current().legalPagesUrl;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QString url = base + QStringLiteral("/us/us_legal_app#") + fragment;
  const UrlLauncher launcher;
  const bool can = co_await launcher.canLaunch(url);
  if (!can) co_return;
  (void)co_await launcher.launch(url, UrlLauncher::Mode::InAppWebView);
}

}  // namespace tellumo::app

#include "moc_driver_step7_consent.cpp"
