/*
 * Holds the display side of the settings: changing a preference, resolving it and formatting
 * values with it. A setter stores the value, updates its field and then emits `changed`. The
 * effective getters turn "System" into a concrete value from the platform country and pass any
 * other choice through, and the formatting methods build on those getters, not on the raw fields.
 * Results are worked out afresh on each call, so nothing has to be invalidated after a change.
 */
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QWidget>

#include "shared/l10n/app_locales.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/app_settings_rules.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/decimal_format.h"

namespace tellumo::app {

namespace keys = settings_keys;
namespace rules = display_rules;

namespace {

// A function-local static handed out by reference, so one accessor serves reading and replacing.
// It is shared by every AppSettings object in the process.
std::optional<Locale>& platformLocaleOverride() {
  static std::optional<Locale> locale;
  return locale;
}

// An exact, case-sensitive match.
bool isSystem(const QString& value) { return value == QLatin1StringView(rules::kSystem); }

QString bracketName(const SupportedLocale& entry) {
  return entry.languageName + QStringLiteral(" (") + entry.countryName + u')';
}

// Asked for on each call, so a test's override takes effect at once.
QString platformCountry() { return AppSettings::platformLocale().countryCode(); }

}  // namespace

// The pattern of the setters here: if the write fails, the field keeps its value and no signal
// goes out. The text is not checked against a list of known values, so readers must cope with
// unknown ones.
bool AppSettings::setSelectedTheme(const QString& value) {
  if (!writeText(keys::kSelectedTheme, value, _selectedTheme)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setSelectedTextSize(const QString& value) {
  if (!writeText(keys::kSelectedTextSize, value, _selectedTextSize)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setSelectedLanguage(const QString& value) {
  if (!writeText(keys::kSelectedLanguage, value, _selectedLanguage)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setSelectedDateFormat(const QString& value) {
  if (!writeText(keys::kSelectedDateFormat, value, _selectedDateFormat)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setMotionDockEnabled(bool value) {
  if (!writeBool(keys::kMotionDockEnabled, value, _motionDockEnabled)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setMovexaDistanceUnit(const QString& value) {
  if (!writeText(keys::kDistanceUnit, value, _movexaDistanceUnit)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setMovexaWeightUnit(const QString& value) {
  if (!writeText(keys::kWeightUnit, value, _movexaWeightUnit)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setMovexaTemperatureUnit(const QString& value) {
  if (!writeText(keys::kTemperatureUnit, value, _movexaTemperatureUnit)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setMovexaCurrency(const QString& value) {
  if (!writeText(keys::kCurrency, value, _movexaCurrency)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setMovexaNumberFormat(const QString& value) {
  if (!writeText(keys::kNumberFormat, value, _movexaNumberFormat)) return false;
  // Has to run before the signal, because listeners may format numbers with the flag as soon as
  // they are told.
  applyNumberFormatFlag();
  Q_EMIT changed();
  return true;
}

bool AppSettings::setMovexaTextSize(const QString& value) {
  if (!writeText(keys::kMovexaTextSize, value, _movexaTextSize)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setLastMileEnabled(bool value) {
  if (!writeBool(keys::kLastMileEnabled, value, _lastMileEnabled)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setAiSuggestionRadius(double km) {
  // There is no write helper for reals, so the same order is spelled out here: store, field,
  // signal. The radius is stored without a range check.
  if (!PreferenceStore::instance().setDouble(keys::kAiSuggestionRadiusKm, km)) {
    consoleLine(QStringLiteral("❌ AppSettings.setAiSuggestionRadius() - could not store it: ") +
                PreferenceStore::instance().lastError());
    return false;
  }
  _aiSuggestionRadiusKm = km;
  Q_EMIT changed();
  return true;
}

Locale AppSettings::platformLocale() {
  // The override wins as long as it is set; otherwise the system is asked anew each time.
  if (platformLocaleOverride()) return *platformLocaleOverride();
  return Locale::fromQLocale(QLocale::system());
}

void AppSettings::setPlatformLocaleForTesting(std::optional<Locale> locale) {
  platformLocaleOverride() = std::move(locale);
}

// A chosen format is returned as it is, even if it is unknown. The other unit, currency and date
// getters below work the same way.
QString AppSettings::effectiveNumberFormat() const {
  return isSystem(_movexaNumberFormat) ? rules::numberFormatFor(platformCountry())
                                       : _movexaNumberFormat;
}

QString AppSettings::effectiveDistanceUnit() const {
  return isSystem(_movexaDistanceUnit) ? rules::distanceUnitFor(platformCountry())
                                       : _movexaDistanceUnit;
}

QString AppSettings::effectiveWeightUnit() const {
  return isSystem(_movexaWeightUnit) ? rules::weightUnitFor(platformCountry()) : _movexaWeightUnit;
}

QString AppSettings::effectiveTemperatureUnit() const {
  return isSystem(_movexaTemperatureUnit) ? rules::temperatureUnitFor(platformCountry())
                                          : _movexaTemperatureUnit;
}

QString AppSettings::effectiveCurrency() const {
  return isSystem(_movexaCurrency) ? rules::currencyFor(platformCountry()) : _movexaCurrency;
}

QString AppSettings::effectiveDateFormat() const {
  return isSystem(_selectedDateFormat) ? rules::dateFormatFor(platformCountry())
                                       : _selectedDateFormat;
}

QString AppSettings::effectiveLanguage() const {
  if (!isSystem(_selectedLanguage)) {
    const SupportedLocale* entry = AppLocales::findByCode(_selectedLanguage);
    // A code without an entry is shown as the raw code, so the user still sees what is selected.
    return entry ? bracketName(*entry) : _selectedLanguage;
  }
  const Locale platform = platformLocale();
  const auto entries = AppLocales::entries();
  // Exact matches are searched through the whole list before language-only ones. In a single pass,
  // an earlier entry for German in Germany could win on an Austrian system although Austria has
  // its own entry.
  for (const SupportedLocale& entry : entries) {
    if (entry.locale == platform) return bracketName(entry);
  }
  // No entry for this country: the first one in the same language is used, so the order of the
  // entries matters here.
  for (const SupportedLocale& entry : entries) {
    if (entry.locale.languageCode() == platform.languageCode()) return bracketName(entry);
  }
  return QStringLiteral("English (USA)");
}

std::optional<Locale> AppSettings::appLocale() const {
  if (isSystem(_selectedLanguage)) return std::nullopt;
  if (const SupportedLocale* entry = AppLocales::findByCode(_selectedLanguage))
    return entry->locale;
  // A code without an entry can still name a locale: "pt_BR" splits into "pt" and "BR". Anything
  // that does not give exactly two parts, such as "pt", falls back to US English.
  const QStringList parts = _selectedLanguage.split(u'_');
  if (parts.size() == 2) return Locale(parts[0], parts[1]);
  return Locale(QStringLiteral("en"), QStringLiteral("US"));
}

// "System" is returned untranslated, and so is a code that has no entry and therefore no flag.
QString AppSettings::selectedLanguageDisplayName() const {
  if (isSystem(_selectedLanguage)) return _selectedLanguage;
  const SupportedLocale* entry = AppLocales::findByCode(_selectedLanguage);
  return entry ? entry->flag + u' ' + bracketName(*entry) : _selectedLanguage;
}

QString AppSettings::currencySymbol() const {
  const rules::Currency* currency = rules::findCurrency(effectiveCurrency());
  // An unknown currency gets the dollar's symbol, which fits convertCurrency() leaving such
  // amounts in dollars.
  return QString::fromUtf8(currency ? currency->symbol : rules::dollar().symbol);
}

bool AppSettings::isLightMode(const QWidget* context) const {
  if (_selectedTheme == u"Light") return true;
  if (_selectedTheme == u"Dark") return false;
  // Any theme other than the two fixed ones is judged by contrast: a window background at least as
  // light as its text means light mode. Background 240 with text 20 is light, the reverse is dark,
  // and equal values count as light.
  const QPalette palette = context ? context->palette() : QGuiApplication::palette();
  return palette.color(QPalette::Window).lightness() >=
         palette.color(QPalette::WindowText).lightness();
}

QString AppSettings::formatNumber(int decimals, double value) const {
  // Only the German format swaps the separators; every other format, known or not, uses the comma
  // for groups. 1234.5 with two decimals gives "1.234,50" in German and "1,234.50" otherwise.
  const bool german = effectiveNumberFormat() == QLatin1StringView(rules::kGermanNumberFormat);
  return formatGrouped(value, decimals, german ? u'.' : u',', german ? u',' : u'.');
}

QString AppSettings::formatDistance(double km) const {
  if (effectiveDistanceUnit() == u"Miles") {
    // Half a kilometre is 0.3106855 miles, below one, so it is shown as 0.3106855 * 5280 = "1,640
    // ft". Two kilometres are 1.242742 miles and give "1.2 mi".
    const double miles = km * 0.621371;
    // NaN compares false and so takes the larger unit's branch.
    if (miles < 1) return formatNumber(0, miles * 5280) + QStringLiteral(" ft");
    return formatNumber(1, miles) + QStringLiteral(" mi");
  }
  // Any unit but "Miles" is treated as kilometres. The choice is made before rounding: 0.75 gives
  // "750 m", and 0.9996 still counts as metres and gives "1,000 m".
  if (km < 1) return formatNumber(0, km * 1000) + QStringLiteral(" m");
  return formatNumber(1, km) + QStringLiteral(" km");
}

// The rate is the amount of the currency for one US dollar, so at a rate of 0.9 ten dollars become
// 9. An unknown currency gives the input back unchanged. The result is not rounded; that is left
// to the formatting.
double AppSettings::convertCurrency(double usd) const {
  const QString currency = effectiveCurrency();
  consoleLine(QStringLiteral("💰 convertCurrency called: input=") + shortestText(usd) +
              QStringLiteral(", currency=") + currency);
  double result = usd;
  if (const rules::Currency* row = rules::findCurrency(currency)) {
    result = usd * row->rate;
  } else {
    consoleLine(QStringLiteral("⚠️ Unknown currency: ") + _movexaCurrency +
                QStringLiteral(", using dollar amount as-is"));
  }
  consoleLine(QStringLiteral("💰 convertCurrency result: ") + shortestText(result));
  return result;
}

QString AppSettings::formatCurrency(double usd) const {
  const rules::Currency* row = rules::findCurrency(effectiveCurrency());
  // Falls back to the dollar's signs for an unknown currency. convertCurrency() leaves the amount
  // unconverted in that same case, so number and sign still belong together.
  if (!row) row = &rules::dollar();
  // Goes through formatNumber(), so the separators follow the number format and not the currency.
  const QString number = formatNumber(2, convertCurrency(usd));
  return QString::fromUtf8(row->prefix) + number + QString::fromUtf8(row->suffix);
}

QString AppSettings::formatDate(const QDateTime& value) const { return formatDate(value.date()); }

// Both overloads end here; the pattern is resolved per call, so a changed preference applies to
// the next date formatted.
QString AppSettings::formatDate(const QDate& date) const {
  return rules::formatDate(date, effectiveDateFormat());
}

}  // namespace tellumo::app
