/*
 * Turns one JSON line into a checked HostRequest and runs a single web window for it until there
 * is an outcome. parse rejects a bad address or callback scheme, but falls back to defaults for
 * sizes and area. start connects the window's signals to onCallback and onClosing, which both go
 * through report, where the _reported flag lets the first outcome win. The end of standard input
 * quits with nothing more written.
 */
#include "webview_window/host/host_session.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSocketNotifier>
#include <QWebEngineProfile>
#include <cerrno>
#include <cstdio>

#include "tellumo/engine/json_text.h"
#include "webview_window/host/auth_window.h"
#include "webview_window/host/callback_scheme_handler.h"

namespace tellumo::plugins {

namespace {

// A missing key, a fraction such as 800.5 or a value outside 1 to 65535 gives the fallback, so a
// bad size never fails the request.
int lengthOr(const Json& request, const char* key, int fallback) {
  const auto it = request.find(key);
  if (it == request.end() || !it->is_number_integer()) return fallback;
  const auto value = it->get<std::int64_t>();
  return value >= 1 && value <= 65535 ? static_cast<int>(value) : fallback;
}

}  // namespace

std::optional<HostRequest> HostRequest::parse(const std::string& line, QString* error) {
  const Json json = parseJsonValue(line);
  if (json.is_discarded() || !json.is_object()) {
    *error = QStringLiteral("the request is not a JSON object");
    return std::nullopt;
  }
  HostRequest request;
  if (const auto it = json.find("url"); it != json.end() && it->is_string()) {
    request.url = QUrl(QString::fromStdString(it->get<std::string>()), QUrl::StrictMode);
  }
  if (!request.url.isValid() ||
      (request.url.scheme() != "http" && request.url.scheme() != "https") ||
      request.url.host().isEmpty()) {
    *error = QStringLiteral("the address is not an http or https one");
    return std::nullopt;
  }
  // Only a literal JSON true counts. With 1 or "true" the request is still held to the callback
  // scheme check below.
  request.browse = json.value("browse", Json()) == Json(true);
  static const QRegularExpression validScheme("^[a-z][a-z0-9+.-]*$");
  if (request.browse) {
    // No scheme for the page to answer on.
  } else if (const auto it = json.find("callbackScheme"); it != json.end() && it->is_string()) {
    request.callbackScheme = QString::fromStdString(it->get<std::string>()).toLower();
  }
  if (!request.browse && (!validScheme.match(request.callbackScheme).hasMatch() ||
                          request.callbackScheme == "http" || request.callbackScheme == "https")) {
    *error = QStringLiteral("the callback scheme is not usable");
    return std::nullopt;
  }
  if (const auto it = json.find("title"); it != json.end() && it->is_string()) {
    request.title = QString::fromStdString(it->get<std::string>());
  }
  request.width = lengthOr(json, "width", request.width);
  request.height = lengthOr(json, "height", request.height);
  if (const auto it = json.find("area"); it != json.end() && it->is_array() && it->size() == 4) {
    bool numbers = true;
    for (const Json& value : *it) numbers = numbers && value.is_number_integer();
    if (numbers) {
      request.area =
          QRect((*it)[0].get<int>(), (*it)[1].get<int>(), (*it)[2].get<int>(), (*it)[3].get<int>());
    }
  }
  return request;
}

HostSession::HostSession(const HostRequest& request)
    : _request(request),
      // Off the record: cookies and cache stay in memory and go with the process.
      _profile(new QWebEngineProfile(this)),
      _input(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this)) {
  if (!_request.browse) {
    // Installing a handler does not hand over its ownership, so the profile is made its parent to
    // free it.
    auto* handler = new CallbackSchemeHandler(_profile);
    _profile->installUrlSchemeHandler(_request.callbackScheme.toUtf8(), handler);
  }
  connect(_input, &QSocketNotifier::activated, this, &HostSession::onInput);
}

// The window has no parent and deletes itself once closed. The guarded pointer is null by then,
// which makes this delete do nothing.
HostSession::~HostSession() {
  // The page goes before the profile it uses.
  delete _window.data();
}

void HostSession::start() {
  auto* window = new AuthWindow(_profile, _request.callbackScheme, _request.title);
  _window = window;
  connect(window, &AuthWindow::callbackReached, this, &HostSession::onCallback);
  connect(window, &AuthWindow::closing, this, &HostSession::onClosing);
  window->resize(_request.width, _request.height);
  QRect area = _request.area;
  if (area.isEmpty()) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  }
  if (!area.isEmpty()) {
    // An area of 1920x1080 at the origin has its centre at (959, 539), so a 960x720 window lands
    // at (480, 180).
    QRect frame(QPoint(), window->size());
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
  }
  window->load(_request.url);
  window->show();
  // Started from the program, the window would otherwise open behind it.
  window->raise();
  window->activateWindow();
}

void HostSession::report(const Json& line) {
  // onCallback closes the window after reporting, and the closing signal that follows must not add
  // a second line.
  if (_reported) return;
  _reported = true;
  std::fputs((line.dump() + "\n").c_str(), stdout);
  // Output to a pipe is buffered, so without the flush the reader would wait until the process
  // ends.
  std::fflush(stdout);
}

void HostSession::onCallback(const QUrl& url) {
  report(Json{{"callback", url.toString(QUrl::FullyEncoded).toStdString()}});
  if (_window) _window->close();
  QCoreApplication::quit();
}

void HostSession::onClosing() {
  report(Json{{"closed", true}});
  QCoreApplication::quit();
}

void HostSession::onInput() {
  char buffer[256];
  const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
  // Bytes that follow the request are read and dropped; only a count of 0, the end of input, or a
  // real error goes on.
  if (count > 0 || (count < 0 && (errno == EAGAIN || errno == EINTR))) return;
  // The program closed our input or is gone: leave without a word.
  _input->setEnabled(false);
  // Marks the outcome as given, so a window that closes during the quit writes nothing.
  _reported = true;
  QCoreApplication::quit();
}

}  // namespace tellumo::plugins

#include "moc_host_session.cpp"
