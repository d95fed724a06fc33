/*
 * Drives the webview window plug-in through its channel clients against the real host program and
 * checks how a sign-in or a browse page ends, both in the answer and in the processes left
 * running. One PageServer and one set of callback schemes serve the whole suite, while init and
 * cleanup build and drop an engine with its plug-in around each test. Hit counts therefore add up
 * across tests, so a test that waits for a page reads the count first. Process ids gathered in
 * _seen are waited out in cleanup before the next test starts.
 */
#include "support/test_main.h"
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <set>

#include "shared/platform/channel_client.h"
#include "shared/platform/webview_window_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"
#include "webview_window/callback_schemes.h"
#include "webview_window/host_launch.h"
#include "webview_window/webview_window_plugin.h"

using namespace std::chrono_literals;
using tellumo::Json;
using tellumo::app::ChannelClient;
using tellumo::app::MethodResponse;
using tellumo::app::PlatformChannels;
using tellumo::app::WebviewResult;
using tellumo::app::WebviewWindow;
using tellumo::engine::Engine;
using tellumo::plugins::WebviewWindowPlugin;

namespace {

// Passed to initTestCase for registration and written out literally in the pages of PageServer, so
// the two must change together.
constexpr const char* kScheme = "tellumo-business";

// Qualified: QCoro has a waitFor of its own that argument lookup would also find.
template <typename T>
std::optional<T> settle(QCoro::Task<T>&& task, int timeoutMs = 60000) {
  // The caller has to test the optional before reading it, because a wait that brings no value
  // leaves it empty.
  return tellumo::test::waitForTask(std::move(task), timeoutMs);
}

// A zombie no longer runs anything; in a container nobody may reap it.
bool alive(qint64 pid) {
  // The line reads like "812 (name) S 800 ...". The name may itself hold blanks or brackets, so
  // the state letter is found from the last ")": two characters further on, here "S".
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  const qsizetype end = line.lastIndexOf(')');
  // A process that vanishes between open and read can leave the line empty. lastIndexOf then gives
  // -1 and the process counts as gone.
  return end >= 0 && line.size() > end + 2 && line.at(end + 2) != 'Z';
}

// The process and everything it started (the web engine's helpers), as far as still running.
std::set<qint64> processTree(qint64 root) {
  // Starts from the root alone and adds processes whose parent is already in the set. The result
  // is a snapshot: helpers started later are not in it, and the root is included even if it has
  // already ended.
  std::set<qint64> tree{root};
  bool grown = true;
  // One pass is not enough, because names are listed as text and a child can come before its
  // parent. With root 900, child 999 and grandchild 1000, the order is "1000", "900", "999": the
  // first pass adds 999, the second 1000, and the third adds nothing and ends the loop.
  while (grown) {
    grown = false;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
      bool number = false;
      const qint64 pid = entry.toLongLong(&number);
      // Skips the entries of /proc that are not processes, and those already in the set, which
      // would otherwise keep the loop going.
      if (!number || tree.count(pid)) continue;
      QFile stat("/proc/" + entry + "/stat");
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray line = stat.readAll();
      // After the closing bracket and its blank the fields start with the state, then the parent:
      // "S 800 ..." gives "S" at 0 and 800 at 1.
      const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
      if (fields.size() > 1 && tree.count(fields.at(1).toLongLong())) {
        tree.insert(pid);
        grown = true;
      }
    }
  }
  return tree;
}

