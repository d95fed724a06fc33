/*
 * Answers channel calls by running the web view in a separate host process: one JSON line goes to
 * its input and its answer comes back as a JSON line on its output. open checks its arguments,
 * retires the earlier sign-in, keeps the call's result in _pending and starts the host. That
 * result is completed by the host's output, its end, a failed start, the timer, a close call or a
 * newer open. _host names the current process, and answers from another one are dropped. browse
 * runs beside this with its own process and replies once that has started.
 */
#include "webview_window/webview_window_plugin.h"

#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cmath>
#include <memory>

#include "tellumo/engine/json_text.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"
#include "webview_window/callback_schemes.h"
#include "webview_window/host_launch.h"

namespace tellumo::plugins {

namespace {

constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
constexpr double kLargestLength = 65535.0;
// How long a host told to stop may take to shut its web engine down before it is killed.
constexpr int kStopGraceMs = 3000;

// A missing or null value gives the fallback. A wrong type or a value outside 1 to 65535 sets
// *valid to false, and success leaves the flag alone, so one flag can gather several checks before
// the caller looks at it. Fractions are rounded: 800.6 becomes 801.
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

// An absolute http or https address with a host; empty for anything else.
QUrl webUrlOf(const Json& arguments) {
  const auto field = arguments.find("url");
  const QUrl url = field != arguments.end() && field->is_string()
                       ? QUrl(QString::fromStdString(field->get<std::string>()), QUrl::StrictMode)
                       : QUrl();
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") ||
      url.host().isEmpty()) {
    return {};
  }
  return url;
}

// The web address of a call's arguments; empty, with the error answered, when there is none.
QUrl webUrlOrRefuse(const Json& arguments, engine::MethodResult& result) {
  if (!arguments.is_object()) {
    result.error("bad-arguments", "The arguments must be an object");
    return {};
  }
  const QUrl url = webUrlOf(arguments);
  if (url.isEmpty()) result.error("invalid-url", "Only http and https addresses can be opened");
  return url;
}

// Closing its input is how a host is told to go; one that does not is killed later.
void release(QProcess* host) {
  if (host->state() == QProcess::NotRunning) return;
  host->closeWriteChannel();
  // The host is also the timer's context object, so if it is deleted within the 3000 ms the kill
  // is dropped instead of reaching a dangling pointer.
  QTimer::singleShot(kStopGraceMs, host, [host]() { host->kill(); });
}

}  // namespace

void WebviewWindowRegisterCallbackSchemes(const QStringList& schemes) {
  addCallbackSchemes(schemes);
}

void WebviewWindowPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  // The registrar becomes the QObject parent and so owns the plugin; nothing else has to keep the
  // pointer.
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
  // A call that arrives after the plugin is gone finds this pointer null and gets an error instead
  // of touching a destroyed object.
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

// The handler is removed first so that no new call can start a host during the teardown. The
// search over direct children also finds hosts released earlier that are still shutting down, not
// just the current two. The waits block one after another, for up to 3000 ms before a kill and
// 1000 ms after it.
WebviewWindowPlugin::~WebviewWindowPlugin() {
  _channel.setMethodCallHandler({});
  if (auto pending = takePending()) pending->error("CANCELED", "The sign-in window has shut down");
  // No host outlives the program: each is asked to go, and killed if it does not.
  for (QProcess* host : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
    // waitForFinished can emit finished while it blocks, and without this onHostFinished would run
    // on a plugin that is being torn down.
    host->disconnect(this);
    if (host->state() == QProcess::NotRunning) continue;
    host->closeWriteChannel();
    if (!host->waitForFinished(kStopGraceMs)) {
      host->kill();
      host->waitForFinished(1000);
    }
  }
}

qint64 WebviewWindowPlugin::hostProcessId() const { return _host ? _host->processId() : 0; }

qint64 WebviewWindowPlugin::browseHostProcessId() const {
  return _browseHost ? _browseHost->processId() : 0;
}

// Moving the result out leaves _pending null, so a call is answered once, by whoever takes it
// first; later takers get null and must check for it. Stopping the timer here keeps a timeout
// meant for this call from hitting the next one.
std::unique_ptr<engine::MethodResult> WebviewWindowPlugin::takePending() {
  _timeout->stop();
  return std::move(_pending);
}

void WebviewWindowPlugin::handle(const engine::MethodCall& call,
                                 std::unique_ptr<engine::MethodResult> result) {
  if (call.method == "open") {
    open(call.arguments, std::move(result));
  } else if (call.method == "browse") {
    browse(call.arguments, std::move(result));
  } else if (call.method == "close") {
    // The waiting open call gets its error before this call gets its answer. Closing with no
    // sign-in open still succeeds, and a browse window is left alone.
    stopHost("CANCELED", "The sign-in window was closed");
    result->success();
  } else {
    result->notImplemented();
  }
}

