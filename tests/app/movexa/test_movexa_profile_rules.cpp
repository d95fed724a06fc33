// The profile edit's and profile photo's rules as tables: how the sheet opens from the account
// map (phones, countries, dates in the four formats), what Save hands back and its round trip,
// the upload texts, the photo's name and type, and the page's save and reload merges.
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/profile/profile_document_rules.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_rules.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_image_rules.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_save_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "support/json_text.h"

using namespace tellumo;
namespace pe = tellumo::app::profile_edit;
namespace pi = tellumo::app::profile_image;
namespace ps = tellumo::app::profile_save;
using tellumo::test::dumped;

namespace {

// Parses without exceptions: malformed text gives a discarded value instead of a throw, so a
// mistyped table row has to be caught with is_discarded().
Json profileRulesJson(const QString& text) {
  return Json::parse(text.toStdString(), nullptr, false);
}

// A reply as the request helper hands it over: its JSON when the body is JSON.
app::ApiResponse profileRulesReply(int status, const QByteArray& body,
                                   const QString& error = {}) {
  // Status 0 stands for a request that got no answer, and then the body is not parsed at all. For
  // example, 502 with "<html>bad</html>" gets a discarded json and a jsonError, while 500 with an
  // empty body gets neither, which lets the rules tell an unreadable answer from an empty one.
  app::ApiResponse reply;
  reply.status = status;
  reply.body = body;
  reply.error = error;
  if (status != 0 && !body.isEmpty()) {
    reply.json = Json::parse(body.toStdString(), nullptr, false);
    if (reply.json.is_discarded()) reply.jsonError = QStringLiteral("The reply is not JSON");
  }
  return reply;
}

}  // namespace

// Calls the profile rules as plain functions, with no page and no server. Most cases are tables:
// the slot ending in _data fills the rows, and the slot of the same name runs once for each. The
// account map goes in through openFields() and comes out through savedMap(), while server answers
// are built by profileRulesReply(). The selected date format is shared state that outlives a case,
// so the cases that open dates from the settings choose it first with useDateFormat().
class TestMovexaProfileRules final : public QObject {
  Q_OBJECT

  QTemporaryDir _prefs;

  // Changes the process-wide settings, and nothing resets them afterwards. The second check makes
  // sure that the format in force is the chosen one, since openFields() reads the settings object
  // and not a parameter.
  void useDateFormat(const QString& format) {
    QVERIFY(app::AppSettings::instance().setSelectedDateFormat(format));
    QCOMPARE(app::AppSettings::instance().effectiveDateFormat(), format);
  }

 private slots:
  // Has to run before the first settings access, so that the formats chosen here are stored in the
  // temporary directory and not among the user's own preferences.
  void initTestCase() { app::PreferenceStore::setDirectoryForTesting(_prefs.path()); }
  // Points the store away from the directory before _prefs deletes it with the test object.
  void cleanupTestCase() { app::PreferenceStore::setDirectoryForTesting(QString()); }

