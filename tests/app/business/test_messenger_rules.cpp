// The messenger's rules as tables: the delivery-service filter, the seller's names, conversation
// keys and order, unread counts, ages, avatar references and letters, the entrance, and the
// assistant's requests and answer lines.
#include <QTransform>
#include <QtTest>
#include <cmath>
#include "support/test_main.h"

#include "modules/business/pages/messenger_page/messenger_avatars.h"
#include "modules/business/pages/messenger_page/messenger_rules.h"
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_rules.h"

using namespace tellumo::app;
using tellumo::Json;


namespace {

Json rulesMessage(const char* sender, const char* receiver, Json order = nullptr,
                  const char* sentAt = "", bool read = false) {
  Json m = Json::object();
  m["sender"] = sender;
  m["receiver"] = receiver;
  m["message"] = std::string("from ") + sender;
  if (!order.is_null()) m["order_id"] = order;
  if (*sentAt) m["sentAt"] = sentAt;
  m["isRead"] = read;
  return m;
}

QStringList rulesIds(const Json& conversations) {
  QStringList ids;
  for (const Json& c : conversations) ids << QString::fromStdString(c["id"].get<std::string>());
  return ids;
}

const QString kRulesBase = QStringLiteral("http://127.0.0.1:9/object-store/b/profile-images/");

}  // namespace

class TestMessengerRules final : public QObject {
  Q_OBJECT

 private slots:
  void deliveryServiceFilter_data();
  void deliveryServiceFilter();
  void messageMapKeepsTypes();
  void nameForms();
  void sellerIsTheAccountName();
  void conversationKeys_data();
  void conversationKeys();
  void groupingAndOrder();
  void normaliseAndGroupInOnePass();
  void isoTimes_data();
  void isoTimes();
  void latestAcrossZones();
  void unreadCounts();
  void deleteRemovesWhatWasShown();
  void ages_data();
  void ages();
  void blockedAges();
  void avatarReferences_data();
  void avatarReferences();
  void lettersAndProfiles();
  void entranceEndsInPlace();
  void entranceDrawnBox_data();
  void entranceDrawnBox();
  void assistantRequests();
  void assistantAnswers_data();
  void assistantAnswers();
  void assistantHistoryStore();
};

void TestMessengerRules::deliveryServiceFilter_data() {
  QTest::addColumn<Json>("rec");
  QTest::addColumn<bool>("dropped");
  QTest::newRow("buyer") << rulesMessage("kiosk7", "demo.seller") << false;
  QTest::newRow("sender holds it") << rulesMessage("MovexaSupport", "demo.seller") << true;
  QTest::newRow("receiver in capitals") << rulesMessage("demo.seller", "the.MOVEXA.desk") << true;
  QTest::newRow("no names") << Json::object() << false;
  QTest::newRow("letters apart") << rulesMessage("move.xa", "demo.seller") << false;
  QTest::newRow("at the end") << rulesMessage("demo.seller", "helpdesk-moveXA") << true;
  QTest::newRow("beside other letters")
      << rulesMessage("Str\u00f6m Movexa", "demo.seller") << true;
  QTest::newRow("other letters only") << rulesMessage("Str\u00f6m", "demo.seller") << false;
  Json numbered = rulesMessage("kiosk7", "demo.seller");
  numbered["sender"] = 4471;
  QTest::newRow("a number") << numbered << false;
}

void TestMessengerRules::deliveryServiceFilter() {
  QFETCH(Json, rec);
  QFETCH(bool, dropped);
  QCOMPARE(messenger::isDeliveryServiceTraffic(rec), dropped);
  QCOMPARE(messenger::normaliseMessages(Json::array({rec})).size(), dropped ? 0u : 1u);
}

