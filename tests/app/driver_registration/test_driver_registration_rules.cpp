// The driver registration's rules without a screen: input formatting, the e-mail pattern, the
// birth-date limits, the tax and company catalogues, the signature, the submission body, the
// texts chosen for failures, and the two painters.
#include <QImage>
#include <QPainter>
#include <QTest>
#include "support/test_main.h"

#include "auth/pages/driver_registration/driver_registration_record.h"
#include "auth/pages/driver_registration/driver_step10_login.h"
#include "auth/pages/driver_registration/driver_step10_painters.h"
#include "auth/pages/driver_registration/driver_step10_rules.h"
#include "auth/pages/driver_registration/driver_step1_rules.h"
#include "auth/pages/driver_registration/driver_step7_tax_catalog.h"
#include "auth/pages/driver_registration/driver_step8_catalogs.h"
#include "auth/pages/driver_registration/driver_step8_formatters.h"
#include "auth/pages/driver_registration/driver_step9_rules.h"
#include "auth/pages/driver_registration/legal_documents.h"
#include "config/app_config.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"

using namespace tellumo::app;
using tellumo::Json;
namespace rules = tellumo::app::driver_step1;
namespace company = tellumo::app::driver_company;


namespace {

// Types `keys` one character at a time through `formatters`, as a field applies them, and
// answers what the field shows.
QString typedThrough(const std::vector<QuillonInputFormatter>& formatters, const QString& keys,
                     const QString& start = {}) {
  // The start text stands with the caret at its end, and every key is added at the end, never in
  // the middle.
  QuillonEditValue shown{start, static_cast<int>(start.size())};
  for (const QChar key : keys) {
    // The key is added to the formatted text, not to the raw keys. After "555" the field shows
    // "(555", so the fourth key hands the formatters "(5551", from which they make "(555) 1".
    QuillonEditValue next{shown.text + key, static_cast<int>(shown.text.size()) + 1};
    // The formatters form a chain: each gets the result of the one before as the new value, but
    // all get the same old value, the one shown before this key.
    for (const auto& format : formatters) next = format(shown, next);
    shown = next;
  }
  return shown.text;
}

// One edit (a paste or a deletion) of the whole text.
QuillonEditValue editedThrough(const std::vector<QuillonInputFormatter>& formatters,
                               const QString& before, const QString& after) {
  // Both values have the caret at the end of their text. The whole result is answered, not just
  // the text, so that a case can check the caret as well.
  QuillonEditValue old{before, static_cast<int>(before.size())};
  QuillonEditValue next{after, static_cast<int>(after.size())};
  for (const auto& format : formatters) next = format(old, next);
  return next;
}

// Builds the reply a request would have ended with. Status 0 stands for a request that got no
// answer; only then is an error text set, and `timedOut` chooses which.
ApiResponse replyOf(int status, const QByteArray& body, bool timedOut = false) {
  ApiResponse reply;
  reply.status = status;
  reply.body = body;
  // The last argument turns exceptions off: a body that is no JSON, such as "ok" or an empty one,
  // leaves a discarded value instead of ending the test with a throw.
  reply.json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
  reply.timedOut = timedOut;
  if (status == 0) reply.error = timedOut ? "Request timeout" : "Connection refused";
  return reply;
}

}  // namespace

// Nearly all cases come in pairs: a function ending in _data fills a table, and QtTest runs the
// function of the same name once for each row. QFETCH finds a column by its name and type, so both
// halves must be changed together. Nothing is kept between cases; each builds its own values and
// calls the rules directly.
class TestDriverRegistrationRules final : public QObject {
  Q_OBJECT