// The sign-in pages, served on loopback: one hands the result back from a script, one by an
// HTTP redirect, one closes itself, one stays until someone closes it. Counts what it served,
// which tells a test that the host is up and showing the page.
class PageServer final : public QObject {
 public:
  PageServer() {
    connect(&_server, &QTcpServer::newConnection, this, &PageServer::accept);
    // Port 0 lets the system choose a free port, so suites running side by side do not collide.
    // The result is kept for initTestCase to check, as a constructor cannot report it.
    _listening = _server.listen(QHostAddress::LocalHost, 0);
  }
  bool listening() const { return _listening; }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path);
  }
  // A path that has not been asked for gives 0 and is not added to the table.
  int hits(const QByteArray& path) const { return _hits.value(path); }

 private:
  void accept() {
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
      // The socket is also the context of the lambda, so the connection ends with the socket and
      // answer is not called with a deleted one.
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() { answer(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  void answer(QTcpSocket* socket) {
    // Peeking leaves an incomplete request in the buffer, so the next readyRead sees it again from
    // its first byte. The blank line marks the end of the headers.
    const QByteArray request = socket->peek(socket->bytesAvailable());
    if (!request.contains("\r\n\r\n")) return;
    // Takes the request out of the buffer, so that a later readyRead cannot count and answer it a
    // second time.
    socket->readAll();
    // "GET /stay HTTP/1.1" split at blanks has "/stay" at 1. A line without blanks gives an empty
    // path here instead of an access out of range.
    const QByteArray path = request.split(' ').value(1);
    ++_hits[path];
    QByteArray status = "200 OK";
    QByteArray headers = "Content-Type: text/html; charset=utf-8\r\n";
    QByteArray body;
    if (path == "/script") {
      body =
          "<html><head><title>Signing in</title></head><body><script>"
          "location.href = 'tellumo-business:/callback?code=abc&state=xyz';"
          "</script></body></html>";
    } else if (path == "/redirect") {
      // The redirect carries its target in the header alone and keeps the body empty, so the
      // callback is reached without a script.
      status = "302 Found";
      headers += "Location: tellumo-business:/callback?code=def&state=uvw\r\n";
    } else if (path == "/close") {
      body = "<html><body><script>window.close();</script></body></html>";
    } else if (path == "/stay") {
      body = "<html><head><title>Choose an account</title></head><body>Hello</body></html>";
    } else if (path == "/help") {
      body = "<html><head><title>Help</title></head><body>How can we help?</body></html>";
    } else {
      // Anything else the web engine asks for by itself lands here, counted under its own path and
      // so without touching the counts the tests read.
      status = "404 Not Found";
    }
    // The length is taken from the finished body, so it is right for the empty ones too.
    socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Qt sends what is still in the write buffer before it closes, so the answer is not cut short.
    // The disconnected signal then frees the socket.
    socket->disconnectFromHost();
  }

  QTcpServer _server;
  QHash<QByteArray, int> _hits;
  bool _listening = false;
};

}  // namespace

// Qt Test runs the slots in the order declared here. refusesBeforeStartingAnything relies on that:
// it expects no request for "/stay" at all, so it has to stay ahead of the tests that load that
// page.
class TestWebviewWindow final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void refusesBeforeStartingAnything_data();
  void refusesBeforeStartingAnything();
  void answersWithTheCallbackUrl_data();
  void answersWithTheCallbackUrl();
  void pageClosingItsWindowCancels();
  void closeMethodCancels();
  void secondOpenReplacesTheFirst();
  void timeLimitEndsTheSignIn();
  void hostThatCannotStartCancels();
  void killedHostCancels();
  void endingThePluginEndsTheHost();
  void hostLeavesWhenItsInputCloses();
  void browseShowsAPageBesideTheSignIn();
  void callbackSchemesFollowTheSchemeGrammar_data();
  void callbackSchemesFollowTheSchemeGrammar();

 private:
  // Waits until the host shows `path` and gives its process id (0 if it never did).
  qint64 waitForPage(const QByteArray& path, int hitsBefore);

  std::unique_ptr<PageServer> _pages;
  std::unique_ptr<Engine> _engine;
  // Belongs to the engine's registrar, so it is valid only while _engine is.
  WebviewWindowPlugin* _plugin = nullptr;
  // Processes that must be gone before the next test. Tests add to it as soon as they know an id,
  // so a check that fails later still leaves cleanup with something to wait for.
  std::set<qint64> _seen;
};

void TestWebviewWindow::initTestCase() {
  _pages = std::make_unique<PageServer>();
  QVERIFY(_pages->listening());
  QVERIFY2(QFileInfo(tellumo::plugins::webviewHostProgram()).isExecutable(),
           "TELLUMO_WEBVIEW_HOST must name the host program");
  // The web scheme and the malformed name are handed in along with the good one, so the rows that
  // use them as callback show they are refused even though the application asked for them.
  tellumo::plugins::WebviewWindowRegisterCallbackSchemes({kScheme, "https", "Bad Scheme"});
}

// Order matters: the plug-in must be registered before it can be looked up, and the messenger set
// before a test makes its first call, since the clients reach the engine through it.
void TestWebviewWindow::init() {
  _engine = Engine::createWithoutApplication();
  auto* registrar = _engine->GetRegistrarForPlugin(tellumo::plugins::kWebviewWindowPlugin);
  tellumo::plugins::WebviewWindowPluginRegisterWithRegistrar(registrar);
  _plugin = registrar->findChild<WebviewWindowPlugin*>();
  QVERIFY(_plugin);
  PlatformChannels::setMessenger(_engine->messenger());
}