void TestMessengerRules::messageMapKeepsTypes() {
  const Json map = messenger::toMessageMap(Json::parse(
      R"({"id":7,"sender":"a","receiver":"b","message":"hi","sentAt":"2026-01-01T10:00:00Z",)"
      R"("isRead":1,"order_id":"17","fileUrl":"uploads/x.pdf","file_size":412,"extra":true})"));
  QCOMPARE(map.size(), 18u);
  QVERIFY(!map.contains("extra"));
  // The members keep one order whatever order the record had; lookups find each of them.
  QStringList keys;
  for (const auto& [key, value] : map.items()) keys << QString::fromStdString(key);
  QCOMPARE(keys, (QStringList{"id", "sender", "receiver", "message", "message_text", "sentAt",
                              "isRead", "message_type", "type", "sender_type", "receiver_type",
                              "order_id", "fileUrl", "file_url", "file_name", "file_type",
                              "file_size", "file_mimetype"}));
  for (const QString& key : keys) QVERIFY(map.find(key.toStdString()) != map.end());
  QCOMPARE(map["sender"], Json("a"));
  QCOMPARE(map["sentAt"], Json("2026-01-01T10:00:00Z"));
  QVERIFY(map["id"].is_number_integer());
  QVERIFY(map["isRead"].is_number_integer());
  QVERIFY(map["order_id"].is_string());
  QCOMPARE(map["message_text"], Json("hi"));
  QCOMPARE(map["file_url"], Json("uploads/x.pdf"));
  QCOMPARE(map["file_size"], Json(412));
  QCOMPARE(map["message_type"], Json("text"));
  QCOMPARE(map["sender_type"], Json("user"));
  QVERIFY(map["file_name"].is_null());
  const Json empty = messenger::toMessageMap(Json::object());
  QCOMPARE(empty["isRead"], Json(false));
  QCOMPARE(empty["type"], Json("user"));
}

void TestMessengerRules::nameForms() {
  QCOMPARE(messenger::currentUserVariations("Anna Maria Lind"),
           QStringList({"Anna Maria Lind", "Anna Maria Lind1", "anna maria lind",
                        "anna maria lind1", "Anna", "Anna1", "anna", "anna1"}));
  const messenger::SellerNames byDisplay =
      messenger::sellerNames(std::nullopt, QString("Anna Maria Lind"));
  QVERIFY(byDisplay.matches("ANNA MARIA LIND"));
  QVERIFY(byDisplay.matches("anna"));
  QVERIFY(byDisplay.matchesExactly("Anna Maria Lind1"));
  QVERIFY(!byDisplay.matchesExactly("anna maria lind"));
  // Without any stored name nobody is the seller, "Unknown" included.
  const messenger::SellerNames none = messenger::sellerNames(std::nullopt, std::nullopt);
  QVERIFY(!none.matches("Unknown"));
  QVERIFY(!none.matches(""));
}

void TestMessengerRules::sellerIsTheAccountName() {
  const messenger::SellerNames names =
      messenger::sellerNames(QString("demo.seller"), QString("Lindqvist Orchard Goods"));
  QVERIFY(names.matches("Demo.Seller"));
  QVERIFY(names.matchesExactly("DEMO.SELLER"));
  QVERIFY(!names.matches("Lindqvist Orchard Goods"));
  const Json conversations = messenger::groupConversations(
      Json::array({rulesMessage("kiosk7", "Demo.Seller")}), names, {});
  QCOMPARE(rulesIds(conversations), QStringList{"personal_kiosk7"});
}

void TestMessengerRules::conversationKeys_data() {
  QTest::addColumn<Json>("order");
  QTest::addColumn<QString>("key");
  QTest::newRow("absent") << Json() << "personal_kiosk7";
  QTest::newRow("0") << Json(0) << "personal_kiosk7";
  QTest::newRow("text 0") << Json("0") << "order_0_kiosk7";
  QTest::newRow("17") << Json(17) << "order_17_kiosk7";
  QTest::newRow("text 17") << Json("17") << "order_17_kiosk7";
}

void TestMessengerRules::conversationKeys() {
  QFETCH(Json, order);
  QFETCH(QString, key);
  QCOMPARE(messenger::conversationKey(rulesMessage("Kiosk7", "me", order), "Kiosk7"), key);
}

