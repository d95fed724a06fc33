// The reply mutator and the stand-in's mutation mode: the same seed gives the same reply, every
// kind of edit occurs, sizes stay within the limits, and over HTTP every JSON reply is rewritten
// with its status kept until the mode is switched off.
#include <QTest>
#include <set>
#include <string>

#include "http_probe.h"
#include "support/devserver_fixture.h"
#include "support/test_main.h"
#include "tellumo/devserver/json_mutator.h"

using namespace tellumo;
using namespace tellumo::devserver;
using namespace tellumo::test;

namespace {

// The checks further down rely on two details: the first order's id is the number 1042, and the
// second order's amount is the text "12". Changing either means changing
// everyKindOfEditWithinTheLimits with it.
Json sampleReply() {
  return Json::parse(R"({"success": true, "orders": [
      {"id": 1042, "status": "pending", "amount": 25.5, "items": [{"name": "Apples", "qty": 2}]},
      {"id": "1043", "status": "delivered", "amount": "12", "paid": true, "notes": null}],
      "stats": {"total": 2, "revenue": 37.5}})");
}

// The longest text and the longest list anywhere in `value`.
void measure(const Json& value, std::size_t& longestText, std::size_t& longestList) {
  if (value.is_string()) {
    // Both counters are only ever raised, so the caller sets them to zero before each measurement.
    longestText = std::max(longestText, value.get_ref<const std::string&>().size());
  } else if (value.is_array() || value.is_object()) {
    if (value.is_array()) longestList = std::max(longestList, value.size());
    // Walking an object gives its member values, so the length of a key and the number of members
    // in an object are not measured.
    for (const Json& member : value) measure(member, longestText, longestList);
  }
}

}  // namespace

// The class has no fields and each server test starts servers of its own, so the slots can run
// alone or in any order.
class TestJsonMutator final : public QObject {
  Q_OBJECT

 private slots:
  void sameSeedSameReply();
  void everyKindOfEditWithinTheLimits();
  void serverRewritesJsonRepliesUntilSwitchedOff();
  void serverRepliesRepeatForTheSameSeed();
};

void TestJsonMutator::sameSeedSameReply() {
  const Json input = sampleReply();
  std::set<std::string> distinct;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    // mutateJson edits its argument in place, so each run gets its own copy of the input.
    Json first = input;
    Json second = input;
    const auto firstReport = mutateJson(first, seed);
    const auto secondReport = mutateJson(second, seed);
    // The printed texts are compared because Json's == takes 5 and 5.0 as equal, while dump()
    // prints them differently.
    QCOMPARE(first.dump(), second.dump());
    QCOMPARE(firstReport, secondReport);
    QVERIFY(!firstReport.empty());
    distinct.insert(first.dump());
  }
  // Seeds pick different edits: nearly every seed gives a reply of its own.
  QVERIFY2(distinct.size() > 150, qPrintable(QString::number(distinct.size())));
  // Changing only the last number or only the path must change the seed, and the same three
  // arguments must give the same seed again.
  QVERIFY(replySeed(7, "/api/business/orders", 0) != replySeed(7, "/api/business/orders", 1));
  QVERIFY(replySeed(7, "/api/business/orders", 0) != replySeed(7, "/api/wallet", 0));
  QCOMPARE(replySeed(7, "/api/wallet", 3), replySeed(7, "/api/wallet", 3));
}