void TestWebviewWindow::cleanup() {
  // The clients let go of the messenger before the engine that owns it is destroyed.
  PlatformChannels::setMessenger(nullptr);
  _plugin = nullptr;
  _engine.reset();
  // Takes back the path set by hostThatCannotStartCancels; the tests after it need the real host
  // again.
  tellumo::plugins::setWebviewHostProgram({});
  // No host of one test, nor anything it started, is left for the next.
  for (const qint64 pid : _seen) QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
  _seen.clear();
}

// The check macros of Qt Test leave with a plain return, which a function with a result cannot
// use. Failure is therefore reported as 0, and callers must verify the id.
qint64 TestWebviewWindow::waitForPage(const QByteArray& path, int hitsBefore) {
  // A web engine process starting on a busy two-core machine under the sanitizers can take
  // most of a minute before it asks for the page.
  QDeadlineTimer deadline(60000);
  while (_pages->hits(path) == hitsBefore && !deadline.hasExpired()) QTest::qWait(5);
  // Being served is not enough: the host may have ended since, and then there is no id to give.
  if (_pages->hits(path) == hitsBefore || !_plugin->hostProcessId()) return 0;
  const qint64 pid = _plugin->hostProcessId();
  // By the time the page is asked for, the helpers that load it are running, so the snapshot
  // includes them.
  for (const qint64 started : processTree(pid)) _seen.insert(started);
  return pid;
}

// Runs before init, so it may use _pages, which initTestCase made, but not the engine or plug-in.
void TestWebviewWindow::refusesBeforeStartingAnything_data() {
  QTest::addColumn<QString>("arguments");
  QTest::addColumn<QString>("code");
  // A page address that is fine in itself, so that in the rows using it only the other argument
  // can be the cause of the refusal.
  const QString stay = _pages->url("/stay");
  QTest::newRow("data page") << R"({"url":"data:text/html,hi","callbackScheme":"tellumo-business"})"
                             << "invalid-url";
  QTest::newRow("local file")
      << R"({"url":"file:///etc/passwd","callbackScheme":"tellumo-business"})"
      << "invalid-url";
  // The text contains a bracket followed by a quote, which would end a plain raw string early;
  // hence the named delimiter.
  QTest::newRow("script")
      << R"json({"url":"javascript:alert(1)","callbackScheme":"tellumo-business"})json"
      << "invalid-url";
  QTest::newRow("no host") << R"({"url":"https:///path","callbackScheme":"tellumo-business"})"
                           << "invalid-url";
  QTest::newRow("url not text") << R"({"url":42,"callbackScheme":"tellumo-business"})"
                                << "invalid-url";
  QTest::newRow("scheme not registered")
      << QString(R"({"url":"%1","callbackScheme":"other-app"})").arg(stay) << "unregistered-scheme";
  QTest::newRow("web scheme as callback")
      << QString(R"({"url":"%1","callbackScheme":"https"})").arg(stay) << "unregistered-scheme";
  // The lower-case form of the malformed name given in initTestCase, so a difference in case
  // cannot be the reason for refusing it.
  QTest::newRow("malformed scheme")
      << QString(R"({"url":"%1","callbackScheme":"bad scheme"})").arg(stay)
      << "unregistered-scheme";
  // A missing callback scheme is an error of the arguments, a different answer from a scheme that
  // is given but unknown.
  QTest::newRow("no callback scheme") << QString(R"({"url":"%1"})").arg(stay) << "bad-arguments";
  QTest::newRow("zero width")
      << QString(R"({"url":"%1","callbackScheme":"tellumo-business","width":0})").arg(stay)
      << "bad-arguments";
  QTest::newRow("negative time limit")
      << QString(R"({"url":"%1","callbackScheme":"tellumo-business","timeoutMs":-1})").arg(stay)
      << "bad-arguments";
}

void TestWebviewWindow::refusesBeforeStartingAnything() {
  QFETCH(QString, arguments);
  QFETCH(QString, code);
  // With exceptions off, a mistake in a row's JSON gives a discarded value, which the next check
  // catches before it could pass for a refusal by the plug-in.
  const Json json = Json::parse(arguments.toStdString(), nullptr, false);
  QVERIFY(!json.is_discarded());
  // Goes through the raw channel, because the typed client could not send a number as address or
  // leave the callback scheme out.
  const auto response =
      settle(ChannelClient(tellumo::plugins::kWebviewWindowChannel).invoke("open", json));
  QVERIFY(response);
  QCOMPARE(QString::fromStdString(response->code), code);
  // The error code alone would not show that the refusal came first; the missing process and the
  // unasked page do.
  QCOMPARE(_plugin->hostProcessId(), 0);
  QCOMPARE(_pages->hits("/stay"), 0);
}