void TestMessengerRules::groupingAndOrder() {
  const messenger::SellerNames names = messenger::sellerNames(QString("me"), std::nullopt);
  const Json messages = Json::array({
      rulesMessage("Kiosk7", "me", nullptr, "2026-03-01T10:00:00Z"),
      rulesMessage("me", "kiosk7", 0, "2026-03-01T12:00:00Z"),
      rulesMessage("cafe", "me", 17, "2026-03-02T09:00:00Z"),
      rulesMessage("quiet", "me"),
      rulesMessage("old", "me", nullptr, "2026-02-01T09:00:00Z"),
      rulesMessage("system", "me"),
      rulesMessage("stranger", "someone"),
      rulesMessage("me", "me"),
  });
  Json grouped = messenger::groupConversations(messages, names, {});
  QCOMPARE(rulesIds(grouped).mid(0, 3),
           QStringList({"order_17_cafe", "personal_kiosk7", "personal_old"}));
  QCOMPARE(grouped.size(), 5u);
  // Shown as written in the earlier message; the later message is the latest.
  QCOMPARE(grouped[1]["otherPerson"], Json("Kiosk7"));
  QCOMPARE(grouped[1]["messages"].size(), 2u);
  QCOMPARE(grouped[1]["lastMessage"], Json("from me"));
  // Its own messages, in the order they came, and the members in the record's order.
  QCOMPARE(grouped[1]["messages"], Json::array({messages[0], messages[1]}));
  QCOMPARE(grouped[0]["messages"], Json::array({messages[2]}));
  QStringList keys;
  for (const auto& item : grouped[1].items()) keys << QString::fromStdString(item.key());
  QCOMPARE(keys, QStringList({"id", "otherPerson", "lastMessage", "lastMessageTime",
                              "unreadCount", "messages", "order_id"}));
  // Without the copies: the same records and the positions of their messages.
  const messenger::ConversationGroups groups =
      messenger::groupConversationIndex(messages, names, {});
  QCOMPARE(groups.records.size(), grouped.size());
  QVERIFY(groups.members[1] == (std::vector<std::size_t>{0, 1}));
  QVERIFY(!groups.records[1].contains("messages"));
  QCOMPARE(messenger::conversationMessages(groups, 1, messages), grouped[1]["messages"]);
  QCOMPARE(messenger::conversationMessages(groups, 99, messages), Json::array());
  // The two conversations without a time come last, in either order.
  const QStringList untimed = rulesIds(grouped).mid(3);
  QCOMPARE(QSet<QString>(untimed.begin(), untimed.end()),
           QSet<QString>({"personal_quiet", "personal_me"}));

  // A pinned conversation without a time still leads.
  grouped = messenger::groupConversations(messages, names, {"personal_quiet"});
  QCOMPARE(rulesIds(grouped).first(), QString("personal_quiet"));
}

void TestMessengerRules::normaliseAndGroupInOnePass() {
  const messenger::SellerNames names = messenger::sellerNames(QString("me"), std::nullopt);
  const Json records = Json::array({
      rulesMessage("Kiosk7", "me", nullptr, "2026-03-01T10:00:00Z"),
      rulesMessage("movexa.desk", "me"),
      5,
      rulesMessage("me", "kiosk7", 17, "2026-03-01T12:00:00Z"),
      rulesMessage("cafe", "me"),
      rulesMessage("me", "Kiosk7", nullptr, "2026-03-02T10:00:00Z", true),
  });
  const QStringList pinned{"personal_cafe"};
  const Json messages = messenger::normaliseMessages(records);
  const messenger::ConversationGroups apart =
      messenger::groupConversationIndex(messages, names, pinned);
  const messenger::NormalisedMessages together =
      messenger::normaliseAndGroup(records, names, pinned);
  QCOMPARE(together.messages, messages);
  QCOMPARE(together.groups.records, apart.records);
  QCOMPARE(together.groups.unreadTotal, apart.unreadTotal);
  QCOMPARE(together.groups.unreadTotal, 2);
  QCOMPARE(rulesIds(together.groups.records),
           QStringList({"personal_cafe", "personal_kiosk7", "order_17_kiosk7"}));
  // Positions in the accepted messages: dropped records take none.
  const std::vector<std::vector<std::size_t>> members{{2}, {0, 3}, {1}};
  QVERIFY(together.groups.members == members);
  QVERIFY(apart.members == members);
  QCOMPARE(together.groups.records[1]["lastMessage"], Json("from me"));
  // A reply whose messages are no list gives none.
  const messenger::NormalisedMessages none = messenger::normaliseAndGroup(Json("x"), names, {});
  QCOMPARE(none.messages, Json::array());
  QCOMPARE(none.groups.records, Json::array());
}