void TestJsonMutator::everyKindOfEditWithinTheLimits() {
  const MutationLimits limits{
      .maxEdits = 3, .hugeStringBytes = 4096, .hugeArrayBytes = 64 * 1024, .hugeArrayItems = 300};
  const Json input = sampleReply();
  std::set<std::string> kinds;
  bool sawTextForNumber = false;
  bool sawNumberForText = false;
  bool sawObjectForArray = false;
  for (std::uint64_t seed = 0; seed < 3000; ++seed) {
    Json value = input;
    const auto report = mutateJson(value, seed, limits);
    // This check also keeps report.front() valid in the messages below.
    QVERIFY(report.size() >= 1 && report.size() <= 3);
    // A report line ends in ": " and the kind of edit, and the kind is what follows the first ":
    // ". In a line without that separator, npos + 2 wraps to 1, so the line would enter the set
    // without its first character.
    for (const std::string& line : report) kinds.insert(line.substr(line.find(": ") + 2));
    std::size_t longestText = 0;
    std::size_t longestList = 0;
    measure(value, longestText, longestList);
    // The 64 bytes are slack above the limit, so with 4096 set here a text of up to 4160 bytes
    // passes.
    QVERIFY2(longestText <= limits.hugeStringBytes + 64, report.front().c_str());
    QVERIFY2(longestList <= limits.hugeArrayItems, report.front().c_str());
    // Still one JSON document that prints and reads back the same.
    QCOMPARE(Json::parse(value.dump()).dump(), value.dump());
    // An edit may have replaced the root, the list or a single order, so each level's type is
    // checked before it is read.
    if (value.is_object() && value.contains("orders")) {
      const Json& orders = value["orders"];
      if (orders.is_object()) sawObjectForArray = true;
      if (orders.is_array() && !orders.empty() && orders[0].is_object()) {
        // value() returns a copy, which the reference keeps alive. If the id was removed the copy
        // is null and the text check below is false.
        const Json& id = orders[0].value("id", Json());
        if (id.is_string() && id.get<std::string>() == "1042") sawTextForNumber = true;
      }
      if (orders.is_array() && orders.size() > 1 && orders[1].is_object()) {
        const Json& amount = orders[1].value("amount", Json());
        // Comparing as double accepts the number whether it was stored as 12 or as 12.0.
        if (amount.is_number() && amount.get<double>() == 12) sawNumberForText = true;
      }
    }
  }
  const std::set<std::string> expected = {"missing",
                                          "null",
                                          "empty",
                                          "other type",
                                          "number as text or text as number",
                                          "odd number",
                                          "huge text",
                                          "huge array",
                                          "array for object or the reverse"};
  // Comparing whole sets fails for a kind that never occurred and also for one that is not listed
  // here.
  QCOMPARE(kinds, expected);
  QVERIFY(sawTextForNumber);
  QVERIFY(sawNumberForText);
  QVERIFY(sawObjectForArray);
}

void TestJsonMutator::serverRewritesJsonRepliesUntilSwitchedOff() {
  // The seed in the options has mutation running from the first request.
  DevServerFixture server(DevServerOptions{.mutateSeed = 11});
  QVERIFY(server.isRunning());
  HttpProbe probe;
  // The unedited health reply. The last check of this test compares it with a real reply, so a
  // change to the endpoint shows up there.
  const Json plain = Json::parse(R"({"status":"ok","success":true,"service":"tellumo-devserver"})");
  int changed = 0;
  for (int i = 0; i < 20; ++i) {
    const HttpResult health = probe.get(server.url(QStringLiteral("/api/health")));
    QCOMPARE(health.status, 200);
    QVERIFY(!health.json().is_discarded());
    if (health.json() != plain) ++changed;
  }
  QCOMPARE(changed, 20);
  // A refusal keeps its status; only its body is rewritten.
  const HttpResult refused = probe.get(server.url(QStringLiteral("/api/business/orders")));
  QCOMPARE(refused.status, 401);
  QVERIFY(!refused.json().is_discarded());

  // An empty optional switches mutation off on the running server, with no restart.
  server.server().setMutation(std::nullopt);
  QCOMPARE(probe.get(server.url(QStringLiteral("/api/health"))).json(), plain);
}

void TestJsonMutator::serverRepliesRepeatForTheSameSeed() {
  auto bodies = [](std::uint64_t seed) {
    DevServerFixture server;
    // The header is taken before mutation is switched on, so no rewriting can affect it.
    const QByteArray bearer = server.bearerHeader("demo.seller");
    server.server().setMutation(seed);
    HttpProbe probe;
    QList<QByteArray> seen;
    for (int i = 0; i < 5; ++i) {
      seen << probe
                  .get(server.url(QStringLiteral("/api/business/orders")),
                       {{"Authorization", bearer}})
                  .body;
    }
    return seen;
  };
  const QList<QByteArray> first = bodies(5);
  // The second run uses a new server. The raw bodies are compared, so member order and the
  // spelling of numbers must repeat as well.
  QCOMPARE(bodies(5), first);
  QVERIFY(bodies(6) != first);
}

TELLUMO_TEST_GUILESS_MAIN(TestJsonMutator)
#include "test_json_mutator.moc"
