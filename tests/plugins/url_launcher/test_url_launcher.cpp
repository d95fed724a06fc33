/*
 * Checks which links the URL launcher plug-in passes on to the browser, what it answers and what
 * it logs. initTestCase() sets up one engine for the whole suite; init() then gives each case a
 * recorder in place of the browser and a message handler that collects the log lines. A test calls
 * through UrlLauncher, or through a raw ChannelClient for malformed calls, and compares the answer
 * with what arrived in _opened and capturedLines().
 */
#include "support/test_main.h"
#include <QList>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <memory>

#include "shared/platform/channel_client.h"
#include "shared/platform/url_launcher_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"
#include "url_launcher/url_launcher_plugin.h"
#include "url_launcher/url_launcher_test_hooks.h"

using tellumo::app::ChannelClient;
using tellumo::app::MethodResponse;
using tellumo::app::PlatformChannels;
using tellumo::app::UrlLauncher;
using tellumo::engine::Engine;
using tellumo::plugins::UrlLauncherTestHooks;
namespace support = tellumo::test;

namespace {

// A Qt message handler is a plain function without a context pointer, so the lines live in a
// static that the handler and the tests can both reach.
QStringList& capturedLines() {
  static QStringList lines;
  return lines;
}

// Takes messages of every severity, so a stray debug line also counts as output in the checks
// below.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  capturedLines().append(message);
}

}  // namespace

class TestUrlLauncher final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void safetyRule_data();
  void safetyRule();
  void everyModeOpensTheBrowser_data();
  void everyModeOpensTheBrowser();
  void browserFailureAnswersFalse();
  void malformedCallsAreErrors_data();
  void malformedCallsAreErrors();

 private:
  std::unique_ptr<Engine> _engine;
  QList<QUrl> _opened;
  bool _openResult = true;
  // The handler that init() replaced; cleanup() has to put it back, or later messages of Qt Test
  // would end up in capturedLines().
  QtMessageHandler _previousHandler = nullptr;
};

void TestUrlLauncher::initTestCase() {
  _engine = Engine::createWithoutApplication();
  tellumo::plugins::UrlLauncherPluginRegisterWithRegistrar(
      _engine->GetRegistrarForPlugin(tellumo::plugins::kUrlLauncherPlugin));
  PlatformChannels::setMessenger(_engine->messenger());
}

// Every test starts with an empty recorder in place of the browser and an empty console.
void TestUrlLauncher::init() {
  _opened.clear();
  _openResult = true;
  // The recorder reads _openResult when it is called, so a test can still change the browser's
  // answer after init().
  UrlLauncherTestHooks::setOpener([this](const QUrl& url) {
    _opened.append(url);
    return _openResult;
  });
  capturedLines().clear();
  _previousHandler = qInstallMessageHandler(captureMessage);
}

// The console goes back to Qt Test; the recorder stays set so no later code reaches a browser.
void TestUrlLauncher::cleanup() { qInstallMessageHandler(_previousHandler); }

void TestUrlLauncher::safetyRule_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("allowed");
  // What reaches the browser when allowed.
  QTest::addColumn<QString>("opened");

  QTest::newRow("http") << "http://shop.example/p/1" << true << "http://shop.example/p/1";
  QTest::newRow("https") << "https://shop.example/" << true << "https://shop.example/";
  // Scheme and host are compared without regard to case and come out in lower case, while the path
  // keeps its capital O.
  QTest::newRow("HTTPS upper case")
      << "HTTPS://Shop.Example/Orders" << true << "https://shop.example/Orders";
  QTest::newRow("https with query")
      << "https://pay.example/return?session=a1b2&amount=12.50" << true
      << "https://pay.example/return?session=a1b2&amount=12.50";
  QTest::newRow("whitespace around") << "  https://shop.example/a\n"
                                     << true << "https://shop.example/a";
  QTest::newRow("file") << "file:///etc/passwd" << false << "";
  QTest::newRow("javascript") << "javascript:alert(document.cookie)" << false << "";
  QTest::newRow("data") << "data:text/html,<script>alert(1)</script>" << false << "";
  QTest::newRow("mailto") << "mailto:seller@shop.example" << false << "";
  QTest::newRow("custom scheme with token")
      << "tellumo-business:/callback?code=s3cr3t" << false << "";
  // An allowed scheme is not enough: three slashes leave the host empty, and the link is refused.
  QTest::newRow("no host") << "https:///orders/12" << false << "";
  QTest::newRow("bare path") << "/etc/passwd" << false << "";
  QTest::newRow("relative") << "orders/12/invoice.pdf" << false << "";
  QTest::newRow("scheme-relative") << "//evil.example/login" << false << "";
  // A space inside is refused and not encoded as %20, unlike the outer whitespace above, which is
  // trimmed off.
  QTest::newRow("space inside") << "https://shop.example/a b" << false << "";
  QTest::newRow("empty") << "" << false << "";
}

