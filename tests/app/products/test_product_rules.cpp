// The catalogue's and the editor's rules apart from the widgets: what a row shows, selection
// keys, deletion and save texts, the gate's score over profile forms, reading typed amounts,
// the temperature bounds and the picture order.
#include <QtCore/qfloat16.h>
#include <QTest>
#include "support/test_main.h"

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/products_page/product_editor_rules.h"
#include "modules/business/pages/products_page/product_list_rules.h"
#include "shared/l10n/translation_table.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"

using namespace tellumo;
using namespace tellumo::app;

namespace {

// The parser throws on malformed text, so a typo in a test record stops the case at once instead
// of passing on as an empty value.
Json productRulesJson(const char* text) { return Json::parse(text); }

// Builds a reply by hand, without a server. Status and body are set independently, so odd pairs
// such as a 204 or a 401 with an HTML body can be tried.
ApiResponse productRulesReply(int status, const QByteArray& body) {
  ApiResponse reply;
  reply.status = status;
  reply.body = body;
  // With exceptions switched off, an empty or non-JSON body gives a discarded value instead of a
  // throw. The rules under test must cope with that value.
  reply.json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
  return reply;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a partner ending in
// _data runs once per row of that table, the others once. The cases hand JSON records straight to
// the rule functions and share no fields, so none depends on another having run.
class TestProductRules final : public QObject {
  Q_OBJECT

 private slots:
  void unitAbbreviations_data();
  void unitAbbreviations();
  void stockLines_data();
  void stockLines();
  void activeAndDraft_data();
  void activeAndDraft();
  void selectionKeys();
  void keptProfileAndScore_data();
  void keptProfileAndScore();
  void deleteFailures_data();
  void deleteFailures();
  void saveBodySendsLongDesc();
  void saveReplyMessages_data();
  void saveReplyMessages();
  void amountsInBothFormats_data();
  void amountsInBothFormats();
  void currencyRoundTrip();
  void temperatureBounds();
  void temperatureUnitSwitch();
  void reorderRule_data();
  void reorderRule();
  void variantsRemovalHandsOnDefault();
  void categoryTextsInEveryLanguage();
};

// The unit lookup ignores letter case. A unit the table doesn't know is shown as it was stored,
// and only a missing one becomes "pc".
void TestProductRules::unitAbbreviations_data() {
  QTest::addColumn<QString>("record");
  QTest::addColumn<QString>("shown");
  QTest::newRow("kilogram") << R"({"unit":"kilogram"})"
                            << "kg";
  QTest::newRow("any case") << R"({"unit":"MilliLiter"})"
                            << "mL";
  QTest::newRow("package") << R"({"unit":"package"})"
                           << "pk";
  QTest::newRow("outside the table") << R"({"unit":"crate"})"
                                     << "crate";
  QTest::newRow("absent") << R"({})"
                          << "pc";
}

void TestProductRules::unitAbbreviations() {
  QFETCH(QString, record);
  QFETCH(QString, shown);
  // The temporary byte array lives until the end of the whole expression, so the pointer stays
  // valid while the text is parsed.
  QCOMPARE(products::unitOf(productRulesJson(record.toUtf8().constData())), shown);
}

// The kind of line travels as an int, so a row needs no special handling of the enum. Kind and
// number are separate columns because they can disagree: an always available product may still
// have a stock of 0.
void TestProductRules::stockLines_data() {
  QTest::addColumn<QString>("record");
  QTest::addColumn<int>("line");
  QTest::addColumn<qint64>("stock");
  using L = products::StockLine;
  QTest::newRow("count") << R"({"totalStock":12})" << int(L::Count) << qint64(12);
  // A real number without a fraction is accepted as a count, so 2.0 reads as 2. The row with 2.5
  // is not rounded: it reads as 0 and out of stock.
  QTest::newRow("whole real counts") << R"({"totalStock":2.0})" << int(L::Count) << qint64(2);
  QTest::newRow("text of digits") << R"({"totalStock":"7"})" << int(L::Count) << qint64(7);
  QTest::newRow("fraction is out") << R"({"totalStock":2.5})" << int(L::OutOfStock) << qint64(0);
  QTest::newRow("zero") << R"({"totalStock":0})" << int(L::OutOfStock) << qint64(0);
  // The flag wins over the count: the line says always available while the stock number stays 0.
  QTest::newRow("always with none")
      << R"({"totalStock":0,"alwaysAvailable":1})" << int(L::AlwaysAvailable) << qint64(0);
  // Only a number switches the flag on here. JSON true is a different type from 1, so the line
  // falls back to the count of 0.
  QTest::newRow("boolean true is not always")
      << R"({"totalStock":0,"alwaysAvailable":true})" << int(L::OutOfStock) << qint64(0);
}

void TestProductRules::stockLines() {
  QFETCH(QString, record);
  QFETCH(int, line);
  QFETCH(qint64, stock);
  const Json product = productRulesJson(record.toUtf8().constData());
  QCOMPARE(int(products::stockLine(product)), line);
  QCOMPARE(products::stockOf(product), stock);
}

// Active and draft are two separate answers, not opposites. A record can be both or neither, so
// the two counts need not add up to the number of products.
void TestProductRules::activeAndDraft_data() {
  QTest::addColumn<QString>("record");
  QTest::addColumn<bool>("active");
  QTest::addColumn<bool>("draft");
  QTest::newRow("active") << R"({"status":"active"})" << true << false;
  QTest::newRow("published") << R"({"status":"published"})" << true << false;
  QTest::newRow("draft") << R"({"status":"draft"})" << false << true;
  // The status makes it active and the flag 0 makes it a draft, and neither cancels the other.
  QTest::newRow("both") << R"({"status":"active","isActive":0})" << true << true;
  // The missing flag is not read as 0, otherwise this record would count as a draft.
  QTest::newRow("neither") << R"({"status":"archived"})" << false << false;
  QTest::newRow("flag one") << R"({"isActive":1})" << true << false;
  QTest::newRow("flag true is no number") << R"({"isActive":true})" << false << false;
}

void TestProductRules::activeAndDraft() {
  QFETCH(QString, record);
  QFETCH(bool, active);
  QFETCH(bool, draft);
  const Json product = productRulesJson(record.toUtf8().constData());
  QCOMPARE(products::isActive(product), active);
  QCOMPARE(products::isDraft(product), draft);
}

// The key is taken from id, then product_id, then title. The first two checks carry a title as
// well, to show that an id goes before it.
void TestProductRules::selectionKeys() {
  QCOMPARE(products::selectionKey(productRulesJson(R"({"id":7,"title":"A"})")),
           QStringLiteral("7"));
  QCOMPARE(products::selectionKey(productRulesJson(R"({"product_id":"p-9","title":"A"})")),
           QStringLiteral("p-9"));
  // Two records without ids but with one title share their key.
  const Json a = productRulesJson(R"({"title":"Pears"})");
  const Json b = productRulesJson(R"({"title":"Pears"})");
  QCOMPARE(products::selectionKey(a), products::selectionKey(b));
  // Without any of the three, each record has its own key.
  const Json c = Json::object();
  // Both objects are empty and so equal in content, which means their differing keys can't be
  // built from content alone.
  const Json d = Json::object();
  QVERIFY(products::selectionKey(c) != products::selectionKey(d));
  QCOMPARE(products::wholeNumberOf(Json(301)), std::optional<qint64>(301));
  // Text that is no number gives no value rather than 0, so a caller can tell an unusable id from
  // a real one.
  QCOMPARE(products::wholeNumberOf(Json("abc")), std::nullopt);
}

// The score has two halves of 50: the business profile (name, email, phone and address) and the
// payment setup. A half counts whole or not at all, so one missing field costs all 50 points.
void TestProductRules::keptProfileAndScore_data() {
  QTest::addColumn<QString>("user");
  QTest::addColumn<int>("score");
  QTest::addColumn<bool>("profile");
  QTest::addColumn<bool>("payment");
  QTest::newRow("verified with business_address and stripe_customer_id")
      << R"({"businessName":"B","email":"e","phone":"p","business_address":"Road 1","stripe_customer_id":"cus"})"
      << 100 << true << true;
  QTest::newRow("no address, a customer id")
      << R"({"businessName":"B","email":"e","phone":"p","stripeCustomerId":"cus"})" << 50 << false
      << true;
  // The profile half is complete, but the IBAN is dropped when the profile is kept, so nothing is
  // left to count as payment: 50 + 0.
  QTest::newRow("an IBAN only does not count here")
      << R"({"businessName":"B","email":"e","phone":"p","address":"Road 1","iban":"DE89"})" << 50
      << true << false;
  QTest::newRow("blanks count as missing")
      << R"({"businessName":"  ","email":"e","phone":"p","street":"Road","stripeAccountId":"acct"})"
      << 50 << false << true;
  // The second name is used only when the first is null. An empty string is present, so it is
  // taken and then counts as missing: 0 + 50.
  QTest::newRow("present empty name hides business_company")
      << R"({"businessName":"","business_company":"Co","email":"e","phone":"p","address":"R","stripeAccountId":"a"})"
      << 50 << false << true;
  QTest::newRow("null name takes business_company")
      << R"({"businessName":null,"business_company":"Co","email":"e","phone":"p","address":"R","stripeAccountId":"a"})"
      << 100 << true << true;
  QTest::newRow("empty profile") << R"({})" << 0 << false << false;
}

void TestProductRules::keptProfileAndScore() {
  QFETCH(QString, user);
  QFETCH(int, score);
  QFETCH(bool, profile);
  QFETCH(bool, payment);
  // The raw user record is first reduced to the kept form, and the account page's checks run on
  // that form only. A field lost in this step is lost to the score too.
  const Json kept = products::keptProfile(productRulesJson(user.toUtf8().constData()));
  QVERIFY(!kept.contains("iban"));
  QCOMPARE(BusinessAccountPage::calculateVerificationScore(kept), score);
  QCOMPARE(BusinessAccountPage::hasCompleteBusinessProfile(kept), profile);
  QCOMPARE(BusinessAccountPage::hasConnectedPaymentSetup(kept), payment);
  QCOMPARE(BusinessAccountPage::isFullyVerified(kept), score == 100);
}

void TestProductRules::deleteFailures_data() {
  QTest::addColumn<int>("status");
  // A plain literal streamed into a row is stored as a QString, so the bodies have to be wrapped
  // in QByteArray to match this column's type.
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("failure");
  QTest::newRow("deleted") << 200 << QByteArray(R"({"success":true})") << QString();
  // Although 204 is a success in HTTP, a reply without a body confirms nothing here and is
  // reported as a failure with its status.
  QTest::newRow("204 empty") << 204 << QByteArray() << "Exception: Server error: 204";
  QTest::newRow("403 error only") << 403 << QByteArray(R"({"error":"Not yours"})")
                                  << "Exception: Not yours";
  QTest::newRow("403 empty") << 403 << QByteArray()
                             << "Exception: No permission to delete this product";
  // This body doesn't parse, so there is no message to take from it and the fixed text for the
  // status is used.
  QTest::newRow("401 empty") << 401 << QByteArray("<html>")
                             << "Exception: Session expired. Please login again.";
  QTest::newRow("message first") << 409 << QByteArray(R"({"message":"Open orders","error":"x"})")
                                 << "Exception: Open orders";
  // Status 200 alone is not enough: the body's own success value decides, and without a message
  // the general text is shown.
  QTest::newRow("success false") << 200 << QByteArray(R"({"success":false})")
                                 << "Exception: Failed to delete product";
  QTest::newRow("success false with message")
      << 200 << QByteArray(R"({"success":false,"message":"Locked"})") << "Exception: Locked";
}

void TestProductRules::deleteFailures() {
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  QFETCH(QString, failure);
  const std::optional<QString> got = products::deleteFailure(productRulesReply(status, body));
  // Success is the absence of a failure text, which value_or turns into the empty string that the
  // "deleted" row expects.
  QCOMPARE(got.value_or(QString()), failure);
  // An empty reply with 200 has no boolean `success`: a failure of its own kind.
  QVERIFY(products::deleteFailure(productRulesReply(200, QByteArray())).has_value());
}

// The editor works with "description" while the server is sent "longDesc". The three variants
// cover a record holding both names, only the first, and neither.
void TestProductRules::saveBodySendsLongDesc() {
  std::vector<Json> variants = {
      productRulesJson(R"({"title":"A","longDesc":"old","description":"new","price":25.0})"),
      productRulesJson(R"({"title":"B","description":"text","stock":3})"),
      productRulesJson(R"({"title":"C","price":0.0})")};
  const Json body = product_editor::saveBody(QStringLiteral("publish"), variants);
  // Comparing the dumped text also pins key order and number form. In A the new text replaces the
  // old in place, in B it is appended after stock, and C gets no longDesc at all. Prices stay 25.0
  // and 0.0, not 25 and 0.
  QCOMPARE(QString::fromStdString(body.dump()),
           QStringLiteral(R"({"publishStatus":"publish","variants":[)"
                          R"({"title":"A","longDesc":"new","price":25.0},)"
                          R"({"title":"B","stock":3,"longDesc":"text"},)"
                          R"({"title":"C","price":0.0}]})"));
}

void TestProductRules::saveReplyMessages_data() {
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("message");
  QTest::newRow("open orders") << QByteArray(R"({"message":"Has orders","openOrdersCount":2})")
                               << "Has orders (2 open orders)";
  QTest::newRow("zero orders") << QByteArray(R"({"message":"No","openOrdersCount":0})") << "No";
  // The count is added only when it is a number above zero, so text such as "2" is ignored.
  QTest::newRow("count as text") << QByteArray(R"({"message":"No","openOrdersCount":"2"})") << "No";
  // A null message counts as absent, and the error text that replaces it is trimmed.
  QTest::newRow("error when no message")
      << QByteArray(R"({"message":null,"error":" Bad "})") << "Bad";
  QTest::newRow("not JSON") << QByteArray("Gateway down") << "Failed to save: Gateway down";
  // Valid JSON without a message or an error is treated like plain text: the raw body follows the
  // prefix.
  QTest::newRow("no text") << QByteArray(R"({"success":false})")
                           << R"(Failed to save: {"success":false})";
}

void TestProductRules::saveReplyMessages() {
  QFETCH(QByteArray, body);
  QFETCH(QString, message);
  QCOMPARE(product_editor::saveReplyMessage(body), message);
}

// Both grouped forms must give the same number. In each of them the separator that stands last
// marks the decimals, and the other one is dropped.
void TestProductRules::amountsInBothFormats_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("value");
  QTest::newRow("US grouping") << "1,234.56" << 1234.56;
  QTest::newRow("German grouping") << "1.234,56" << 1234.56;
  QTest::newRow("plain") << "12" << 12.0;
  QTest::newRow("German decimal only") << "0,50" << 0.5;
  QTest::newRow("empty value of the formatter") << "0.00" << 0.0;
}

void TestProductRules::amountsInBothFormats() {
  QFETCH(QString, text);
  QFETCH(double, value);
  // No row expects -1, so an amount that could not be read shows up as a mismatch, even in the row
  // whose value is 0.
  QCOMPARE(product_editor::readAmount(text).value_or(-1), value);
  QCOMPARE(product_editor::readAmount(QStringLiteral("abc")), std::nullopt);
  QCOMPARE(product_editor::plainDecimal(QStringLiteral("12,50")), QStringLiteral("12.50"));
}

void TestProductRules::currencyRoundTrip() {
  // Typed in euros at 0.92 per dollar, kept in dollars unrounded, shown again to the cent.
  const double rate = 0.92;
  const double usd = product_editor::toUsd(10.0, rate);
  // 10 / 0.92 is about 10.8696. The comparison of doubles allows only a tiny relative difference,
  // so a value already rounded to 10.87 would fail.
  QCOMPARE(usd, 10.0 / 0.92);
  QCOMPARE(product_editor::fromUsdRoundedToCents(usd, rate), 10.0);
  QCOMPARE(product_editor::fromUsdRoundedToCents(2.5, 1.0), 2.5);
  // A whole number keeps one decimal, and other values carry no trailing zeros.
  QCOMPARE(product_editor::shortestDecimal(0.0), QStringLiteral("0.0"));
  QCOMPARE(product_editor::shortestDecimal(12.5), QStringLiteral("12.5"));
}

// The lower bound may never pass the upper one. The bound being moved wins and takes the other
// along: a minimum of 30 lifts the maximum from 25 to 30, and a maximum of -5 pulls the minimum
// down from 2.
void TestProductRules::temperatureBounds() {
  Json shipping = productRulesJson(R"({"temperature_min":2.0,"temperature_max":25.0})");
  product_editor::moveTemperatureMin(shipping, 30);
  QCOMPARE(shipping["temperature_min"].get<double>(), 30.0);
  QCOMPARE(shipping["temperature_max"].get<double>(), 30.0);
  shipping = productRulesJson(R"({"temperature_min":2.0,"temperature_max":25.0})");
  product_editor::moveTemperatureMax(shipping, -5);
  QCOMPARE(shipping["temperature_min"].get<double>(), -5.0);
  QCOMPARE(shipping["temperature_max"].get<double>(), -5.0);
  // Absent bounds count as 2 and 25.
  Json bare = Json::object();
  // 10 lies below the assumed maximum of 25, so nothing has to be pushed and the absent bound is
  // not written into the record.
  product_editor::moveTemperatureMin(bare, 10);
  QVERIFY(!bare.contains("temperature_max"));
}

void TestProductRules::temperatureUnitSwitch() {
  Json shipping = productRulesJson(R"({"temperature_min":2.0,"temperature_max":25.0})");
  // The record names no unit, and its bounds are taken as Celsius. Results are rounded to whole
  // degrees: 2 becomes 35.6 and so 36, while 25 gives exactly 77.
  product_editor::switchTemperatureUnit(shipping, QStringLiteral("fahrenheit"));
  QCOMPARE(shipping["temperature_unit"].get<std::string>(), std::string("fahrenheit"));
  QCOMPARE(shipping["temperature_min"].get<double>(), 36.0);
  QCOMPARE(shipping["temperature_max"].get<double>(), 77.0);
  // Back, with a value beyond the Celsius range: clamped to 60.
  shipping["temperature_max"] = 150.0;
  // 36 °F is about 2.2 °C and rounds back to the original 2. 150 °F would be about 65.6 °C, which
  // is over the limit.
  product_editor::switchTemperatureUnit(shipping, QStringLiteral("celsius"));
  QCOMPARE(shipping["temperature_min"].get<double>(), 2.0);
  QCOMPARE(shipping["temperature_max"].get<double>(), 60.0);
}

void TestProductRules::reorderRule_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<QStringList>("order");
  // Taking "a" out shifts the later pictures down by one, so it goes in at index 1, just before
  // "c", not at index 2.
  QTest::newRow("forward lands before the target") << 0 << 2 << QStringList{"b", "a", "c", "d"};
  QTest::newRow("backward") << 3 << 1 << QStringList{"a", "d", "b", "c"};
  QTest::newRow("outside the list") << 7 << 1 << QStringList{"a", "b", "c", "d"};
}

