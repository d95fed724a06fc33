#include "webview_window/webview_window_plugin.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"
#include "webview_window/auth_window.h"
#include "webview_window/callback_schemes.h"

namespace tellumo::plugins {

namespace {

constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
constexpr double kLargestLength = 65535.0;

// Schemes the engine already owns; handing a sign-in result back on one of them would let any
// page produce it.
bool isReservedScheme(const QString& scheme) {
  static const QStringList reserved = {"http",       "https",  "file",       "data", "about",
                                       "javascript", "blob",   "ws",         "wss",  "ftp",
                                       "qrc",        "chrome", "view-source"};
  return reserved.contains(scheme);
}

std::optional<int> optionalLength(const Json& arguments, const char* key, int fallback,
                                  bool* valid) {
  const auto it = arguments.find(key);
  if (it == arguments.end() || it->is_null()) return fallback;
  if (!it->is_number() || !(it->get<double>() >= 1 && it->get<double>() <= kLargestLength)) {
    *valid = false;
    return std::nullopt;
  }
  return static_cast<int>(std::lround(it->get<double>()));
}

// Over the program window when there is one, else on the primary display.
void placeWindow(QWidget* window, QWidget* over) {
  QRect area;
  if (over && over->isVisible()) {
    area = over->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  QRect frame(QPoint(), window->size());
  frame.moveCenter(area.center());
  window->move(frame.topLeft());
}

}  // namespace

void WebviewWindowRegisterCallbackSchemes(const QStringList& schemes) {
  if (QCoreApplication::instance()) {
    std::fprintf(stderr,
                 "[webview_window] callback schemes must be registered before the "
                 "application object exists; ignored\n");
    return;
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static const QRegularExpression valid("^[a-z][a-z0-9+.-]*$");
  QStringList& registry = detail::callbackSchemeRegistry();
  for (const QString& given : schemes) {
    const QString scheme = given.toLower();
    if (!valid.match(scheme).hasMatch() || isReservedScheme(scheme) || registry.contains(scheme)) {
      continue;
    }
    QWebEngineUrlScheme entry(scheme.toUtf8());
    entry.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(entry);
    registry.append(scheme);
  }
}

void WebviewWindowPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  new WebviewWindowPlugin(registrar);
}

WebviewWindowPlugin::WebviewWindowPlugin(engine::PluginRegistrar* registrar)
    : QObject(registrar),
      _registrar(registrar),
      _channel(registrar->messenger(), engine::Side::Native, kWebviewWindowChannel),
      _timeout(new QTimer(this)) {
  setObjectName("webview_window_plugin");
  _timeout->setSingleShot(true);
  connect(_timeout, &QTimer::timeout, this, &WebviewWindowPlugin::onTimeout);
  QPointer<WebviewWindowPlugin> self(this);
  _channel.setMethodCallHandler(
      [self](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        if (!self) {
          result->error("CANCELED", "The sign-in window has shut down");
          return;
        }
        self->handle(call, std::move(result));
      });
}

AuthWindow* WebviewWindowPlugin::openWindow() const { return _window; }

WebviewWindowPlugin::~WebviewWindowPlugin() {
  _channel.setMethodCallHandler({});
  if (auto pending = takePending()) pending->error("CANCELED", "The sign-in window has shut down");
  // Pages must be gone before their profile is.
  for (const QPointer<AuthWindow>& window : _windows) delete window.data();
}

QWebEngineProfile* WebviewWindowPlugin::profile() {
  if (_profile) return _profile;
  // Off the record: cookies and cache stay in memory and go with the process; nothing of a
  // sign-in page is written to disk. The web engine starts here, on first use, not at start-up.
  _profile = new QWebEngineProfile(this);
  _schemeHandler = new CallbackSchemeHandler(_profile);
  for (const QString& scheme : registeredCallbackSchemes()) {
    _profile->installUrlSchemeHandler(scheme.toUtf8(), _schemeHandler);
  }
  return _profile;
}

std::unique_ptr<engine::MethodResult> WebviewWindowPlugin::takePending() {
  _timeout->stop();
  return std::move(_pending);
}

void WebviewWindowPlugin::handle(const engine::MethodCall& call,
                                 std::unique_ptr<engine::MethodResult> result) {
  if (call.method == "open") {
    open(call.arguments, std::move(result));
  } else if (call.method == "close") {
    closeOpenWindow("CANCELED", "The sign-in window was closed");
    result->success();
  } else {
    result->notImplemented();
  }
}

void WebviewWindowPlugin::open(const Json& arguments,
                               std::unique_ptr<engine::MethodResult> result) {
  if (!arguments.is_object()) {
    result->error("bad-arguments", "The arguments must be an object");
    return;
  }
  const auto urlField = arguments.find("url");
  const QUrl url =
      urlField != arguments.end() && urlField->is_string()
          ? QUrl(QString::fromStdString(urlField->get<std::string>()), QUrl::StrictMode)
          : QUrl();
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") ||
      url.host().isEmpty()) {
    result->error("invalid-url", "Only http and https addresses can be opened");
    return;
  }
  const auto schemeField = arguments.find("callbackScheme");
  if (schemeField == arguments.end() || !schemeField->is_string()) {
    result->error("bad-arguments", "callbackScheme must be a text");
    return;
  }
  const QString scheme = QString::fromStdString(schemeField->get<std::string>()).toLower();
  if (!isRegisteredCallbackScheme(scheme)) {
    result->error("unregistered-scheme",
                  "The callback scheme was not registered when the program started");
    return;
  }
  QString title;
  if (const auto it = arguments.find("title"); it != arguments.end() && !it->is_null()) {
    if (!it->is_string()) {
      result->error("bad-arguments", "title must be a text");
      return;
    }
    title = QString::fromStdString(it->get<std::string>());
  }
  bool valid = true;
  const auto width = optionalLength(arguments, "width", kDefaultWidth, &valid);
  const auto height = optionalLength(arguments, "height", kDefaultHeight, &valid);
  int timeoutMs = 0;
  if (const auto it = arguments.find("timeoutMs"); it != arguments.end() && !it->is_null()) {
    if (!it->is_number() || !(it->get<double>() >= 0 && it->get<double>() <= 86'400'000)) {
      valid = false;
    } else {
      timeoutMs = static_cast<int>(std::lround(it->get<double>()));
    }
  }
  if (!valid) {
    result->error("bad-arguments", "width, height and timeoutMs must be positive numbers");
    return;
  }

