// The rules of the business details edit sheet: the country table, the address and phone
// parsers, what the sheet opens with and the profile update it sends.
#include <QTest>
#include "support/test_main.h"
#include "support/json_text.h"

#include "modules/business/pages/business_account/account_edit_rules.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::app::account_edit;
using tellumo::test::keysOf;

// Exercises the edit sheet's rules as plain function calls, with no window and no server.
// Addresses and phones are parsed into parts first, then whole profiles become an EditState, and
// an EditState becomes the fields that are sent. For the paired slots, Qt Test runs the one ending
// in _data first to build a table, then the other once for each row, where QFETCH reads the
// columns by name and type. The metatype declaration is what lets a ParsedAddress be such a column
// value.
Q_DECLARE_METATYPE(tellumo::app::account_edit::ParsedAddress)
Q_DECLARE_METATYPE(tellumo::app::account_edit::ParsedPhone)

class TestAccountEditRules final : public QObject {
  Q_OBJECT

 private slots:
  // Rows are checked by index, so a country inserted or moved in the table shifts the later
  // positions and fails here. Index 30 is the last of the 31 rows.
  void countryTable() {
    const std::vector<EditCountry>& rows = editCountries();
    // QCOMPARE wants both sides of one type, hence the std::size_t. A failed comparison also
    // leaves the function, so the indexed reads below are not reached with a table of the wrong
    // size.
    QCOMPARE(rows.size(), std::size_t(31));
    // The sheet's own order, unlike the registration's alphabetical one.
    QCOMPARE(rows[0].name, QStringLiteral("United States"));
    QCOMPARE(rows[5].name, QStringLiteral("France"));
    QCOMPARE(rows[11].dialCode, QStringLiteral("+351"));
    QCOMPARE(rows[17].isoCode, QStringLiteral("CZ"));
    QCOMPARE(rows[30].dialCode, QStringLiteral("+7"));
    // Regional indicators D and E.
    QCOMPARE(rows[3].flag, QString::fromUcs4(U"\U0001F1E9\U0001F1EA"));
    // "+1" shows the first row with it; an unknown code the first row.
    QCOMPARE(flagForDialCode(QStringLiteral("+1")), rows[0].flag);
    QCOMPARE(flagForDialCode(QStringLiteral("+46")), rows[14].flag);
    // No row carries +44, so the lookup falls back to the first row. The phone case named "not in
    // table" depends on the same gap.
    QCOMPARE(flagForDialCode(QStringLiteral("+44")), rows[0].flag);
    QCOMPARE(editBusinessSizes().size(), qsizetype(5));
    QCOMPARE(editBusinessSizes().first(), QStringLiteral("1-10 employees"));
  }

