// The stand-in's driver money routes over real HTTP: only the caller's own credits, payouts and
// invoices, an invoice that is a readable one-page PDF naming its payout, and an instant payout
// that empties the balance once.
#include <QBuffer>
#include <QPdfDocument>
#include <QtTest>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"

using namespace tellumo;
using namespace tellumo::test;

class TestDevserverMovexaEarnings final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  HttpProbe _probe;

  // An empty name means signed out and gives no headers. The pointer is read at once, so it must
  // not be null.
  Headers as(const char* who) {
    if (!*who) return {};
    return {{"Authorization", _server->bearerHeader(who)}};
  }
  QUrl url(const QString& path) { return _server->url(path); }

 private slots:
  void init() {
    // A fresh stand-in with the checked-in fixtures.
    _server = std::make_unique<DevServerFixture>();
    QVERIFY(_server->isRunning());
  }
  void cleanup() { _server.reset(); }

  void callers_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("status");
    QTest::addRow("own credits by id") << QByteArray("GET") << "/api/movexa/driver/2001/waiting-charges"
                                       << QByteArray() << "demo.driver" << 200;
    QTest::addRow("another's credits") << QByteArray("GET") << "/api/movexa/driver/2002/waiting-charges"
                                       << QByteArray() << "demo.driver" << 403;
    QTest::addRow("credits signed out") << QByteArray("GET") << "/api/movexa/driver/2001/waiting-charges"
                                        << QByteArray() << "" << 401;
    // The seller asks under its own id and is still refused: the role decides before the id can
    // match.
    QTest::addRow("credits as a seller") << QByteArray("GET") << "/api/movexa/driver/1001/waiting-charges"
                                         << QByteArray() << "demo.seller" << 403;
    QTest::addRow("own history") << QByteArray("GET") << "/api/movexa/payout-history/demo.driver"
                                 << QByteArray() << "demo.driver" << 200;
    QTest::addRow("another's history") << QByteArray("GET") << "/api/movexa/payout-history/sanne.driver"
                                       << QByteArray() << "demo.driver" << 403;
    QTest::addRow("unknown invoice") << QByteArray("GET") << "/api/movexa/payout/4711/invoice"
                                     << QByteArray() << "demo.driver" << 404;
    // The demo driver can fetch this same invoice in a later case, so the 403 is about the caller
    // and not about a missing payout.
    QTest::addRow("invoice as a seller") << QByteArray("GET") << "/api/movexa/payout/9104/invoice"
                                         << QByteArray() << "demo.seller" << 403;
    QTest::addRow("payout for another") << QByteArray("POST") << "/api/movexa/payout/instant"
                                        << QByteArray(R"({"username":"sanne.driver"})")
                                        << "demo.driver" << 403;
    // An empty object is still a body of two bytes, so it goes out as JSON and the missing name is
    // what gets refused.
    QTest::addRow("payout without a name") << QByteArray("POST") << "/api/movexa/payout/instant"
                                           << QByteArray(R"({})") << "demo.driver" << 400;
  }
  void callers() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, who);
    QFETCH(int, status);
    // The temporary from toUtf8() lives to the end of this statement, by which time as() has
    // finished with the pointer.
    Headers headers = as(who.toUtf8().constData());
    // GET rows have no body and therefore declare no type.
    if (!body.isEmpty()) headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const HttpResult reply = _probe.send(method, url(path), body, headers);
    QCOMPARE(reply.status, status);
    // A refusal also has to explain itself in JSON, not only by its status.
    if (status != 200) QVERIFY(reply.json().contains("error"));
  }

  void creditsAndHistoryHoldTheDemoKinds() {
    const Json credits =
        _probe.get(url("/api/movexa/driver/demo.driver/waiting-charges"), as("demo.driver")).json();
    QCOMPARE(credits.value("success", false), true);
    // A reference into credits, which has to stay alive as long as the charges are read.
    const Json& charges = credits["charges"];
    QCOMPARE(charges.size(), std::size_t(4));
    QCOMPARE(credits["totalCredits"].get<double>(), 13.5);
    // Each flag records whether at least one charge is of that kind. The demo data must hold all
    // four kinds, but one charge may stand for several, and their order does not matter.
    bool paid = false, pending = false, noDate = false, noRate = false;
    for (const Json& c : charges) {
      paid = paid || c.value("waiting_charges_paid", Json(false)) == Json(true);
      // A charge without the member counts as pending, because false is the default.
      pending = pending || c.value("waiting_charges_paid", Json(false)) == Json(false);
      noDate = noDate || !c.contains("order_date");
      noRate = noRate || !c.contains("waiting_rate_per_hour");
    }
    QVERIFY(paid && pending && noDate && noRate);

    const Json history =
        _probe.get(url("/api/movexa/payout-history/demo.driver"), as("demo.driver")).json();
    QCOMPARE(history.value("success", false), true);
    const Json& payouts = history["data"]["payouts"];
    QStringList statuses;
    bool onlyPayoutId = false;
    for (const Json& p : payouts) {
      statuses << QString::fromStdString(p.value("status", ""));
      // Looks for a payout that has only "payout_id"; the invoice case below asks for one of that
      // kind as well.
      onlyPayoutId = onlyPayoutId || (!p.contains("id") && p.contains("payout_id"));
    }
    // Compares the order too, so a history that is sorted differently fails even with the same
    // entries.
    QCOMPARE(statuses, QStringList({"completed", "pending", "failed", "in_transit"}));
    QVERIFY(onlyPayoutId);
  }

  // A payout can be named by a number, by a text or by its payout_id, and the invoice must repeat
  // the id just as it was asked for.
  void invoiceIsAOnePagePdfNamingThePayout_data() {
    QTest::addColumn<QString>("id");
    QTest::addRow("by id") << "9104";
    QTest::addRow("text id") << "po_9087";
    QTest::addRow("payout_id only") << "77";
  }
  void invoiceIsAOnePagePdfNamingThePayout() {
    QFETCH(QString, id);
    const HttpResult reply =
        _probe.get(url("/api/movexa/payout/" + id + "/invoice"), as("demo.driver"));
    QCOMPARE(reply.status, 200);
    // Only the start is compared, so parameters after the type are allowed.
    QVERIFY(reply.contentType.startsWith("application/pdf"));
    // QBuffer needs an array it may write to, and reply is const, hence the copy. The document is
    // declared after the bytes and the buffer, so it is destroyed while the device it reads from
    // still exists.
    QByteArray bytes = reply.body;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Checked before the pages, since a document that failed to load has no page count or text
    // worth comparing.
    QCOMPARE(document.error(), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), 1);
    QVERIFY2(document.getAllText(0).text().contains("Payout " + id),
             qPrintable(document.getAllText(0).text()));
  }

  // The payout names the driver by user name and the earnings by 2001; both must lead to the same
  // balance.
  void instantPayoutEmptiesTheBalanceOnce() {
    const Headers headers{{"Authorization", _server->bearerHeader("demo.driver")}};
    const HttpResult first = _probe.postJson(url("/api/movexa/payout/instant"),
                                             R"({"username":"demo.driver"})", headers);
    QCOMPARE(first.status, 200);
    QCOMPARE(first.json().value("success", false), true);
    QCOMPARE(first.json()["amount"].get<double>(), 412.75);
    const Json earnings =
        _probe.get(url("/api/movexa/driver/2001/earnings"), headers).json();
    // QCOMPARE allows doubles a relative difference, which shrinks to nothing at zero, so a
    // remaining fraction of a cent would fail.
    QCOMPARE(earnings["balance"]["available"].get<double>(), 0.0);
    const Json history = _probe.get(url("/api/movexa/payout-history/demo.driver"), headers).json();
    // The new payout has to be at the front, ahead of those that were there before.
    QCOMPARE(history["data"]["payouts"][0]["amount"].get<double>(), 412.75);

    const HttpResult second = _probe.postJson(url("/api/movexa/payout/instant"),
                                              R"({"username":"demo.driver"})", headers);
    // Nothing is left after the first payout, so the same request now has to fail instead of
    // paying the amount again.
    QCOMPARE(second.status, 400);
    QCOMPARE(second.json().value("error", ""), std::string("No balance available for payout"));
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestDevserverMovexaEarnings)
#include "test_devserver_movexa_earnings.moc"