  void openingPhoneAndCountry_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("country");
    QTest::addRow("empty map") << "{}"
                               << ""
                               << "+1"
                               << "United States";
    // Valid JSON of the wrong kind must open like an empty map, not throw on member access.
    QTest::addRow("not a map") << "[1]"
                               << ""
                               << "+1"
                               << "United States";
    // Two changes at once: the number is split after +49, and the German name of the country is
    // turned into the table's "Germany".
    QTest::addRow("+49 and Deutschland") << R"({"phone":"+4915112345678",
                                               "address":{"country":"Deutschland"}})"
                                         << "15112345678"
                                         << "+49"
                                         << "Germany";
    QTest::addRow("+1 and USA") << R"({"phone":"+15551234","address":{"country":"USA"}})"
                                << "5551234"
                                << "+1"
                                << "United States";
    // The number names no prefix, so the country supplies +49. The digits stay whole, leading zero
    // included.
    QTest::addRow("no prefix, Germany gives +49")
        << R"({"phone":"0301234","address":{"country":"Germany"}})"
        << "0301234"
        << "+49"
        << "Germany";
    // The blank after the prefix is dropped, but the blanks inside the number stay as typed.
    QTest::addRow("own prefix of another table country")
        << R"({"phone":"+31 20 555 0141","address":{"country":"Netherlands"}})"
        << "20 555 0141"
        << "+31"
        << "Netherlands";
    // Prefix and country are settled separately on opening: +44 comes from the number and Germany
    // from the address, and neither corrects the other.
    QTest::addRow("phone prefix beats the country's")
        << R"({"phone":"+447700900123","address":{"country":"Deutschland"}})"
        << "7700900123"
        << "+44"
        << "Germany";
    // The split takes +351 and leaves 2345. No address is given, so the country stays at its
    // default: a prefix found in the number does not choose the country here.
    QTest::addRow("longest prefix") << R"({"phone":"+3512345"})"
                                    << "2345"
                                    << "+351"
                                    << "United States";
    QTest::addRow("table country lends its prefix")
        << R"({"phone":"612345678","address":{"country":"Spain"}})"
        << "612345678"
        << "+34"
        << "Spain";
    // An unknown country is kept and not replaced by the default, so opening and saving does not
    // lose it. It has no prefix to lend, which leaves +1.
    QTest::addRow("country outside the table stays") << R"({"address":{"country":"Brazil"}})"
                                                     << ""
                                                     << "+1"
                                                     << "Brazil";
    // Text where a map is expected counts as no address, while the phone beside it is still split.
    QTest::addRow("address not a map") << R"({"phone":"+7 495","address":"Moscow"})"
                                       << "495"
                                       << "+7"
                                       << "United States";
  }
  void openingPhoneAndCountry() {
    QFETCH(QString, account);
    QFETCH(QString, phone);
    QFETCH(QString, prefix);
    QFETCH(QString, country);
    // The last argument is the development origin to strip from document addresses; these rows
    // hold no documents, so it is left empty.
    const pe::ProfileFields fields =
        pe::openFields(profileRulesJson(account), app::AppSettings::instance(), {});
    QCOMPARE(fields.phone, phone);
    QCOMPARE(fields.prefix, prefix);
    QCOMPARE(fields.country, country);
  }

  void openingDates_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("date");  // yyyy-MM-dd, or "-" for none
    // Dotted text is read as day, month, year whatever format is selected, so 12.05.1990 is 12 May
    // and shows as 05/12/1990.
    QTest::addRow("day.month.year, US format") << "12.05.1990"
                                               << "MM/dd/yyyy"
                                               << "05/12/1990"
                                               << "1990-05-12";
    QTest::addRow("year-month-day, US format") << "1990-05-12"
                                               << "MM/dd/yyyy"
                                               << "05/12/1990"
                                               << "1990-05-12";
    QTest::addRow("year-month-day, dotted format") << "1990-05-12"
                                                   << "dd.MM.yyyy"
                                                   << "12.05.1990"
                                                   << "1990-05-12";
    QTest::addRow("year-month-day, ISO format") << "1990-05-12"
                                                << "yyyy-MM-dd"
                                                << "1990-05-12"
                                                << "1990-05-12";
    QTest::addRow("year-month-day, day-first slashes") << "1990-05-12"
                                                       << "dd/MM/yyyy"
                                                       << "12/05/1990"
                                                       << "1990-05-12";
    // The dot before the fraction sends this down the dotted path, where it gives two pieces,
    // "1990-05-12T00:00:00" and "000Z", and not three. No date comes of it, and the text is shown
    // untouched.
    QTest::addRow("ISO time with a fraction splits at the dot")
        << "1990-05-12T00:00:00.000Z"
        << "MM/dd/yyyy"
        << "1990-05-12T00:00:00.000Z"
        << "-";
    // Without dashes or dots the text is read as a basic ISO time. It is then shown with dots even
    // though the US format is selected.
    QTest::addRow("basic ISO form shows day first") << "19900512T230000Z"
                                                    << "MM/dd/yyyy"
                                                    << "12.05.1990"
                                                    << "1990-05-12";
    // The offset adds a third dash, yet year, month and day are still taken from the front and
    // shown in the selected format.
    QTest::addRow("two dashes of an ISO time") << "1990-05-12T10:00:00-05:00"
                                               << "MM/dd/yyyy"
                                               << "05/12/1990"
                                               << "1990-05-12";
    // 12/05 could be 12 May or December 5, so the stored text is not interpreted: it is shown as
    // it is and no date is held.
    QTest::addRow("slashes are shown as stored") << "12/05/1990"
                                                 << "MM/dd/yyyy"
                                                 << "12/05/1990"
                                                 << "-";
    // Three numbers alone do not make a date: 31 February is refused by the calendar, and the text
    // is kept for the driver to see.
    QTest::addRow("no such day") << "31.02.1990"
                                 << "MM/dd/yyyy"
                                 << "31.02.1990"
                                 << "-";
    QTest::addRow("words") << "ab.cd.ef"
                           << "MM/dd/yyyy"
                           << "ab.cd.ef"
                           << "-";
    QTest::addRow("empty") << ""
                           << "MM/dd/yyyy"
                           << ""
                           << "-";
  }
  void openingDates() {
    QFETCH(QString, stored);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QFETCH(QString, date);
    useDateFormat(format);
    Json account = Json::object();
    // For the empty row the member is left out altogether, so that row tests a missing date of
    // birth.
    if (!stored.isEmpty()) account["dateOfBirth"] = stored.toStdString();
    const pe::ProfileFields fields = pe::openFields(account, app::AppSettings::instance(), {});
    QCOMPARE(fields.dateText, shown);
    // An absent date is turned into "-" so that a row can expect "none" in a text column.
    QCOMPARE(fields.dateOfBirth ? fields.dateOfBirth->toString(Qt::ISODate) : QString("-"), date);
  }

  void saveRoundTrip_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("saved");
    // The blanks around Ann must be trimmed on the way. The text ends in a comma, so each row has
    // to add at least one more member to stay valid JSON.
    const QString names = R"("firstName":" Ann ","lastName":"Lee","email":"ann@x.example",)";
    // The date opens as 05/12/1990 and is turned back to 1990-05-12; prefix and number are joined
    // again. The country goes back as "Germany" and not as the stored "Deutschland", and the
    // missing streetNumber is sent as an empty text.
    QTest::addRow("German phone and country, US dates")
        << "{" + names +
               R"("phone":"+4915112345678","dateOfBirth":"1990-05-12",
                  "address":{"street":"Main 5","city":"Berlin","zipCode":"10115","country":"Deutschland"}})"
        << "MM/dd/yyyy"
        << R"({"firstName":"Ann","lastName":"Lee","email":"ann@x.example","phone":"+4915112345678","dateOfBirth":"1990-05-12","address":{"street":"Main 5","streetNumber":"","city":"Berlin","zipCode":"10115","country":"Germany"}})";
    // The field shows 12/05/1990, which read month first would become 5 December. The date held
    // since opening keeps it at 12 May.
    QTest::addRow("day-first slashes send the held date")
        << "{" + names + R"("phone":"+31612","dateOfBirth":"1990-05-12","address":{"country":"Netherlands"}})"
        << "dd/MM/yyyy"
        << R"({"firstName":"Ann","lastName":"Lee","email":"ann@x.example","phone":"+31612","dateOfBirth":"1990-05-12","address":{"street":"","streetNumber":"","city":"","zipCode":"","country":"Netherlands"}})";
    // Dots are not converted: the driver's record gets 12.05.1990 in place of the ISO form it
    // held. openFields() reads both, so the day survives the next opening.
    QTest::addRow("a dotted date goes as shown")
        << "{" + names + R"("phone":"+1555","dateOfBirth":"1990-05-12"})"
        << "dd.MM.yyyy"
        << R"({"firstName":"Ann","lastName":"Lee","email":"ann@x.example","phone":"+1555","dateOfBirth":"12.05.1990","address":{"street":"","streetNumber":"","city":"","zipCode":"","country":"United States"}})";
    QTest::addRow("an unread date goes back unchanged; documents without empty ones")
        << "{" + names + R"("phone":"+1555","dateOfBirth":"1990-05-12T00:00:00.000Z",)" +
               "\"front_id_image_url\":\"http://localhost:3006/uploads/a.jpg\"," +
               R"("back_id_image_url":"","license_back_image_url":"/uploads/c.png"})"
        << "MM/dd/yyyy"
        << R"({"firstName":"Ann","lastName":"Lee","email":"ann@x.example","phone":"+1555","dateOfBirth":"1990-05-12T00:00:00.000Z","address":{"street":"","streetNumber":"","city":"","zipCode":"","country":"United States"},"front_id_image_url":"/uploads/a.jpg","license_back_image_url":"/uploads/c.png"})";
  }
  void saveRoundTrip() {
    QFETCH(QString, account);
    QFETCH(QString, format);
    QFETCH(QString, saved);
    useDateFormat(format);
    const Json map = profileRulesJson(account);
    // Without this check a slip in the joined raw strings would go on as an account that is not a
    // map, and the later mismatch would hide the cause.
    QVERIFY(!map.is_discarded());
    const pe::ProfileFields fields =
        pe::openFields(map, app::AppSettings::instance(), QStringLiteral("http://localhost:3006"));
    // Both sides are compared as text from the same dump helper, so a failure prints the two maps.
    QCOMPARE(dumped(pe::savedMap(fields, format)), dumped(profileRulesJson(saved)));
  }

  void saveDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("sent");
    // Month first: 5 is the month and 7 the day, both padded to two digits.
    QTest::addRow("month first, padded") << "5/7/1990"
                                         << ""
                                         << "MM/dd/yyyy"
                                         << "1990-05-07";
    // The text and the held date agree on 12 May; a month-first reading would send 1990-12-05.
    QTest::addRow("day first with a held date") << "12/05/1990"
                                                << "1990-05-12"
                                                << "dd/MM/yyyy"
                                                << "1990-05-12";
    // With no held date the text itself is read in the selected order: 7 is the day and 5 the
    // month.
    QTest::addRow("day first read back without one") << "7/5/1990"
                                                     << ""
                                                     << "dd/MM/yyyy"
                                                     << "1990-05-07";
    // The blanks are trimmed, but a dotted text is sent as it stands, even with a held date and a
    // slash format selected.
    QTest::addRow("picked form goes as it is") << " 03.03.1988 "
                                               << "1988-03-03"
                                               << "MM/dd/yyyy"
                                               << "03.03.1988";
    // One slash gives two parts where three are needed, so nothing is converted and the text goes
    // out as typed.
    QTest::addRow("two slashes only") << "5/1990"
                                      << ""
                                      << "MM/dd/yyyy"
                                      << "5/1990";
  }
  void saveDate() {
    QFETCH(QString, text);
    QFETCH(QString, held);
    QFETCH(QString, format);
    QFETCH(QString, sent);
    // An empty column means that the sheet holds no date, which is different from holding an
    // invalid QDate.
    const std::optional<QDate> date =
        held.isEmpty() ? std::nullopt : std::optional(QDate::fromString(held, Qt::ISODate));
    QCOMPARE(pe::saveDateText(text, date, format), sent);
  }

  void saveBlocks_data() {
    QTest::addColumn<QString>("blank");
    QTest::addColumn<int>("block");
    QTest::addRow("all there") << "" << int(pe::SaveBlock::none);
    // Two fields are blank and one reason is returned: the date is checked before the names.
    QTest::addRow("date first") << "date,firstName" << int(pe::SaveBlock::dateMissing);
    QTest::addRow("first name") << "firstName,phone" << int(pe::SaveBlock::firstName);
    // Three blanks count as missing, so the check works on trimmed text.
    QTest::addRow("e-mail of blanks") << "email" << int(pe::SaveBlock::email);
    QTest::addRow("phone") << "phone" << int(pe::SaveBlock::phone);
    QTest::addRow("address fields are optional") << "street,city" << int(pe::SaveBlock::none);
  }
  void saveBlocks() {
    QFETCH(QString, blank);
    QFETCH(int, block);
    pe::ProfileFields fields;
    // One-letter values are enough, which shows that the check asks for presence and not for form:
    // the e-mail "x" passes in the "all there" row.
    fields.firstName = fields.lastName = fields.email = fields.phone = QStringLiteral("x");
    fields.street = fields.city = QStringLiteral("y");
    fields.dateText = QStringLiteral("01.01.1990");
    // Empty parts are skipped, so the "all there" row gives an empty list and clears nothing.
    const QStringList empty = blank.split(u',', Qt::SkipEmptyParts);
    if (empty.contains("date")) fields.dateText = QStringLiteral("  ");
    if (empty.contains("firstName")) fields.firstName.clear();
    if (empty.contains("email")) fields.email = QStringLiteral("   ");
    if (empty.contains("phone")) fields.phone.clear();
    if (empty.contains("street")) fields.street.clear();
    if (empty.contains("city")) fields.city.clear();
    QCOMPARE(int(pe::saveBlock(fields)), block);
  }

  void countryTableAndFlags() {
    // Pins the table's size: adding or removing a country has to be matched here.
    QCOMPARE(pe::countryTable().size(), std::size_t(34));
    QCOMPARE(pe::countryToFlag("Germany"), QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"));
    // Canada has a row and a flag although it has no prefix of its own below; the flag lookup and
    // the prefix coupling are separate rules.
    QCOMPARE(pe::countryToFlag("Canada"), QString::fromUtf8("\xF0\x9F\x87\xA8\xF0\x9F\x87\xA6"));
    // Exact names only: anything else gets the white flag.
    QCOMPARE(pe::countryToFlag("germany"), QString::fromUtf8("\xF0\x9F\x8F\xB3\xEF\xB8\x8F"));
    QCOMPARE(pe::countryToFlag("Brazil"), QString::fromUtf8("\xF0\x9F\x8F\xB3\xEF\xB8\x8F"));
    // Coupling: +1 (also the Canada row) selects the United States; Canada keeps the prefix.
    QCOMPARE(pe::countryForPrefix("+1").value_or("-"), QString("United States"));
    QCOMPARE(pe::countryForPrefix("+49").value_or("-"), QString("Germany"));
    // Not all prefixes lead to a country. The optional is then empty, and value_or turns that into
    // "-" for the comparison.
    QCOMPARE(pe::countryForPrefix("+33").value_or("-"), QString("-"));
    QCOMPARE(pe::prefixForCountry("Canada").value_or("-"), QString("-"));
    QCOMPARE(pe::prefixForCountry("Germany").value_or("-"), QString("+49"));
  }

  void developmentOrigin_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("expected");
    QTest::addRow("stripped") << "http://localhost:3006/uploads/a.jpg"
                              << "http://localhost:3006"
                              << "/uploads/a.jpg";
    // The origin is removed inside the query as well, not just at the start of the address.
    QTest::addRow("every occurrence") << "http://localhost:3006/x?next=http://localhost:3006/y"
                                      << "http://localhost:3006"
                                      << "/x?next=/y";
    // The port is part of the match, so a server on 3007 is another origin and its address stays
    // complete.
    QTest::addRow("another port stays") << "http://localhost:3007/uploads/a.jpg"
                                        << "http://localhost:3006"
                                        << "http://localhost:3007/uploads/a.jpg";
    QTest::addRow("a path stays") << "/uploads/a.jpg"
                                  << "http://localhost:3006"
                                  << "/uploads/a.jpg";
    QTest::addRow("the port on another scheme stays in part")
        << "https://localhost:3006/a"
        << "http://localhost:3006"
        << "https://localhost:3006/a";
    // An empty origin has to mean "strip nothing", and the address comes back unchanged.
    QTest::addRow("no origin set") << "http://localhost:3006/a"
                                   << ""
                                   << "http://localhost:3006/a";
  }
  void developmentOrigin() {
    QFETCH(QString, url);
    QFETCH(QString, origin);
    QFETCH(QString, expected);
    QCOMPARE(pe::stripDevelopmentOrigin(url, origin), expected);
  }

  void documentUploadTexts_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("license");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("failure");
    // 201 counts as success like 200. The address is looked for in data.url first, then in url,
    // then in imageUrl, as this row and the next two show one by one.
    QTest::addRow("201 with data.url") << 201 << QByteArray(R"({"data":{"url":"/uploads/a.jpg"}})")
                                       << false << "/uploads/a.jpg"
                                       << "";
    QTest::addRow("url after data") << 200 << QByteArray(R"({"url":"/u/b.jpg"})") << true
                                    << "/u/b.jpg"
                                    << "";
    QTest::addRow("imageUrl last") << 200 << QByteArray(R"({"imageUrl":"/u/c.jpg"})") << false
                                   << "/u/c.jpg"
                                   << "";
    // An empty address is treated like a missing one; otherwise the sheet would take an upload
    // without a picture for a success.
    QTest::addRow("empty url") << 200 << QByteArray(R"({"url":""})") << false << ""
                               << "Exception: No image URL in response";
    QTest::addRow("no url") << 200 << QByteArray(R"({"success":true})") << true << ""
                            << "Exception: No image URL in response";
    // With both members present, error wins over message; the next row shows message used when
    // error is missing.
    QTest::addRow("ID refused with error") << 413
                                           << QByteArray(R"({"error":"Image must be at most 10 MB","message":"m"})")
                                           << false << ""
                                           << "Exception: Upload failed: 413 - Image must be at most 10 MB";
    QTest::addRow("ID refused with message") << 403 << QByteArray(R"({"message":"Access denied"})")
                                             << false << ""
                                             << "Exception: Upload failed: 403 - Access denied";
    // An empty body offers no text, so the fallback handed in by the caller follows the status.
    QTest::addRow("ID refused with nothing") << 500 << QByteArray() << false << ""
                                             << "Exception: Upload failed: 500 - Upload failed";
    // An unreadable body decides the text even on an error status: the parse failure is reported
    // as it is, without the 502 or an "Exception: " in front.
    QTest::addRow("ID refused with an error page") << 502 << QByteArray("<html>bad</html>")
                                                   << false << ""
                                                   << "The reply is not JSON";
    // The licence path reports the status alone; the body's error "x" is left out, unlike on the
    // ID path.
    QTest::addRow("licence refused") << 500 << QByteArray(R"({"error":"x"})") << true << ""
                                     << "Exception: Upload failed with status: 500";
    // A success status does not help when the JSON breaks off in the middle of the address: no
    // part of it may be used.
    QTest::addRow("truncated answer") << 200 << QByteArray("{\"data\":{\"url\":\"/upl") << false
                                      << ""
                                      << "The reply is not JSON";
  }
  void documentUploadTexts() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, license);
    QFETCH(QString, url);
    QFETCH(QString, failure);
    // The flag chooses between the licence and the ID wording of a refusal; for accepted answers
    // both read the same members.
    const pe::DocumentUploadOutcome outcome =
        pe::documentUploadOutcome(profileRulesReply(status, body), license, "Upload failed");
    // A missing address becomes an empty text here, so the failure column is what marks a row as
    // refused.
    QCOMPARE(outcome.url.value_or(QString()), url);
    QCOMPARE(outcome.failure, failure);
  }

  void documentTransportFailure() {
    // With status 0 the request's own error text is handed on unchanged, without an "Exception: "
    // or a status number.
    const pe::DocumentUploadOutcome outcome = pe::documentUploadOutcome(
        profileRulesReply(0, {}, "Connection refused"), false, "Upload failed");
    QVERIFY(!outcome.url);
    QCOMPARE(outcome.failure, QString("Connection refused"));
    // These checks fix the order of the uploader's keys: userId comes before id, and user_id
    // before userId.
    QCOMPARE(pe::documentUploader(profileRulesJson(R"({"userId":"jo","id":7})"), "Unknown"),
             QString("jo"));
    // The number 9 comes back as the text "9", so numeric and textual ids can be used alike.
    QCOMPARE(pe::documentUploader(profileRulesJson(R"({"user_id":9,"userId":"jo"})"), "Unknown"),
             QString("9"));
    QCOMPARE(pe::documentUploader(Json::object(), "Unknown"), QString("Unknown"));
  }

  void photoNameAndType_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("type");
    // The extension is lower-cased before it is used, so "PNG" still finds image/png.
    QTest::addRow("PNG in capitals") << "/tmp/pick/Me.PNG"
                                     << "png"
                                     << "image/png";
    QTest::addRow("jpeg") << "/tmp/me.jpeg"
                          << "jpeg"
                          << "image/jpeg";
    QTest::addRow("gif") << "me.gif"
                         << "gif"
                         << "image/gif";
    QTest::addRow("webp") << "me.webp"
                          << "webp"
                          << "image/webp";
    // Name and type can differ: a type outside the known ones falls back to image/jpeg, while the
    // file name keeps heic.
    QTest::addRow("heic keeps its name, goes as JPEG") << "/a/b/me.heic"
                                                       << "heic"
                                                       << "image/jpeg";
    // The dot must be looked for in the file name alone. The last dot of the whole path would give
    // "2/photo" as the extension.
    QTest::addRow("a dot in a folder only") << "/tmp/v1.2/photo"
                                            << "jpg"
                                            << "image/jpeg";
    // Nothing follows the dot, so the empty extension is replaced by jpg, just like a missing one.
    QTest::addRow("a trailing dot") << "/tmp/photo."
                                    << "jpg"
                                    << "image/jpeg";
  }
  void photoNameAndType() {
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(QString, type);
    QCOMPARE(pi::extensionOf(path), extension);
    QCOMPARE(pi::contentTypeOf(extension), type);
    // The dot in the user name is kept, so the extension is what follows the last dot of the
    // finished name.
    QCOMPARE(pi::uploadFileName("demo.driver", 1700000000123, extension),
             "profile_demo.driver_1700000000123." + extension);
  }

  void photoOutcomes_data() {
    QTest::addColumn<bool>("removal");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The two empty cases must stay apart: a successful removal returns an empty address, while a
    // failure returns none at all.
    QTest::addColumn<QString>("url");  // "-" for none
    QTest::addColumn<QString>("failure");
    QTest::addRow("uploaded") << false << 200
                              << QByteArray(R"({"success":true,"imageUrl":"/uploads/p.jpg"})")
                              << "/uploads/p.jpg"
                              << "";
    // The status alone does not decide: a 200 whose body says success is false is a failure.
    QTest::addRow("200 refused without message") << false << 200
                                                 << QByteArray(R"({"success":false})") << "-"
                                                 << "Exception: Upload failed";
    // Even success set to true is not enough without an address, and the body's message then
    // serves as the reason.
    QTest::addRow("200 without address") << false << 200 << QByteArray(R"({"success":true,"message":"m"})")
                                         << "-"
                                         << "Exception: m";
    QTest::addRow("403 message") << false << 403 << QByteArray(R"({"message":"Access denied"})")
                                 << "-"
                                 << "Exception: Access denied";
    QTest::addRow("500 empty") << false << 500 << QByteArray() << "-"
                               << "Exception: Upload failed";
    // An unreadable answer is reported with the parse text itself, with no "Exception: " in front.
    QTest::addRow("200 error page") << false << 200 << QByteArray("<html>") << "-"
                                    << "The reply is not JSON";
    // Success is an empty address with an empty failure text, so the page can put the value
    // straight into its map.
    QTest::addRow("removed") << true << 200 << QByteArray(R"({"success":true})") << ""
                             << "";
    QTest::addRow("removal refused") << true << 404 << QByteArray(R"({"message":"No photo"})")
                                     << "-"
                                     << "Exception: No photo";
    // For photos the error member is not read, unlike in the ID upload above: the "x" is ignored
    // and the general removal text is used.
    QTest::addRow("removal 500") << true << 500 << QByteArray(R"({"error":"x"})") << "-"
                                 << "Exception: Remove failed";
  }
  void photoOutcomes() {
    QFETCH(bool, removal);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, url);
    QFETCH(QString, failure);
    const app::ApiResponse reply = profileRulesReply(status, body);
    const pi::PhotoOutcome outcome = removal ? pi::removeOutcome(reply) : pi::uploadOutcome(reply);
    QCOMPARE(outcome.url.value_or("-"), url);
    QCOMPARE(outcome.failure, failure);
  }

  void updateBodyInOrderWithNulls_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("identity");  // JSON, or "-" for none
    // username wins although id comes first in the JSON, so the order is set by the rule and not
    // by the map.
    QTest::addRow("user name before id") << R"({"id":"2001","username":"demo.driver"})"
                                         << R"("demo.driver")";
    QTest::addRow("e-mail next") << R"({"id":7,"email":"a@b.example"})"
                                 << R"("a@b.example")";
    // user_id wins over userId and stays a number: 12 goes into the body without quotes.
    QTest::addRow("user_id, then userId") << R"({"userId":"u","user_id":12})"
                                          << "12";
    QTest::addRow("id as sent") << R"({"id":33})"
                                << "33";
    // A null member counts as missing. With no other key to fall back on there is no identity, and
    // so no body to send.
    QTest::addRow("nothing") << R"({"username":null})"
                             << "-";
  }
  void updateBodyInOrderWithNulls() {
    QFETCH(QString, account);
    QFETCH(QString, identity);
    // Only one of the four document addresses is given, so the other three have to turn up as
    // nulls in the body.
    const Json saved = profileRulesJson(
        R"({"firstName":"A","lastName":"B","email":"e","phone":"+1","dateOfBirth":"d",
            "address":{"street":"s"},"back_id_image_url":"/b.jpg"})");
    // An empty optional means that the update cannot be sent, as the driver is not identified.
    const std::optional<Json> body = ps::updateBody(profileRulesJson(account), saved);
    if (identity == u"-") {
      QVERIFY(!body);
      return;
    }
    QVERIFY(body);
    // The dumped text is compared, not the parsed value, so the order of the members is checked
    // along with their content. The place holder %1 takes the identity as raw JSON, with quotes
    // for a text and without for a number.
    QCOMPARE(QString::fromStdString(body->dump()),
             QString(R"({"userId":%1,"firstName":"A","lastName":"B","email":"e","phone":"+1",)"
                     R"("dateOfBirth":"d","address":{"street":"s"},"front_id_image_url":null,)"
                     R"("back_id_image_url":"/b.jpg","license_front_image_url":null,)"
                     R"("license_back_image_url":null})")
                 .arg(identity));
  }

  void earlyCopyAndItsUndo() {
    // Holds some of the edited members and lacks others, so the undo has to restore old values and
    // also remove what was not there before. id and vehicle are outside the edit and must come
    // through untouched.
    Json map = profileRulesJson(R"({"id":"1","firstName":"Old","phone":"+1 1","vehicle":{}})");
    const Json saved =
        profileRulesJson(R"({"firstName":"New","lastName":"L","email":"e","phone":"+12",
                             "dateOfBirth":"d","address":{"country":"Spain"}})");
    // Changes the map in place and returns what it held before; the undo needs both that and the
    // saved values.
    const Json previous = ps::earlyCopy(map, saved);
    QCOMPARE(map["firstName"], Json("New"));
    QCOMPARE(map["address"]["country"], Json("Spain"));
    // Meanwhile another change to the phone: the undo leaves it.
    map["phone"] = "+9";
    // A member is put back only while it still holds the early value. The phone is now "+9" and
    // not the saved "+12", so it stays, while firstName returns to "Old". lastName, email,
    // dateOfBirth and address had no earlier value and are erased, not set to null.
    ps::undoEarlyCopy(map, saved, previous);
    QCOMPARE(dumped(map), dumped(profileRulesJson(
                              R"({"id":"1","firstName":"Old","phone":"+9","vehicle":{}})")));
  }

  void storedReplyMergesOnlyWhatItHolds() {
    Json map = profileRulesJson(R"({"firstName":"Early","lastName":"Copy","id":"1",
                                     "front_id_image_url":"/old.jpg"})");
    // A null in the reply is a value and overwrites the old address, while a member that is
    // absent, like firstName, leaves the map as it was. "unrelated" is not among the profile's
    // members and is not taken over.
    ps::mergeStored(map, profileRulesJson(R"({"lastName":"Stored","front_id_image_url":null,
                                               "unrelated":1})"));
    QCOMPARE(dumped(map), dumped(profileRulesJson(R"({"firstName":"Early","lastName":"Stored",
                                                       "id":"1","front_id_image_url":null})")));
  }

  void statisticsMerge() {
    Json map = profileRulesJson(R"({"pendingPayout":12.5,"groupAggregation":{"isInGroup":true}})");
    // The last argument is the new group data, given here as null; totalAccepted and totalDistance
    // are left out on purpose to test their defaults.
    ps::mergeStatistics(map, profileRulesJson(R"({"totalDeliveries":8,"totalEarnings":310.25,
                                                   "averageRating":4.5})"),
                        Json());
    QCOMPARE(map["totalDeliveries"], Json(8));
    // A missing count becomes 0 instead of staying absent, so readers of the map find a number.
    QCOMPARE(map["totalAccepted"], Json(0));
    QCOMPARE(map["totalEarnings"], Json(310.25));
    QCOMPARE(map["averageRating"], Json(4.5));
    QCOMPARE(map["totalDistance"], Json(0.0));
    // The wallet's balance is not the earnings total.
    QCOMPARE(map["pendingPayout"], Json(12.5));
    // The same figures are kept a second time under "stats", where averageRating is called rating:
    // 4.5 appears under both names and the two must agree.
    QCOMPARE(dumped(map["stats"]),
             dumped(profileRulesJson(
                 R"({"totalDeliveries":8,"totalAccepted":0,"rating":4.5,"totalEarnings":310.25})")));
    // The old group data said isInGroup; a null from the new load has to replace it, or the page
    // would go on showing a membership that is no longer reported.
    QVERIFY(map["groupAggregation"].is_null());
  }
};

TELLUMO_TEST_MAIN(TestMovexaProfileRules)
#include "test_movexa_profile_rules.moc"