void TestMessengerRules::isoTimes_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("utc with ms") << "2026-03-01T10:00:00.123Z";
  QTest::newRow("utc") << "2026-03-01T10:00:00Z";
  QTest::newRow("east") << "2026-03-01T12:30:00.500+02:30";
  QTest::newRow("west") << "2025-12-31T23:59:59-05:00";
  QTest::newRow("widest offset") << "2026-03-01T10:00:00+14:00";
  QTest::newRow("beyond the widest") << "2026-03-01T10:00:00+14:30";
  QTest::newRow("leap day") << "2024-02-29T00:00:00.000Z";
  QTest::newRow("no leap day") << "2025-02-29T00:00:00.000Z";
  QTest::newRow("century not leap") << "1900-02-29T00:00:00Z";
  QTest::newRow("before 1970") << "1969-07-20T20:17:40Z";
  QTest::newRow("no zone") << "2026-03-01T10:00:00.000";
  QTest::newRow("space") << "2026-03-01 10:00:00Z";
  QTest::newRow("one fraction digit") << "2026-03-01T10:00:00.5Z";
  QTest::newRow("six fraction digits") << "2026-03-01T10:00:00.123456Z";
  QTest::newRow("hour 24") << "2026-03-01T24:00:00Z";
  QTest::newRow("minute 60") << "2026-03-01T10:60:00Z";
  QTest::newRow("month 13") << "2026-13-01T10:00:00Z";
  QTest::newRow("offset without colon") << "2026-03-01T10:00:00+0200";
  QTest::newRow("trailing text") << "2026-03-01T10:00:00Zx";
  QTest::newRow("date only") << "2026-03-01";
  QTest::newRow("words") << "yesterday";
  QTest::newRow("empty") << "";
}

void TestMessengerRules::isoTimes() {
  QFETCH(QString, text);
  // Read as QDateTime reads it, whichever way it is read.
  const QDateTime qt = QDateTime::fromString(text, Qt::ISODateWithMs);
  const std::optional<qint64> expected =
      !text.isEmpty() && qt.isValid() ? std::optional<qint64>(qt.toMSecsSinceEpoch())
                                      : std::nullopt;
  const std::optional<qint64> got = messenger::isoMsecs(text);
  QCOMPARE(got.has_value(), expected.has_value());
  if (expected) QCOMPARE(*got, *expected);
}

void TestMessengerRules::latestAcrossZones() {
  const messenger::SellerNames names = messenger::sellerNames(QString("me"), std::nullopt);
  Json messages = Json::array({
      rulesMessage("kiosk7", "me", nullptr, "2026-03-01T11:00:00.000Z"),
      // 10:00 UTC, earlier although its digits are larger.
      rulesMessage("kiosk7", "me", nullptr, "2026-03-01T12:00:00+02:00"),
      rulesMessage("cafe", "me", nullptr, "2026-03-01T10:30:00Z"),
  });
  messages[0]["message"] = "latest";
  const Json grouped = messenger::groupConversations(messages, names, {});
  QCOMPARE(rulesIds(grouped), QStringList({"personal_kiosk7", "personal_cafe"}));
  QCOMPARE(grouped[0]["lastMessage"], Json("latest"));
  QCOMPARE(grouped[0]["lastMessageTime"], Json("2026-03-01T11:00:00.000Z"));
  QCOMPARE(grouped[0]["messages"].size(), 2u);
}

void TestMessengerRules::unreadCounts() {
  const messenger::SellerNames names =
      messenger::sellerNames(std::nullopt, QString("Anna Maria Lind"));
  Json messages = Json::array({
      rulesMessage("kiosk7", "Anna Maria Lind"),
      rulesMessage("kiosk7", "anna"),
      rulesMessage("kiosk7", "ANNA MARIA LIND"),
      rulesMessage("kiosk7", "Anna Maria Lind1"),
      rulesMessage("kiosk7", "Anna Maria Lind", nullptr, "", true),
  });
  messages[4]["isRead"] = 1;
  QCOMPARE(messenger::unreadTotal(messages, names), 4);
  QCOMPARE(messenger::groupConversationIndex(messages, names, {}).unreadTotal, 4);
  // Messages that form no conversation still count in the header's total.
  Json withSystem = messages;
  withSystem.push_back(rulesMessage("system", "Anna Maria Lind"));
  withSystem.push_back(rulesMessage("movexa.desk", "Anna Maria Lind"));
  QCOMPARE(messenger::unreadTotal(withSystem, names), 6);
  QCOMPARE(messenger::groupConversationIndex(withSystem, names, {}).unreadTotal, 6);
  const Json grouped = messenger::groupConversations(messages, names, {});
  QCOMPARE(grouped.size(), 1u);
  // The card counts only the name as stored, with or without the 1.
  QCOMPARE(grouped[0]["unreadCount"], Json(2));
}

