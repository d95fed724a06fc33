#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <memory>

#include "shared/platform/channel_client.h"
#include "shared/platform/webview_window_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"
#include "webview_window/auth_window.h"
#include "webview_window/webview_window_plugin.h"

using namespace std::chrono_literals;
using tellumo::Json;
using tellumo::app::ChannelClient;
using tellumo::app::MethodResponse;
using tellumo::app::PlatformChannels;
using tellumo::app::WebviewResult;
using tellumo::app::WebviewWindow;
using tellumo::engine::Engine;
using tellumo::plugins::AuthWindow;
using tellumo::plugins::WebviewWindowPlugin;

namespace {

constexpr const char* kScheme = "tellumo-business";

// Qualified: QCoro has a waitFor of its own that argument lookup would also find.
template <typename T>
std::optional<T> settle(QCoro::Task<T>&& task, int timeoutMs = 20000) {
  return tellumo::test::waitForTask(std::move(task), timeoutMs);
}

// The sign-in pages, served on loopback: one hands the result back from a script, one by an
// HTTP redirect, one stays until someone closes it.
class PageServer final : public QObject {
 public:
  PageServer() {
    connect(&_server, &QTcpServer::newConnection, this, &PageServer::accept);
    _listening = _server.listen(QHostAddress::LocalHost, 0);
  }
  bool listening() const { return _listening; }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path);
  }

 private:
  void accept() {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
      connect(socket, &QTcpSocket::readyRead, socket, [socket]() { answer(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  static void answer(QTcpSocket* socket) {
    const QByteArray request = socket->peek(socket->bytesAvailable());
    if (!request.contains("\r\n\r\n")) return;
    socket->readAll();
    const QByteArray path = request.split(' ').value(1);
    QByteArray status = "200 OK";
    QByteArray headers = "Content-Type: text/html; charset=utf-8\r\n";
    QByteArray body;
    if (path == "/script") {
      body =
          "<html><head><title>Signing in</title></head><body><script>"
          "location.href = 'tellumo-business:/callback?code=abc&state=xyz';"
          "</script></body></html>";
    } else if (path == "/redirect") {
      status = "302 Found";
      headers += "Location: tellumo-business:/callback?code=def&state=uvw\r\n";
    } else if (path == "/stay") {
      body = "<html><head><title>Choose an account</title></head><body>Hello</body></html>";
    } else {
      status = "404 Not Found";
    }
    socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
  }

  QTcpServer _server;
  bool _listening = false;
};

}  // namespace

class TestWebviewWindow final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void refusesBeforeOpeningAnything_data();
  void refusesBeforeOpeningAnything();
  void answersWithTheCallbackUrl_data();
  void answersWithTheCallbackUrl();
  void userClosingTheWindowCancels();
  void closeMethodCancels();
  void secondOpenReplacesTheFirst();
  void timeLimitEndsTheSignIn();

 private:
  AuthWindow* waitForWindow();

  std::unique_ptr<PageServer> _pages;
  std::unique_ptr<Engine> _engine;
  WebviewWindowPlugin* _plugin = nullptr;
};

void TestWebviewWindow::initTestCase() {
  _pages = std::make_unique<PageServer>();
  QVERIFY(_pages->listening());
}

void TestWebviewWindow::init() {
  // A fresh engine with the plug-in; the web engine itself starts once, with the first window.
  _engine = Engine::createWithoutApplication();
  auto* registrar = _engine->GetRegistrarForPlugin(tellumo::plugins::kWebviewWindowPlugin);
  tellumo::plugins::WebviewWindowPluginRegisterWithRegistrar(registrar);
  _plugin = registrar->findChild<WebviewWindowPlugin*>();
  QVERIFY(_plugin);
  PlatformChannels::setMessenger(_engine->messenger());
}

void TestWebviewWindow::cleanup() {
  // No sign-in window or channel of one test is left for the next.
  PlatformChannels::setMessenger(nullptr);
  _plugin = nullptr;
  _engine.reset();
  QTRY_VERIFY(QApplication::topLevelWidgets().size() <= 1);
}

AuthWindow* TestWebviewWindow::waitForWindow() {
  QDeadlineTimer deadline(10000);
  while (!_plugin->openWindow() && !deadline.hasExpired()) QTest::qWait(5);
  return _plugin->openWindow();
}

void TestWebviewWindow::refusesBeforeOpeningAnything_data() {
  QTest::addColumn<QString>("arguments");
  QTest::addColumn<QString>("code");
  const QString stay = _pages->url("/stay");
  QTest::newRow("data page") << R"({"url":"data:text/html,hi","callbackScheme":"tellumo-business"})"
                             << "invalid-url";
  QTest::newRow("local file")
      << R"({"url":"file:///etc/passwd","callbackScheme":"tellumo-business"})"
      << "invalid-url";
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
  QTest::newRow("no callback scheme") << QString(R"({"url":"%1"})").arg(stay) << "bad-arguments";
  QTest::newRow("zero width")
      << QString(R"({"url":"%1","callbackScheme":"tellumo-business","width":0})").arg(stay)
      << "bad-arguments";
}

void TestWebviewWindow::refusesBeforeOpeningAnything() {
  QFETCH(QString, arguments);
  QFETCH(QString, code);
  const Json json = Json::parse(arguments.toStdString(), nullptr, false);
  QVERIFY(!json.is_discarded());
  const auto response =
      settle(ChannelClient(tellumo::plugins::kWebviewWindowChannel).invoke("open", json));
  QVERIFY(response);
  QCOMPARE(QString::fromStdString(response->code), code);
  QVERIFY(!_plugin->openWindow());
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
  auto task = WebviewWindow().authenticate(_pages->url(path), kScheme);
  AuthWindow* window = waitForWindow();
  QVERIFY(window);
  QPointer<AuthWindow> watched(window);
  // Nothing of the sign-in page goes to disk.
  QVERIFY(window->page()->profile()->isOffTheRecord());
  const auto result = settle(std::move(task));
  QVERIFY(result);
  QVERIFY2(result->ok, qPrintable(result->errorCode + ": " + result->message));
  QCOMPARE(result->callbackUrl, callback);
  QVERIFY(!_plugin->openWindow());
  QTRY_VERIFY(!watched);
}

void TestWebviewWindow::userClosingTheWindowCancels() {
  auto task = WebviewWindow().authenticate(_pages->url("/stay"), kScheme);
  AuthWindow* window = waitForWindow();
  QVERIFY(window);
  QTRY_COMPARE(window->windowTitle(), QStringLiteral("Choose an account"));
  window->close();
  const auto result = settle(std::move(task));
  QVERIFY(result);
  QVERIFY(!result->ok);
  QCOMPARE(result->errorCode, QStringLiteral("CANCELED"));
}

void TestWebviewWindow::closeMethodCancels() {
  auto task = WebviewWindow().authenticate(_pages->url("/stay"), kScheme);
  QPointer<AuthWindow> window(waitForWindow());
  QVERIFY(window);
  QCOMPARE(settle(WebviewWindow().close()), std::optional<bool>(true));
  const auto result = settle(std::move(task));
  QVERIFY(result);
  QCOMPARE(result->errorCode, QStringLiteral("CANCELED"));
  QTRY_VERIFY(!window);
  // With nothing open, close is harmless.
  QCOMPARE(settle(WebviewWindow().close()), std::optional<bool>(true));
}

void TestWebviewWindow::secondOpenReplacesTheFirst() {
  auto first = WebviewWindow().authenticate(_pages->url("/stay"), kScheme);
  QPointer<AuthWindow> firstWindow(waitForWindow());
  QVERIFY(firstWindow);
  auto second = WebviewWindow().authenticate(_pages->url("/script"), kScheme);
  const auto firstResult = settle(std::move(first));
  QVERIFY(firstResult);
  QCOMPARE(firstResult->errorCode, QStringLiteral("CANCELED"));
  QTRY_VERIFY(!firstWindow);
  const auto secondResult = settle(std::move(second));
  QVERIFY(secondResult);
  QVERIFY(secondResult->ok);
  QCOMPARE(secondResult->callbackUrl,
           QStringLiteral("tellumo-business:/callback?code=abc&state=xyz"));
}

void TestWebviewWindow::timeLimitEndsTheSignIn() {
  auto task = WebviewWindow().authenticate(_pages->url("/stay"), kScheme, 300ms);
  QPointer<AuthWindow> window(waitForWindow());
  QVERIFY(window);
  const auto result = settle(std::move(task));
  QVERIFY(result);
  QCOMPARE(result->errorCode, QStringLiteral("TIMEOUT"));
  QTRY_VERIFY(!window);
}

// The web engine frees some of its own objects with a size other than the one they were made
// with; the sanitizer would report only the library. Options given in ASAN_OPTIONS still win.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

int main(int argc, char** argv) {
  // Both must happen before the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  tellumo::plugins::WebviewWindowRegisterCallbackSchemes({kScheme});
  QApplication app(argc, argv);
  TestWebviewWindow suite;
  return QTest::qExec(&suite, argc, argv);
}

#include "test_webview_window.moc"