void TestWebviewWindow::answersWithTheCallbackUrl_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("callback");
  QTest::newRow("script navigation") << "/script"
                                     << "tellumo-business:/callback?code=abc&state=xyz";
  QTest::newRow("http redirect") << "/redirect"
                                 << "tellumo-business:/callback?code=def&state=uvw";
}

void TestWebviewWindow::answersWithTheCallbackUrl() {
  QFETCH(QString, path);
  QFETCH(QString, callback);
  // The scheme is matched whatever its case.
  auto task = WebviewWindow().authenticate(_pages->url(path), "Tellumo-Business");
  QTRY_VERIFY(_plugin->hostProcessId() != 0);
  // The id has to be taken while the sign-in runs; once the answer is in, the plug-in reports 0.
  _seen.insert(_plugin->hostProcessId());
  const auto result = settle(std::move(task));
  QVERIFY(result);
  QVERIFY2(result->ok, qPrintable(result->errorCode + ": " + result->message));
  QCOMPARE(result->callbackUrl, callback);
  // The plug-in has let go of the host by the time the caller gets its answer, even if the process
  // itself needs a little longer to end.
  QCOMPARE(_plugin->hostProcessId(), 0);
  // The host goes by itself once it has answered.
  for (const qint64 pid : _seen) QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
}

// A page that closes itself is answered in the same words as a person closing the window.
void TestWebviewWindow::pageClosingItsWindowCancels() {
  auto task = WebviewWindow().authenticate(_pages->url("/close"), kScheme);
  const auto result = settle(std::move(task));
  QVERIFY(result);
  QCOMPARE(result->errorCode, QStringLiteral("CANCELED"));
  QCOMPARE(result->message, QStringLiteral("The user closed the window"));
  // An exact count works because no other test loads this page. It also shows that the cancel came
  // after loading it, not from a failed start.
  QCOMPARE(_pages->hits("/close"), 1);
}

void TestWebviewWindow::closeMethodCancels() {
  const int before = _pages->hits("/stay");
  auto task = WebviewWindow().authenticate(_pages->url("/stay"), kScheme);
  const qint64 pid = waitForPage("/stay", before);
  QVERIFY(pid);
  // Both an unfinished call and an answer of false differ from optional(true), so one comparison
  // covers the two failures.
  QCOMPARE(settle(WebviewWindow().close()), std::optional<bool>(true));
  const auto result = settle(std::move(task));
  QVERIFY(result);
  QCOMPARE(result->errorCode, QStringLiteral("CANCELED"));
  QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
  // With nothing open, close is harmless.
  QCOMPARE(settle(WebviewWindow().close()), std::optional<bool>(true));
}

// Only one sign-in is open at a time: the newer one cancels the older, whose caller still gets an
// answer, and then finishes normally itself.
void TestWebviewWindow::secondOpenReplacesTheFirst() {
  const int before = _pages->hits("/stay");
  auto first = WebviewWindow().authenticate(_pages->url("/stay"), kScheme);
  const qint64 firstPid = waitForPage("/stay", before);
  QVERIFY(firstPid);
  auto second = WebviewWindow().authenticate(_pages->url("/script"), kScheme);
  // The second sign-in goes on while this waits, since both are served by the same event loop.
  // Settling them one after the other loses nothing.
  const auto firstResult = settle(std::move(first));
  QVERIFY(firstResult);
  QCOMPARE(firstResult->errorCode, QStringLiteral("CANCELED"));
  QTRY_VERIFY_WITH_TIMEOUT(!alive(firstPid), 10000);
  const auto secondResult = settle(std::move(second));
  QVERIFY(secondResult);
  QVERIFY2(secondResult->ok, qPrintable(secondResult->errorCode + ": " + secondResult->message));
  QCOMPARE(secondResult->callbackUrl,
           QStringLiteral("tellumo-business:/callback?code=abc&state=xyz"));
}