void WebviewWindowPlugin::open(const Json& arguments,
                               std::unique_ptr<engine::MethodResult> result) {
  const QUrl url = webUrlOrRefuse(arguments, *result);
  if (url.isEmpty()) return;
  const auto schemeField = arguments.find("callbackScheme");
  if (schemeField == arguments.end() || !schemeField->is_string()) {
    result->error("bad-arguments", "callbackScheme must be a text");
    return;
  }
  // Registered schemes are held in lower case, so "MyApp" has to become "myapp" before the lookup.
  const QString scheme = QString::fromStdString(schemeField->get<std::string>()).toLower();
  if (!isRegisteredCallbackScheme(scheme)) {
    result->error("unregistered-scheme", "The callback scheme was not registered");
    return;
  }
  std::string title;
  if (const auto it = arguments.find("title"); it != arguments.end() && !it->is_null()) {
    if (!it->is_string()) {
      result->error("bad-arguments", "title must be a text");
      return;
    }
    title = it->get<std::string>();
  }
  bool valid = true;
  const auto width = optionalLength(arguments, "width", kDefaultWidth, &valid);
  const auto height = optionalLength(arguments, "height", kDefaultHeight, &valid);
  // 0 stands for no time limit, whether the field is missing, null or 0; a value such as 0.4 also
  // rounds down to it. The upper bound is one day in milliseconds, which fits an int.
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

  // The checks are all behind us, so a refused call leaves a running sign-in untouched. This must
  // also come before _pending is set below, or it would cancel the new call instead of the old
  // one.
  stopHost("CANCELED", "A new sign-in window replaced this one");

  Json request{{"url", url.toString(QUrl::FullyEncoded).toStdString()},
               {"callbackScheme", scheme.toStdString()},
               {"title", title},
               {"width", *width},
               {"height", *height}};
  addWindowArea(request);
  // The result and the timer have to be in place before startHost, because a start can fail while
  // that call is still running and onHostError then needs _pending to answer.
  _pending = std::move(result);
  if (timeoutMs > 0) _timeout->start(timeoutMs);
  startHost(request);
}

// Only shows the page: no callback scheme, so nothing the page does can answer for a sign-in. The
// answer is whether the window could be started; a sign-in window that is open stays open.
void WebviewWindowPlugin::browse(const Json& arguments,
                                 std::unique_ptr<engine::MethodResult> result) {
  const QUrl url = webUrlOrRefuse(arguments, *result);
  if (url.isEmpty()) return;
  std::string title;
  // A title that is not a text is ignored here, whereas open refuses the call.
  if (const auto it = arguments.find("title"); it != arguments.end() && it->is_string()) {
    title = it->get<std::string>();
  }
  bool valid = true;
  const auto width = optionalLength(arguments, "width", kDefaultWidth, &valid);
  const auto height = optionalLength(arguments, "height", kDefaultHeight, &valid);
  if (!valid) {
    result->error("bad-arguments", "width and height must be positive numbers");
    return;
  }
  // Only the earlier browse window is told to go, and only once the new arguments have passed.
  stopBrowseHost();
  Json request{{"url", url.toString(QUrl::FullyEncoded).toStdString()},
               {"browse", true},
               {"title", title},
               {"width", *width},
               {"height", *height}};
  addWindowArea(request);
  auto* host = new QProcess(this);
  _browseHost = host;
  host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Its line at the end ({"closed": true}) says nothing the program waits for.
  connect(host, &QProcess::readyReadStandardOutput, host, [host]() { (void)host->readAll(); });
  connect(host, &QProcess::finished, host, &QObject::deleteLater);
  // The result can only be moved, yet two handlers need it, so they share a pointer to it.
  // Whichever runs first answers and resets it, and the other then finds it null.
  auto pending = std::make_shared<std::unique_ptr<engine::MethodResult>>(std::move(result));
  connect(host, &QProcess::started, host, [pending]() {
    if (*pending) (*pending)->success(true);
    pending->reset();
  });
  connect(host, &QProcess::errorOccurred, host, [host, pending](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    if (*pending) {
      (*pending)->error("CANCELED", "The web page window could not be started: " +
                                        host->errorString().toStdString());
    }
    pending->reset();
    // A process that failed to start does not emit finished, so the deletion connected to that
    // signal would not happen.
    host->deleteLater();
  });
  host->start(webviewHostProgram(), {}, QIODevice::ReadWrite);
  if (_browseHost == host) host->write(QByteArray::fromStdString(request.dump()) + '\n');
}

