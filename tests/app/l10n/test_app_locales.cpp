/*
 * Pins the catalogue of offered locales and the rules for turning language and country codes into
 * locales. The catalogue cases depend on its order: one fixes its size and both ends, another
 * looks codes up and expects the entry at a given position, so inserting or moving a locale means
 * updating both. The remaining cases cover flags, replaced codes and conversion to and from
 * QLocale, where a locale need not be in the catalogue.
 */
#include "support/test_main.h"
#include <QLocale>
#include <QSet>
#include <QTest>

#include "shared/l10n/app_locales.h"

using tellumo::app::AppLocales;
using tellumo::app::Locale;
using tellumo::app::SupportedLocale;

class TestAppLocales final : public QObject {
  Q_OBJECT

 private slots:
  void catalogueOrder() {
    const QList<Locale> locales = AppLocales::supportedLocales();
    QCOMPARE(locales.size(), 33);
    QCOMPARE(locales.first(), Locale("en", "US"));
    QCOMPARE(locales.last(), Locale("ru", "RU"));
    // The loop below uses one index for both lists. A failed compare leaves the function, so a
    // shorter entries list is never read past its end.
    QCOMPARE(qsizetype(AppLocales::entries().size()), locales.size());
    QSet<QString> codes;
    for (qsizetype i = 0; i < locales.size(); ++i) {
      const SupportedLocale& entry = AppLocales::entries()[std::size_t(i)];
      QCOMPARE(entry.locale, locales[i]);
      QVERIFY2(entry.locale.hasCountry(), qPrintable(entry.code()));
      // Codes are the lookup key, so two entries sharing one could not be told apart by
      // findByCode.
      QVERIFY2(!codes.contains(entry.code()), qPrintable(entry.code()));
      codes.insert(entry.code());
    }
  }