 private slots:
  void usPhoneTyping_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("three digits") << "555"
                                  << "(555";
    // The closing bracket and the space come only with the fourth digit, so three digits can be
    // deleted again without the formatter putting a bracket back.
    QTest::newRow("four digits") << "5551"
                                 << "(555) 1";
    QTest::newRow("ten digits in the hint's form") << "5551234567"
                                                   << "(555) 123-4567";
    // With ten digits shown, the "8" makes eleven; the text stays as it was before that key.
    QTest::newRow("an eleventh digit is not taken") << "55512345678"
                                                    << "(555) 123-4567";
    // Only the digits 5, 5, 5 and 1 are left, which gives the same text as typing "5551".
    QTest::newRow("letters and signs dropped") << "5a5-5 1"
                                               << "(555) 1";
  }
  void usPhoneTyping() {
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QCOMPARE(typedThrough(rules::phoneFormatters("+1"), keys), shown);
  }

  void phoneEdits_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("caret");
    // Without the dash the text still holds the seven digits 5551234, so formatting puts the dash
    // back. The caret lands at 11, the length of the whole text.
    QTest::newRow("deleting the added dash changes nothing") << "+1"
                                                             << "(555) 123-4"
                                                             << "(555) 1234"
                                                             << "(555) 123-4" << 11;
    // Only 555 is left, and three digits are written without a closing bracket: the bracket and
    // the space go along with the digit, and the caret is at 4.
    QTest::newRow("deleting the last digit") << "+1"
                                             << "(555) 1"
                                             << "(555) "
                                             << "(555" << 4;
    // A lone bracket holds no digit and so becomes an empty text. Otherwise the field could never
    // be emptied.
    QTest::newRow("everything deleted") << "+1"
                                        << "(5"
                                        << "("
                                        << "" << 0;
    // Codes other than +1 get no grouping in these rows: space and dash go, nine digits stay, and
    // the caret follows them to 9.
    QTest::newRow("plain digits for +49") << "+49"
                                          << ""
                                          << "030 1234-56"
                                          << "030123456" << 9;
    // Seventeen digits pasted at once are cut to the first fifteen. The edit is not refused, which
    // would have left the field empty here.
    QTest::newRow("fifteen digits at most") << "+49"
                                            << ""
                                            << "12345678901234567"
                                            << "123456789012345" << 15;
  }
  void phoneEdits() {
    QFETCH(QString, code);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    QFETCH(int, caret);
    const QuillonEditValue value = editedThrough(rules::phoneFormatters(code), before, after);
    QCOMPARE(value.text, shown);
    QCOMPARE(value.cursor, caret);
  }

  void usPhoneFormatterKeepsPreviousBeyondTenDigits() {
    const rules::USPhoneFormatter format;
    // Calls the formatter itself, outside the list that phoneFormatters() answers. The new text
    // has twelve digits, two more than allowed, so the old value comes back whole rather than a
    // cut one.
    const QuillonEditValue kept = format({"(555) 123-4567", 14}, {"555123456789", 12});
    QCOMPARE(kept.text, QString("(555) 123-4567"));
  }

  void usernameFiltering_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    // Capitals are not turned into small letters: of "AbC" only the "b" is left.
    QTest::newRow("upper case dropped, not lowered") << "AbC"
                                                     << "b";
    QTest::newRow("digits and underscore kept") << "jo_99"
                                                << "jo_99";
    QTest::newRow("dot dropped for drivers") << "jo.ber"
                                             << "jober";
    QTest::newRow("space and at-sign dropped") << "a b@c"
                                               << "abc";
    // Being a small letter is not enough, as the "ü" shows.
    QTest::newRow("umlaut dropped") << "jürgen"
                                    << "jrgen";
  }
  void usernameFiltering() {
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QCOMPARE(typedThrough(rules::usernameFormatters(), keys), shown);
  }

  void emailPattern_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "anna@movexa.com" << true;
    QTest::newRow("dots and hyphens before the at-sign") << "a.n-n_a@x.io" << true;
    // Hyphens are allowed in the labels after the at-sign, and there may be more than one dot.
    QTest::newRow("several labels") << "a@mail.x-y.co.uk" << true;
    QTest::newRow("no dot after the at-sign") << "anna@localhost" << false;
    // The last label has a length limit at both ends: "io" and "com" pass, while five letters here
    // and one letter in the next row fail.
    QTest::newRow("last label of five") << "anna@x.abcde" << false;
    QTest::newRow("last label of one") << "anna@x.a" << false;
    // The check does not trim, so a stray space before or after makes an otherwise good address
    // invalid.
    QTest::newRow("trailing space") << "anna@x.com " << false;
    QTest::newRow("leading space") << " anna@x.com" << false;
    QTest::newRow("plus sign") << "anna+1@x.com" << false;
    QTest::newRow("no local part") << "@x.com" << false;
    QTest::newRow("non-Latin letter") << "änna@x.com" << false;
  }
  void emailPattern() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(rules::isValidEmail(text), valid);
  }

  void birthdateLimits_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("latest");
    QTest::newRow("ordinary day") << QDate(2025, 10, 25) << QDate(2007, 10, 25);
    // 18 years before 29 February 2024 is a year without that day, so the limit falls back to the
    // 28th.
    QTest::newRow("leap day gives 28 February") << QDate(2024, 2, 29) << QDate(2006, 2, 28);
    // 18 is no multiple of four, so going back from a leap year never reaches another leap year.
    // 2040 leads to 2022, and the limit is again the 28th.
    QTest::newRow("leap day to leap day") << QDate(2040, 2, 29) << QDate(2022, 2, 28);
    QTest::newRow("new year's day") << QDate(2026, 1, 1) << QDate(2008, 1, 1);
  }
  void birthdateLimits() {
    QFETCH(QDate, today);
    QFETCH(QDate, latest);
    QCOMPARE(rules::latestBirthdate(today), latest);
    // The early limit is a fixed date and does not move with `today`.
    QCOMPARE(rules::earliestBirthdate(), QDate(1924, 1, 1));
    // Without a readable input the wheels start on the latest date.
    QCOMPARE(rules::initialBirthdate("", today), latest);
    // Four days short of 18 is past the limit: 6570 days would have let that person in.
    QVERIFY(today.addDays(-6570) > latest);
  }

  void birthdateTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // The month comes first: "03/07/1990" is the 7th of March, not the 3rd of July.
    QTest::newRow("padded") << "03/07/1990" << QDate(1990, 3, 7);
    QTest::newRow("unpadded") << "3/7/1990" << QDate(1990, 3, 7);
    // An invalid QDate in this column means that the text must not be accepted.
    QTest::newRow("two parts") << "03/1990" << QDate();
    QTest::newRow("not a number") << "aa/07/1990" << QDate();
    // Three readable numbers are not enough; the day must exist in the calendar.
    QTest::newRow("no such day") << "02/30/1990" << QDate();
  }
  void birthdateTexts() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const std::optional<QDate> parsed = rules::parseBirthdate(text);
    // No result becomes an invalid QDate here, which equals the invalid date of the rows that
    // expect none.
    QCOMPARE(parsed.value_or(QDate()), date);
    // Writing a date pads month and day with zeros, so the unpadded "3/7/1990" also comes back as
    // "03/07/1990".
    if (date.isValid()) QCOMPARE(rules::formatBirthdate(date), QString("03/07/1990"));
  }

  void storedPhone_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    // The split is made at the first space only; the second one belongs to the number and must
    // stay in it.
    QTest::newRow("US number") << "+1 (555) 123-4567"
                               << "+1"
                               << "(555) 123-4567";
    QTest::newRow("plain digits") << "+49 030123"
                                  << "+49"
                                  << "030123";
    // Without a space there is nothing to tell where the code ends, so no split is answered and no
    // code is guessed.
    QTest::newRow("no space") << "+49030123"
                              << ""
                              << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
  }
  void storedPhone() {
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(QString, number);
    const auto split = rules::splitStoredPhone(phone);
    // An empty code in the row means that no split is expected at all.
    QCOMPARE(split.has_value(), !code.isEmpty());
    if (split) {
      QCOMPARE(split->dialCode, code);
      QCOMPARE(split->number, number);
    }
    // "+1" is the United States, never Canada.
    QCOMPARE(rules::isoForDialCode("+1").value_or(""), QString("US"));
    QCOMPARE(rules::countries().size(), 32);
  }

  void taxCatalogue_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<QString>("authority");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("vatLine");  // a requirement that names the currency, if any
    // A country with an entry of its own: flag, authority and a threshold written in its own
    // currency.
    QTest::newRow("Germany") << "Germany"
                             << "🇩🇪"
                             << "Tax Office (Finanzamt)"
                             << "EUR"
                             << "VAT required if revenue exceeds 22,000€/year";
    QTest::newRow("Switzerland") << "Switzerland"
                                 << "🇨🇭"
                                 << "Cantonal Tax Administration"
                                 << "CHF"
                                 << "VAT required if revenue exceeds CHF 100,000/year";
    QTest::newRow("United Kingdom") << "United Kingdom"
                                    << "🇬🇧"
                                    << "HMRC (Her Majesty's Revenue and Customs)"
                                    << "GBP"
                                    << "VAT registration required over 85,000£/year";
    QTest::newRow("Poland names its own") << "Poland"
                                          << "🇵🇱"
                                          << "Tax Office (Urząd Skarbowy)"
                                          << "PLN"
                                          << "VAT exempt up to PLN 200,000/year";
    // A country without an entry gets the globe, the general authority and EUR, whatever money it
    // really uses.
    QTest::newRow("Sweden is generic") << "Sweden"
                                       << "🌍"
                                       << "Local Tax Authority"
                                       << "EUR"
                                       << "";
    QTest::newRow("Canada is generic") << "Canada"
                                       << "🌍"
                                       << "Local Tax Authority"
                                       << "EUR"
                                       << "";
    // Names are compared letter by letter, so "germany" is treated like an unknown country.
    QTest::newRow("case matters") << "germany"
                                  << "🌍"
                                  << "Local Tax Authority"
                                  << "EUR"
                                  << "";
    // Tax texts and currency are looked up separately: the United States has no tax entry and gets
    // the general one, yet its currency is USD and not the general EUR.
    QTest::newRow("United States") << "United States"
                                   << "🌍"
                                   << "Local Tax Authority"
                                   << "USD"
                                   << "";
  }
  void taxCatalogue() {
    QFETCH(QString, country);
    QFETCH(QString, emoji);
    QFETCH(QString, authority);
    QFETCH(QString, currency);
    QFETCH(QString, vatLine);
    // With null in place of the translations the English texts are used, which the rows are
    // written in.
    const driver_tax::CountryTaxInfo info = driver_tax::countryTaxInfo(country, nullptr);
    QCOMPARE(info.emoji, emoji);
    QCOMPARE(info.authority, authority);
    // The general entry has to bring five requirements as well, not only the countries with their
    // own.
    QCOMPARE(info.requirements.size(), 5);
    QCOMPARE(driver_tax::countryCurrency(country), currency);
    // The rows for the general entry name no line. If a line is missing, the failure prints the
    // whole list, joined by bars.
    if (!vatLine.isEmpty())
      QVERIFY2(info.requirements.contains(vatLine), qPrintable(info.requirements.join('|')));
    // The requirement texts are written with a placeholder for the currency; none may reach the
    // screen unfilled.
    for (const QString& line : info.requirements) QVERIFY(!line.contains("{currencySymbol}"));
    QVERIFY(!info.note.isEmpty());
  }

  void taxIdentifiersFollowTheLanguage() {
    // The translations are built directly for German, so no window or application language is
    // needed.
    const AppLocalizations german(Locale(QStringLiteral("de"), QStringLiteral("DE")));
    const driver_tax::CountryTaxInfo spain = driver_tax::countryTaxInfo("Spain", &german);
    QCOMPARE(spain.vatId, german.vatNumber());
    // Guards the line before: if the German text were the same as the English one, that comparison
    // would prove nothing.
    QVERIFY(spain.vatId != "VAT Number");
    // An identifier with a national name stays as it is in every language; only the general words
    // are translated.
    QCOMPARE(spain.taxId, QString("Tax ID (NIF)"));
    const driver_tax::CountryTaxInfo other = driver_tax::countryTaxInfo("Norway", &german);
    // A country without an entry has no national name to show, so its tax ID is the translated
    // general word, while the authority below stays English.
    QCOMPARE(other.taxId, german.taxId());
    QCOMPARE(other.authority, QString("Local Tax Authority"));
    QCOMPARE(driver_tax::countryTaxInfo("Germany", &german).taxId,
             QString("Tax Number (Steuernummer)"));
  }

  void companyFormatters_data() {
    QTest::addColumn<int>("formatter");  // 0 USDOT, 1 MC, 2 US phone, 3 other phone
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("USDOT eight digits") << 0 << "12345678"
                                        << "12345678";
    // The ninth digit is cut off and the first eight stay. These company formatters shorten the
    // text where the phone formatter of page 1 goes back to the old value.
    QTest::newRow("USDOT ninth digit cut") << 0 << "123456789"
                                           << "12345678";
    QTest::newRow("USDOT letters dropped") << 0 << "12a-34"
                                           << "1234";
    QTest::newRow("MC eighth digit cut") << 1 << "12345678"
                                         << "1234567";
    QTest::newRow("US phone, three") << 2 << "555"
                                     << "(555";
    QTest::newRow("US phone, six") << 2 << "555123"
                                   << "(555) 123";
    QTest::newRow("US phone, ten") << 2 << "5551234567"
                                   << "(555) 123-4567";
    // The leading 1 is not taken for a country code. Of the eleven digits 15551234567 the first
    // ten are kept, 1555123456, and grouped as (155) 512-3456.
    QTest::newRow("US phone pasted with leading 1") << 2 << "1 555 123 4567"
                                                    << "(155) 512-3456";
    QTest::newRow("other phone, four") << 3 << "1234"
                                       << "1234";
    // Above four digits a space follows the fourth. Four and seven digits make eleven, the most
    // this formatter keeps.
    QTest::newRow("other phone, eleven") << 3 << "12345678901"
                                         << "1234 5678901";
    QTest::newRow("other phone, twelfth cut") << 3 << "123456789012"
                                              << "1234 5678901";
    // Signs without any digit leave an empty text, not a bracket or a space.
    QTest::newRow("nothing left") << 3 << "--"
                                  << "";
  }
  void companyFormatters() {
    QFETCH(int, formatter);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const QuillonEditValue in{typed, static_cast<int>(typed.size())};
    QuillonEditValue out;
    // The numbers are those of the `formatter` column; a new formatter needs a number there and a
    // case here, or it runs into the default one.
    switch (formatter) {
      case 0:
        // An empty old value is passed on purpose: for these rows the result depends on the new
        // text alone.
        out = company::USDOTFormatter{}.formatEditUpdate({}, in);
        break;
      case 1:
        out = company::MCNumberFormatter{}.formatEditUpdate({}, in);
        break;
      case 2:
        out = company::USPhoneFormatter{}.formatEditUpdate({}, in);
        break;
      default:
        out = company::GermanPhoneFormatter{}.formatEditUpdate({}, in);
        break;
    }
    QCOMPARE(out.text, shown);
    // The caret goes to the end of the formatted text, also when signs were added or digits cut.
    QCOMPARE(out.cursor, int(shown.size()));
  }

  void companyCatalogueCounts() {
    QCOMPARE(company::countries().size(), 32);
    // One less than the countries, because the United States and Canada share the code +1 and its
    // single entry, the first of the list.
    QCOMPARE(company::phoneCodes().size(), 31);
    // Adds up the regions of all countries, so that an entry lost from or added to any list shows
    // in one number.
    int regions = 0;
    for (const auto& country : company::countries()) {
      const QStringList& list = company::statesList(country.name);
      regions += list.size();
      // Every default is an entry of its lists.
      QVERIFY2(list.contains(company::defaultState(country.name)), qPrintable(country.name));
      // The form chosen at the start must also be the first one offered.
      QCOMPARE(company::legalStructures(country.name, nullptr).first(),
               company::defaultLegalStructure(country.name));
    }
    // Has to be changed together with the lists. For scale: the United States bring 50, Germany 16
    // and Canada 13.
    QCOMPARE(regions, 511);
    QCOMPARE(company::phoneCodes().first().country, QString("USA / Canada"));
  }

  void companyLookups_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("legal");
    QTest::addColumn<int>("regions");
    QTest::newRow("Canada") << "Canada"
                            << "Province / Territory"
                            << "Ontario"
                            << "+1"
                            << "Inc. (Incorporated)" << 13;
    // The label follows the country: here the four regions are countries themselves.
    QTest::newRow("United Kingdom") << "United Kingdom"
                                    << "Country"
                                    << "England"
                                    << "+44"
                                    << "Ltd" << 4;
    // A country can have regions and a code of its own and still use the general legal form, the
    // same text that a country outside the catalogue gets.
    QTest::newRow("Luxembourg") << "Luxembourg"
                                << "Canton"
                                << "Luxembourg"
                                << "+352"
                                << "Ltd. (Limited Liability)" << 12;
    QTest::newRow("Germany") << "Germany"
                             << "State"
                             << "Bayern"
                             << "+49"
                             << "GmbH (Limited Liability)" << 16;
    // Outside the catalogue the region, the code and the list fall back to the United States,
    // while the legal form falls back to the general one.
    QTest::newRow("outside the catalogue") << "Norway"
                                           << "State"
                                           << "California"
                                           << "+1"
                                           << "Ltd. (Limited Liability)" << 50;
    // Matching is exact here too: the small letters make the name unknown, and it ends with the
    // same fallbacks as Norway.
    QTest::newRow("other case") << "united states"
                                << "State"
                                << "California"
                                << "+1"
                                << "Ltd. (Limited Liability)" << 50;
  }
  void companyLookups() {
    QFETCH(QString, country);
    QFETCH(QString, label);
    QFETCH(QString, region);
    QFETCH(QString, phone);
    QFETCH(QString, legal);
    QFETCH(int, regions);
    QCOMPARE(company::stateLabel(country, nullptr), label);
    QCOMPARE(company::defaultState(country), region);
    QCOMPARE(company::defaultPhoneCode(country), phone);
    QCOMPARE(company::defaultLegalStructure(country), legal);
    QCOMPARE(company::statesList(country).size(), regions);
  }

  void companyFlags() {
    // "+1" shows the United States' flag, also for Canada; unknown names show the first one.
    const QString us = company::countries().first().emoji;
    QCOMPARE(company::phoneCodeFlag("+1"), us);
    QCOMPARE(company::phoneCodeFlag(""), us);
    QCOMPARE(company::countryFlag("Atlantis"), us);
    // Guards the checks before: Canada has a flag of its own, so the flag shown for "+1" really is
    // a choice between two.
    QVERIFY(company::countryFlag("Canada") != us);
    // The same list object every time.
    QCOMPARE(&company::statesList("Norway"), &company::statesList("United States"));
  }

  void legalStructuresFollowTheLanguage() {
    const AppLocalizations german(Locale(QStringLiteral("de"), QStringLiteral("DE")));
    // Null gives the English list, which the translated one is compared with entry by entry.
    const QStringList english = company::legalStructures("Germany", nullptr);
    const QStringList translated = company::legalStructures("Germany", &german);
    QCOMPARE(english.size(), 8);
    QCOMPARE(english.at(2), QString("Sole Proprietorship"));
    // The place in the list is the same in both languages; only the text at it changes.
    QCOMPARE(translated.at(2), german.soleProprietorship());
    QVERIFY(translated.at(2) != english.at(2));
    // A legal form that is a national name keeps its text in the translated list as well.
    QCOMPARE(translated.first(), QString("GmbH (Limited Liability)"));
    QCOMPARE(company::stateLabel("Germany", &german), german.stateField());
  }

  void signatureNormalisation_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("matches");
    // White space is evened out on both sides: the run of three and the one at the end of the
    // typed text, and the one before "Smith" in the stored name.
    QTest::newRow("spaces inside and around") << "ANNA   MARIA SMITH "
                                              << "Anna Maria"
                                              << " Smith" << true;
    // Case does not count on either side, so small letters typed still match the stored name.
    QTest::newRow("lower case typed") << "anna smith"
                                      << "Anna"
                                      << "Smith" << true;
    QTest::newRow("tabs between") << "ANNA\tSMITH"
                                  << "anna"
                                  << "smith" << true;
    // The whole name is needed; the first name alone is no signature.
    QTest::newRow("missing name") << "ANNA"
                                  << "Anna"
                                  << "Smith" << false;
    // Without stored names there is nothing that a typed text could match.
    QTest::newRow("empty names") << "ANNA"
                                 << ""
                                 << "" << false;
  }
  void signatureNormalisation() {
    QFETCH(QString, typed);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(bool, matches);
    QCOMPARE(driver_signature::normalise(typed) == driver_signature::expected(first, last),
             matches);
    // Two empty names must give an empty text, not the single space that joining them would leave.
    QCOMPARE(driver_signature::expected("", ""), QString());
    // The caret stands in the middle, after "ann", and must stay there. Moved to the end, it would
    // jump away while someone corrects a letter.
    const QuillonEditValue upper = UpperCaseTextFormatter{}.formatEditUpdate({}, {"anna m", 3});
    QCOMPARE(upper.text, QString("ANNA M"));
    QCOMPARE(upper.cursor, 3);
  }

  void signingTexts() {
    // A fixed offset of 3600 seconds makes the texts the same on every machine, whatever its time
    // zone.
    const QDateTime moment(QDate(2025, 3, 7), QTime(9, 5, 3, 120), Qt::OffsetFromUTC, 3600);
    QCOMPARE(driver_signature::dateText(moment), QString("March 07, 2025"));
    QCOMPARE(driver_signature::timeText(moment), QString("09:05:03"));
    QCOMPARE(driver_signature::dateTimeText(moment), QString("March 07, 2025 - 09:05:03"));
    // The moment of consent keeps its milliseconds and its offset, so it can be placed in time
    // without knowing the zone; the texts shown on the page leave both out.
    QCOMPARE(driver_signature::agreedAt(moment), QString("2025-03-07T09:05:03.120+01:00"));
    // Minus 19800 seconds, five and a half hours behind. The sign must appear once, before the
    // hours, and the half hour as a plain 30. Milliseconds are written even when there are none.
    const QDateTime west(QDate(2025, 3, 7), QTime(9, 5, 3), Qt::OffsetFromUTC, -(5 * 3600 + 1800));
    QCOMPARE(driver_signature::agreedAt(west), QString("2025-03-07T09:05:03.000-05:30"));
  }

  void submissionBody_data() {
    QTest::addColumn<Json>("birthdate");
    QTest::addColumn<Json>("sent");
    // The page's month/day/year is sent as year-month-day: 03/07/1990 leaves as 1990-03-07.
    QTest::newRow("padded") << Json("03/07/1990") << Json("1990-03-07");
    QTest::newRow("unpadded") << Json("3/7/1990") << Json("1990-03-07");
    // Without a slash the text is sent as it is, so a date already in the sent form is not turned
    // round a second time.
    QTest::newRow("no slash") << Json("1990-03-07") << Json("1990-03-07");
    // Only a text of three parts is rearranged; anything else passes unchanged rather than being
    // dropped.
    QTest::newRow("two parts") << Json("03/1990") << Json("03/1990");
    QTest::newRow("empty") << Json("") << Json("");
    // A default-built Json is null, and null must not turn into an empty text on the way.
    QTest::newRow("null stays null") << Json() << Json();
  }
  void submissionBody() {
    QFETCH(Json, birthdate);
    QFETCH(Json, sent);
    DriverRecord record = driver_record::create();
    (*record)["birthdate"] = birthdate;
    (*record)["stripeAccountId"] = nullptr;
    (*record)["isSingleDriver"] = true;
    for (const char* key : {"usdotNumber", "mcNumber", "companyName", "dbaName", "companyStreet",
                            "companyStreetNumber", "companyCity", "companyState", "companyZip",
                            "companyEmail", "companyPhone", "phoneCountryCode"}) {
      (*record)[key] = "";
    }
    (*record)["legalStructure"] = "Individual";
    (*record)["companyCountry"] = "Germany";
    const Json body = driver_record::submissionBody(*record);
    QVERIFY(body["birthdate"] == sent);
    // The record keeps what the page wrote.
    QVERIFY((*record)["birthdate"] == birthdate);
    // The missing account is sent as an explicit null, not left out.
    QVERIFY(body["stripeAccountId"].is_null());
    QVERIFY(body["isSingleDriver"] == Json(true));
    // Every company key travels, empty for a single driver.
    for (const char* key : {"usdotNumber", "mcNumber", "companyName", "dbaName", "companyStreet",
                            "companyStreetNumber", "companyCity", "companyState", "companyZip",
                            "companyEmail", "companyPhone", "phoneCountryCode"}) {
      // contains() is asked first because reading a missing key from a const Json is undefined.
      QVERIFY2(body.contains(key) && body[key] == Json(""), key);
    }
    // Equal sizes show that the body neither gains nor loses a key against the record.
    QCOMPARE(body.size(), record->size());
  }

  void recordReads() {
    Json record = Json::object();
    record["a"] = "text";
    record["b"] = true;
    record["c"] = nullptr;
    record["d"] = "true";
    QCOMPARE(driver_record::text(record, "a"), QString("text"));
    // A null and a missing key both read as an empty text; only has(), further down, tells them
    // apart.
    QCOMPARE(driver_record::text(record, "c"), QString());
    QCOMPARE(driver_record::text(record, "missing"), QString());
    QVERIFY(driver_record::isTrue(record, "b"));
    // Only the boolean true counts.
    QVERIFY(!driver_record::isTrue(record, "d"));
    // A key counts as present as soon as it was written, even with null.
    QVERIFY(driver_record::has(record, "c"));
    QVERIFY(!driver_record::has(record, "missing"));
  }

  void messageMapping_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("duplicate user name")
        << "Duplicate entry 'anna' for key 'username'"
        << "This username is already taken. Please choose a different username.";
    QTest::newRow("duplicate e-mail")
        << "Duplicate entry 'a@x.com' for key 'email'"
        << "This email is already registered. Please use a different email.";
    // When both words occur, the user name is looked at first; swapping the two checks would
    // change this text.
    QTest::newRow("user name wins over e-mail")
        << "Duplicate entry username email"
        << "This username is already taken. Please choose a different username.";
    QTest::newRow("other message unchanged") << "Server error: 500"
                                             << "Server error: 500";
    // The word "email" alone is not enough: without "Duplicate" the message passes unchanged.
    QTest::newRow("email without duplicate") << "email invalid"
                                             << "email invalid";
  }
  void messageMapping() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(driver_signature::mapMessage(message, nullptr), shown);
  }

  void verifyTexts_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<QString>("verify");
    QTest::addColumn<QString>("resend");
    const QString invalid = "Invalid code. Please check and try again.";
    const QString server = "Server error. Please try again or contact support.";
    // An empty text in both columns means success, so there is no banner to compare.
    QTest::newRow("accepted") << 200 << QByteArray(R"({"success":true})") << false << ""
                              << "";
    // Without a message the failure takes the text its caller passed in. For verifying that is
    // "Invalid verification code", which leads to the banner about an invalid code.
    QTest::newRow("refused without message")
        << 200 << QByteArray(R"({"success":false})") << false << invalid
        << "Failed to resend code. Please try again.";
    // The same words sent with status 400 do not lead to that banner; the general one is shown, so
    // the status weighs more than the message.
    QTest::newRow("refused with message")
        << 400 << QByteArray(R"({"success":false,"message":"Invalid verification code"})") << false
        << "Verification failed. Please try again."
        << "Failed to resend code. Please try again.";
    // With status 200 the message is used, and the "Invalid" in it chooses the banner. Resending
    // knows no such case and shows its general text.
    QTest::newRow("own message with Invalid")
        << 200 << QByteArray(R"({"success":false,"message":"Invalid or expired"})") << false
        << invalid << "Failed to resend code. Please try again.";
    // The body is HTML and cannot be parsed; the status alone leads to the server text, for both
    // banners.
    QTest::newRow("status 500") << 500 << QByteArray("<html>down</html>") << false << server
                                << server;
    // Not every status above 500 is treated like 500: this one ends in the general texts.
    QTest::newRow("status 503") << 503 << QByteArray("{}") << false
                                << "Verification failed. Please try again."
                                << "Failed to resend code. Please try again.";
    // Status 0 with the flag set. The two banners differ here: only the one for verifying also
    // says to try again.
    QTest::newRow("time-out") << 0 << QByteArray() << true
                              << "Connection timeout. Please check your internet and try again."
                              << "Connection timeout. Please check your internet.";
    // Status 0 without the flag is a connection that never came about, and it gets no text of its
    // own.
    QTest::newRow("no connection")
        << 0 << QByteArray() << false << "Verification failed. Please try again."
        << "Failed to resend code. Please try again.";
    // A good status does not count by itself; the body must be readable and say success.
    QTest::newRow("not JSON") << 200 << QByteArray("ok") << false
                              << "Verification failed. Please try again."
                              << "Failed to resend code. Please try again.";
  }
  void verifyTexts() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, timedOut);
    QFETCH(QString, verify);
    QFETCH(QString, resend);
    const ApiResponse reply = replyOf(status, body, timedOut);
    // Both calls read the same reply and differ only in the text used when the reply brings none.
    const QString verifyFailure = driver_code::failureOf(reply, "Invalid verification code");
    const QString resendFailure = driver_code::failureOf(reply, "Failed to resend code");
    QCOMPARE(verifyFailure.isEmpty(), verify.isEmpty());
    // Ends only this row; the remaining ones still run.
    if (verify.isEmpty()) return;
    QCOMPARE(driver_code::verifyBanner(verifyFailure, nullptr), verify);
    QCOMPARE(driver_code::resendBanner(resendFailure, nullptr), resend);
  }

  void completeLoginNeedsTokenAndIdentity_data() {
    QTest::addColumn<Json>("reply");
    QTest::addColumn<bool>("complete");
    // Shared by several rows, so that each of them lacks exactly the one thing its name tells.
    const Json user{{"id", 7}, {"name", "Anna"}, {"email", "a@x.com"}};
    QTest::newRow("whole") << Json{{"success", true}, {"token", "t"}, {"user", user}} << true;
    // The identity may be a text as well as a number. The doubled braces make an object; single
    // ones would make a list of two texts.
    QTest::newRow("text id") << Json{{"success", true}, {"token", "t"}, {"user", {{"id", "7"}}}}
                             << true;
    QTest::newRow("no token") << Json{{"success", true}, {"user", user}} << false;
    QTest::newRow("no user") << Json{{"success", true}, {"token", "t"}} << false;
    // A key that is there but null counts as no user.
    QTest::newRow("null user") << Json{{"success", true}, {"token", "t"}, {"user", nullptr}}
                               << false;
    QTest::newRow("user without id")
        << Json{{"success", true}, {"token", "t"}, {"user", {{"name", "Anna"}}}} << false;
    // Token and user are complete here, so only the false `success` can refuse it.
    QTest::newRow("not a success")
        << Json{{"success", false}, {"token", "t"}, {"user", user}} << false;
  }
  void completeLoginNeedsTokenAndIdentity() {
    QFETCH(Json, reply);
    QFETCH(bool, complete);
    QCOMPARE(driver_login::isCompleteLogin(reply), complete);
  }

  void checkMark_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<QList<QPointF>>("points");
    // On 140 x 140: A (35, 70), B (63, 98), C (105, 42).
    QTest::newRow("a quarter: half way to the corner")
        << 0.25 << QList<QPointF>{{35, 70}, {49, 84}};
    // The first half of the progress draws A to B and the second half B to C, though the second
    // arm is longer. At 0.75 half of it is done: (63 + 105) / 2 = 84 and (98 + 42) / 2 = 70.
    QTest::newRow("three quarters: half way up the long arm")
        << 0.75 << QList<QPointF>{{35, 70}, {63, 98}, {84, 70}};
    QTest::newRow("done") << 1.0 << QList<QPointF>{{35, 70}, {63, 98}, {105, 42}};
  }
  void checkMark() {
    QFETCH(double, progress);
    QFETCH(QList<QPointF>, points);
    QCOMPARE(CheckMarkPainter::strokePoints(progress, QSizeF(140, 140)), points);
    // Painted: white ink along the stroke, none beyond its end.
    QImage image(140, 140, QImage::Format_ARGB32_Premultiplied);
    // On black every channel is 0, so any red found later was put there by the painter.
    image.fill(Qt::black);
    {
      // The braces end the painter before the image is read below.
      QPainter p(&image);
      CheckMarkPainter(progress).paint(p, QSizeF(140, 140));
    }
    const QPointF end = points.last();
    // The middle of the last piece drawn, whatever the progress: for 0.75 between (63, 98) and
    // (84, 70). It lies inside the stroke, away from its ends.
    const QPointF mid = (points.at(points.size() - 2) + end) / 2;
    QVERIFY(qRed(image.pixel(mid.toPoint())) > 200);
    // This point lies beside the last stretch before C, which is inked only towards the end, so it
    // must still be black at 0.25 and 0.75.
    if (progress < 1.0) QCOMPARE(qRed(image.pixel(QPoint(100, 47))), 0);
    // A repaint is asked for only when the progress differs.
    QVERIFY(CheckMarkPainter(0.3).shouldRepaint(CheckMarkPainter(0.2)));
    QVERIFY(!CheckMarkPainter(0.3).shouldRepaint(CheckMarkPainter(0.3)));
  }

  void confettiIsTheSameOnEveryPaint() {
    const ConfettiPainter painter(0.4, true);
    const auto render = [](const ConfettiPainter& confetti) {
      QImage image(400, 600, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      QPainter p(&image);
      confetti.paint(p, QSizeF(400, 600));
      return image;
    };
    const QImage first = render(painter);
    // A second painter with the same values must give the same picture, so the places and colours
    // cannot come from a fresh random start; otherwise the pieces would jump from frame to frame.
    QCOMPARE(render(ConfettiPainter(0.4, true)), first);
    QVERIFY(render(ConfettiPainter(0.6, true)) != first);
    const auto pieces = painter.pieces(QSizeF(400, 600));
    QCOMPARE(pieces.size(), 50);
    for (const auto& piece : pieces) {
      QVERIFY(piece.centre.x() >= 0 && piece.centre.x() < 400);
      // Progress sets the height, the same for all pieces. The way is 750 long: 50 above, the 600
      // of the picture and 100 below. At 0.4 that is -50 + 300 = 250.
      QCOMPARE(piece.centre.y(), -50 + 0.4 * 750);
      QCOMPARE(piece.color.alphaF(), 0.8f);
    }
    // The pieces are spread, not stacked: a generator that never moved would fail this.
    QVERIFY(pieces.first().centre.x() != pieces.last().centre.x());
    // From 50 above the top to 100 below the bottom.
    QCOMPARE(ConfettiPainter(0, true).pieces(QSizeF(400, 600)).first().centre.y(), -50.0);
    // The end of the same way: -50 + 750 = 700, which is 100 below a height of 600.
    QCOMPARE(ConfettiPainter(1, true).pieces(QSizeF(400, 600)).first().centre.y(), 700.0);
    // The dark theme's pieces are brighter.
    QVERIFY(ConfettiPainter(0.4, false).pieces(QSizeF(400, 600)).first().color.valueF() >
            pieces.first().color.valueF());
  }

  void legalDocumentsCarryTheirHeadings() {
    // An empty object leaves every setting at its default, so the texts are tested without a
    // configuration file.
    AppConfig config = AppConfig::fromJson(Json::object());
    // An address that differs from the default shows, at the end of the terms, that the text takes
    // it from the configuration.
    config.driverSupportEmail = "help@operator.example";
    const QString terms = legal_documents::termsAndConditions(config);
    QVERIFY(
        terms.startsWith("DRIVER TERMS AND CONDITIONS\n\nLast Updated: October 25, 2025\n\n"
                         "1. ACCEPTANCE OF TERMS\n"));
    // The line breaks on both sides make sure that the heading stands on a line of its own and is
    // not just mentioned in a sentence.
    QVERIFY(terms.contains("\n7. PRIVACY AND DATA\n"));
    QVERIFY(terms.endsWith("For questions: help@operator.example"));
    const QString privacy = legal_documents::privacyPolicy(config);
    QVERIFY(privacy.contains("\n8. CHANGES TO THIS POLICY\n"));
    QVERIFY(privacy.contains("We do NOT sell your personal data to third parties."));
    QVERIFY(privacy.contains(config.privacyEmail) && privacy.contains(config.dataProtectionEmail));
    const QString agreement = legal_documents::independentContractorAgreement(config);
    QVERIFY(agreement.startsWith("INDEPENDENT CONTRACTOR AGREEMENT\n\n"));
    QVERIFY(agreement.contains("\n11. ENTIRE AGREEMENT\n"));
    QVERIFY(agreement.contains(config.contractsEmail) && agreement.contains(config.legalEmail));
    // QString::arg() fills such marks; one left over would mean that an address was not put in.
    QVERIFY(!agreement.contains("%1"));
  }
};

TELLUMO_TEST_MAIN(TestDriverRegistrationRules)
#include "test_driver_registration_rules.moc"