void WebviewWindowPlugin::addWindowArea(Json& request) const {
  // The host cannot see the program window; it centres its own over the area given.
  if (QWidget* over = _registrar->window(); over && over->isVisible()) {
    // The frame geometry includes the title bar and borders. The order x, y, width, height is the
    // one HostRequest::parse reads; with no visible window the field is left out and the host
    // centres on the primary display.
    const QRect area = over->frameGeometry();
    request["area"] = Json::array({area.x(), area.y(), area.width(), area.height()});
  }
}

void WebviewWindowPlugin::stopBrowseHost() {
  QProcess* host = _browseHost;
  // Cleared before the release, so browseHostProcessId gives 0 at once although the process may
  // take a while to end.
  _browseHost = nullptr;
  if (host) release(host);
}

void WebviewWindowPlugin::startHost(const Json& request) {
  auto* host = new QProcess(this);
  _host = host;
  // Its diagnostics go where ours do; its answer comes on its output.
  host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Each handler carries the host it was connected for, which lets a late signal from a replaced
  // process be told apart from the current one.
  connect(host, &QProcess::readyReadStandardOutput, this, [this, host]() { onHostOutput(host); });
  connect(host, &QProcess::finished, this, [this, host](int exitCode, QProcess::ExitStatus status) {
    onHostFinished(host, exitCode, status);
  });
  connect(host, &QProcess::errorOccurred, this,
          [this, host](QProcess::ProcessError error) { onHostError(host, error); });
  // The request travels on the host's input, not its command line, which other users can read.
  host->start(webviewHostProgram(), {}, QIODevice::ReadWrite);
  // If the start failed at once, onHostError has already answered and cleared _host, and there is
  // no process to write to.
  if (_host == host) host->write(QByteArray::fromStdString(request.dump()) + '\n');
}

// Ends the wait and the process together. With no call waiting, the code and message are unused
// and only the host is let go.
void WebviewWindowPlugin::stopHost(const std::string& code, const std::string& message) {
  if (auto pending = takePending()) pending->error(code, message);
  QProcess* host = _host;
  _host = nullptr;
  if (host) release(host);
}

void WebviewWindowPlugin::answer(QProcess* host, const std::string& code,
                                 const std::string& message) {
  // A host that was replaced or has already answered must not fail the call of a newer window.
  if (host != _host) return;
  stopHost(code, message);
}

void WebviewWindowPlugin::onHostOutput(QProcess* host) {
  // Handling an answer clears _host, which ends the loop, so later lines are not acted on. A line
  // that has only partly arrived stays in the buffer until more output comes.
  while (host == _host && host->canReadLine()) {
    const Json line = parseJsonValue(host->readLine().toStdString());
    if (line.is_discarded() || !line.is_object()) continue;
    if (const auto it = line.find("callback"); it != line.end() && it->is_string()) {
      if (auto pending = takePending()) pending->success(it->get<std::string>());
      // The result is already taken, so no error is sent; the call serves to clear _host and
      // release the process.
      stopHost({}, {});
    } else if (line.contains("closed")) {
      answer(host, "CANCELED", "The user closed the window");
    } else if (const auto error = line.find("error"); error != line.end() && error->is_string()) {
      answer(host, "CANCELED", "The sign-in window failed: " + error->get<std::string>());
    }
  }
}

void WebviewWindowPlugin::onHostFinished(QProcess* host, int exitCode,
                                         QProcess::ExitStatus status) {
  // An answer written just before the end still counts.
  onHostOutput(host);
  // If the output just read held an answer, _host no longer matches and neither branch has an
  // effect.
  if (status == QProcess::CrashExit) {
    answer(host, "CANCELED", "The sign-in window stopped unexpectedly");
  } else {
    answer(
        host, "CANCELED",
        "The sign-in window ended without an answer (exit code " + std::to_string(exitCode) + ")");
  }
  host->deleteLater();
}

void WebviewWindowPlugin::onHostError(QProcess* host, QProcess::ProcessError error) {
  // Every other error is followed by finished.
  if (error != QProcess::FailedToStart) return;
  answer(host, "CANCELED",
         "The sign-in window could not be started: " + host->errorString().toStdString());
  // No finished signal follows a failed start, so onHostFinished will not delete this object.
  host->deleteLater();
}

void WebviewWindowPlugin::onTimeout() {
  stopHost("TIMEOUT", "The sign-in was not finished in time");
}

}  // namespace tellumo::plugins

#include "moc_webview_window_plugin.cpp"