void TestMessengerRules::deleteRemovesWhatWasShown() {
  const messenger::SellerNames names = messenger::sellerNames(QString("me"), std::nullopt);
  const Json messages = Json::array(
      {rulesMessage("Kiosk7", "me"), rulesMessage("me", "kiosk7", 9), rulesMessage("cafe", "me")});
  const Json left = messenger::withoutConversation(messages, "Kiosk7", names);
  QCOMPARE(left.size(), 1u);
  QCOMPARE(left[0]["sender"], Json("cafe"));
  QVERIFY(messenger::groupConversations(left, names, {}).size() == 1);
}

void TestMessengerRules::ages_data() {
  QTest::addColumn<int>("secondsAgo");
  QTest::addColumn<QString>("age");
  QTest::newRow("30 s") << 30 << "now";
  QTest::newRow("90 s") << 90 << "1m";
  QTest::newRow("59 min") << 59 * 60 << "59m";
  QTest::newRow("5 h") << 5 * 3600 + 10 << "5h";
  QTest::newRow("25 h") << 25 * 3600 << "1d";
  QTest::newRow("future") << -600 << "now";
}

void TestMessengerRules::ages() {
  QFETCH(int, secondsAgo);
  QFETCH(QString, age);
  const QDateTime now(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);
  const QString at = now.addSecs(-secondsAgo).toString(Qt::ISODate);
  QCOMPARE(messenger::formatTime(at, now), age);
  QCOMPARE(messenger::formatTime("", now), QString());
  QCOMPARE(messenger::formatTime("soon", now), QString());
}

void TestMessengerRules::blockedAges() {
  const QDateTime now(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);
  const auto ago = [&](int s) { return now.addSecs(-s).toString(Qt::ISODate); };
  QCOMPARE(messenger::formatBlockedTime(ago(90 * 60), now, "Just now"), QString("1h ago"));
  QCOMPARE(messenger::formatBlockedTime(ago(25 * 3600), now, "Just now"), QString("1d ago"));
  QCOMPARE(messenger::formatBlockedTime(ago(30), now, "Just now"), QString("Just now"));
  QCOMPARE(messenger::formatBlockedTime(ago(-300), now, "Just now"), QString("Just now"));
  QCOMPARE(messenger::formatBlockedTime("no date", now, "Just now"), QString());
}

void TestMessengerRules::avatarReferences_data() {
  QTest::addColumn<QString>("reference");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("converted");
  using Kind = messenger::AvatarSource::Kind;
  QTest::newRow("server path") << "/uploads/profile-images/ab12.jpg" << int(Kind::network)
                               << kRulesBase + "ab12.jpg" << kRulesBase + "ab12.jpg";
  QTest::newRow("full url with upload path")
      << "http://cdn.example/uploads/profile-images/cd.png" << int(Kind::network)
      << kRulesBase + "cd.png" << kRulesBase + "cd.png";
  QTest::newRow("development host") << "http://dev.local:3006/media/p.png" << int(Kind::network)
                                    << "http://127.0.0.1:4000/media/p.png"
                                    << "http://dev.local:3006/media/p.png";
  QTest::newRow("other url") << "https://img.example/p.png" << int(Kind::network)
                             << "https://img.example/p.png"
                             << "https://img.example/p.png";
  QTest::newRow("bare name") << "p.png" << int(Kind::network) << kRulesBase + "p.png"
                             << kRulesBase + "p.png";
  QTest::newRow("other upload") << "/uploads/logos/l.png" << int(Kind::network)
                                << kRulesBase + "l.png" << kRulesBase + "l.png";
  QTest::newRow("svg") << "<svg><text x='1'>JD</text></svg>" << int(Kind::svgText) << ""
                       << kRulesBase + "<svg><text x='1'>JD</text></svg>";
  QTest::newRow("empty") << "" << int(Kind::fallback) << ""
                         << "";
}

void TestMessengerRules::avatarReferences() {
  QFETCH(QString, reference);
  QFETCH(int, kind);
  QFETCH(QString, url);
  QFETCH(QString, converted);
  const messenger::AvatarSource source =
      messenger::avatarSource(reference, kRulesBase, "dev.local:3006", "http://127.0.0.1:4000");
  QCOMPARE(int(source.kind), kind);
  QCOMPARE(source.url, url);
  QCOMPARE(messenger::convertToGcsUrl(reference, kRulesBase), converted);
}

