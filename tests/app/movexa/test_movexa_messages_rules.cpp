// The driver Messages tab's rules as tables: time labels, chat ids, the pinned-first order and
// counts, partner lookups and their normalised profiles, avatar sources, list titles and hiding.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_messages_page/messages_rules.h"

using namespace tellumo;
namespace dm = tellumo::app::driver_messages;

namespace {

Json parsed(const QString& text) { return Json::parse(text.toStdString(), nullptr, false); }

QStringList ids(const std::vector<dm::ListItem>& items) {
  QStringList out;
  for (const dm::ListItem& item : items) out << item.id;
  return out;
}

}  // namespace

class TestMovexaMessagesRules final : public QObject {
  Q_OBJECT

 private slots:
  void messageTime_data() {
    QTest::addColumn<QString>("value");  // JSON
    QTest::addColumn<QString>("expected");
    QTest::addRow("59 s") << R"("2025-03-12T11:59:01Z")"
                          << "Now";
    QTest::addRow("10 min ahead") << R"("2025-03-12T12:10:00Z")"
                                  << "Now";
    QTest::addRow("59 min") << R"("2025-03-12T11:01:00Z")"
                            << "59m";
    QTest::addRow("23 h 59") << R"("2025-03-11T12:01:00Z")"
                             << "23h";
    QTest::addRow("6 d 23 h") << R"("2025-03-05T13:00:00Z")"
                              << "6d";
    QTest::addRow("8 days") << R"("2025-03-04T12:00:00Z")"
                            << "4.3";
    // An offset names a moment whose UTC date is shown.
    QTest::addRow("offset, UTC date") << R"("2025-03-01T01:30:00+03:00")"
                                      << "28.2";
    QTest::addRow("with a blank") << R"("2025-03-12 11:30:00Z")"
                                  << "30m";
    QTest::addRow("not a date") << R"("yesterday")"
                                << "";
    QTest::addRow("a number") << "1741780800"
                              << "";
  }
  void messageTime() {
    QFETCH(QString, value);
    const QDateTime now(QDate(2025, 3, 12), QTime(12, 0), Qt::UTC);
    QTEST(dm::formatMessageTime(parsed(value), now), "expected");
  }

  void chatIds_data() {
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("expected");
    QTest::addRow("order") << R"({"order_id":58,"other_username":"a"})"
                           << "order_58";
    QTest::addRow("order as text") << R"({"order_id":"58"})"
                                   << "order_58";
    QTest::addRow("null order") << R"({"order_id":null,"other_username":"anna"})"
                                << "direct_anna";
    QTest::addRow("order 0") << R"({"order_id":0,"other_username":"anna"})"
                             << "direct_anna";
    QTest::addRow("no partner") << R"({})"
                                << "direct_unknown";
  }
  void chatIds() {
    QFETCH(QString, summary);
    QTEST(dm::chatIdOf(parsed(summary)), "expected");
  }