  void findByCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("position");  // 1-based catalogue position, 0 for none
    QTest::addColumn<QString>("languageName");
    QTest::addColumn<QString>("countryName");
    QTest::newRow("en_US") << "en_US" << 1 << "English"
                           << "USA";
    QTest::newRow("fr_CA") << "fr_CA" << 3 << "Français"
                           << "Canada";
    QTest::newRow("es_MX") << "es_MX" << 4 << "Español"
                           << "México";
    QTest::newRow("de_AT") << "de_AT" << 6 << "Deutsch"
                           << "Österreich";
    QTest::newRow("nl_BE") << "nl_BE" << 12 << "Nederlands"
                           << "België";
    QTest::newRow("de_LU") << "de_LU" << 14 << "Deutsch"
                           << "Luxemburg";
    QTest::newRow("ro_RO") << "ro_RO" << 16 << "Română"
                           << "România";
    QTest::newRow("el_GR") << "el_GR" << 18 << "Ελληνικά"
                           << "Ελλάδα";
    QTest::newRow("bg_BG") << "bg_BG" << 21 << "Български"
                           << "България";
    // Language and country share one word here, as in the Estonian row, so the equal columns are
    // intended.
    QTest::newRow("fi_FI") << "fi_FI" << 23 << "Suomi"
                           << "Suomi";
    QTest::newRow("sl_SI") << "sl_SI" << 27 << "Slovenščina"
                           << "Slovenija";
    QTest::newRow("et_EE") << "et_EE" << 29 << "Eesti"
                           << "Eesti";
    QTest::newRow("el_CY") << "el_CY" << 31 << "Ελληνικά"
                           << "Κύπρος";
    QTest::newRow("en_MT") << "en_MT" << 32 << "English"
                           << "Malta";
    QTest::newRow("ru_RU") << "ru_RU" << 33 << "Русский"
                           << "Россия";
    // Lookup is exact. This row and the next three expect no entry for a missing country, wrong
    // case, a hyphen or an empty code, with no fallback to a near match.
    QTest::newRow("language alone") << "en" << 0 << ""
                                    << "";
    QTest::newRow("capitals") << "EN_US" << 0 << ""
                              << "";
    QTest::newRow("hyphen") << "en-US" << 0 << ""
                            << "";
    QTest::newRow("empty") << "" << 0 << ""
                           << "";
    // A well-formed code that Locale itself accepts further down, but which the catalogue does not
    // hold.
    QTest::newRow("not offered") << "de_CH" << 0 << ""
                                 << "";
  }
  void findByCode() {
    QFETCH(QString, code);
    QFETCH(int, position);
    QFETCH(QString, languageName);
    QFETCH(QString, countryName);
    const SupportedLocale* entry = AppLocales::findByCode(code);
    // Rows without a match stop here, since there is no entry whose names could be read.
    if (position == 0) {
      QCOMPARE(entry, nullptr);
      return;
    }
    QVERIFY(entry != nullptr);
    // Addresses are compared, so the result must point into the catalogue itself and not at an
    // equal copy. Positions count from 1: fr_CA at 3 is entries()[2].
    QCOMPARE(entry, &AppLocales::entries()[std::size_t(position - 1)]);
    QCOMPARE(entry->code(), code);
    QCOMPARE(entry->languageName, languageName);
    QCOMPARE(entry->countryName, countryName);
  }

  void flags() {
    // A flag is a pair of regional indicator symbols, one for each letter of the country code:
    // U+1F1E6 stands for A, so U, 20 letters on, is U+1F1FA.
    QCOMPARE(AppLocales::findByCode(u"en_US")->flag, QString::fromUtf8("\U0001F1FA\U0001F1F8"));
    QCOMPARE(AppLocales::findByCode(u"de_DE")->flag, QString::fromUtf8("\U0001F1E9\U0001F1EA"));
    // The flag follows the country alone: two languages of one country share it, while English in
    // two countries gets two flags.
    QCOMPARE(AppLocales::findByCode(u"en_CA")->flag, AppLocales::findByCode(u"fr_CA")->flag);
    QCOMPARE(AppLocales::findByCode(u"nl_BE")->flag, AppLocales::findByCode(u"fr_BE")->flag);
    QVERIFY(AppLocales::findByCode(u"en_IE")->flag != AppLocales::findByCode(u"en_MT")->flag);
    // Lower case and three-letter codes give an empty text, not a wrong flag.
    QCOMPARE(AppLocales::flagOf(u"us"), QString());
    QCOMPARE(AppLocales::flagOf(u"USA"), QString());
  }

  void localeNormalisesDeprecatedCodes_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("code");
    QTest::newRow("current codes unchanged") << "de"
                                             << "CH"
                                             << "de_CH";
    // Without a country the code is the language alone, with no trailing underscore.
    QTest::newRow("no country") << "en"
                                << ""
                                << "en";
    // Language and country are replaced independently: here iw becomes he and IL stays, while in
    // the DD row de stays and DD becomes DE.
    QTest::newRow("iw") << "iw"
                        << "IL"
                        << "he_IL";
    QTest::newRow("in") << "in"
                        << ""
                        << "id";
    QTest::newRow("mo") << "mo"
                        << "MD"
                        << "ro_MD";
    QTest::newRow("DD") << "de"
                        << "DD"
                        << "de_DE";
    QTest::newRow("ZR") << "fr"
                        << "ZR"
                        << "fr_CD";
    // Codes without a replacement pass through unchanged, even when they name no real language or
    // country.
    QTest::newRow("unknown kept") << "xx"
                                  << "YY"
                                  << "xx_YY";
  }
  void localeNormalisesDeprecatedCodes() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, code);
    const Locale locale(language, country);
    QCOMPARE(locale.code(), code);
    // Parsing the new code must equal the locale built from the old one, so iw with IL and he_IL
    // count as the same locale.
    QCOMPARE(Locale::fromCode(code), locale);
  }

  void localeFromAndToQLocale() {
    QCOMPARE(Locale::fromQLocale(QLocale("de_CH")), Locale("de", "CH"));
    // The C locale names no real user language, so it maps to the first catalogue entry.
    QCOMPARE(Locale::fromQLocale(QLocale::c()), Locale("en", "US"));
    QCOMPARE(Locale("pl", "PL").toQLocale().language(), QLocale::Polish);
    // Polish would convert without any replacement, but mo reaches Romanian only because it is
    // turned into ro first.
    QCOMPARE(Locale("mo").toQLocale().language(), QLocale::Romanian);
    // A missing country is a value of its own and does not match every country.
    QVERIFY(Locale("en") != Locale("en", "US"));
  }
};

// Nothing here creates a widget, so the main without a GUI is enough.
TELLUMO_TEST_GUILESS_MAIN(TestAppLocales)
#include "test_app_locales.moc"
