// The Account tab's rules as tables: the lookup name, the account map from a record, the
// stand-in record, the earnings merge, the entrance, the review texts and stars, the settings
// subtitles and what the waiting-terms editor accepts.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/account_record.h"
#include "modules/movexa/pages/movexa_account_page/account_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"

using namespace tellumo;
namespace account = tellumo::app::account;

// Each rule is called directly with plain values, without a page or a server. Most cases are
// tables whose rows hold inputs and results as text or JSON, with marks for what plain text cannot
// say, such as an absent input. The rows at the edges carry the rules, so a changed limit or order
// shows up as one named row.
class TestMovexaAccountRules final : public QObject {
  Q_OBJECT

 private slots:
  void lookupName_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("movexa");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("expected");  // "-" for none; "~" marks an absent input
    QTest::addRow("username first") << "jo"
                                    << "mx"
                                    << "a@b"
                                    << "jo";
    QTest::addRow("movexa next") << "~"
                                 << "mx"
                                 << "a@b"
                                 << "mx";
    QTest::addRow("email last") << "~"
                                << "~"
                                << "a@b"
                                << "a@b";
    // An empty user name is present, not absent. It ends the search with no name at all instead of
    // passing on to "mx", unlike the "~" in the row above.
    QTest::addRow("empty username stops") << ""
                                          << "mx"
                                          << "a@b"
                                          << "-";
    QTest::addRow("none") << "~"
                          << "~"
                          << "~"
                          << "-";
  }
  void lookupName() {
    QFETCH(QString, username);
    QFETCH(QString, movexa);
    QFETCH(QString, email);
    QFETCH(QString, expected);
    // Turns the table's "~" into an absent value, so that "" can stand for a present but empty
    // one.
    const auto opt = [](const QString& v) {
      return v == u"~" ? std::nullopt : std::optional<QString>(v);
    };
    // The fourth source is absent in every row, so the table fixes the order of the first three.
    const std::optional<QString> name =
        account::lookupName(opt(username), opt(movexa), opt(email), std::nullopt);
    QCOMPARE(name.value_or("-"), expected);
  }

  void accountMap_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");  // the value as JSON
    QTest::addRow("user name as first name") << R"({"id":7,"username":"jo"})"
                                             << "firstName"
                                             << R"("jo")";
    // The user id is the first of user name, e-mail and id that the record has. The next two rows
    // take one source away at a time.
    QTest::addRow("user id from the user name, not the id")
        << R"({"id":7,"username":"jo","email":"e@x"})"
        << "userId"
        << R"("jo")";
    QTest::addRow("user id from the e-mail") << R"({"id":7,"email":"e@x"})"
                                             << "userId"
                                             << R"("e@x")";
    // The id is a number in the record but a string in the map: 7 becomes "7".
    QTest::addRow("user id from the id") << R"({"id":7})"
                                         << "userId"
                                         << R"("7")";
    // "look" is the lookup name that accountMap() passes in for every row; it fills the user name
    // when the record has none.
    QTest::addRow("name looked up when no user name") << R"({"id":7})"
                                                      << "username"
                                                      << R"("look")";
    QTest::addRow("Driver without names") << R"({})"
                                          << "firstName"
                                          << R"("Driver")";
    // Street and number are joined with a blank between them only when there is a number, so
    // "Main" does not become "Main ". Parts the record lacks are empty strings, not missing keys.
    QTest::addRow("street alone, no trailing blank")
        << R"({"street":"Main"})"
        << "address"
        << R"({"street":"Main","streetNumber":"","city":"","zipCode":"","country":""})";
    // The number is joined to the street and also kept by itself, so the two must not be joined
    // again for display.
    QTest::addRow("street with number")
        << R"({"street":"Main","street_number":"4","city":"Ams"})"
        << "address"
        << R"({"street":"Main 4","streetNumber":"4","city":"Ams","zipCode":"","country":""})";
    QTest::addRow("no street")
        << R"({"zip_code":"1016"})"
        << "address"
        << R"({"street":"","streetNumber":"","city":"","zipCode":"1016","country":""})";
    QTest::addRow("verification from approval") << R"({"approval_status":"Approved"})"
                                                << "verification"
                                                << R"({"status":"Approved","score":0})";
    QTest::addRow("verification pending") << R"({})"
                                          << "verification"
                                          << R"({"status":"Pending","score":0})";
    // Two of the seven members are given; the others still appear as empty strings, so a reader of
    // the map finds every key.
    QTest::addRow("bank details")
        << R"({"iban":"NL91","account_holder_name":"J"})"
        << "bankDetails"
        << R"({"iban":"NL91","swiftBic":"","accountHolder":"J","routingNumber":"","accountNumber":"","accountType":"","bankType":""})";
    QTest::addRow("both image keys") << R"({"profile_image":"a.jpg"})"
                                     << "profileImage"
                                     << R"("a.jpg")";
    QTest::addRow("default stats") << R"({})"
                                   << "stats"
                                   << R"({"totalDeliveries":0,"rating":0.0,"totalEarnings":0.0})";
    // The account page's tests take this 0.0 as the sign that no earnings have been merged yet.
    QTest::addRow("payout default") << R"({})"
                                    << "pendingPayout"
                                    << "0.0";
  }
  void accountMap() {
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const Json map = account::accountMapOf(Json::parse(record.toStdString()), "look");
    // The comparison is between JSON texts, so the order of the members counts and 0 differs from
    // 0.0. A key that is missing altogether comes out as "null" and fails the row.
    QCOMPARE(QString::fromStdString(map.value(key.toStdString(), Json()).dump()), expected);
  }

  void fallback_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addRow("no name") << "~"
                             << "Driver"
                             << "";
    QTest::addRow("one word") << "Jonas"
                              << "Jonas"
                              << "";
    // The first and the last word are taken and the ones between are dropped: "Anna van Dijk" is
    // shown as "Anna Dijk".
    QTest::addRow("three words") << "Anna van Dijk"
                                 << "Anna"
                                 << "Dijk";
  }
  void fallback() {
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const Json map = account::fallbackAccountMap(
        name == u"~" ? std::nullopt : std::optional<QString>(name), std::nullopt);
    QCOMPARE(map["firstName"], Json(first.toStdString()));
    QCOMPARE(map["lastName"], Json(last.toStdString()));
    QCOMPARE(map["userId"], Json("temp-user"));
    QCOMPARE(map["email"], Json(""));
    // The address is there but has no members, which the page shows as "N/A"; a map made from a
    // real record has all five members, empty or not.
    QVERIFY(map["address"].empty());
    QVERIFY(map["profileImage"].is_null());
    // The trim covers an empty last name: "Driver" and "" give "Driver" without a blank at the
    // end.
    QCOMPARE(account::displayName(map), (first + u' ' + last).trimmed());
  }

  void earningsMerge() {
    // The record brings its own figures, each different from the reply's, so that the checks can
    // tell which side won: the payout goes from 99.0 to 10.5 and the deliveries from 30 to 12.
    Json map = account::accountMapOf(
        Json::parse(R"({"pending_payout":99.0,"total_accepted":40,"total_deliveries":30})"), "x");
    account::mergeEarnings(
        map,
        Json::parse(R"({"success":true,"summary":{"total_deliveries":12,"total_distance_km":80.5},
                             "balance":{"available":10.5,"total_earned":300}})"));
    QCOMPARE(map["pendingPayout"], Json(10.5));
    QCOMPARE(map["totalEarnings"], Json(300.0));
    QCOMPARE(map["totalDeliveries"], Json(12));
    QCOMPARE(map["totalDistance"], Json(80.5));
    // The reply has no count of accepted orders: the record's stays.
    QCOMPARE(map["totalAccepted"], Json(40));
    // A reply without a balance or figures does not keep the earlier ones: 10.5, 300 and 12 all
    // fall to zero. That differs from the accepted count above, which a reply without it leaves
    // alone.
    account::mergeEarnings(map, Json::parse(R"({"success":true,"summary":{}})"));
    QCOMPARE(map["pendingPayout"], Json(0.0));
    QCOMPARE(map["totalEarnings"], Json(0.0));
    QCOMPARE(map["totalDeliveries"], Json(0));
  }

  void displayNamePrefersFullName() {
    const Json map = Json::parse(R"({"fullName":"J. Berger","firstName":"Jonas","lastName":"B"})");
    QCOMPARE(account::displayName(map), QString("J. Berger"));
  }

  // One value from 0 to 1 drives all the sections, and the index sets when a section begins. It
  // starts 30 above or below its place, transparent, and ends in place and opaque.
  void entrance_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("fromBelow");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("opacity");
    QTest::addRow("start, from above") << 0.0 << 0 << false << -30.0 << 0.0;
    QTest::addRow("start, from below") << 0.0 << 1 << true << 30.0 << 0.0;
    QTest::addRow("end") << 1.0 << 11 << false << 0.0 << 1.0;
    // Index 11 begins at 0.88, so at exactly that value it still stands at its start.
    QTest::addRow("index 11 not begun at 0.88") << 0.88 << 11 << false << -30.0 << 0.0;
    // 0.94 is half of the stretch from 0.88 to 1. The curve slows towards the end: 1 - 0.5³ =
    // 0.875 opaque, with 0.125 of the way left, which is 30 * 0.125 = 3.75 below its place.
    QTest::addRow("index 11 half way") << 0.94 << 11 << true << 30.0 * 0.125 << 0.875;
  }
  void entrance() {
    QFETCH(double, value);
    QFETCH(int, index);
    QFETCH(bool, fromBelow);
    QFETCH(double, dy);
    QFETCH(double, opacity);
    const account::EntranceFrame frame = account::entranceFrame(value, index, fromBelow);
    QVERIFY2(qAbs(frame.dy - dy) < 1e-6, qPrintable(QString::number(frame.dy)));
    QVERIFY2(qAbs(frame.opacity - opacity) < 1e-6, qPrintable(QString::number(frame.opacity)));
    // The scale follows the opacity from 0.95 to 1; at 0.875 it is 0.99375. The small tolerances
    // absorb floating-point rounding.
    QVERIFY(qAbs(frame.scale - (0.95 + 0.05 * opacity)) < 1e-9);
  }

  // The two kinds of stars round differently. The average goes to the nearest star, so 4.4 fills
  // four and 4.5 five; a single rating fills a star as soon as any part of it is reached, so 4.4
  // fills five.
  void stars_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("average");
    QTest::addColumn<int>("rating");
    QTest::addRow("4.5") << 4.5 << 5 << 5;
    QTest::addRow("4.4") << 4.4 << 4 << 5;
    QTest::addRow("0") << 0.0 << 0 << 0;
    QTest::addRow("3") << 3.0 << 3 << 3;
  }
  // Each star is asked by its index from 0 to 4, and the filled ones are counted.
  void stars() {
    QFETCH(double, value);
    QFETCH(int, average);
    QFETCH(int, rating);
    int a = 0, r = 0;
    for (int i = 0; i < 5; ++i) {
      a += account::averageStarFilled(i, value) ? 1 : 0;
      r += account::ratingStarFilled(i, value) ? 1 : 0;
    }
    QCOMPARE(a, average);
    QCOMPARE(r, rating);
  }

  // Every row is measured against the fixed noon of 10 March 2025 set in the test, so the results
  // do not depend on the day it is run.
  void reviewDates_data() {
    QTest::addColumn<QString>("createdAt");  // JSON
    QTest::addColumn<QString>("expected");
    QTest::addRow("absent") << ""
                            << "";
    QTest::addRow("earlier today") << R"("2025-03-10T08:00:00Z")"
                                   << "Today";
    // Full 24-hour spans count, not calendar days: 23 hours back is the day before but still
    // "Today". The next row, at 25 hours, is "Yesterday".
    QTest::addRow("23 hours ago") << R"("2025-03-09T13:00:00Z")"
                                  << "Today";
    QTest::addRow("yesterday") << R"("2025-03-09T11:00:00Z")"
                               << "Yesterday";
    QTest::addRow("6 days") << R"("2025-03-04T12:00:00Z")"
                            << "6 days ago";
    // Whole weeks, rounded down: 8 / 7 gives 1 and, in the row after, 29 / 7 gives 4. The text has
    // no singular form, hence "1 weeks ago".
    QTest::addRow("8 days") << R"("2025-03-02T12:00:00Z")"
                            << "1 weeks ago";
    QTest::addRow("29 days") << R"("2025-02-09T12:00:00Z")"
                             << "4 weeks ago";
    // From 30 days on the date itself is shown, in the driver's chosen format, which the test sets
    // to dd.MM.yyyy for this row.
    QTest::addRow("30 days") << R"("2025-02-08T12:00:00Z")"
                             << "08.02.2025";
    // A time two days ahead gives a negative span, which counts as "Today" and not as an odd
    // number of days.
    QTest::addRow("ahead of the clock") << R"("2025-03-12T12:00:00Z")"
                                        << "Today";
    QTest::addRow("not a date") << R"("soon")"
                                << "Unknown date";
    // Valid JSON but not a string. It reads "Unknown date" like a text that is no date, whereas an
    // absent value gives no text at all.
    QTest::addRow("a number") << "17"
                              << "Unknown date";
  }
  void reviewDates() {
    QFETCH(QString, createdAt);
    QFETCH(QString, expected);
    (void)app::AppSettings::instance().setSelectedDateFormat("dd.MM.yyyy");
    const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);
    // An empty cell stands for a review without the field, which the rule receives as a null
    // pointer and not as a JSON null.
    const Json value = createdAt.isEmpty() ? Json() : Json::parse(createdAt.toStdString());
    QCOMPARE(
        account::reviewDateText(createdAt.isEmpty() ? nullptr : &value, now,
                                app::AppSettings::instance(), app::AppLocalizations::english()),
        expected);
  }

  void reviewsSubtitle_data() {
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // Loading wins over the count: three reviews from an earlier load are not mentioned while a
    // new one runs.
    QTest::addRow("loading") << true << 3 << "Loading...";
    QTest::addRow("one") << false << 1 << "1 review";
    QTest::addRow("two") << false << 2 << "2 reviews";
    QTest::addRow("none") << false << 0 << "No reviews yet";
  }
  void reviewsSubtitle() {
    QFETCH(bool, loading);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(account::reviewsSubtitle(loading, count, app::AppLocalizations::english()), expected);
  }

  // The second argument is what the system uses and matters just when the choice is "System"; the
  // "x" in other calls shows that it is otherwise ignored.
  void settingsSubtitles() {
    QCOMPARE(account::numberFormatSubtitle("System", "1,234.56"), QString("System (1,234.56 US)"));
    QCOMPARE(account::numberFormatSubtitle("System", "1.234,56"), QString("System (1.234,56 EU)"));
    QCOMPARE(account::numberFormatSubtitle("1,234.56", "x"), QString("1,234.56 (US)"));
    // Any choice that is not recognised is shown as the European format.
    QCOMPARE(account::numberFormatSubtitle("anything", "x"), QString("1.234,56 (EU)"));
    QCOMPARE(account::temperatureSubtitle("System", "Celsius"), QString("System (Celsius)"));
    // Under "System" everything but Celsius counts as Fahrenheit, even a unit that is neither.
    QCOMPARE(account::temperatureSubtitle("System", "Kelvin"), QString("System (Fahrenheit)"));
    QCOMPARE(account::temperatureSubtitle("Fahrenheit", "x"), QString("Fahrenheit (°F)"));
    // The third argument is the label for a choice of one's own. Under "System" the second is put
    // in brackets and the third is not used.
    QCOMPARE(account::systemOr("System", "Euro", "ignored"), QString("System (Euro)"));
    QCOMPARE(account::systemOr("Euro", "Dollar", "Euro"), QString("Euro"));
    const QList<std::pair<QString, QString>> themes{{"Light", "Hell"}};
    QCOMPARE(account::mappedLabel(themes, "Light"), QString("Hell"));
    // A value without an entry in the list is shown as it stands, not as an empty text.
    QCOMPARE(account::mappedLabel(themes, "Sepia"), QString("Sepia"));
  }

  // The same text goes through both parsers. Minutes have to be whole and from 0 to 120, rates may
  // have decimals and run from 0 to 500, with both ends included. So 121 is refused as minutes but
  // taken as a rate, and 500.01 is refused as both.
  void editInput_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");  // -1: refused
    QTest::addColumn<double>("rate");  // -1: refused
    QTest::addRow("120") << "120" << 120 << 120.0;
    QTest::addRow("0") << "0" << 0 << 0.0;
    QTest::addRow("121") << "121" << -1 << 121.0;
    QTest::addRow("negative") << "-1" << -1 << -1.0;
    QTest::addRow("7.5") << "7.5" << -1 << 7.5;
    QTest::addRow("empty") << "" << -1 << -1.0;
    QTest::addRow("500") << "500" << -1 << 500.0;
    QTest::addRow("500.01") << "500.01" << -1 << -1.0;
    QTest::addRow("letters") << "abc" << -1 << -1.0;
    // The decimal sign is a point whatever the number format; a comma is refused, not read as 12
    // or 125.
    QTest::addRow("decimal comma") << "12,5" << -1 << -1.0;
    QTest::addRow("nan") << "nan" << -1 << -1.0;
  }
  void editInput() {
    QFETCH(QString, text);
    QFETCH(int, minutes);
    QFETCH(double, rate);
    QCOMPARE(account::parseFreeMinutes(text).value_or(-1), minutes);
    QCOMPARE(account::parseWaitingRate(text).value_or(-1.0), rate);
  }
};

TELLUMO_TEST_MAIN(TestMovexaAccountRules)
#include "test_movexa_account_rules.moc"