void TestMessengerRules::lettersAndProfiles() {
  QCOMPARE(messenger::svgTileText("<svg><text fill='#fff'>JD</text></svg>", "kiosk"),
           QString("JD"));
  QCOMPARE(messenger::svgTileText("<svg><circle/></svg>", "kiosk"), QString("K"));
  QCOMPARE(messenger::initials("kiosk", "greta", "holm"), QString("GH"));
  QCOMPARE(messenger::initials("kiosk", "greta", ""), QString("G"));
  QCOMPARE(messenger::initials("kiosk", "", "holm"), QString("K"));
  QCOMPARE(messenger::initials("", "", ""), QString("U"));

  const Json business = messenger::businessProfileRecord(
      Json::parse(R"({"profilePic":"pic.png","businessLogo":"logo.png","isBusiness":1})"),
      kRulesBase);
  QCOMPARE(messenger::profileImageReference(business), kRulesBase + "logo.png");
  const Json noLogo = messenger::businessProfileRecord(
      Json::parse(R"({"profilePic":"pic.png","businessLogo":"","isBusiness":true})"), kRulesBase);
  QCOMPARE(messenger::profileImageReference(noLogo), kRulesBase + "pic.png");
  const Json driver = messenger::driverProfileRecord(
      Json::parse(R"({"profileImage":"/uploads/profile-images/d.png","businessLogo":"x.png"})"),
      kRulesBase);
  QCOMPARE(messenger::profileImageReference(driver), kRulesBase + "d.png");
  QVERIFY(driver["businessLogo"].is_null());
}

void TestMessengerRules::entranceEndsInPlace() {
  for (int i = 0; i < 10; ++i) {
    const messenger::Entrance end = messenger::sectionEntrance(i, 1.0, i % 2 == 0);
    QCOMPARE(end.opacity, 1.0);
    QCOMPARE(end.shift, 0.0);
    QCOMPARE(end.scale, 1.0);
  }
  // From the seventh element on (index 6) the entrance starts at 0.9 of the run.
  QCOMPARE(messenger::sectionEntrance(6, 0.9, false).opacity, 0.0);
  QVERIFY(messenger::sectionEntrance(6, 0.95, false).opacity > 0.0);
  QVERIFY(messenger::sectionEntrance(1, 0.1, true).shift > 0);
  QVERIFY(messenger::sectionEntrance(1, 0.1, false).shift < 0);
}

void TestMessengerRules::entranceDrawnBox_data() {
  // A 400 x 100 element; at the start it is drawn at 95 % and 30 px away from its place.
  QTest::addColumn<int>("index");
  QTest::addColumn<double>("v");
  QTest::addColumn<bool>("fromBottom");
  QTest::addColumn<QRectF>("drawn");
  QTest::newRow("dropping in, start") << 1 << 0.0 << false << QRectF(10, -30, 380, 95);
  QTest::newRow("rising, start") << 1 << 0.0 << true << QRectF(10, 35, 380, 95);
  // Element 0 halfway: t 0.5, eased 0.875: scale 0.99375, 3.75 px above.
  QTest::newRow("dropping in, halfway") << 0 << 0.5 << false << QRectF(1.25, -3.75, 397.5, 99.375);
  QTest::newRow("rising, end") << 3 << 1.0 << true << QRectF(0, 0, 400, 100);
}

void TestMessengerRules::entranceDrawnBox() {
  QFETCH(int, index);
  QFETCH(double, v);
  QFETCH(bool, fromBottom);
  QFETCH(QRectF, drawn);
  const messenger::Entrance entrance = messenger::sectionEntrance(index, v, fromBottom);
  const QRectF box = messenger::entranceTransform(entrance, QSizeF(400, 100), fromBottom)
                         .mapRect(QRectF(0, 0, 400, 100));
  QVERIFY2(std::abs(box.left() - drawn.left()) < 1e-6 && std::abs(box.top() - drawn.top()) < 1e-6 &&
               std::abs(box.width() - drawn.width()) < 1e-6 &&
               std::abs(box.height() - drawn.height()) < 1e-6,
           qPrintable(QStringLiteral("%1,%2 %3x%4")
                          .arg(box.left())
                          .arg(box.top())
                          .arg(box.width())
                          .arg(box.height())));
}