  closeOpenWindow("CANCELED", "A new sign-in window replaced this one");

  auto* window = new AuthWindow(profile(), scheme, title);
  _window = window;
  _windows.erase(std::remove(_windows.begin(), _windows.end(), nullptr), _windows.end());
  _windows.emplace_back(window);
  connect(window, &AuthWindow::callbackReached, this,
          [this, window](const QUrl& reached) { onCallback(window, reached); });
  connect(window, &AuthWindow::closing, this, [this, window]() { onClosing(window); });
  _pending = std::move(result);
  if (timeoutMs > 0) _timeout->start(timeoutMs);

  window->resize(*width, *height);
  placeWindow(window, _registrar->window());
  window->load(url);
  window->show();
  window->raise();
  window->activateWindow();
}

void WebviewWindowPlugin::closeOpenWindow(const std::string& code, const std::string& message) {
  if (auto pending = takePending()) pending->error(code, message);
  AuthWindow* window = _window;
  _window = nullptr;
  if (window) window->close();
}

void WebviewWindowPlugin::onCallback(AuthWindow* window, const QUrl& url) {
  if (window != _window) return;
  if (auto pending = takePending()) {
    pending->success(url.toString(QUrl::FullyEncoded).toStdString());
  }
  _window = nullptr;
  window->close();
}

void WebviewWindowPlugin::onClosing(AuthWindow* window) {
  if (window != _window) return;
  _window = nullptr;
  if (auto pending = takePending()) pending->error("CANCELED", "The user closed the window");
}

void WebviewWindowPlugin::onTimeout() {
  closeOpenWindow("TIMEOUT", "The sign-in was not finished in time");
}

}  // namespace tellumo::plugins
