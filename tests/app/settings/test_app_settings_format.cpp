/*
 * Checks how AppSettings turns a stored choice, or the platform locale where the choice is
 * "System", into numbers, amounts, distances, dates, units, a language and a light or dark look,
 * and how its setters save and signal. For rules with many inputs a _data slot fills a table, and
 * the slot of the same name fetches one row, sets the locale and choices, and compares the result.
 * The preference folder, the platform locale and the German number flag are shared by the whole
 * process, so they are set afresh before every row. The conversion rates and fallbacks appear here
 * only as expected texts, so changing such a rule means changing its rows.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QWidget>
#include <cmath>

#include "shared/services/app_settings.h"
#include "shared/services/app_settings_number_format.h"
#include "shared/services/preference_store.h"

using namespace tellumo::app;


namespace {

// Accepts a language with a country, such as "de_AT", or a language alone, such as "de"; the rows
// below use both.
Locale localeOf(const QString& code) { return Locale::fromCode(code); }

}  // namespace

// Qt Test finds the private slots by name: a slot ending in _data feeds the slot without that
// ending, and init() and cleanup() run around every single row. Renaming one slot of a pair
// therefore detaches its table.
class TestAppSettingsFormat final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void formatNumber_data();
  void formatNumber();
  void formatCurrency_data();
  void formatCurrency();
  void currencySymbol_data();
  void currencySymbol();
  void formatDistance_data();
  void formatDistance();
  void formatDate_data();
  void formatDate();
  void systemRules_data();
  void systemRules();
  void storedValuesWinOverSystem();
  void languageSettings_data();
  void languageSettings();
  void numberFormatFlagFollowsSetting();
  void settersPersistAndNotify();
  void failedSetterKeepsValueAndStaysQuiet();
  void lightMode_data();
  void lightMode();

 private:
  // Declared before _settings so that the folder also goes last if the members are ever destroyed
  // without cleanup().
  std::unique_ptr<QTemporaryDir> _dir;
  std::unique_ptr<AppSettings> _settings;
};

// Each case: its own empty preference folder, a fresh settings object and a
// platform locale of en_US unless the case sets another.
void TestAppSettingsFormat::init() {
  _dir = std::make_unique<QTemporaryDir>();
  PreferenceStore::setDirectoryForTesting(_dir->path());
  AppSettings::setPlatformLocaleForTesting(localeOf("en_US"));
  // The flag is global and outlives the settings object, so a case that ended with the German
  // format would otherwise leak into the next one.
  setUseGermanNumberFormat(false);
  // Built last, when the folder, locale and flag are already in place, so nothing from an earlier
  // case can reach it.
  _settings = std::make_unique<AppSettings>();
}

void TestAppSettingsFormat::cleanup() {
  // Teardown runs against the order of init(): the settings object goes first, and the store is
  // turned away from the folder before _dir deletes it from disk.
  _settings.reset();
  // An empty optional removes the override, where init() puts a fixed locale in its place.
  AppSettings::setPlatformLocaleForTesting(std::nullopt);
  PreferenceStore::setDirectoryForTesting({});
  _dir.reset();
}

void TestAppSettingsFormat::formatNumber_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("expected");
  QTest::newRow("us millions") << "1,234.56" << 2 << 1234567.891 << "1,234,567.89";
  QTest::newRow("german millions") << "1.234,56" << 2 << 1234567.891 << "1.234.567,89";
  // Three digits fill exactly one group, so no separator may slip in between the minus sign and
  // the first digit.
  QTest::newRow("us negative") << "1,234.56" << 2 << -123.45 << "-123.45";
  QTest::newRow("us negative grouped") << "1,234.56" << 0 << -1234.0 << "-1,234";
  // A quarter is exact in binary, so this is a true tie at one decimal; it goes away from zero,
  // from ,25 to ,3.
  QTest::newRow("german negative grouped") << "1.234,56" << 1 << -1234567.25 << "-1.234.567,3";
  // Rounding has to come before grouping: 999.5 becomes 1000 and only then has a fourth digit that
  // needs a separator. Grouping first would give "1000".
  QTest::newRow("tie adds a group") << "1,234.56" << 0 << 999.5 << "1,000";
  // 1.25 is exact in binary and so a real tie, which goes away from zero. Rounding half to even,
  // as printf commonly does, would give 1.2.
  QTest::newRow("exact tie up") << "1,234.56" << 1 << 1.25 << "1.3";
  // The double nearest to 0.95 lies slightly below it, at 0.94999..., so 0.9 is right. Scaling by
  // ten first would round the product to exactly 9.5 and then wrongly give 1.0; the digits must
  // come from the exact value.
  QTest::newRow("tie below half") << "1,234.56" << 1 << 0.95 << "0.9";
  // The same effect with two decimals: the double for 2.675 is 2.67499..., below the tie, so it
  // goes down.
  QTest::newRow("german tie") << "1.234,56" << 2 << 2.675 << "2,67";
  QTest::newRow("negative tie away from zero") << "1,234.56" << 1 << -1.25 << "-1.3";
  // The sign of a negative input stays even when every digit rounds to zero.
  QTest::newRow("negative rounding to zero") << "1,234.56" << 2 << -0.001 << "-0.00";
  QTest::newRow("no decimal part") << "1.234,56" << 0 << 1234.4 << "1.234";
  // A negative count of decimals acts like zero: 12.5 is an exact tie and goes up to 13, with no
  // decimal point.
  QTest::newRow("decimals below zero") << "1,234.56" << -1 << 12.5 << "13";
  QTest::newRow("tiny") << "1,234.56" << 2 << 1e-7 << "0.00";
  // A format outside the two known ones falls back to US separators instead of failing, although
  // the setter accepts and stores it.
  QTest::newRow("unknown format is us") << "1 234,56" << 2 << 1234.5 << "1,234.50";
}

void TestAppSettingsFormat::formatNumber() {
  QFETCH(QString, format);
  QFETCH(int, decimals);
  QFETCH(double, value);
  QFETCH(QString, expected);
  // The setter returns whether the save worked; without this check a failed save would show up as
  // a confusing formatting error.
  QVERIFY(_settings->setMovexaNumberFormat(format));
  QCOMPARE(_settings->formatNumber(decimals, value), expected);
}

// The input is always in US dollars, and each expected text fixes a rate as well as a symbol, its
// side and its spacing. The euro rate follows from 10.0 giving 9.20, so it is 0.92; the krona rate
// from 10.0 giving 105.00, so it is 10.5.
void TestAppSettingsFormat::formatCurrency_data() {
  QTest::addColumn<QString>("currency");
  QTest::addColumn<QString>("format");
  QTest::addColumn<double>("usd");
  QTest::addColumn<QString>("expected");
  const QString us = "1,234.56";
  const QString de = "1.234,56";
  QTest::newRow("euro") << "Euro" << us << 10.0 << QString::fromUtf8("€9.20");
  QTest::newRow("swedish krona, no space") << "SwedishKrona" << us << 10.0 << "105.00kr";
  QTest::newRow("danish krone") << "DanishKrone" << us << 100.0 << "690.00kr";
  // Symbols that follow the amount differ in spacing: the Scandinavian "kr" touches the number,
  // while zloty, koruna, forint, lev and leu come after a space.
  QTest::newRow("zloty after a space") << "Zloty" << us << 10.0 << QString::fromUtf8("40.50 zł");
  QTest::newRow("dollar grouped") << "Dollar" << us << 1234.5 << "$1,234.50";
  QTest::newRow("canadian") << "CanadianDollar" << us << 2.5 << "CA$3.40";
  QTest::newRow("mexican") << "MexicanPeso" << us << 100.0 << "MX$1,715.00";
  QTest::newRow("pound") << "Pound" << us << 1.0 << QString::fromUtf8("£0.79");
  QTest::newRow("ruble") << "Ruble" << us << 1.0 << QString::fromUtf8("₽90.00");
  QTest::newRow("koruna") << "Koruna" << us << 1.0 << QString::fromUtf8("23.20 Kč");
  QTest::newRow("forint") << "Forint" << us << 10.0 << "3,600.00 Ft";
  QTest::newRow("franc") << "Franc" << us << 10.0 << "Fr.9.10";
  QTest::newRow("lev") << "Lev" << us << 10.0 << QString::fromUtf8("18.00 лв");
  QTest::newRow("leu") << "Leu" << us << 10.0 << "45.80 lei";
  // An unknown currency is neither converted nor rejected: the amount stays in dollars and carries
  // the dollar sign.
  QTest::newRow("unknown currency unchanged") << "Bitcoin" << us << 5.0 << "$5.00";
  // The conversion comes before the German separators: 1234.5 times 0.92 is 1135.74. The symbol
  // keeps its place in front, since the number format changes only the digits' separators.
  QTest::newRow("german euro") << "Euro" << de << 1234.5 << QString::fromUtf8("€1.135,74");
  QTest::newRow("german norwegian") << "NorwegianKrone" << de << 1000.0 << "10.800,00kr";
  // The minus sign belongs to the number, so it stands after a leading symbol, not before it.
  QTest::newRow("negative amount") << "Euro" << us << -10.0 << QString::fromUtf8("€-9.20");
}

void TestAppSettingsFormat::formatCurrency() {
  QFETCH(QString, currency);
  QFETCH(QString, format);
  QFETCH(double, usd);
  QFETCH(QString, expected);
  QVERIFY(_settings->setMovexaCurrency(currency));
  QVERIFY(_settings->setMovexaNumberFormat(format));
  QCOMPARE(_settings->formatCurrency(usd), expected);
}

void TestAppSettingsFormat::currencySymbol_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("currency");
  QTest::addColumn<QString>("symbol");
  QTest::newRow("system in Germany") << "de_DE"
                                     << "System" << QString::fromUtf8("€");
  // Liechtenstein takes the franc although its language is German, so the country decides here and
  // not the language.
  QTest::newRow("system in Liechtenstein") << "de_LI"
                                           << "System"
                                           << "Fr.";
  // A country without a currency of its own in the rules gets the dollar.
  QTest::newRow("system in Japan") << "ja_JP"
                                   << "System"
                                   << "$";
  // The platform is German, so "kr" can only come from the stored choice.
  QTest::newRow("stored crown") << "de_DE"
                                << "NorwegianKrone"
                                << "kr";
  QTest::newRow("stored unknown") << "de_DE"
                                  << "Bitcoin"
                                  << "$";
}

void TestAppSettingsFormat::currencySymbol() {
  QFETCH(QString, locale);
  QFETCH(QString, currency);
  QFETCH(QString, symbol);
  AppSettings::setPlatformLocaleForTesting(localeOf(locale));
  QVERIFY(_settings->setMovexaCurrency(currency));
  QCOMPARE(_settings->currencySymbol(), symbol);
}

// The input is in kilometres. Below one large unit the text uses whole metres or feet, from one
// upward it uses kilometres or miles with one decimal; both parts go through the chosen number
// format.
void TestAppSettingsFormat::formatDistance_data() {
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("format");
  QTest::addColumn<double>("km");
  QTest::addColumn<QString>("expected");
  const QString us = "1,234.56";
  QTest::newRow("metres below 1 km") << "Kilometers" << us << 0.5 << "500 m";
  // Half a kilometre is about 0.31 miles, so feet are used: 0.5 times roughly 3280.84 is 1640.42,
  // shown as 1,640.
  QTest::newRow("feet below 1 mile") << "Miles" << us << 0.5 << "1,640 ft";
  // A mile is 1.609344 km, so 1.6093 km is just under one and gives 5279.86 ft. The text rounds to
  // 5,280, the feet in a full mile, because the unit is picked from the unrounded value.
  QTest::newRow("just below a mile is feet") << "Miles" << us << 1.6093 << "5,280 ft";
  QTest::newRow("miles") << "Miles" << us << 2.0 << "1.2 mi";
  // The limit itself belongs to the large unit, hence "1.0 km" and not "1,000 m".
  QTest::newRow("one km exactly") << "Kilometers" << us << 1.0 << "1.0 km";
  QTest::newRow("km grouped") << "Kilometers" << us << 1234.56 << "1,234.6 km";
  QTest::newRow("german km") << "Kilometers"
                             << "1.234,56" << 1234.56 << "1.234,6 km";
  QTest::newRow("german feet") << "Miles"
                               << "1.234,56" << 0.5 << "1.640 ft";
  QTest::newRow("zero") << "Kilometers" << us << 0.0 << "0 m";
  QTest::newRow("unknown unit is km") << "Leagues" << us << 3.0 << "3.0 km";
  // Any ordering comparison with NaN is false, so a test for "less than one mile" fails and the
  // large unit remains. Turning that test round would change this result to feet.
  QTest::newRow("not a number takes the large unit") << "Miles" << us << std::nan("") << "NaN mi";
}

void TestAppSettingsFormat::formatDistance() {
  QFETCH(QString, unit);
  QFETCH(QString, format);
  QFETCH(double, km);
  QFETCH(QString, expected);
  QVERIFY(_settings->setMovexaDistanceUnit(unit));
  QVERIFY(_settings->setMovexaNumberFormat(format));
  QCOMPARE(_settings->formatDistance(km), expected);
}

// Where a format is chosen, the locale beside it would lead to another one under "System", so a
// row cannot pass by following the platform. The fifth of March gives different texts for day
// first and month first, and shows the leading zeros.
void TestAppSettingsFormat::formatDate_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QDate>("date");
  QTest::addColumn<QString>("expected");
  const QDate march5(2024, 3, 5);
  QTest::newRow("month first") << "MM/dd/yyyy"
                               << "de_DE" << march5 << "03/05/2024";
  QTest::newRow("year first") << "yyyy-MM-dd"
                              << "de_DE" << march5 << "2024-03-05";
  QTest::newRow("day first slashes") << "dd/MM/yyyy"
                                     << "de_DE" << march5 << "05/03/2024";
  QTest::newRow("day first dots") << "dd.MM.yyyy"
                                  << "en_US" << march5 << "05.03.2024";
  // The stored text is not used as a date pattern: anything outside the known formats gives the
  // dotted form with two-digit day and month.
  QTest::newRow("unknown format is dots") << "d M y"
                                          << "en_US" << march5 << "05.03.2024";
  QTest::newRow("system in the US") << "System"
                                    << "en_US" << march5 << "03/05/2024";
  QTest::newRow("system in Korea") << "System"
                                   << "ko_KR" << march5 << "2024-03-05";
  QTest::newRow("system in New Zealand") << "System"
                                         << "en_NZ" << march5 << "05/03/2024";
  // Day and month are padded to two digits but the year is not padded to four.
  QTest::newRow("short year stays plain") << "dd.MM.yyyy"
                                          << "en_US" << QDate(999, 12, 31) << "31.12.999";
}

void TestAppSettingsFormat::formatDate() {
  QFETCH(QString, format);
  QFETCH(QString, locale);
  QFETCH(QDate, date);
  QFETCH(QString, expected);
  AppSettings::setPlatformLocaleForTesting(localeOf(locale));
  QVERIFY(_settings->setSelectedDateFormat(format));
  QCOMPARE(_settings->formatDate(date), expected);
  // A date-time gives its own date, whatever its zone: 23:30 at UTC-10 is
  // already the next day in UTC and must not move.
  const QDateTime evening(date, QTime(23, 30), QTimeZone(-10 * 3600));
  QCOMPARE(_settings->formatDate(evening), expected);
}

// Each row gives the full set of values derived from one locale. Distance and weight move
// together, while temperature has its own rule: Britain combines miles with Celsius, the Cayman
// Islands kilometres with Fahrenheit.
void TestAppSettingsFormat::systemRules_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("numberFormat");
  QTest::addColumn<QString>("distance");
  QTest::addColumn<QString>("weight");
  QTest::addColumn<QString>("temperature");
  QTest::addColumn<QString>("dateFormat");
  QTest::addColumn<QString>("currency");
  QTest::addColumn<QString>("language");
  QTest::newRow("de_AT") << "de_AT"
                         << "1.234,56"
                         << "Kilometers"
                         << "Kilograms"
                         << "Celsius"
                         << "dd.MM.yyyy"
                         << "Euro" << QString::fromUtf8("Deutsch (Österreich)");
  // Language lookup tries the exact code first, then the first entry with the same language. The
  // other values come from the country, which is why the date puts the day first while the
  // language reads "English (USA)".
  QTest::newRow("en_AU falls back to the first English entry") << "en_AU"
                                                               << "1,234.56"
                                                               << "Kilometers"
                                                               << "Kilograms"
                                                               << "Celsius"
                                                               << "dd/MM/yyyy"
                                                               << "Dollar"
                                                               << "English (USA)";
  QTest::newRow("en_US") << "en_US"
                         << "1,234.56"
                         << "Miles"
                         << "Pounds"
                         << "Fahrenheit"
                         << "MM/dd/yyyy"
                         << "Dollar"
                         << "English (USA)";
  QTest::newRow("en_GB") << "en_GB"
                         << "1,234.56"
                         << "Miles"
                         << "Pounds"
                         << "Celsius"
                         << "dd/MM/yyyy"
                         << "Pound"
                         << "English (USA)";
  // Without any entry for the language the result is the English (USA) one, the same text that
  // en_AU reaches by its language.
  QTest::newRow("ja_JP has no language entry") << "ja_JP"
                                               << "1,234.56"
                                               << "Kilometers"
                                               << "Kilograms"
                                               << "Celsius"
                                               << "yyyy-MM-dd"
                                               << "Dollar"
                                               << "English (USA)";
  QTest::newRow("tr_TR") << "tr_TR"
                         << "1.234,56"
                         << "Kilometers"
                         << "Kilograms"
                         << "Celsius"
                         << "dd.MM.yyyy"
                         << "Dollar"
                         << "English (USA)";
  QTest::newRow("pt_BR") << "pt_BR"
                         << "1.234,56"
                         << "Kilometers"
                         << "Kilograms"
                         << "Celsius"
                         << "dd.MM.yyyy"
                         << "Dollar" << QString::fromUtf8("Português (Portugal)");
  // Here the first entry of the language is a Canadian one, so the order of the catalogue is part
  // of the behaviour: reordering it changes this result.
  QTest::newRow("fr_CH takes the first French entry")
      << "fr_CH"
      << "1.234,56"
      << "Kilometers"
      << "Kilograms"
      << "Celsius"
      << "dd.MM.yyyy"
      << "Franc" << QString::fromUtf8("Français (Canada)");
  // The old country code counts as its successor, which is what brings in miles and pounds; an
  // unmatched country would get kilometres.
  QTest::newRow("withdrawn BU is Myanmar") << "my_BU"
                                           << "1,234.56"
                                           << "Miles"
                                           << "Pounds"
                                           << "Celsius"
                                           << "dd.MM.yyyy"
                                           << "Dollar"
                                           << "English (USA)";
  QTest::newRow("withdrawn DD is Germany") << "de_DD"
                                           << "1.234,56"
                                           << "Kilometers"
                                           << "Kilograms"
                                           << "Celsius"
                                           << "dd.MM.yyyy"
                                           << "Euro"
                                           << "Deutsch (Deutschland)";
  QTest::newRow("en_LR") << "en_LR"
                         << "1,234.56"
                         << "Miles"
                         << "Pounds"
                         << "Fahrenheit"
                         << "dd.MM.yyyy"
                         << "Dollar"
                         << "English (USA)";
  QTest::newRow("en_KY") << "en_KY"
                         << "1,234.56"
                         << "Kilometers"
                         << "Kilograms"
                         << "Fahrenheit"
                         << "dd.MM.yyyy"
                         << "Dollar"
                         << "English (USA)";
  QTest::newRow("en_IE matches exactly") << "en_IE"
                                         << "1,234.56"
                                         << "Kilometers"
                                         << "Kilograms"
                                         << "Celsius"
                                         << "dd.MM.yyyy"
                                         << "Euro"
                                         << "English (Ireland)";
  // A German language without a country still gets US separators and the dollar, so these rules
  // look at the country alone. Only the language name comes from the "de" part.
  QTest::newRow("no country matches no list") << "de"
                                              << "1,234.56"
                                              << "Kilometers"
                                              << "Kilograms"
                                              << "Celsius"
                                              << "dd.MM.yyyy"
                                              << "Dollar"
                                              << "Deutsch (Deutschland)";
}

void TestAppSettingsFormat::systemRules() {
  QFETCH(QString, locale);
  QFETCH(QString, numberFormat);
  QFETCH(QString, distance);
  QFETCH(QString, weight);
  QFETCH(QString, temperature);
  QFETCH(QString, dateFormat);
  QFETCH(QString, currency);
  QFETCH(QString, language);
  // The settings object was built under en_US and no setter runs here, so the values below must be
  // worked out from the locale at the time of each call, not kept from construction.
  AppSettings::setPlatformLocaleForTesting(localeOf(locale));
  QCOMPARE(_settings->effectiveNumberFormat(), numberFormat);
  QCOMPARE(_settings->effectiveDistanceUnit(), distance);
  QCOMPARE(_settings->effectiveWeightUnit(), weight);
  QCOMPARE(_settings->effectiveTemperatureUnit(), temperature);
  QCOMPARE(_settings->effectiveDateFormat(), dateFormat);
  QCOMPARE(_settings->effectiveCurrency(), currency);
  QCOMPARE(_settings->effectiveLanguage(), language);
}

void TestAppSettingsFormat::storedValuesWinOverSystem() {
  // Germany differs from each value stored below, so a getter that ignored the stored choice would
  // fail its comparison.
  AppSettings::setPlatformLocaleForTesting(localeOf("de_DE"));
  QVERIFY(_settings->setMovexaNumberFormat("1,234.56"));
  QVERIFY(_settings->setMovexaDistanceUnit("Miles"));
  QVERIFY(_settings->setMovexaWeightUnit("Pounds"));
  QVERIFY(_settings->setMovexaTemperatureUnit("Fahrenheit"));
  QVERIFY(_settings->setSelectedDateFormat("yyyy-MM-dd"));
  QVERIFY(_settings->setMovexaCurrency("Pound"));
  QCOMPARE(_settings->effectiveNumberFormat(), "1,234.56");
  QCOMPARE(_settings->effectiveDistanceUnit(), "Miles");
  QCOMPARE(_settings->effectiveWeightUnit(), "Pounds");
  QCOMPARE(_settings->effectiveTemperatureUnit(), "Fahrenheit");
  QCOMPARE(_settings->effectiveDateFormat(), "yyyy-MM-dd");
  QCOMPARE(_settings->effectiveCurrency(), "Pound");
  // A value outside the lists is used unchanged.
  QVERIFY(_settings->setMovexaWeightUnit("Stones"));
  // The getter does not check the value, so its callers need a fallback of their own, as
  // formatDistance() has when it treats an unknown unit as kilometres.
  QCOMPARE(_settings->effectiveWeightUnit(), "Stones");
}

// An empty appLocale stands for "follow the platform". A code of two parts is accepted even
// outside the catalogue, whereas one of any other shape tried here falls back to en_US; the two
// name columns still show the stored text unchanged.
void TestAppSettingsFormat::languageSettings_data() {
  QTest::addColumn<QString>("selected");
  QTest::addColumn<std::optional<QString>>("appLocale");
  QTest::addColumn<QString>("displayName");
  QTest::addColumn<QString>("language");
  QTest::newRow("system") << "System" << std::optional<QString>() << "System"
                          << QString::fromUtf8("Deutsch (Österreich)");
  // For a catalogue entry the display name carries the flag, while the effective language is the
  // bare name.
  QTest::newRow("catalogue code") << "fr_BE" << std::optional<QString>("fr_BE")
                                  << QString::fromUtf8("🇧🇪 Français (Belgique)")
                                  << QString::fromUtf8("Français (Belgique)");
  QTest::newRow("two parts not in the catalogue")
      << "pt_BR" << std::optional<QString>("pt_BR") << "pt_BR"
      << "pt_BR";
  QTest::newRow("language alone not in the catalogue")
      << "xx" << std::optional<QString>("en_US") << "xx"
      << "xx";
  QTest::newRow("three parts") << "de_DE_x" << std::optional<QString>("en_US") << "de_DE_x"
                               << "de_DE_x";
  // The code is neither corrected nor matched without regard to case, so "DE_de" misses the German
  // catalogue entry and is passed on as it was typed.
  QTest::newRow("case counts") << "DE_de" << std::optional<QString>("DE_de") << "DE_de"
                               << "DE_de";
}

void TestAppSettingsFormat::languageSettings() {
  QFETCH(QString, selected);
  QFETCH(std::optional<QString>, appLocale);
  QFETCH(QString, displayName);
  QFETCH(QString, language);
  AppSettings::setPlatformLocaleForTesting(localeOf("de_AT"));
  QVERIFY(_settings->setSelectedLanguage(selected));
  const std::optional<Locale> locale = _settings->appLocale();
  // Compared as optional text, so that no locale at all stays distinct from a locale with some
  // code.
  QCOMPARE(locale ? std::optional<QString>(locale->code()) : std::nullopt, appLocale);
  QCOMPARE(_settings->selectedLanguageDisplayName(), displayName);
  QCOMPARE(_settings->effectiveLanguage(), language);
}

// Covers the global flag that formatNumberUS() reads. Setting the number format refreshes it, so
// code without access to an AppSettings object still formats the same way.
void TestAppSettingsFormat::numberFormatFlagFollowsSetting() {
  AppSettings::setPlatformLocaleForTesting(localeOf("en_US"));
  QVERIFY(_settings->setMovexaNumberFormat("1.234,56"));
  QVERIFY(useGermanNumberFormat());
  // Despite its name, the function follows the flag and writes German separators here.
  QCOMPARE(formatNumberUS(2, -1234.5), "-1.234,50");
  QVERIFY(_settings->setMovexaNumberFormat("System"));
  QVERIFY(!useGermanNumberFormat());

  // With "System" the flag follows the platform only when the setting is applied.
  AppSettings::setPlatformLocaleForTesting(localeOf("de_DE"));
  // A new platform locale alone leaves the flag stale, although effectiveNumberFormat() would
  // already report the German format. Storing "System" again is what brings the two together.
  QVERIFY(!useGermanNumberFormat());
  QVERIFY(_settings->setMovexaNumberFormat("System"));
  QVERIFY(useGermanNumberFormat());
  QCOMPARE(formatNumberUS(0, 1000.0), "1.000");
}

void TestAppSettingsFormat::settersPersistAndNotify() {
  QSignalSpy changed(_settings.get(), &AppSettings::changed);
  QVERIFY(_settings->setSelectedTheme("Dark"));
  QVERIFY(_settings->setSelectedTextSize("Large"));
  QVERIFY(_settings->setMovexaTextSize("Extra Large"));
  QVERIFY(_settings->setMotionDockEnabled(false));
  QVERIFY(_settings->setLastMileEnabled(false));
  QVERIFY(_settings->setAiSuggestionRadius(25.0));
  // One signal for each successful setter, six in all; a setter that signalled twice or not at all
  // would break the count.
  QCOMPARE(changed.count(), 6);
  QCOMPARE(_settings->selectedTheme(), "Dark");
  QCOMPARE(_settings->movexaTextSize(), "Extra Large");
  QVERIFY(!_settings->motionDockEnabled());
  QCOMPARE(_settings->aiSuggestionRadiusKm(), 25.0);

  // Straight to disk, with their types.
  PreferenceStore fromDisk(_dir->path());
  // The second store on the same folder reads what was written, so values held only in the memory
  // of the shared store would be missed here.
  QCOMPARE(fromDisk.getString("selected_theme"), std::optional<QString>("Dark"));
  QCOMPARE(fromDisk.getString("selected_text_size"), std::optional<QString>("Large"));
  QCOMPARE(fromDisk.getString("movexa_text_size"), std::optional<QString>("Extra Large"));
  QCOMPARE(fromDisk.getBool("motion_dock_enabled"), std::optional<bool>(false));
  QCOMPARE(fromDisk.getBool("last_mile_enabled"), std::optional<bool>(false));
  // A whole number such as 25.0 must stay a floating-point value in the JSON; checking the number
  // alone would not notice if it had been written as the integer 25.
  QVERIFY(fromDisk.value("ai_suggestion_radius_km")->is_number_float());
  QCOMPARE(fromDisk.getDouble("ai_suggestion_radius_km"), std::optional<double>(25.0));
}

void TestAppSettingsFormat::failedSetterKeepsValueAndStaysQuiet() {
  // Stored while saving still works, so that there is a value and a raised flag which a failed
  // change could wrongly overwrite.
  QVERIFY(_settings->setMovexaNumberFormat("1.234,56"));
  QVERIFY(useGermanNumberFormat());
  // A plain file where the preference folder is: every save fails.
  const QString blocked = _dir->filePath("blocked");
  QFile file(blocked);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  PreferenceStore::setDirectoryForTesting(blocked + "/prefs");

  // Created after the successful setter above, whose signal would otherwise be counted.
  QSignalSpy changed(_settings.get(), &AppSettings::changed);
  QVERIFY(!_settings->setMovexaNumberFormat("1,234.56"));
  QVERIFY(!_settings->setSelectedTheme("Light"));
  QVERIFY(!_settings->setAiSuggestionRadius(3.0));
  QVERIFY(!_settings->setLastMileEnabled(false));
  QCOMPARE(changed.count(), 0);
  // The blocked folder holds no preferences, so this value can only come from memory. The flag has
  // to stay with it, or numbers would be formatted against the setting.
  QCOMPARE(_settings->movexaNumberFormat(), "1.234,56");
  QVERIFY(useGermanNumberFormat());
  // These three were never stored, so their defaults must still stand; each attempted value above
  // differs from its default, which makes a wrong change visible.
  QCOMPARE(_settings->selectedTheme(), "System");
  QCOMPARE(_settings->aiSuggestionRadiusKm(), 10.0);
  QVERIFY(_settings->lastMileEnabled());
}

void TestAppSettingsFormat::lightMode_data() {
  QTest::addColumn<QString>("theme");
  QTest::addColumn<bool>("darkPalette");
  QTest::addColumn<bool>("light");
  QTest::newRow("light wins over a dark view") << "Light" << true << true;
  QTest::newRow("dark wins over a light view") << "Dark" << false << false;
  QTest::newRow("system in a dark view") << "System" << true << false;
  QTest::newRow("system in a light view") << "System" << false << true;
  // An unknown theme acts like "System", so the dark view decides.
  QTest::newRow("unknown follows the view") << "Sepia" << true << false;
}

void TestAppSettingsFormat::lightMode() {
  QFETCH(QString, theme);
  QFETCH(bool, darkPalette);
  QFETCH(bool, light);
  QWidget view;
  QPalette palette = view.palette();
  // Window and text colours are set as an opposite pair, so the view counts as dark or light
  // whichever of the two is examined, and whatever palette the desktop supplies.
  palette.setColor(QPalette::Window, darkPalette ? Qt::black : Qt::white);
  palette.setColor(QPalette::WindowText, darkPalette ? Qt::white : Qt::black);
  view.setPalette(palette);
  QVERIFY(_settings->setSelectedTheme(theme));
  QCOMPARE(_settings->isLightMode(&view), light);
}

// lightMode() creates a QWidget, which Qt permits only while a QApplication exists, so the entry
// point has to supply one. The .moc include after it is needed because the Q_OBJECT class is
// defined in this source file.
TELLUMO_TEST_MAIN(TestAppSettingsFormat)
#include "test_app_settings_format.moc"