void TestMessengerRules::assistantRequests() {
  Json lines = Json::array();
  QCOMPARE(nubo::historyFor(nubo::Mode::business, lines), Json::array());
  for (int i = 0; i < 31; ++i)
    lines.push_back(nubo::line(i % 2 ? "model" : "user", QString::number(i)));
  QCOMPARE(nubo::historyFor(nubo::Mode::driver, lines).size(), 30u);
  const Json business = nubo::historyFor(nubo::Mode::business, lines);
  QCOMPARE(business.size(), 10u);
  QCOMPARE(business.front()["text"], Json("20"));
  QCOMPARE(business.back()["text"], Json("29"));

  QCOMPARE(nubo::normalizeUsername(QString(" anna ")), QString("@anna"));
  QCOMPARE(nubo::normalizeUsername(QString("@anna")), QString("@anna"));
  QCOMPARE(nubo::normalizeUsername(QString("   ")), QString());
  QCOMPARE(nubo::usernameFor(nubo::Mode::driver, QString("lena")), QString("lena"));
  QCOMPARE(nubo::usernameFor(nubo::Mode::driver, std::nullopt), QString());
  QCOMPARE(nubo::languageFor(nubo::Mode::driver, "pt_BR", "en"), QString("pt_BR"));
  QCOMPARE(nubo::languageFor(nubo::Mode::business, "pt_BR", "en"), QString("pt"));
  QCOMPARE(nubo::languageFor(nubo::Mode::business, "System", "en"), QString("en"));
  QCOMPARE(nubo::languageFor(nubo::Mode::driver, "System", "en"), QString("en"));

  const Json body =
      nubo::requestBody("hi", "@anna", Json::array(), "en", "€", nubo::Mode::business);
  QStringList order;
  for (const auto& [key, value] : body.items()) order << QString::fromStdString(key);
  QCOMPARE(order, QStringList({"message", "username", "history", "language", "currency",
                               "assistant_mode"}));
  QCOMPARE(body["assistant_mode"], Json("business"));
}

void TestMessengerRules::assistantAnswers_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("body");
  QTest::addColumn<bool>("timedOut");
  QTest::addColumn<QString>("line");
  const int d = int(nubo::Mode::driver), b = int(nubo::Mode::business);
  QTest::newRow("reply") << b << 200 << R"({"reply":"Hello"})" << false << "Hello";
  QTest::newRow("empty driver") << d << 200 << "{}" << false << "Sorry, I couldn't respond.";
  QTest::newRow("empty business") << b << 200 << "{}" << false << "AI did not respond";
  QTest::newRow("500 driver") << d << 500 << R"({"details":"x"})" << false
                              << "Error 500. Please try again.";
  QTest::newRow("500 details") << b << 500 << R"({"details":"resting"})" << false
                               << "Error: resting";
  QTest::newRow("500 not json") << b << 500 << "<html>" << false << "Error 500. Please try again.";
  QTest::newRow("reply not a text")
      << d << 200 << R"({"reply":5})" << false << "Network error. Please check your connection.";
  QTest::newRow("time-out driver")
      << d << 0 << "" << true << "Network error. Please check your connection.";
  QTest::newRow("time-out business")
      << b << 0 << "" << true << "Network error: The request timed out";
}

void TestMessengerRules::assistantAnswers() {
  QFETCH(int, mode);
  QFETCH(int, status);
  QFETCH(QString, body);
  QFETCH(bool, timedOut);
  QFETCH(QString, line);
  nubo::Exchange exchange;
  exchange.status = status;
  exchange.timedOut = timedOut;
  const Json parsed = Json::parse(body.toStdString(), nullptr, false);
  if (!parsed.is_discarded()) exchange.body = parsed;
  QCOMPARE(nubo::answerFor(nubo::Mode(mode), exchange, {"AI did not respond"}).text, line);
}

void TestMessengerRules::assistantHistoryStore() {
  Json lines = Json::array();
  for (int i = 0; i < 105; ++i) lines.push_back(nubo::line("user", QString::number(i)));
  const Json stored = nubo::storedHistory(lines);
  QCOMPARE(stored.size(), 100u);
  QCOMPARE(stored.front()["text"], Json("5"));
  const auto restored = nubo::restoreHistory(QString::fromStdString(lines.dump()));
  QVERIFY(restored);
  QCOMPARE(restored->size(), 100u);
  QVERIFY(!nubo::restoreHistory("[{\"role\":1}]"));
  QVERIFY(!nubo::restoreHistory("{}"));
  QVERIFY(!nubo::restoreHistory("not json"));
}

TELLUMO_TEST_GUILESS_MAIN(TestMessengerRules)
#include "test_messenger_rules.moc"
