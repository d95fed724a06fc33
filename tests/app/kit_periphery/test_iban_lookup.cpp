#include "support/test_main.h"
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "shared/widgets/iban_lookup.h"
#include "shared/widgets/payment_input_formatters.h"
#include "support/devserver_fixture.h"
#include "support/test_config.h"

using namespace tellumo::app;
using tellumo::Json;
using tellumo::devserver::Fault;

namespace {

constexpr const char* kRoute = "/iban/validate/:ibanCode";
const QString kFrench = QStringLiteral("FR1420041010050500013M02606");
const QString kDutch = QStringLiteral("NL91ABNA0417164300");
const QString kItalian = QStringLiteral("IT60X0542811101000000123456");

// What one IBAN field hears.
struct Heard {
  QStringList banks;
  QStringList bics;
};

IbanInputFormatter formatterFor(QObject* context, Heard& heard) {
  return IbanInputFormatter(
      context, [&heard](const QString& b) { heard.banks << b; },
      [&heard](const QString& b) { heard.bics << b; });
}

// Types `iban` into the field one character at a time with no pause.
void typeInto(const IbanInputFormatter& hook, const QString& iban) {
  QuillonEditValue value;
  for (int n = 1; n <= iban.size(); ++n) value = hook(value, {iban.left(n), n});
}

void paste(const IbanInputFormatter& hook, const QString& iban) {
  (void)hook({}, {iban, static_cast<int>(iban.size())});
}

}  // namespace

// The online bank lookup of the IBAN fields against the stand-in service on loopback:
// debounce, cache, failures, and fields that go away while a lookup runs.
class TestIbanLookup : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void oneRequestPerPause();
  void localBankNeedsNoRequest();
  void answeredIbanServedFromCache();
  void newerEditReplacesPendingLookup();
  void failuresAreSilentAndNotRetriedWhileLast_data();
  void failuresAreSilentAndNotRetriedWhileLast();
  void fieldGoneBeforeRequestStarts();
  void fieldGoneWhileRequestRuns();
  void standInChecksIbans_data();
  void standInChecksIbans();

 private:
  [[nodiscard]] int requests() const { return _server->server().requestCount(kRoute); }
  bool waitForLookup(int ms = 3000) { return _finished->wait(ms); }

  std::unique_ptr<tellumo::test::DevServerFixture> _server;
  std::unique_ptr<tellumo::test::TestConfig> _config;
  std::unique_ptr<QSignalSpy> _finished;
};

void TestIbanLookup::initTestCase() {
  // One server for the suite: stopping one waits for the process-wide manager's idle
  // connections.
  _server = std::make_unique<tellumo::test::DevServerFixture>();
  QVERIFY2(_server->isRunning(), qPrintable(_server->error()));
  _config = std::make_unique<tellumo::test::TestConfig>(_server->baseUrl());
}

void TestIbanLookup::cleanupTestCase() {
  _config.reset();
  _server.reset();
}

// Every case starts with an empty cache, no last lookup, no faults and short waits.
void TestIbanLookup::init() {
  IbanLookup::instance().reset();
  IbanLookup::instance().setDebounceMs(40);
  IbanLookup::instance().setTimeoutMs(500);
  _server->server().clearFaults();
  _finished = std::make_unique<QSignalSpy>(&IbanLookup::instance(), &IbanLookup::lookupFinished);
}

void TestIbanLookup::cleanup() {
  // A lookup still in flight must not outlive its case's callbacks.
  QTRY_VERIFY_WITH_TIMEOUT(!IbanLookup::instance().isPending(), 2000);
  QTest::qWait(20);
  IbanLookup::instance().reset();
  _finished.reset();
}

void TestIbanLookup::oneRequestPerPause() {
  QObject field;
  Heard heard;
  const IbanInputFormatter hook = formatterFor(&field, heard);
  const int before = requests();

  // Typed without a pause: a single lookup, 450 ms (here 40) after the last edit.
  typeInto(hook, kFrench.left(14));
  QTest::qWait(80);
  QCOMPARE(requests(), before);  // fewer than 15 characters never ask
  typeInto(hook, kFrench);
  QVERIFY(IbanLookup::instance().isPending());
  QVERIFY(waitForLookup());
  QCOMPARE(requests(), before + 1);
  QCOMPARE(heard.banks, QStringList{"La Banque Postale"});
  QCOMPARE(heard.bics, QStringList{"PSSTFRPPXXX"});
  QCOMPARE(IbanLookup::instance().cached(kFrench),
           (IbanBankRecord{"La Banque Postale", "PSSTFRPPXXX"}));

  // Typed with pauses: one request for each IBAN the pauses leave behind.
  const QString partial = kItalian.left(15);
  (void)hook({}, {partial, 15});
  QVERIFY(waitForLookup());
  (void)hook({}, {kItalian.left(16), 16});
  QVERIFY(waitForLookup());
  QCOMPARE(requests(), before + 3);
}

