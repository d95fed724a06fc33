// The chat message record's readers: identity, direct messages, text and kind per reader,
// attachment addresses, times, the read flag and whose message it is.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_messages_page/chat_message_record.h"

namespace record = tellumo::app::chat_message_record;
using record::Reader;
using tellumo::Json;


namespace {

// Taking the record as JSON text lets a row keep a missing key, a null and an empty string apart;
// attachmentAddress relies on that difference.
Json chatRecordFixture(const char* text) { return Json::parse(text); }

}  // namespace

// Qt Test runs a slot once for each row of the _data slot that shares its name, and slots without
// one run once. The type named in QFETCH has to be the type given to addColumn, so change both
// together.
class TestChatMessageRecord final : public QObject {
  Q_OBJECT

 private slots:
  void identity_data();
  void identity();
  void directMessages_data();
  void directMessages();
  void textPerReader();
  void kindsAndDefaults();
  void attachmentAddress_data();
  void attachmentAddress();
  void timesPerReader();
  void readFlag_data();
  void readFlag();
  void ownMessages();
};

// The rows fix the precedence: id wins over message_id, a null id counts as missing, and a text id
// passes through unchanged.
void TestChatMessageRecord::identity_data() {
  QTest::addColumn<Json>("rec");
  QTest::addColumn<QString>("expected");
  QTest::newRow("id") << chatRecordFixture(R"({"id":12,"message_id":7})") << "12";
  QTest::newRow("message_id when id missing") << chatRecordFixture(R"({"message_id":7})") << "7";
  QTest::newRow("message_id when id null")
      << chatRecordFixture(R"({"id":null,"message_id":7})") << "7";
  QTest::newRow("text id") << chatRecordFixture(R"({"id":"m-3"})") << "m-3";
  // With neither key present the text comes from the position that identity() passes as second
  // argument, so this "4" and that 4 must change together.
  QTest::newRow("position when both missing") << chatRecordFixture(R"({"sender":"a"})") << "4";
}

void TestChatMessageRecord::identity() {
  QFETCH(Json, rec);
  QFETCH(QString, expected);
  QCOMPARE(record::idText(rec, 4), expected);
}

// An order id of 0, as number or as text, means the same as no order at all: a direct message. The
// text "17" is read as the number 17.
void TestChatMessageRecord::directMessages_data() {
  QTest::addColumn<Json>("rec");
  QTest::addColumn<bool>("direct");
  QTest::addColumn<qint64>("order");
  QTest::newRow("absent") << chatRecordFixture("{}") << true << qint64(0);
  QTest::newRow("null") << chatRecordFixture(R"({"order_id":null})") << true << qint64(0);
  QTest::newRow("0") << chatRecordFixture(R"({"order_id":0})") << true << qint64(0);
  QTest::newRow("text 0") << chatRecordFixture(R"({"order_id":"0"})") << true << qint64(0);
  QTest::newRow("17") << chatRecordFixture(R"({"order_id":17})") << false << qint64(17);
  QTest::newRow("text 17") << chatRecordFixture(R"({"order_id":"17"})") << false << qint64(17);
}

void TestChatMessageRecord::directMessages() {
  QFETCH(Json, rec);
  QFETCH(bool, direct);
  QFETCH(qint64, order);
  QCOMPARE(record::isDirect(rec), direct);
  // value_or(0) folds an empty optional and a stored 0 into one expectation, so the direct rows
  // hold whichever of the two orderId returns.
  QCOMPARE(record::orderId(rec).value_or(0), order);
}

// Both keys are filled with different words, so the result shows which key a reader prefers:
// message_text for the driver's messages, message for the seller's chat view and the order board.
void TestChatMessageRecord::textPerReader() {
  const Json both = chatRecordFixture(R"({"message":"seller form","message_text":"driver form"})");
  QCOMPARE(record::text(both, Reader::driverMessages), QString("driver form"));
  QCOMPARE(record::text(both, Reader::sellerChatView), QString("seller form"));
  QCOMPARE(record::text(both, Reader::orderBoard), QString("seller form"));

  // The fallback goes one way only. The seller's list takes message_text when message is missing,
  // while the driver's reader ignores a lone message and gives an empty text.
  const Json onlyText = chatRecordFixture(R"({"message_text":"hello"})");
  QCOMPARE(record::text(onlyText, Reader::sellerList), QString("hello"));
  const Json onlyMessage = chatRecordFixture(R"({"message":"hi"})");
  QCOMPARE(record::text(onlyMessage, Reader::driverMessages), QString());
  QCOMPARE(record::text(Json::object(), Reader::orderBoard), QString());
  // A null value is not even an object, so the reader must cope with it before it looks up a key.
  QCOMPARE(record::text(Json(), Reader::orderBoard), QString());
}