void TestProductRules::reorderRule() {
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(QStringList, order);
  const QStringList images = {"a", "b", "c", "d"};
  QCOMPARE(product_editor::reorderImages(images, from, to), order);
  // A drop on a picture lands before it, so the last place needs this function of its own. The
  // parentheses keep the commas in the braces from splitting the macro's arguments.
  QCOMPARE(product_editor::moveImageToEnd(images, 1), (QStringList{"a", "c", "d", "b"}));
}

// One variant must carry the default flag at all times, so removing the default one passes the
// flag to a variant that remains.
void TestProductRules::variantsRemovalHandsOnDefault() {
  std::vector<Json> variants = {product_editor::defaultVariant(), product_editor::addedVariant()};
  variants[1]["title"] = "Second";
  product_editor::removeVariant(variants, 0);
  QCOMPARE(variants.size(), std::size_t(1));
  QCOMPARE(variants[0]["title"].get<std::string>(), std::string("Second"));
  QVERIFY(variants[0]["isDefault"].get<bool>());
  // The last variant stays.
  product_editor::removeVariant(variants, 0);
  QCOMPARE(variants.size(), std::size_t(1));
  // The percentage is the step's share of six, rounded: 1/6 is 16.7 and gives 17, 5/6 is 83.3 and
  // gives 83.
  QCOMPARE(product_editor::stepPercent(1), 17);
  QCOMPARE(product_editor::stepPercent(5), 83);
}