void TestIbanLookup::localBankNeedsNoRequest() {
  QObject field;
  Heard heard;
  const int before = requests();
  paste(formatterFor(&field, heard), QStringLiteral("de89-3704 0044.0532 0130 00"));
  QTest::qWait(100);
  QCOMPARE(heard.banks, QStringList{"Commerzbank"});
  QVERIFY(heard.bics.isEmpty());
  QCOMPARE(requests(), before);
  QVERIFY(!IbanLookup::instance().isPending());
}

void TestIbanLookup::answeredIbanServedFromCache() {
  QObject field;
  Heard heard;
  const IbanInputFormatter hook = formatterFor(&field, heard);
  paste(hook, kFrench);
  QVERIFY(waitForLookup());
  const int afterFirst = requests();

  // Entered again while it is still the last lookup: the bank and BIC show again at once,
  // without another request.
  paste(hook, kFrench);
  QCOMPARE(heard.banks, (QStringList{"La Banque Postale", "La Banque Postale"}));
  QCOMPARE(heard.bics, (QStringList{"PSSTFRPPXXX", "PSSTFRPPXXX"}));

  // After a lookup of another IBAN, the same.
  paste(hook, kDutch);
  QVERIFY(waitForLookup());
  QCOMPARE(heard.banks.last(), QStringLiteral("ABN AMRO Bank"));
  paste(hook, kFrench);
  QCOMPARE(heard.banks.last(), QStringLiteral("La Banque Postale"));
  QTest::qWait(100);
  QCOMPARE(requests(), afterFirst + 1);
}

void TestIbanLookup::newerEditReplacesPendingLookup() {
  QObject first;
  QObject second;
  Heard heardFirst;
  Heard heardSecond;
  paste(formatterFor(&first, heardFirst), kFrench);
  // Another field, before the first one's lookup has started: only the newer one runs.
  paste(formatterFor(&second, heardSecond), kDutch);
  const int before = requests();
  QVERIFY(waitForLookup());
  QTest::qWait(100);
  QCOMPARE(requests(), before + 1);
  QCOMPARE(_finished->size(), 1);
  QCOMPARE(_finished->first().first().toString(), kDutch);
  QVERIFY(heardFirst.banks.isEmpty());
  QCOMPARE(heardSecond.banks, QStringList{"ABN AMRO Bank"});
  QVERIFY(!IbanLookup::instance().cached(kFrench));
}

void TestIbanLookup::failuresAreSilentAndNotRetriedWhileLast_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("delayMs");
  QTest::addColumn<bool>("truncate");
  QTest::addColumn<QString>("replaceBody");
  QTest::addColumn<QString>("iban");

  QTest::newRow("server error") << 500 << 0 << false << "" << kFrench;
  QTest::newRow("slower than the time-out") << 0 << 900 << false << "" << kFrench;
  QTest::newRow("truncated body") << 0 << 0 << true << "" << kFrench;
  QTest::newRow("error page instead of json") << 0 << 0 << false << "<html>busy</html>" << kFrench;
  // The stand-in refuses what is not an IBAN at all with a 400.
  QTest::newRow("refused as no iban") << 0 << 0 << false << ""
                                      << "FRXX2004101005050";
}

void TestIbanLookup::failuresAreSilentAndNotRetriedWhileLast() {
  QFETCH(int, status);
  QFETCH(int, delayMs);
  QFETCH(bool, truncate);
  QFETCH(QString, replaceBody);
  QFETCH(QString, iban);

  Fault fault;
  fault.status = status;
  fault.delayMs = delayMs;
  fault.truncateBody = truncate;
  if (!replaceBody.isEmpty()) fault.replaceBody = replaceBody.toStdString();
  if (status || delayMs || truncate || !replaceBody.isEmpty())
    _server->server().setFault(kRoute, fault);

  QObject field;
  Heard heard;
  const IbanInputFormatter hook = formatterFor(&field, heard);
  const int before = requests();
  paste(hook, iban);
  QVERIFY(waitForLookup());
  QVERIFY(heard.banks.isEmpty());
  QVERIFY(heard.bics.isEmpty());
  QVERIFY(!IbanLookup::instance().cached(iban));
  QCOMPARE(requests(), before + 1);

  // Still the last one started: not asked again.
  paste(hook, iban);
  QTest::qWait(100);
  QCOMPARE(requests(), before + 1);

  // Once another IBAN has been looked up it is tried again, and now it may succeed.
  _server->server().clearFaults();
  paste(hook, kDutch);
  QVERIFY(waitForLookup());
  paste(hook, iban);
  QVERIFY(waitForLookup());
  QCOMPARE(requests(), before + 3);
}