void TestUrlLauncher::safetyRule() {
  QFETCH(QString, url);
  QFETCH(bool, allowed);
  QFETCH(QString, opened);
  UrlLauncher launcher;

  // Question and launch must agree on each link, so that a caller can rely on canLaunch()
  // beforehand.
  QCOMPARE(support::waitForTask(launcher.canLaunch(url)), std::optional<bool>(allowed));
  QCOMPARE(support::waitForTask(launcher.launch(url)), std::optional<bool>(allowed));

  if (allowed) {
    // Exactly one entry although two calls were made: canLaunch() must not open anything.
    QCOMPARE(_opened.size(), 1);
    QCOMPARE(_opened.first().toString(QUrl::FullyEncoded), opened);
    QVERIFY2(capturedLines().isEmpty(), qPrintable(capturedLines().join('\n')));
    return;
  }
  QVERIFY(_opened.isEmpty());
  // One line for the refused launch; canLaunch only asks and stays quiet.
  QCOMPARE(capturedLines().size(), 1);
  const QString line = capturedLines().first();
  QVERIFY2(line.startsWith("[url_launcher] refused "), qPrintable(line));
  // Nothing after the scheme may appear: links can carry codes and tokens.
  const QString trimmed = url.trimmed();
  const qsizetype colon = trimmed.indexOf(':');
  const QString rest =
      colon > 0 && !trimmed.left(colon).contains('/') ? trimmed.mid(colon + 1) : trimmed;
  // contains() is true for an empty text, so a link with nothing after the scheme is left out of
  // this check.
  if (!rest.isEmpty()) QVERIFY2(!line.contains(rest), qPrintable(line));
}

void TestUrlLauncher::everyModeOpensTheBrowser_data() {
  QTest::addColumn<UrlLauncher::Mode>("mode");
  QTest::newRow("platformDefault") << UrlLauncher::Mode::PlatformDefault;
  QTest::newRow("externalApplication") << UrlLauncher::Mode::ExternalApplication;
  // The in-app mode is expected to end in the browser like the other two.
  QTest::newRow("inAppWebView") << UrlLauncher::Mode::InAppWebView;
}

void TestUrlLauncher::everyModeOpensTheBrowser() {
  QFETCH(UrlLauncher::Mode, mode);
  QCOMPARE(support::waitForTask(UrlLauncher().launch("https://help.example/faq", mode)),
           std::optional<bool>(true));
  // Comparing the whole list also rules out a second opening of the same link.
  QCOMPARE(_opened, QList<QUrl>{QUrl("https://help.example/faq")});
}

void TestUrlLauncher::browserFailureAnswersFalse() {
  _openResult = false;
  QCOMPARE(support::waitForTask(UrlLauncher().launch("https://shop.example/")),
           std::optional<bool>(false));
  // The link did reach the recorder, so the false above is the browser's answer and not a refusal
  // by the safety rule.
  QCOMPARE(_opened.size(), 1);
}

void TestUrlLauncher::malformedCallsAreErrors_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("arguments");
  QTest::addColumn<QString>("code");

  QTest::newRow("launch without arguments") << "launch"
                                            << "null"
                                            << "bad-args";
  QTest::newRow("launch with a number as url") << "launch"
                                               << R"({"url": 12})"
                                               << "bad-args";
  // The link itself would be allowed, so only the mode can cause the error.
  QTest::newRow("unknown mode") << "launch"
                                << R"({"url": "https://shop.example/", "mode": "kiosk"})"
                                << "bad-args";
  QTest::newRow("canLaunch without url") << "canLaunch"
                                         << "{}"
                                         << "bad-args";
  QTest::newRow("unknown method") << "closeWebView"
                                  << "{}"
                                  << "not-implemented";
}

void TestUrlLauncher::malformedCallsAreErrors() {
  QFETCH(QString, method);
  QFETCH(QString, arguments);
  QFETCH(QString, code);
  // UrlLauncher takes a string and an enum, so a number as url or an unknown mode can only be sent
  // over the raw channel.
  ChannelClient channel(tellumo::plugins::kUrlLauncherChannel);

  const auto response = support::waitForTask(
      channel.invoke(method.toStdString(), tellumo::Json::parse(arguments.toStdString())));
  QVERIFY(response.has_value());
  QVERIFY(!response->ok());
  // An unknown method also fills in a code, so one column covers both kinds of failure.
  QCOMPARE(QString::fromStdString(response->code), code);
  // A malformed call must be turned down before anything is handed to the browser.
  QVERIFY(_opened.isEmpty());
}

TELLUMO_TEST_MAIN(TestUrlLauncher)
#include "test_url_launcher.moc"