// A record without message_type counts as text, both in the raw type and in the kind derived from
// it.
void TestChatMessageRecord::kindsAndDefaults() {
  QCOMPARE(record::messageType(Json::object()), QString("text"));
  QCOMPARE(record::contentKind(Json::object(), Reader::sellerChatView), record::ContentKind::text);
  QCOMPARE(
      record::contentKind(chatRecordFixture(R"({"message_type":"image"})"), Reader::driverMessages),
      record::ContentKind::image);
  QCOMPARE(record::contentKind(chatRecordFixture(R"({"message_type":"pdf"})"), Reader::orderBoard),
           record::ContentKind::pdf);
  // Only the seller's chat view compares in lower case.
  const Json upper = chatRecordFixture(R"({"message_type":"PDF"})");
  // "PDF" becomes "pdf" for the seller's chat view and matches. The driver's reader compares it as
  // written, finds no known kind and falls back to text.
  QCOMPARE(record::contentKind(upper, Reader::sellerChatView), record::ContentKind::pdf);
  QCOMPARE(record::contentKind(upper, Reader::driverMessages), record::ContentKind::text);

  // The seller's readers fill in "user" for a missing party type; the driver's reader leaves it
  // empty, so a caller can still see that nothing was given.
  QCOMPARE(record::senderType(Json::object(), Reader::sellerList), QString("user"));
  QCOMPARE(record::receiverType(Json::object(), Reader::sellerChatView), QString("user"));
  QCOMPARE(record::senderType(Json::object(), Reader::driverMessages), QString());
  QCOMPARE(
      record::senderType(chatRecordFixture(R"({"sender_type":"wholesaler"})"), Reader::sellerList),
      QString("wholesaler"));
  // The second argument is the caller's default name and gives way as soon as the record has a
  // file_name.
  QCOMPARE(record::fileName(Json::object(), "Document.pdf"), QString("Document.pdf"));
  QCOMPARE(record::fileName(chatRecordFixture(R"({"file_name":"bill.pdf"})"), "Document.pdf"),
           QString("bill.pdf"));
}