  void listOrderAndCounts() {
    const Json groups = parsed(R"([{"groupId":"g1"},{"groupId":"g2"}])");
    const Json conversations = parsed(R"([
      {"order_id":1,"other_username":"a","message_count":2},
      {"order_id":null,"other_username":"b","message_count":"3"},
      {"order_id":2,"other_username":"blocked.one","message_count":5},
      {"order_id":3,"other_username":"a","message_count":-1},
      {"order_id":null,"other_username":"c"}])");
    const dm::OrderedSet pinned(QStringList{"direct_c", "g2", "order_3"});
    const dm::OrderedSet blocked(QStringList{"blocked.one"});
    // Pinned first in list order, the rest keep theirs; the blocked partner is left out.
    QCOMPARE(ids(dm::listItems(groups, conversations, pinned, blocked)),
             (QStringList{"g2", "order_3", "direct_c", "g1", "order_1", "direct_b"}));
    QCOMPARE(dm::unreadTotal(conversations, blocked), 5);
    QCOMPARE(dm::unreadTotal(conversations, dm::OrderedSet()), 10);
    QCOMPARE(dm::entranceDurationMs(0), 400);
    QCOMPARE(dm::entranceDurationMs(7), 800);
    QCOMPARE(dm::entranceDurationMs(20), 800);
  }

  void orderedSetKeepsFirstPlace() {
    dm::OrderedSet set(QStringList{"b", "a", "b"});
    QCOMPARE(set.entries(), (QStringList{"b", "a"}));
    QVERIFY(!set.insert("a"));
    QVERIFY(set.remove("b"));
    QVERIFY(set.insert("b"));
    QCOMPARE(set.entries(), (QStringList{"a", "b"}));
  }

  void profileRequests_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("paths");
    QTest::addRow("e-mail") << "a@b.example"
                            << "business"
                            << QStringList{"/api/users/profile-by-email/a%40b.example",
                                           "/api/driver/user-data-by-email/a%40b.example"};
    QTest::addRow("driver") << "sanne"
                            << "movexa"
                            << QStringList{"/api/driver/user-data/sanne",
                                           "/api/users/profile/sanne"};
    QTest::addRow("customer") << "x/y"
                              << "customer"
                              << QStringList{"/api/users/profile/x%2Fy",
                                             "/api/driver/user-data/x%2Fy"};
  }
  void profileRequests() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QStringList paths;
    for (const dm::ProfileRequest& r : dm::profileRequests(name, type)) paths << r.path;
    QTEST(paths, "paths");
    QCOMPARE(dm::profileKey(name, type), type + "_" + name);
  }

  void pictures_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("driverTable");
    QTest::addColumn<QString>("expected");  // "-" for absent
    QTest::addRow("users: logo first")
        << R"({"businessLogo":"l.png","profilePic":"p.png"})" << false << "l.png";
    QTest::addRow("users: embedded path skipped")
        << R"({"profilePic":"/x/data:image/png","profilePicture":"f.png"})" << false << "f.png";
    QTest::addRow("users: empty pic skipped")
        << R"({"profilePic":"","profile_image":"i.png"})" << false << "i.png";
    QTest::addRow("users: empty logo ends")
        << R"({"businessLogo":"","profilePic":"p.png"})" << false << "-";
    QTest::addRow("drivers: empty image ends")
        << R"({"profileImage":"","profilePic":"p.png"})" << true << "-";
    QTest::addRow("drivers: null skipped")
        << R"({"profileImage":null,"profilePic":"p.png"})" << true << "p.png";
    QTest::addRow("nothing") << R"({})" << true << "-";
  }
  void pictures() {
    QFETCH(QString, data);
    QFETCH(bool, driverTable);
    QFETCH(QString, expected);
    const std::optional<QString> picture = dm::profilePicture(
        parsed(data), driverTable ? dm::ProfileTable::drivers : dm::ProfileTable::users);
    QCOMPARE(picture.value_or("-"), expected);
  }

  void partnerProfile_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("expected");
    QTest::addRow("snake case, flag 1")
        << R"({"first_name":"Anna","lastName":"K","user_id":"anna","business_company":"Co","isBusiness":1})"
        << R"({"profilePicture":null,"firstName":"Anna","lastName":"K","username":"anna","businessName":"Co","userType":"Business","isBusiness":true})";
    QTest::addRow("empty first ends, flag text")
        << R"({"first_name":"","firstName":"X","username":"u","isBusiness":"1"})"
        << R"({"profilePicture":null,"firstName":"","lastName":"","username":"u","businessName":"","userType":"Business","isBusiness":false})";
    QTest::addRow("flag true")
        << R"({"isBusiness":true,"profilePicture":"p.png"})"
        << R"({"profilePicture":"p.png","firstName":"","lastName":"","username":"","businessName":"","userType":"Business","isBusiness":true})";
  }
  void partnerProfile() {
    QFETCH(QString, data);
    QFETCH(QString, expected);
    QCOMPARE(dm::chatPartnerProfile(parsed(data), dm::ProfileTable::users, "Driver", "Business"),
             parsed(expected));
    QCOMPARE(dm::chatPartnerProfile(parsed(data), dm::ProfileTable::drivers, "Driver", "Business")
                 .value("userType", ""),
             std::string("Driver"));
  }

  void namesAndLetters_data() {
    QTest::addColumn<QString>("profile");  // empty: none yet
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letters");
    QTest::addRow("no profile") << ""
                                << "business"
                                << "fallback"
                                << "C";
    QTest::addRow("business name")
        << R"({"businessName":"Hof","username":"hof","firstName":"karl","lastName":"meyer"})"
        << "business"
        << "Hof"
        << "KM";
    QTest::addRow("buyer with user name")
        << R"({"businessName":"Hof","username":"hof","firstName":"anna","lastName":""})"
        << "user"
        << "@hof"
        << "A";
    QTest::addRow("full name") << R"({"username":"","firstName":"Anna","lastName":"Koster"})"
                               << "user"
                               << "Anna Koster"
                               << "AK";
    QTest::addRow("nothing") << R"({"username":"","firstName":"","lastName":""})"
                             << "user"
                             << "fallback"
                             << "C";
  }
  void namesAndLetters() {
    QFETCH(QString, profile);
    QFETCH(QString, type);
    const Json p = parsed(profile);
    const Json* shown = profile.isEmpty() ? nullptr : &p;
    QTEST(dm::displayName(shown, type, "fallback"), "name");
    QTEST(dm::initials(shown, "customer"), "letters");
    if (!shown) QCOMPARE(dm::initials(nullptr, ""), QString("U"));
  }

  void avatarSources_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("kind");
    QTest::addRow("data URI") << "data:image/png;base64,aGVsbG8="
                              << int(dm::AvatarSource::Kind::bytes);
    QTest::addRow("data URI without comma")
        << "data:image/png;base64" << int(dm::AvatarSource::Kind::none);
    QTest::addRow("bad base64") << "data:image/png;base64,@@@" << int(dm::AvatarSource::Kind::none);
    QTest::addRow("https") << "https://img.example/a.png" << int(dm::AvatarSource::Kind::network);
    QTest::addRow("ftp") << "ftp://img.example/a.png" << int(dm::AvatarSource::Kind::none);
    QTest::addRow("empty") << "" << int(dm::AvatarSource::Kind::none);
  }
  void avatarSources() {
    QFETCH(QString, url);
    const dm::AvatarSource source = dm::avatarSource(url);
    QTEST(int(source.kind), "kind");
    if (source.kind == dm::AvatarSource::Kind::bytes) QCOMPARE(source.bytes, QByteArray("hello"));
  }

  void titlesAndHiding() {
    Json conversations = parsed(R"([
      {"order_id":58,"customer_name":"Hof Meyer","other_username":"hof"},
      {"order_id":58,"customer_name":"Second","other_username":"hof"},
      {"order_id":null,"other_username":"anna"},
      {"order_id":null,"other_username":"sanne"}])");
    Json groups = parsed(R"([{"groupId":"g1","name":"Night Riders"},{"groupId":"g2"}])");
    QCOMPARE(dm::pinnedChatTitle("order_58", conversations, groups), QString("Hof Meyer"));
    QCOMPARE(dm::pinnedChatTitle("order_59", conversations, groups), QString("order_59"));
    QCOMPARE(dm::pinnedChatTitle("order_x", conversations, groups), QString("order_x"));
    QCOMPARE(dm::pinnedChatTitle("g1", conversations, groups), QString("Night Riders"));
    QCOMPARE(dm::pinnedChatTitle("g2", conversations, groups), QString("g2"));
    QCOMPARE(dm::hiddenChatTitle("order_58", "Order #"), QString("Order #58"));
    QCOMPARE(dm::hiddenChatTitle("direct_anna", "Order #"), QString("direct_anna"));

    dm::removeChat("order_x", conversations, groups);
    QCOMPARE(conversations.size(), std::size_t(4));
    dm::removeChat("order_58", conversations, groups);
    QCOMPARE(conversations.size(), std::size_t(2));
    dm::removeChat("direct_anna", conversations, groups);
    QCOMPARE(conversations.size(), std::size_t(1));
    QCOMPARE(conversations[0].value("other_username", ""), std::string("sanne"));
    dm::removeChat("g1", conversations, groups);
    QCOMPARE(groups.size(), std::size_t(1));
    QCOMPARE(conversations.size(), std::size_t(1));
  }
};

TELLUMO_TEST_MAIN(TestMovexaMessagesRules)
#include "test_movexa_messages_rules.moc"