// Follows each category name to its translation key and on to its text in the other languages, so
// a category added without translations fails here with its language and key named.
void TestProductRules::categoryTextsInEveryLanguage() {
  QCOMPARE(product_editor::categories().size(), 25);
  for (const QString& name : product_editor::categories()) {
    const QString key = product_editor::categoryKey(name);
    QVERIFY2(!key.isEmpty(), qPrintable(name));
    // The English text is the stored name itself.
    QCOMPARE(AppLocalizations::english().tr(key), name);
    // A negative index means the table lacks the key. This has to be checked before the index is
    // used in the loop below.
    const int index = TranslationTable::keyIndex(key);
    QVERIFY(index >= 0);
    for (int language = 1; language < TranslationTable::languageCount(); ++language) {
      const std::optional<QStringView> text = TranslationTable::text(language, index);
      const QString where = TranslationTable::languageCode(language).toString() + ' ' + key;
      // A failed check leaves the test function, so the next line can read the optional without
      // testing it again.
      QVERIFY2(text && !text->isEmpty(), qPrintable(where));
      // A text equal to its own key, or one starting with "Category ", counts as not translated.
      QVERIFY2(*text != key && !text->startsWith(u"Category "), qPrintable(where));
    }
  }
  // In another letter case a name is no category.
  QCOMPARE(product_editor::categoryKey(QStringLiteral("honey")), QString());
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class. Without it the program would not link.
TELLUMO_TEST_GUILESS_MAIN(TestProductRules)
#include "test_product_rules.moc"
