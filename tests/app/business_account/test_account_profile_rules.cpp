// The profile record built from the backend's user record, the stand-in records, the update
// body, saved payment methods and their profile-based fallback, and the image subtype.
#include <QTest>
#include "support/test_main.h"
// Complete, so that QCOMPARE's qfloat16 overload rules Json out instead of failing to build.
#include <QtCore/qfloat16.h>

#include "modules/business/pages/business_account/account_profile_rules.h"
#include "shared/services/app_localizations.h"

using namespace tellumo;
using namespace tellumo::app;


// The slots call the account_rules functions directly on literal records, with no window, server
// or signed-in user. Texts come from the English localisation, so a change there can break the
// expected names.
class TestAccountProfileRules : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives a partial user record and names one key of the result. Together the rows fix
  // which source keys feed a field, in what order, and what counts as missing.
  void normaliser_data() {
    QTest::addColumn<Json>("user");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Json>("expected");
    // The name is split on runs of blanks: the first word becomes the first name, and the
    // remaining words are joined again with single blanks.
    QTest::newRow("full name in runs of blanks")
        << Json{{"name", "  Ada   Maria    Lovelace  "}} << "firstname" << Json("Ada");
    QTest::newRow("rest of the full name")
        << Json{{"name", "  Ada   Maria    Lovelace  "}} << "lastname" << Json("Maria Lovelace");
    // A missing last name is null, not an empty string.
    QTest::newRow("one word gives no last name")
        << Json{{"fullName", "Ada"}} << "lastname" << Json();
    QTest::newRow("first name key beats the full name")
        << Json{{"first_name", "Grace"}, {"name", "Ada Lovelace"}} << "firstname" << Json("Grace");
    // A string of blanks counts as missing and the next source key is tried. The value that is
    // chosen is not trimmed, as the row after this one shows.
    QTest::newRow("blank businessName skipped")
        << Json{{"businessName", "   "}, {"business_company", "Acres"}} << "businessName"
        << Json("Acres");
    QTest::newRow("blanks around a word kept")
        << Json{{"businessName", " Acres "}} << "businessName" << Json(" Acres ");
    // The default of true applies to a missing flag, so an explicit false has to survive; testing
    // for truthiness would lose it.
    QTest::newRow("isActive false stays") << Json{{"isActive", false}} << "isActive" << Json(false);
    QTest::newRow("isActive missing is true") << Json::object() << "isActive" << Json(true);
    QTest::newRow("is_active source") << Json{{"is_active", false}} << "isActive" << Json(false);
    QTest::newRow("followers missing is 0") << Json::object() << "followers_count" << Json(0);
    QTest::newRow("logo from businessLogo")
        << Json{{"businessLogo", "/uploads/a.png"}} << "profilePic" << Json("/uploads/a.png");
    // The id keeps its type: the username becomes the number 1001, not the text "1001".
    QTest::newRow("username from id") << Json{{"id", 1001}} << "username" << Json(1001);
    QTest::newRow("address falls back to street")
        << Json{{"street", "Feldweg 3"}} << "businessAddress" << Json("Feldweg 3");
    QTest::newRow("bic from swift") << Json{{"swift", "NDEASESS"}} << "bic" << Json("NDEASESS");
    QTest::newRow("null skipped") << Json{{"phone", nullptr}, {"mobile", "0301"}} << "phone"
                                  << Json("0301");
  }
  void normaliser() {
    QFETCH(Json, user);
    QFETCH(QString, key);
    QFETCH(Json, expected);
    const Json record = account_rules::normaliseBusinessProfile(user);
    // Checked apart from the value because some rows expect null: the key must be there even when
    // nothing filled it.
    QVERIFY(record.contains(key.toStdString()));
    QCOMPARE(record.at(key.toStdString()), expected);
  }

  void normaliserKeepsTheRecordShape() {
    const Json record = account_rules::normaliseBusinessProfile(
        Json{{"username", "a"}, {"created_at", "2026-01-01"}, {"extra", 1}});
    // The record has a fixed set of 55 keys whatever the input holds, so adding or removing a
    // field means changing this number. Unknown input such as "extra" is dropped.
    QCOMPARE(record.size(), std::size_t(55));
    QVERIFY(!record.contains("extra"));
    // Keys keep the order in which they were inserted; sorted keys would put "bic" ahead of
    // "username".
    QCOMPARE(record.begin().key(), std::string("username"));
    QCOMPARE(record.at("timestamps"),
             (Json{{"accountCreated", "2026-01-01"}, {"lastLogin", nullptr}}));
  }

  void standInRecords() {
    const AppLocalizations& l10n = AppLocalizations::english();
    // A fixed time makes the creation date derived from it predictable.
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 0));
    const Json settings = account_rules::settingsProfileRecord(
        {QStringLiteral("1001"), QStringLiteral("Ada Maria Lovelace"), std::nullopt}, l10n,
        QStringLiteral("business@x.example"), now);
    QCOMPARE(settings.at("username"), Json("1001"));
    QCOMPARE(settings.at("firstname"), Json("Ada"));
    // This record takes the last word as the last name and drops "Maria", unlike the normaliser,
    // which keeps "Maria Lovelace".
    QCOMPARE(settings.at("lastname"), Json("Lovelace"));
    QCOMPARE(settings.at("email"), Json("business@x.example"));
    QCOMPARE(settings.at("businessName"), Json("My Business"));
    QCOMPARE(settings.at("iban"), Json());
    // createdAt lies 120 days before now: 120 × 86400 = 10368000 elapsed seconds. It must parse as
    // an ISO date with milliseconds, since an invalid date would give 0 here.
    QCOMPARE(
        QDateTime::fromString(QString::fromStdString(settings.at("createdAt").get<std::string>()),
                              Qt::ISODateWithMs)
            .secsTo(now),
        qint64(10368000));
    // With no user at all, the name falls back to "Business" and "User".
    const Json noName =
        account_rules::settingsProfileRecord({}, l10n, QStringLiteral("b@x.example"), now);
    QCOMPARE(noName.at("firstname"), Json("Business"));
    QCOMPARE(noName.at("lastname"), Json("User"));

    const Json demo = account_rules::demoProfileRecord(l10n, QStringLiteral("b@x.example"));
    QCOMPARE(demo.at("username"), Json("business_user"));
    QCOMPARE(demo.at("businessName"), Json("Demo Business"));
    QVERIFY(demo.contains("stripe_payment_method_id"));
  }

  void updateBody() {
    const Json body = account_rules::profileUpdateBody(
        QStringLiteral("demo.seller"), Json{{"phone", ""}, {"profilePic", nullptr}});
    // Comparing the dumped text also pins the order, userId first. An empty string and a null are
    // both sent, so a field can be cleared.
    QCOMPARE(body.dump(), std::string(R"({"userId":"demo.seller","phone":"","profilePic":null})"));
    const Json replaced =
        account_rules::profileUpdateBody(QStringLiteral("a"), Json{{"x", 1}, {"userId", "b"}});
    // A userId among the fields replaces the one passed in but keeps its place at the front.
    QCOMPARE(replaced.dump(), std::string(R"({"userId":"b","x":1})"));
    const Json merged = account_rules::mergeProfileFields(Json{{"profilePic", "/a.png"}, {"y", 2}},
                                                          Json{{"profilePic", nullptr}});
    // Null overwrites the old value and the key stays, unlike a JSON merge patch, where null
    // removes the key.
    QVERIFY(merged.contains("profilePic"));
    QVERIFY(merged.at("profilePic").is_null());
  }

  void savedMethods() {
    const std::vector<Json> records = account_rules::savedPaymentMethodRecords(
        Json::array({Json{{"id", "pm_1"}, {"type", "SEPA_DEBIT"}, {"last4", 1234}},
                     Json{{"type", "card"}}, Json{{"id", nullptr}}, Json("text")}));
    // One of four entries survives: those with no id, with a null id, or that are not objects are
    // skipped.
    QCOMPARE(records.size(), std::size_t(1));
    // The type is lowercased, a numeric last4 becomes text, and a missing brand becomes an empty
    // string.
    QCOMPARE(records[0].at("type"), Json("sepa_debit"));
    QCOMPARE(records[0].at("last4"), Json("1234"));
    QCOMPARE(records[0].at("brand"), Json(""));
  }

  // An empty id in a row means that no payment method is expected.
  void profileFallback_data() {
    QTest::addColumn<Json>("profile");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("last4");
    QTest::newRow("US") << Json{{"payment_system", "USA"},
                                {"routing_number", "021000021"},
                                {"account_number", "12345678"}}
                        << "legacy_ach"
                        << "5678";
    // An account number of just four digits yields an empty last4, where "12345678" yields "5678".
    QTest::newRow("US, short account") << Json{{"payment_system", "USA"},
                                               {"routing_number", "021000021"},
                                               {"account_number", "1234"}}
                                       << "legacy_ach"
                                       << "";
    // The payment system is matched with case, so "usa" does not select the US branch and the IBAN
    // is used instead.
    QTest::newRow("usa is not US")
        << Json{{"payment_system", "usa"}, {"iban", "DE89370400440532013000"}} << "legacy_sepa"
        << "3000";
    // Routing and account numbers count for nothing unless the profile names the US system.
    QTest::newRow("no system, US numbers")
        << Json{{"routing_number", "021000021"}, {"account_number", "12345678"}} << ""
        << "";
    QTest::newRow("blank iban") << Json{{"iban", "  "}} << ""
                                << "";
  }
  void profileFallback() {
    QFETCH(Json, profile);
    QFETCH(QString, id);
    QFETCH(QString, last4);
    const std::vector<Json> records =
        account_rules::profileBasedPaymentMethods(profile, AppLocalizations::english());
    if (id.isEmpty()) {
      QVERIFY(records.empty());
      return;
    }
    QCOMPARE(records.size(), std::size_t(1));
    QCOMPARE(records[0].at("id"), Json(id.toStdString()));
    QCOMPARE(records[0].at("last4"), Json(last4.toStdString()));
    // None of the rows names a holder, so this is the default text.
    QCOMPARE(records[0].at("account_holder_name"), Json("Business Account"));
  }

  // Upper case is accepted and "jpg" turns into "jpeg". An unknown ending or none gives "jpeg" as
  // well; in the last row the one dot belongs to a directory.
  void imageExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("subtype");
    QTest::newRow("jpg") << "/tmp/a.JPG"
                         << "jpeg";
    QTest::newRow("jpeg") << "a.jpeg"
                          << "jpeg";
    QTest::newRow("png") << "/x/y.png"
                         << "png";
    QTest::newRow("gif") << "y.gif"
                         << "gif";
    QTest::newRow("webp") << "y.webp"
                          << "webp";
    QTest::newRow("other") << "y.bmp"
                           << "jpeg";
    QTest::newRow("no dot") << "/x.d/file"
                            << "jpeg";
  }
  void imageExtension() {
    QFETCH(QString, path);
    QFETCH(QString, subtype);
    QCOMPARE(account_rules::imageExtension(path), subtype);
  }

  // Null and absent values show the placeholder, but an empty string stays empty. Numbers are
  // shown as text.
  void infoRows() {
    const Json record{{"phone", nullptr}, {"n", 30123}, {"e", ""}};
    QCOMPARE(account_rules::infoRowValue(record, "phone", "-"), QStringLiteral("-"));
    QCOMPARE(account_rules::infoRowValue(record, "absent", "-"), QStringLiteral("-"));
    QCOMPARE(account_rules::infoRowValue(record, "n", "-"), QStringLiteral("30123"));
    QCOMPARE(account_rules::infoRowValue(record, "e", "-"), QString());
    QCOMPARE(account_rules::birthdateDatePart("1985-11-03T00:00:00Z"),
             QStringLiteral("1985-11-03"));
    // A date without zero padding is shorter than the ten characters of a full one and comes back
    // unchanged.
    QCOMPARE(account_rules::birthdateDatePart("1985-1-3"), QStringLiteral("1985-1-3"));
    // The "@" is put before a username; the email used in its place stands without it.
    QCOMPARE(account_rules::profileHandle(Json{{"username", nullptr}, {"email", "a@b.example"}}),
             QStringLiteral("a@b.example"));
    QCOMPARE(account_rules::profileHandle(Json{{"username", "s"}}), QStringLiteral("@s"));
    // A logo path made of blanks counts as no logo.
    QVERIFY(!account_rules::profileHasLogo(Json{{"profilePic", "  "}}));
  }
};

TELLUMO_TEST_APPLESS_MAIN(TestAccountProfileRules)
#include "test_account_profile_rules.moc"