void TestIbanLookup::fieldGoneBeforeRequestStarts() {
  auto* form = new QLabel;
  const int before = requests();
  {
    const IbanInputFormatter hook(
        form, [form](const QString& b) { form->setText(b); },
        [form](const QString& b) { form->setToolTip(b); });
    paste(hook, kFrench);
  }
  delete form;
  QVERIFY(waitForLookup());
  QTest::qWait(50);
  // Nobody is left to hear it, so nothing is asked.
  QCOMPARE(requests(), before);
}

void TestIbanLookup::fieldGoneWhileRequestRuns() {
  Fault slow;
  slow.delayMs = 150;
  _server->server().setFault(kRoute, slow);
  auto* form = new QLabel;
  const int before = requests();
  // The callbacks write into the form: with the form gone that would be a use-after-free.
  const IbanInputFormatter hook(
      form, [form](const QString& b) { form->setText(b); },
      [form](const QString& b) { form->setToolTip(b); });
  paste(hook, kFrench);
  QTRY_COMPARE_WITH_TIMEOUT(requests(), before + 1, 2000);
  delete form;
  QVERIFY(waitForLookup());
  // The answer is kept for the next field that asks.
  QCOMPARE(IbanLookup::instance().cached(kFrench)->bic, QStringLiteral("PSSTFRPPXXX"));
}

void TestIbanLookup::standInChecksIbans_data() {
  QTest::addColumn<QString>("iban");
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<QString>("bank");
  QTest::addColumn<QString>("bic");

  QTest::newRow("de valid") << "DE89370400440532013000" << 200 << true << "Commerzbank"
                            << "COBADEFFXXX";
  QTest::newRow("de wrong check digits") << "DE88370400440532013000" << 200 << false << ""
                                         << "";
  QTest::newRow("fr valid with a letter") << kFrench << 200 << true << "La Banque Postale"
                                          << "PSSTFRPPXXX";
  QTest::newRow("nl valid") << kDutch << 200 << true << "ABN AMRO Bank"
                            << "ABNANL2AXXX";
  QTest::newRow("gb valid") << "GB29NWBK60161331926819" << 200 << true
                            << "National Westminster Bank"
                            << "NWBKGB2LXXX";
  QTest::newRow("gb swapped digits") << "GB29NWBK60161331926891" << 200 << false << ""
                                     << "";
  QTest::newRow("es valid") << "ES9121000418450200051332" << 200 << true << "CaixaBank"
                            << "CAIXESBBXXX";
  QTest::newRow("it valid, bank unknown") << kItalian << 200 << true << ""
                                          << "";
  QTest::newRow("be valid, bank unknown") << "BE68539007547034" << 200 << true << ""
                                          << "";
  QTest::newRow("at valid, bank unknown") << "AT611904300234573201" << 200 << true << ""
                                          << "";
  QTest::newRow("nl one character short") << "NL91ABNA041716430" << 200 << false << ""
                                          << "";
  QTest::newRow("lower case is read") << "nl91abna0417164300" << 200 << true << "ABN AMRO Bank"
                                      << "ABNANL2AXXX";
  QTest::newRow("not an iban") << "1234567890123456" << 400 << false << ""
                               << "";
  QTest::newRow("punctuation") << "NL91-ABNA-0417164300" << 400 << false << ""
                               << "";
}

void TestIbanLookup::standInChecksIbans() {
  QFETCH(QString, iban);
  QFETCH(int, status);
  QFETCH(bool, valid);
  QFETCH(QString, bank);
  QFETCH(QString, bic);

  QNetworkAccessManager manager;
  QNetworkReply* reply =
      manager.get(QNetworkRequest(_server->url("/iban/validate/" + iban + "?getBIC=true")));
  QSignalSpy done(reply, &QNetworkReply::finished);
  QVERIFY(done.wait(3000));
  QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
  const QByteArray body = reply->readAll();
  reply->deleteLater();
  const Json json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
  QVERIFY(json.is_object());
  if (status != 200) {
    QVERIFY(json.contains("error"));
    return;
  }
  QCOMPARE(json.value("valid", !valid), valid);
  const Json& data = json["bankData"];
  QVERIFY(data.is_object());
  QCOMPARE(QString::fromStdString(data.value("name", std::string())), bank);
  QCOMPARE(QString::fromStdString(data.value("bic", std::string())), bic);
}

TELLUMO_TEST_MAIN(TestIbanLookup)
#include "test_iban_lookup.moc"