  // Each row holds the typed address, its parts in the order street, house number, postal code,
  // city, state, country, and the line built again from those parts. The rebuilt line has one
  // fixed layout, so it need not equal the input.
  void addressParsing_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<ParsedAddress>("expected");
    QTest::addColumn<QString>("rebuilt");
    QTest::newRow("german") << QStringLiteral("Hauptstraße 5, 10115 Berlin, Germany")
                            << ParsedAddress{"Hauptstraße", "5", "10115", "Berlin", "", "Germany"}
                            << QStringLiteral("Hauptstraße 5, 10115 Berlin, Germany");
    // The leading 123 becomes the house number, and "IL 62704" is divided into state and postal
    // code. Rebuilding puts the number behind the street and the postal code before the city,
    // which gives "Main St 123, 62704 Springfield, IL, USA".
    QTest::newRow("american")
        << QStringLiteral("123 Main St, Springfield, IL 62704, USA")
        << ParsedAddress{"Main St", "123", "62704", "Springfield", "IL", "USA"}
        << QStringLiteral("Main St 123, 62704 Springfield, IL, USA");
    // Without a comma the whole text is the street. The rebuilt line has no stray commas or spaces
    // for the five empty parts.
    QTest::newRow("no comma") << QStringLiteral("Marktplatz")
                              << ParsedAddress{"Marktplatz", "", "", "", "", ""}
                              << QStringLiteral("Marktplatz");
    // Being last is not enough to count as a country: Musterstadt stays the city and the country
    // is empty.
    QTest::newRow("no number") << QStringLiteral("Am Hang, Musterstadt")
                               << ParsedAddress{"Am Hang", "", "", "Musterstadt", "", ""}
                               << QStringLiteral("Am Hang, Musterstadt");
    // The number may stand between two words of the street. Taking out 7b leaves "Rue" and "du
    // Port", joined again by a single space.
    QTest::newRow("number inside") << QStringLiteral("Rue 7b du Port, Lyon")
                                   << ParsedAddress{"Rue du Port", "7b", "", "Lyon", "", ""}
                                   << QStringLiteral("Rue du Port 7b, Lyon");
    // Blank pieces between commas are dropped before the rest are given their roles; otherwise the
    // first one here would become an empty street. The country is recognised in lower case and
    // kept as typed.
    QTest::newRow("empty pieces") << QStringLiteral(" , Via Roma 3 ,, 00184 Roma , italy")
                                  << ParsedAddress{"Via Roma", "3", "00184", "Roma", "", "italy"}
                                  << QStringLiteral("Via Roma 3, 00184 Roma, italy");
    // Four pieces would normally make the third one the state. It equals the country apart from
    // letter case, so the state stays empty and the rebuilt line names Switzerland once, in the
    // spelling of the last piece.
    QTest::newRow("state equals country")
        << QStringLiteral("Main 1, Bern, Switzerland, switzerland")
        << ParsedAddress{"Main", "1", "", "Bern", "", "switzerland"}
        << QStringLiteral("Main 1, Bern, switzerland");
    // Two-word country names end an address as well.
    QTest::newRow("united states")
        << QStringLiteral("1 Elm St, 10001 New York, NY, United States")
        << ParsedAddress{"Elm St", "1", "10001", "New York", "NY", "United States"}
        << QStringLiteral("Elm St 1, 10001 New York, NY, United States");
    QTest::newRow("czech republic")
        << QStringLiteral("Národní 10, 11000 Praha, Czech Republic")
        << ParsedAddress{"Národní", "10", "11000", "Praha", "", "Czech Republic"}
        << QStringLiteral("Národní 10, 11000 Praha, Czech Republic");
    // Letter case does not matter for a two-word country either, and the text keeps its own
    // spelling.
    QTest::newRow("united kingdom")
        << QStringLiteral("10 Downing St, London, united kingdom")
        << ParsedAddress{"Downing St", "10", "", "London", "", "united kingdom"}
        << QStringLiteral("Downing St 10, London, united kingdom");
    // The postal code takes both digit groups. Cutting at the first space would give 268 as the
    // code and "31 Svalöv" as the city.
    QTest::newRow("spaced postal code")
        << QStringLiteral("Fruktvägen 12, 268 31 Svalöv, Sweden")
        << ParsedAddress{"Fruktvägen", "12", "268 31", "Svalöv", "", "Sweden"}
        << QStringLiteral("Fruktvägen 12, 268 31 Svalöv, Sweden");
    QTest::newRow("empty") << QString() << ParsedAddress{} << QString();
  }
  void addressParsing() {
    QFETCH(QString, address);
    QFETCH(ParsedAddress, expected);
    QFETCH(QString, rebuilt);
    const ParsedAddress parsed = parseBusinessAddress(address);
    QCOMPARE(parsed.street, expected.street);
    QCOMPARE(parsed.houseNumber, expected.houseNumber);
    QCOMPARE(parsed.postalCode, expected.postalCode);
    QCOMPARE(parsed.city, expected.city);
    QCOMPARE(parsed.state, expected.state);
    QCOMPARE(parsed.country, expected.country);
    // Built from the parsed parts and not from the expected ones, so this follows the whole way
    // from a stored line through the sheet's fields to a line that can be saved.
    QCOMPARE(buildAddressLine(parsed.street, parsed.houseNumber, parsed.postalCode, parsed.city,
                              parsed.state, parsed.country),
             rebuilt);
    QVERIFY(containsDigit(QStringLiteral("a1")));
    // Only the digits 0 to 9 count. The last character is an Arabic-Indic three, which
    // QChar::isDigit would accept.
    QVERIFY(!containsDigit(QString::fromUtf8("Straße ٣")));
  }

  // The last column is what saving gives for the parsed parts: the dial code followed by the
  // number without its spaces, so "+49" and "171 2345678" become "+491712345678".
  void phoneParsing_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("dialCode");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("saved");
    QTest::newRow("german") << "+49 171 2345678" << "+49" << "171 2345678" << "+491712345678";
    // Brackets around the dial code are removed along with it and leave nothing behind in the
    // number.
    QTest::newRow("brackets") << "(+351) 912 345 678" << "+351" << "912 345 678"
                              << "+351912345678";
    QTest::newRow("not in table") << "+44 20 7946 0958" << "+49" << "20 7946 0958"
                                  << "+492079460958";
    QTest::newRow("national") << "0171 2345678" << "+49" << "0171 2345678" << "+4901712345678";
    QTest::newRow("one") << "+1 555 0100" << "+1" << "555 0100" << "+15550100";
    // The four-character codes win over their three-character starts.
    QTest::newRow("longest first") << "+3531234" << "+353" << "1234" << "+3531234";
    // A stored dial code alone goes whole into the number field.
    QTest::newRow("code alone") << "+49" << "+49" << "+49" << "+49+49";
    QTest::newRow("empty") << "" << "+49" << "" << "";
  }
  void phoneParsing() {
    QFETCH(QString, phone);
    QFETCH(QString, dialCode);
    QFETCH(QString, number);
    QFETCH(QString, saved);
    const ParsedPhone parsed = parseStoredPhone(phone);
    QCOMPARE(parsed.dialCode, dialCode);
    QCOMPARE(parsed.number, number);
    // Only the two phone fields are filled, because the saved phone is made from them alone. The
    // other fields keep their defaults.
    EditState state;
    state.dialCode = parsed.dialCode;
    state.phoneNumber = parsed.number;
    QCOMPARE(saveFields(state).at("phone"), Json(saved.toStdString()));
  }

  // The record mixes value types on purpose: null becomes empty text, the number 42 becomes "42",
  // and a timestamp is cut to its date.
  void openingState() {
    const Json record{{"firstname", "Mara"},
                      {"lastname", nullptr},
                      {"email", 42},
                      {"birthdate", "1984-05-17T00:00:00Z"},
                      {"businessAddress", "Hauptstraße 5, 10115 Berlin, Germany"},
                      {"phone", "+46 70 555 01 23"},
                      {"showPhone", 1},
                      {"showBusinessEmail", true},
                      {"showBusinessCompany", "1"},
                      {"showBusinessSize", 1.0},
                      {"supportsVisibilityPrefs", true}};
    // The second argument is the business size to use when the record has none, as here.
    const EditState state = editStateFromProfile(record, QStringLiteral("1-10 employees"));
    QCOMPARE(state.firstName, QStringLiteral("Mara"));
    QCOMPARE(state.lastName, QString());
    QCOMPARE(state.email, QStringLiteral("42"));
    QCOMPARE(state.birthdate, QStringLiteral("1984-05-17"));
    QCOMPARE(state.street, QStringLiteral("Hauptstraße"));
    // The record has no business_country, so the country comes from the end of the address.
    QCOMPARE(state.country, QStringLiteral("Germany"));
    QCOMPARE(state.businessSize, QStringLiteral("1-10 employees"));
    QCOMPARE(state.dialCode, QStringLiteral("+46"));
    QCOMPARE(state.phoneNumber, QStringLiteral("70 555 01 23"));
    // Only the number 1 turns a switch on.
    const std::array<bool, 5> on{true, false, false, true, false};
    // The order is phone, email, company, size, country. The record gives 1, true, "1", 1.0 and
    // nothing, so only the first and fourth are on: the boolean and the text do not count, while
    // 1.0 equals 1.
    QVERIFY(state.visibility == on);
    QVERIFY(state.supportsVisibility);

    // The stored country wins over the address; without either it is the United States.
    Json other = record;
    other["business_country"] = "Sweden";
    other["business_size"] = "500+ employees";
    other["supportsVisibilityPrefs"] = 1;
    const EditState stored = editStateFromProfile(other, QStringLiteral("1-10 employees"));
    QCOMPARE(stored.country, QStringLiteral("Sweden"));
    QCOMPARE(stored.businessSize, QStringLiteral("500+ employees"));
    // This flag works the other way round from the switches: it takes the boolean true, and the
    // number 1 leaves it off.
    QVERIFY(!stored.supportsVisibility);
    // A null record, as before any profile has loaded, must still give a usable state with
    // defaults.
    const EditState bare = editStateFromProfile(Json(), QStringLiteral("1-10 employees"));
    QCOMPARE(bare.country, QStringLiteral("United States"));
    QCOMPARE(bare.dialCode, QStringLiteral("+49"));
    QCOMPARE(bare.street, QString());
  }

  // The two lists are compared by position, so the order of the keys matters as well as their
  // presence.
  void saveBody_data() {
    QTest::addColumn<bool>("visibility");
    QTest::addColumn<QStringList>("keys");
    const QStringList base{"firstname",        "lastname",           "email",
                           "phone",            "birthdate",          "businessName",
                           "businessDescription", "businessWebsite", "businessAddress",
                           "business_country", "business_size"};
    // Without support for the switches their keys are left out altogether, not sent as 0.
    QTest::newRow("without visibility") << false << base;
    QTest::newRow("with visibility")
        << true
        << (base + QStringList{"showPhone", "showBusinessEmail", "showBusinessCompany",
                               "showBusinessSize", "showBusinessCountry"});
  }
  void saveBody() {
    QFETCH(bool, visibility);
    QFETCH(QStringList, keys);
    EditState state;
    state.firstName = QStringLiteral("  Mara ");
    // Saving does not validate the email; the text goes out as it is.
    state.email = QStringLiteral("not-an-address");
    state.birthdate = QStringLiteral("2001-01-01");
    state.street = QStringLiteral(" Main St ");
    state.houseNumber = QStringLiteral("123");
    state.city = QStringLiteral("Springfield");
    state.state = QStringLiteral("IL");
    state.postalCode = QStringLiteral("62704");
    state.country = QStringLiteral("USA");
    state.businessSize = QStringLiteral("1-10 employees");
    state.dialCode = QStringLiteral("+1");
    // Spaces and the tab are removed inside the number too, not only at its ends: "+1" and
    // "5550100" give "+15550100".
    state.phoneNumber = QStringLiteral(" 555\t0100 ");
    state.supportsVisibility = visibility;
    state.visibility = {false, true, false, true, true};
    const Json fields = saveFields(state);
    QCOMPARE(keysOf(fields), keys);
    QCOMPARE(fields.at("firstname"), Json("Mara"));
    QCOMPARE(fields.at("email"), Json("not-an-address"));
    QCOMPARE(fields.at("phone"), Json("+15550100"));
    QCOMPARE(fields.at("businessAddress"), Json("Main St 123, 62704 Springfield, IL, USA"));
    QCOMPARE(fields.at("business_country"), Json("USA"));
    if (visibility) {
      // Switches are sent as the numbers 0 and 1, the form that the opening state reads back; a
      // boolean true would be read as off.
      QCOMPARE(fields.at("showPhone"), Json(0));
      QCOMPARE(fields.at("showBusinessEmail"), Json(1));
    }
    // An empty number clears the phone instead of storing the dial code alone.
    state.phoneNumber = QStringLiteral("  ");
    QCOMPARE(saveFields(state).at("phone"), Json(""));
    // Every address part empty: an empty address line, only the country left.
    EditState empty;
    QCOMPARE(saveFields(empty).at("businessAddress"), Json(""));
  }

  // The current time is passed in, so the expected dates do not depend on the day the test runs.
  void birthdateStartDate() {
    const QDateTime now(QDate(2026, 12, 16), QTime(1, 0));
    QCOMPARE(birthdateStart(QString(), now), QDate(2001, 1, 1));
    QCOMPARE(birthdateStart(QStringLiteral(" 1990-05-12 "), now), QDate(1990, 5, 12));
    QCOMPARE(birthdateStart(QStringLiteral("1984-05-17T00:00:00Z"), now), QDate(1984, 5, 17));
    // A date in another notation is treated like an empty one and gives the same start date.
    QCOMPARE(birthdateStart(QStringLiteral("12.05.1990"), now), QDate(2001, 1, 1));
  }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp;
// without it the meta-object that Qt Test uses to find the slots would be missing.
TELLUMO_TEST_MAIN(TestAccountEditRules)
#include "test_account_edit_rules.moc"