void TestWebviewWindow::timeLimitEndsTheSignIn() {
  auto task = WebviewWindow().authenticate(_pages->url("/stay"), kScheme, 3000ms);
  // The limit runs from the start, whether or not a slow machine has shown the page by then.
  QTRY_VERIFY_WITH_TIMEOUT(_plugin->hostProcessId() != 0, 3000);
  // Taken before the limit strikes, as the id is needed afterwards to see the process go.
  const qint64 pid = _plugin->hostProcessId();
  for (const qint64 started : processTree(pid)) _seen.insert(started);
  const auto result = settle(std::move(task));
  QVERIFY(result);
  // Running out of time has its own code, so a caller can tell it from a window that was closed.
  QCOMPARE(result->errorCode, QStringLiteral("TIMEOUT"));
  QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
}

void TestWebviewWindow::hostThatCannotStartCancels() {
  // The directory does not exist, so the start itself fails, as opposed to a host that starts and
  // then dies.
  tellumo::plugins::setWebviewHostProgram(QDir::temp().filePath("no-such-dir/webview_host"));
  const auto result = settle(WebviewWindow().authenticate(_pages->url("/stay"), kScheme));
  QVERIFY(result);
  QCOMPARE(result->errorCode, QStringLiteral("CANCELED"));
  QVERIFY2(result->message.contains("could not be started"), qPrintable(result->message));
  QCOMPARE(_plugin->hostProcessId(), 0);
}

// SIGKILL cannot be caught, so the host has no chance to answer. The plug-in has to notice the end
// of the process itself and still complete the waiting call.
void TestWebviewWindow::killedHostCancels() {
  const int before = _pages->hits("/stay");
  auto task = WebviewWindow().authenticate(_pages->url("/stay"), kScheme);
  const qint64 pid = waitForPage("/stay", before);
  QVERIFY(pid);
  QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
  const auto result = settle(std::move(task));
  QVERIFY(result);
  QCOMPARE(result->errorCode, QStringLiteral("CANCELED"));
  // The code is the same as for a closed window; only the message tells the two apart.
  QVERIFY2(result->message.contains("unexpectedly"), qPrintable(result->message));
  QCOMPARE(_plugin->hostProcessId(), 0);
}

void TestWebviewWindow::endingThePluginEndsTheHost() {
  const int before = _pages->hits("/stay");
  auto task = WebviewWindow().authenticate(_pages->url("/stay"), kScheme);
  const qint64 pid = waitForPage("/stay", before);
  QVERIFY(pid);
  // Read while the host still lives. Once it is gone its helpers get another parent and can no
  // longer be found from its id.
  const std::set<qint64> started = processTree(pid);
  // The same steps as in cleanup, taken early. cleanup then runs over null pointers, which is
  // harmless.
  PlatformChannels::setMessenger(nullptr);
  _plugin = nullptr;
  _engine.reset();
  for (const qint64 each : started) QTRY_VERIFY_WITH_TIMEOUT(!alive(each), 10000);
}

// Talks to the host program directly, without the plug-in, to show that it ends by itself when
// whoever started it goes away and its standard input closes.
void TestWebviewWindow::hostLeavesWhenItsInputCloses() {
  const int before = _pages->hits("/stay");
  QProcess host;
  host.start(tellumo::plugins::webviewHostProgram(), {});
  QVERIFY(host.waitForStarted(5000));
  _seen.insert(host.processId());
  const Json request{{"url", _pages->url("/stay").toStdString()}, {"callbackScheme", kScheme}};
  // The request is one line of JSON, and the line break ends it; the input stays open afterwards,
  // which keeps the page up.
  host.write(QByteArray::fromStdString(request.dump()) + '\n');
  QTRY_VERIFY_WITH_TIMEOUT(_pages->hits("/stay") > before, 15000);
  host.closeWriteChannel();
  QVERIFY(host.waitForFinished(10000));
  QCOMPARE(host.exitStatus(), QProcess::NormalExit);
  QCOMPARE(host.exitCode(), 0);
  // Nothing on standard output: a host whose input closed ends without sending a result.
  QCOMPARE(host.readAllStandardOutput(), QByteArray());
}

