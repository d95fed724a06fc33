// The stand-in's driver messages over real HTTP: callers only read and change their own chats
// and blocks, summaries count the unread messages, and block and unblock answer as clients expect.
#include <QtTest>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"

using namespace tellumo;
using namespace tellumo::test;

class TestDevserverDriverMessages final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  HttpProbe _probe;

  Headers as(const char* who) { return {{"Authorization", _server->bearerHeader(who)}}; }
  QUrl url(const QString& path) { return _server->url(path); }

  Json summaryOf(const Json& summaries, const std::string& partner) {
    for (const Json& s : summaries) {
      if (s.value("other_username", "") == partner) return s;
    }
    return Json();
  }

 private slots:
  void init() {
    // A fresh stand-in with the checked-in fixtures.
    _server = std::make_unique<DevServerFixture>();
    QVERIFY(_server->isRunning());
  }
  void cleanup() { _server.reset(); }

  void callersAndTheirNames_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("who");  // "" signed out
    QTest::addColumn<int>("status");
    QTest::addRow("own summaries") << QByteArray("GET") << "/api/messages/user/demo.driver"
                                   << QByteArray() << "demo.driver" << 200;
    QTest::addRow("another's summaries") << QByteArray("GET") << "/api/messages/user/demo.seller"
                                         << QByteArray() << "demo.driver" << 403;
    QTest::addRow("signed out") << QByteArray("GET") << "/api/messages/user/demo.driver"
                                << QByteArray() << "" << 401;
    QTest::addRow("another's blocks") << QByteArray("GET") << "/api/blocked-users/demo.seller"
                                      << QByteArray() << "demo.driver" << 403;
    QTest::addRow("block as another")
        << QByteArray("POST") << "/api/blocked-users/block"
        << QByteArray(R"({"blocker_id":"demo.seller","blocked_id":"anna.koster"})") << "demo.driver"
        << 403;
    QTest::addRow("unblock as another")
        << QByteArray("POST") << "/api/blocked-users/unblock"
        << QByteArray(R"({"blocker_id":"demo.seller","blocked_id":"spam.caller"})") << "demo.driver"
        << 403;
    QTest::addRow("block without a name")
        << QByteArray("POST") << "/api/blocked-users/block"
        << QByteArray(R"({"blocker_id":"demo.driver"})") << "demo.driver" << 400;
    QTest::addRow("profile by name") << QByteArray("GET") << "/api/users/profile/anna.koster"
                                     << QByteArray() << "demo.driver" << 200;
    QTest::addRow("profile by e-mail")
        << QByteArray("GET") << "/api/users/profile-by-email/anna%40buyers.example" << QByteArray()
        << "demo.driver" << 200;
    QTest::addRow("driver by e-mail")
        << QByteArray("GET") << "/api/driver/user-data-by-email/sanne%40drivers.example"
        << QByteArray() << "demo.driver" << 200;
    QTest::addRow("another's direct chat")
        << QByteArray("GET") << "/api/messages/direct/demo.seller/anna.koster" << QByteArray()
        << "demo.driver" << 403;
    QTest::addRow("another's order chat")
        << QByteArray("GET") << "/api/messages/orders/5203/messages" << QByteArray()
        << "demo.seller" << 403;
    QTest::addRow("another's shared orders")
        << QByteArray("GET") << "/api/messages/shared-orders/demo.seller/hof.meyer" << QByteArray()
        << "demo.driver" << 403;
    QTest::addRow("direct as another sender")
        << QByteArray("POST") << "/api/messages/direct"
        << QByteArray(R"({"sender":"demo.seller","receiver":"anna.koster","message_text":"hi"})")
        << "demo.driver" << 403;
    QTest::addRow("order post as another sender")
        << QByteArray("POST") << "/api/messages/orders/5203/messages"
        << QByteArray(R"({"sender":"demo.seller","receiver":"hof.meyer","message_text":"hi"})")
        << "demo.driver" << 403;
    QTest::addRow("another's read mark")
        << QByteArray("POST") << "/api/messages/direct/demo.seller/anna.koster/mark-read"
        << QByteArray() << "demo.driver" << 403;
    QTest::addRow("read mark of a foreign order")
        << QByteArray("POST") << "/api/messages/orders/5203/mark-read" << QByteArray()
        << "demo.seller" << 403;
    QTest::addRow("group chat") << QByteArray("GET") << "/api/groups/grp-night-riders/messages"
                                << QByteArray() << "demo.driver" << 200;
    QTest::addRow("group chat signed out")
        << QByteArray("GET") << "/api/groups/grp-night-riders/messages" << QByteArray() << ""
        << 401;
    QTest::addRow("group post")
        << QByteArray("POST") << "/api/groups/grp-night-riders/messages"
        << QByteArray(R"({"sender_id":"demo.driver","sender_type":"movexa","message_text":"hi"})")
        << "demo.driver" << 201;
    QTest::addRow("group post as another member")
        << QByteArray("POST") << "/api/groups/grp-night-riders/messages"
        << QByteArray(R"({"sender_id":"2011","sender_type":"movexa","message_text":"hi"})")
        << "demo.driver" << 403;
    QTest::addRow("group post without text")
        << QByteArray("POST") << "/api/groups/grp-night-riders/messages"
        << QByteArray(R"({"sender_id":"demo.driver","message_text":"  "})") << "demo.driver" << 400;
    QTest::addRow("unknown group")
        << QByteArray("GET") << "/api/groups/nope/messages" << QByteArray() << "demo.driver" << 404;
    QTest::addRow("unknown profile") << QByteArray("GET") << "/api/users/profile/nobody.here"
                                     << QByteArray() << "demo.driver" << 404;
  }
  void callersAndTheirNames() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, who);
    Headers headers;
    if (!who.isEmpty()) headers = as(who.toUtf8().constData());
    HttpResult reply = method == "GET" ? _probe.get(url(path), headers)
                                       : _probe.postJson(url(path), body, headers);
    QTEST(reply.status, "status");
  }

  void groupChatIsForMembers() {
    // A group the demo driver is not in: neither read nor written.
    _server->server().withState([](devserver::DevState& state) {
      state.movexaGroups.push_back(Json{{"groupId", "grp-other"},
                                        {"members", Json::array({Json{{"userId", "2011"}}})},
                                        {"messages", Json::array()}});
    });
    QCOMPARE(_probe.get(url("/api/groups/grp-other/messages"), as("demo.driver")).status, 403);
    QCOMPARE(_probe
                 .postJson(url("/api/groups/grp-other/messages"),
                           R"({"sender_id":"demo.driver","message_text":"hi"})", as("demo.driver"))
                 .status,
             403);
    // A member's post is stored as the driver's, and listed as the group's newest line.
    QCOMPARE(_probe
                 .postJson(url("/api/groups/grp-night-riders/messages"),
                           R"({"sender_id":"demo.driver","sender_type":"movexa",)"
                           R"("sender_name":"demo.driver","message_text":"On my way"})",
                           as("demo.driver"))
                 .status,
             201);
    const Json messages =
        _probe.get(url("/api/groups/grp-night-riders/messages"), as("demo.driver"))
            .json()["messages"];
    QCOMPARE(messages.back().value("message_text", ""), std::string("On my way"));
    QCOMPARE(messages.back().value("sender_type", ""), std::string("movexa"));
    const Json groups =
        _probe.get(url("/api/movexa-groups/user/demo.driver"), as("demo.driver")).json()["groups"];
    QCOMPARE(groups.front().value("lastMessage", ""), std::string("On my way"));
    QVERIFY(!groups.front().contains("messages"));
  }

  void summariesPerConversation() {
    const HttpResult reply = _probe.get(url("/api/messages/user/demo.driver"), as("demo.driver"));
    QCOMPARE(reply.status, 200);
    const Json summaries = reply.json().value("messages", Json::array());
    // One order chat with two unread messages from the seller's side.
    const Json order = summaryOf(summaries, "hof.meyer");
    QCOMPARE(order.value("order_id", Json()), Json(5203));
    QCOMPARE(order.value("message_count", Json()), Json(2));
    QCOMPARE(order.value("other_user_type", Json()), Json("business"));
    QCOMPARE(order.value("last_message", Json()), Json("Please bring the cooling blankets."));
    // A direct chat the driver wrote last in: nothing unread, null order.
    const Json direct = summaryOf(summaries, "sanne.visser");
    QVERIFY(direct.at("order_id").is_null());
    QCOMPARE(direct.value("message_count", Json()), Json(0));
    QCOMPARE(direct.value("other_user_type", Json()), Json("movexa"));
    // Newest first.
    QCOMPARE(summaries.front().value("other_username", ""), std::string("spam.caller"));
  }

  void conversationsAndReadMarks() {
    const auto get = [this](const QString& path) {
      return _probe.get(url(path), as("demo.driver")).json().value("messages", Json::array());
    };
    QCOMPARE(get("/api/messages/user/demo.driver/hof.meyer?order_id=5203").size(), std::size_t(2));
    QCOMPARE(get("/api/messages/orders/5203/messages").size(), std::size_t(2));
    QCOMPARE(get("/api/messages/direct/demo.driver/sanne.visser").size(), std::size_t(2));
    QCOMPARE(get("/api/messages/direct/demo.driver/sanne.visser?user_type=business").size(),
             std::size_t(0));
    const HttpResult shared =
        _probe.get(url("/api/messages/shared-orders/demo.driver/hof.meyer"), as("demo.driver"));
    QCOMPARE(shared.json().value("orders", Json()), Json::parse(R"([{"order_id":5203}])"));
    QCOMPARE(_probe.postJson(url("/api/messages/orders/5203/mark-read"), "{}", as("demo.driver"))
                 .json()
                 .value("marked", Json()),
             Json(2));
    const HttpResult sent = _probe.postJson(
        url("/api/messages/direct"),
        R"({"sender":"demo.driver","receiver":"anna.koster","message_text":"On my way","message_type":"text","sender_type":"movexa","receiver_type":"user"})",
        as("demo.driver"));
    QCOMPARE(sent.status, 201);
    const Json summaries = _probe.get(url("/api/messages/user/demo.driver"), as("demo.driver"))
                               .json()
                               .value("messages", Json::array());
    QCOMPARE(summaryOf(summaries, "hof.meyer").value("message_count", Json()), Json(0));
    QCOMPARE(summaryOf(summaries, "anna.koster").value("last_message", Json()), Json("On my way"));
  }

  void blockAndUnblockStatuses() {
    const auto blocked = [this] {
      return _probe.get(url("/api/blocked-users/demo.driver"), as("demo.driver"))
          .json()
          .value("blocked_users", Json::array());
    };
    QCOMPARE(blocked(), Json::array({"spam.caller"}));
    const QByteArray anna = R"({"blocker_id":"demo.driver","blocked_id":"anna.koster"})";
    QCOMPARE(_probe.postJson(url("/api/blocked-users/block"), anna, as("demo.driver")).status, 201);
    QCOMPARE(blocked(), Json::array({"spam.caller", "anna.koster"}));
    QCOMPARE(_probe.postJson(url("/api/blocked-users/unblock"), anna, as("demo.driver")).status,
             200);
    QCOMPARE(_probe.postJson(url("/api/blocked-users/unblock"), anna, as("demo.driver")).status,
             404);
    QCOMPARE(blocked(), Json::array({"spam.caller"}));
    // The seller's blocks are the seller's own.
    const HttpResult seller = _probe.get(url("/api/blocked-users/demo.seller"), as("demo.seller"));
    QCOMPARE(seller.json().value("blocked_users", Json::array()),
             Json::array({"spam.trader", "late.buyer"}));
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestDevserverDriverMessages)
#include "test_devserver_driver_messages.moc"