// Each row holds one expectation for each of two readers, and an empty optional means the message
// has no attachment.
void TestChatMessageRecord::attachmentAddress_data() {
  QTest::addColumn<Json>("rec");
  QTest::addColumn<std::optional<QString>>("driver");
  QTest::addColumn<std::optional<QString>>("seller");
  const std::optional<QString> none;
  QTest::newRow("file_url") << chatRecordFixture(R"({"file_url":"uploads/a.jpg","fileUrl":"b"})")
                            << std::optional<QString>("uploads/a.jpg")
                            << std::optional<QString>("uploads/a.jpg");
  // The seller's view takes an empty file_url as it is: no attachment.
  QTest::newRow("empty file_url, fileUrl set")
      << chatRecordFixture(R"({"file_url":"","fileUrl":"uploads/b.pdf"})")
      << std::optional<QString>("uploads/b.pdf") << none;
  // Null counts as missing for both readers, unlike the empty string in the row before, so both go
  // on to fileUrl. The driver's reader keeps the spaces around the address; the seller's trims
  // them.
  QTest::newRow("null file_url, fileUrl set")
      << chatRecordFixture(R"({"file_url":null,"fileUrl":" uploads/b.pdf "})")
      << std::optional<QString>(" uploads/b.pdf ") << std::optional<QString>("uploads/b.pdf");
  // The driver's reader searches the text for an address and stops at the space after it, so
  // "taken today" is left out. The seller's reader looks at the file keys alone.
  QTest::newRow("caption then address")
      << chatRecordFixture(
             R"({"message_type":"image","message_text":"Pallet photo https://cdn.example/p.jpg taken today"})")
      << std::optional<QString>("https://cdn.example/p.jpg") << none;
  QTest::newRow("plain http") << chatRecordFixture(R"({"message_text":"see http://x.example/a"})")
                              << std::optional<QString>("http://x.example/a") << none;
  // An ftp address in the text is not picked up, although http and https ones are.
  QTest::newRow("no address") << chatRecordFixture(R"({"message_text":"ftp://x.example/a"})")
                              << none << none;
  // Three spaces are not empty to the driver's reader and come back as they are. Trimming leaves
  // the seller's reader with nothing, hence no attachment.
  QTest::newRow("blank seller url")
      << chatRecordFixture(R"({"file_url":"   "})") << std::optional<QString>("   ") << none;
}

void TestChatMessageRecord::attachmentAddress() {
  QFETCH(Json, rec);
  QFETCH(std::optional<QString>, driver);
  QFETCH(std::optional<QString>, seller);
  QCOMPARE(record::attachmentUrl(rec, Reader::driverMessages), driver);
  QCOMPARE(record::attachmentUrl(rec, Reader::sellerChatView), seller);
}

// Each of the three keys carries a different day in March, so the day in the result tells which
// key was read: the 1st is sentAt, the 2nd created_at, the 3rd timestamp.
void TestChatMessageRecord::timesPerReader() {
  const Json rec = chatRecordFixture(
      R"({"sentAt":"2026-03-01T08:00:00Z","created_at":"2026-03-02T21:07:00+02:00",)"
      R"("timestamp":"2026-03-03T00:00:00Z"})");
  QCOMPARE(record::time(rec, Reader::sellerList)->toUTC(),
           QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
  QCOMPARE(record::time(rec, Reader::sellerChatView)->toUTC(),
           QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
  // 21:07 at +02:00 is 19:07 in UTC. Comparing in UTC keeps the check independent of the zone of
  // the machine that runs it.
  QCOMPARE(record::time(rec, Reader::driverMessages)->toUTC(),
           QDateTime(QDate(2026, 3, 2), QTime(19, 7), Qt::UTC));
  // The bubble keeps the zone the value carries.
  QCOMPARE(record::driverBubbleTime(rec), QString("21:07"));

  // Without sentAt the seller's list has no time, whereas the seller's chat view falls back to
  // created_at.
  const Json noSentAt = chatRecordFixture(R"({"created_at":"2026-03-02T10:00:00Z"})");
  QVERIFY(!record::time(noSentAt, Reader::sellerList));
  QVERIFY(record::time(noSentAt, Reader::sellerChatView));

  // A numeric timestamp counts milliseconds since the epoch; this one is 2026-01-01 00:00 UTC. The
  // order board returns it in local time, so the instant is compared in milliseconds and the zone
  // separately. The driver's reader does not use this key.
  const Json millis = chatRecordFixture(R"({"timestamp":1767225600000})");
  QCOMPARE(record::time(millis, Reader::orderBoard)->toMSecsSinceEpoch(), 1767225600000);
  QCOMPARE(record::time(millis, Reader::orderBoard)->timeSpec(), Qt::LocalTime);
  QVERIFY(!record::time(millis, Reader::driverMessages));

  const Json broken = chatRecordFixture(R"({"created_at":"yesterday"})");
  // Text that is no date gives an empty optional, and the bubble then shows an empty string.
  QVERIFY(!record::time(broken, Reader::driverMessages));
  QCOMPARE(record::driverBubbleTime(broken), QString());
}

// Only the boolean true and the number 1 mark a message as read. The same values as text do not,
// so "1" and "true" stay unread.
void TestChatMessageRecord::readFlag_data() {
  QTest::addColumn<Json>("rec");
  QTest::addColumn<bool>("read");
  QTest::newRow("true") << chatRecordFixture(R"({"isRead":true})") << true;
  QTest::newRow("1") << chatRecordFixture(R"({"isRead":1})") << true;
  QTest::newRow("missing") << chatRecordFixture("{}") << false;
  QTest::newRow("false") << chatRecordFixture(R"({"isRead":false})") << false;
  QTest::newRow("0") << chatRecordFixture(R"({"isRead":0})") << false;
  QTest::newRow("text 1") << chatRecordFixture(R"({"isRead":"1"})") << false;
  QTest::newRow("text true") << chatRecordFixture(R"({"isRead":"true"})") << false;
}

void TestChatMessageRecord::readFlag() {
  QFETCH(Json, rec);
  QFETCH(bool, read);
  QCOMPARE(record::isRead(rec), read);
}

// The order board goes by sender_type: "driver" makes a message its own and "movexa" does not. It
// needs no name or id for that.
void TestChatMessageRecord::ownMessages() {
  const Json fromBoard = chatRecordFixture(R"({"sender":"lena","sender_type":"driver"})");
  QVERIFY(record::isOwnForOrderBoard(fromBoard));
  // In the Messages tab only the sender's name decides, whatever the kind says.
  QVERIFY(!record::isOwnForDriver(fromBoard, QString("jonas"), "41"));
  // The sender's name is compared without regard to case.
  QVERIFY(record::isOwnForDriver(fromBoard, QString("LENA"), "41"));
  const Json otherDriver = chatRecordFixture(R"({"sender":"tom","sender_type":"movexa"})");
  QVERIFY(!record::isOwnForDriver(otherDriver, QString("jonas"), "41"));
  QVERIFY(!record::isOwnForOrderBoard(otherDriver));
  // The sender may also hold the user's id instead of a name. "41" matches the third argument,
  // even when the user name is unknown.
  const Json byId = chatRecordFixture(R"({"sender":"41","sender_type":"movexa"})");
  QVERIFY(record::isOwnForDriver(byId, QString("jonas"), "41"));
  QVERIFY(record::isOwnForDriver(byId, std::nullopt, "41"));
  // A record without a sender is nobody's.
  QVERIFY(!record::isOwnForDriver(Json::object(), QString(), QString()));

  // The seller may go by several names, each compared whole and without regard to case. "green" is
  // only a part of "GreenAcres" and does not match, and an empty name matches nothing, not even a
  // record without a sender.
  const Json fromSeller = chatRecordFixture(R"({"sender":"GreenAcres"})");
  QVERIFY(record::isOwnForSeller(fromSeller, {"greenacres"}));
  QVERIFY(!record::isOwnForSeller(fromSeller, {"green", ""}));
  QVERIFY(!record::isOwnForSeller(Json::object(), {""}));
}

TELLUMO_TEST_GUILESS_MAIN(TestChatMessageRecord)
#include "test_chat_message_record.moc"