void TestWebviewWindow::browseShowsAPageBesideTheSignIn() {
  const int stayBefore = _pages->hits("/stay");
  auto signIn = WebviewWindow().authenticate(_pages->url("/stay"), kScheme);
  const qint64 signInPid = waitForPage("/stay", stayBefore);
  QVERIFY(signInPid);

  const int helpBefore = _pages->hits("/help");
  QCOMPARE(settle(WebviewWindow().browse(_pages->url("/help"))), std::optional<bool>(true));
  // The answer to browse is not taken as a sign that the page is there; only the request at the
  // server is.
  QTRY_VERIFY_WITH_TIMEOUT(_pages->hits("/help") > helpBefore, 15000);
  const qint64 first = _plugin->browseHostProcessId();
  QVERIFY(first != 0 && first != signInPid);
  for (const qint64 started : processTree(first)) _seen.insert(started);

  // A second page replaces the first page's window, never the sign-in.
  QCOMPARE(settle(WebviewWindow().browse(_pages->url("/help"))), std::optional<bool>(true));
  QTRY_VERIFY_WITH_TIMEOUT(!alive(first), 10000);
  const qint64 second = _plugin->browseHostProcessId();
  QVERIFY(second != 0 && second != first);
  _seen.insert(second);
  // The same id as before, so the sign-in was neither closed nor started anew by the two pages.
  QCOMPARE(_plugin->hostProcessId(), signInPid);

  // Only web addresses, as for a sign-in.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "tellumo-business:/x"}) {
    const auto refused = settle(ChannelClient(tellumo::plugins::kWebviewWindowChannel)
                                    .invoke("browse", Json{{"url", url}}));
    QVERIFY(refused);
    QCOMPARE(QString::fromStdString(refused->code), QStringLiteral("invalid-url"));
  }
  // A refused address also leaves the open page alone, instead of closing it first and then
  // failing.
  QCOMPARE(_plugin->browseHostProcessId(), second);

  // Closing the sign-in leaves the page open.
  QCOMPARE(settle(WebviewWindow().close()), std::optional<bool>(true));
  const auto cancelled = settle(std::move(signIn));
  QVERIFY(cancelled);
  QCOMPARE(cancelled->errorCode, QStringLiteral("CANCELED"));
  // Still running here on purpose; cleanup ends it with the engine and waits for it through _seen.
  QVERIFY(alive(second));
}

// A scheme is a letter followed by letters, digits, "+", "." or "-", taken in lower case; the
// engine's own schemes are never a callback.
void TestWebviewWindow::callbackSchemesFollowTheSchemeGrammar_data() {
  // "given" is what gets registered and "looked" what is asked for afterwards. They differ only in
  // the upper-case row, which shows that the name is stored in lower case.
  QTest::addColumn<QString>("given");
  QTest::addColumn<QString>("looked");
  QTest::addColumn<bool>("registered");
  QTest::newRow("plain") << QString("tellumo-driver") << QString("tellumo-driver") << true;
  QTest::newRow("all signs") << QString("a1+b.c-d") << QString("a1+b.c-d") << true;
  QTest::newRow("upper case") << QString("Tellumo-Upper") << QString("tellumo-upper") << true;
  QTest::newRow("single letter") << QString("z") << QString("z") << true;
  QTest::newRow("blank inside") << QString("bad scheme") << QString("bad scheme") << false;
  QTest::newRow("digit first") << QString("1scheme") << QString("1scheme") << false;
  QTest::newRow("sign first") << QString("-scheme") << QString("-scheme") << false;
  QTest::newRow("underscore") << QString("my_scheme") << QString("my_scheme") << false;
  QTest::newRow("colon") << QString("scheme:") << QString("scheme:") << false;
  QTest::newRow("not ascii") << QString::fromUtf8("sch\u00e9me") << QString::fromUtf8("sch\u00e9me")
                             << false;
  QTest::newRow("empty") << QString("") << QString("") << false;
  QTest::newRow("reserved") << QString("javascript") << QString("javascript") << false;
}

void TestWebviewWindow::callbackSchemesFollowTheSchemeGrammar() {
  QFETCH(QString, given);
  QFETCH(QString, looked);
  QFETCH(bool, registered);
  // Registered schemes outlast a single test, so each row uses a name of its own; a name shared
  // with an earlier row could pass on that row's registration.
  tellumo::plugins::addCallbackSchemes({given});
  QCOMPARE(tellumo::plugins::isRegisteredCallbackScheme(looked), registered);
}

namespace {
int runWebviewWindowSuite(int argc, char* argv[]) {
  // The engine is made without an application, so one has to exist before the suite and outlive
  // it.
  QApplication app(argc, argv);
  TestWebviewWindow suite;
  return QTest::qExec(&suite, argc, argv);
}
}  // namespace
TELLUMO_TEST_ENTRY(runWebviewWindowSuite)

#include "test_webview_window.moc"
