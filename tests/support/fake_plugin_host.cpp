/*
 * Plays the native side of the application's plug-in channels, so tests can script the answers and
 * inspect the requests. While a host lives, its own messenger replaces the current one, and each
 * served channel leads to one handler. A call is recorded first, then its handler checks the
 * arguments, applies the scripted state and answers through the result object it owns. Location
 * permission and service state feed both the geolocation and the permission answers. Queued
 * answers are used up front to back, so queue them before the call that should receive them.
 */
#include "support/fake_plugin_host.h"

#include <QDebug>
#include <QUrl>

#include "shared/platform/channel_client.h"
#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::test {

namespace {

using engine::MethodCall;
using engine::MethodResult;

// The secure storage plug-in keeps its key index under this key and refuses it.
constexpr const char* kReservedStorageKey = "__tellumo_secure_storage_keys__";
constexpr int kDefaultTimeLimitMs = 120000;

// A missing member, a member of another type and arguments that are no object all give nullopt, so
// callers cannot tell them apart. An empty text still counts as present: {"key": 5} gives nullopt,
// {"key": ""} gives "". Callers that need content check for that themselves.
std::optional<std::string> textMember(const Json& arguments, const char* name) {
  if (!arguments.is_object()) return std::nullopt;
  const auto it = arguments.find(name);
  if (it == arguments.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The switch has no default; UnableToDetermine breaks out to the last return, which also catches a
// value outside the enum.
std::string permissionText(app::LocationPermission permission) {
  switch (permission) {
    case app::LocationPermission::Denied:
      return "denied";
    case app::LocationPermission::DeniedForever:
      return "deniedForever";
    case app::LocationPermission::WhileInUse:
      return "whileInUse";
    case app::LocationPermission::Always:
      return "always";
    case app::LocationPermission::UnableToDetermine:
      break;
  }
  return "unableToDetermine";
}

// These three names share the one geolocation state in permissionStatus() and serviceStatus().
bool isLocationPermission(const std::string& name) {
  return name == "location" || name == "locationWhenInUse" || name == "locationAlways";
}

// permissionCall() refuses names that are not listed here. A name added here is reported as
// "granted" until permissionStatus() gets a rule or an override for it.
bool isKnownPermission(const std::string& name) {
  return isLocationPermission(name) || name == "camera" || name == "photos" || name == "storage" ||
         name == "notification" || name == "microphone";
}

// The URL launcher's rule: http and https with a host, parsed strictly after trimming.
bool isLaunchable(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return false;
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid()) return false;
  // QUrl gives the scheme in lower case, so "HTTPS" passes the comparison as well.
  const QString scheme = url.scheme();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

}  // namespace

// The previous messenger is read in the initialiser list, before the last statement replaces it.
// Clients are switched over only once the handlers are registered. The web-view channel is left
// out here: setWebViewAvailable() registers it on demand.
FakePluginHost::FakePluginHost()
    : _messenger(std::make_unique<engine::Messenger>()),
      _previous(app::PlatformChannels::messenger()) {
  serve(plugins::kSecureStorageChannel, &FakePluginHost::secureStorageCall);
  serve(plugins::kUrlLauncherChannel, &FakePluginHost::urlLauncherCall);
  serve(plugins::kFileSelectorChannel, &FakePluginHost::fileSelectorCall);
  serve(plugins::kGeolocationChannel, &FakePluginHost::geolocationCall);
  serve(plugins::kLocalAuthChannel, &FakePluginHost::localAuthCall);
  serve(plugins::kPermissionHandlerChannel, &FakePluginHost::permissionCall);
  serve(plugins::kPrintingChannel, &FakePluginHost::printingCall);
  app::PlatformChannels::setMessenger(_messenger.get());
}

FakePluginHost::~FakePluginHost() {
  // Only hand back if nobody pointed the clients elsewhere in between.
  if (app::PlatformChannels::messenger() == _messenger.get()) {
    // The previous messenger is held in a QPointer, so if it was destroyed in the meantime a null
    // pointer is handed back, not a dangling one.
    app::PlatformChannels::setMessenger(_previous);
  }
}

// The channel object is a temporary used only to register the handler. The lambda keeps its own
// copy of the channel name, so the caller's pointer need not outlive this call. It also captures
// `this`, which is why the host must stay at one address and cannot be copied.
void FakePluginHost::serve(const char* channel,
                           void (FakePluginHost::*handler)(const MethodCall&, Result)) {
  // The handlers die with the messenger, which dies with the host.
  engine::MethodChannel(_messenger.get(), engine::Side::Native, channel)
      .setMethodCallHandler(
          [this, channel = std::string(channel), handler](const MethodCall& call, Result result) {
            // Recorded before the handler runs, so calls that end in an error or notImplemented
            // show up in calls() too.
            _calls.push_back({channel, call.method, call.arguments});
            (this->*handler)(call, std::move(result));
          });
}

// Returns copies, so the result stays valid after further calls or clearCalls(), unlike the
// reference calls() gives out.
std::vector<FakePluginHost::Call> FakePluginHost::callsOn(const std::string& channel) const {
  std::vector<Call> matching;
  for (const Call& call : _calls) {
    if (call.channel == channel) matching.push_back(call);
  }
  return matching;
}

bool FakePluginHost::hasAppScheme(const QString& text) const {
  const QString trimmed = text.trimmed();
  for (const QString& scheme : _appSchemes) {
    if (trimmed.startsWith(scheme + QStringLiteral("://"))) return true;
  }
  return false;
}

void FakePluginHost::setSecureStorageFailing(bool failing, QString message) {
  _secureStorageFailing = failing;
  _secureStorageError = std::move(message);
}

void FakePluginHost::secureStorageCall(const MethodCall& call, Result result) {
  const std::string& method = call.method;
  // "deleteAll" is the one supported method without a key; the final else further down relies on
  // this check having turned away other names.
  const bool takesKey =
      method == "write" || method == "read" || method == "delete" || method == "containsKey";
  if (!takesKey && method != "deleteAll") {
    result->notImplemented();
    return;
  }
  QString key;
  if (takesKey) {
    const auto text = textMember(call.arguments, "key");
    if (!text || text->empty()) {
      result->error("invalid-argument", "A non-empty text \"key\" is required");
      return;
    }
    if (*text == kReservedStorageKey) {
      result->error("invalid-argument", "This key is reserved");
      return;
    }
    key = QString::fromStdString(*text);
  }
  const auto value = textMember(call.arguments, "value");
  if (method == "write" && !value) {
    result->error("invalid-argument", "A text \"value\" is required");
    return;
  }
  // Comes after the argument checks, so a malformed call still answers "invalid-argument" while
  // the storage is failing. It comes before the entries are touched, so a failing write or delete
  // changes nothing.
  if (_secureStorageFailing) {
    result->error("keychain-error", _secureStorageError.toStdString());
    return;
  }
  if (method == "write") {
    _secureStorage[key] = QString::fromStdString(*value);
    result->success();
  } else if (method == "read") {
    const auto it = _secureStorage.find(key);
    // An absent key is a success with a null value, which keeps it distinct from a stored empty
    // text.
    result->success(it == _secureStorage.end() ? Json() : Json(it->second.toStdString()));
  } else if (method == "containsKey") {
    result->success(_secureStorage.count(key) != 0);
  } else if (method == "delete") {
    // Deleting a key that is not there succeeds as well.
    _secureStorage.erase(key);
    result->success();
  } else {
    _secureStorage.clear();
    result->success();
  }
}

void FakePluginHost::fileSelectorCall(const MethodCall& call, Result result) {
  if (call.method != "openFile") {
    result->notImplemented();
    return;
  }
  // Stays empty both for a queued cancellation and for an exhausted queue, and both are answered
  // the same way. With "a.pdf", nullopt and "b.pdf" queued, four calls answer a.pdf, cancelled,
  // b.pdf, cancelled.
  std::optional<QString> answer;
  if (!_openFileAnswers.empty()) {
    answer = std::move(_openFileAnswers.front());
    _openFileAnswers.pop_front();
  }
  if (answer) {
    result->success(Json(answer->toStdString()));
  } else {
    result->success();
  }
}

void FakePluginHost::printingCall(const MethodCall& call, Result result) {
  if (call.method == "info") {
    result->success(Json{{"canPrint", false}, {"canShare", true}});
    return;
  }
  if (call.method == "openPdf") {
    const auto path = textMember(call.arguments, "path");
    if (!path) {
      result->error("bad-args", "openPdf needs a path text");
      return;
    }
    // The path is kept even when the answer will be false, unlike launchedUrls(), which lists
    // successful launches only.
    _openedPdfs << QString::fromStdString(*path);
    result->success(!_noPdfApplication);
    return;
  }
  if (call.method != "sharePdf") {
    result->notImplemented();
    return;
  }
  const auto name = textMember(call.arguments, "name");
  const auto bytes = textMember(call.arguments, "bytes");
  if (!name || !bytes) {
    result->error("bad-args", "sharePdf needs a name and the bytes");
    return;
  }
  // Checked before the document is stored, so a failed share leaves no entry in sharedPdfs().
  if (_shareFailing) {
    result->error("share-failed", "The document could not be saved");
    return;
  }
  // The bytes arrive as Base64 text and are kept decoded. fromBase64() skips invalid characters by
  // default, so damaged text yields different bytes rather than an error.
  _sharedPdfs.emplace_back(QString::fromStdString(*name),
                           QByteArray::fromBase64(QByteArray::fromStdString(*bytes)));
  // No file is written; the path is only put together, so "report.pdf" gives
  // "/home/driver/Documents/report.pdf".
  result->success("/home/driver/Documents/" + *name);
}

void FakePluginHost::urlLauncherCall(const MethodCall& call, Result result) {
  if (call.method != "canLaunch" && call.method != "launch") {
    result->notImplemented();
    return;
  }
  const auto url = textMember(call.arguments, "url");
  if (!url) {
    result->error("bad-args", call.method + " needs a url text");
    return;
  }
  const QString text = QString::fromStdString(*url);
  if (call.method == "canLaunch") {
    result->success(isLaunchable(text) || hasAppScheme(text));
    return;
  }
  // The arguments are known to be an object here, because textMember() found the url in them. A
  // missing or null mode is accepted. A known mode has no effect on the answer, but an unknown one
  // is an error even for a URL that could not be launched.
  const auto mode = call.arguments.find("mode");
  if (mode != call.arguments.end() && !mode->is_null()) {
    const bool known =
        mode->is_string() &&
        (*mode == "platformDefault" || *mode == "externalApplication" || *mode == "inAppWebView");
    if (!known) {
      result->error("bad-args",
                    "mode must be platformDefault, externalApplication or inAppWebView");
      return;
    }
  }
  // A refusal is a successful call with the value false, not an error, and the URL is not
  // recorded.
  if ((!isLaunchable(text) && !hasAppScheme(text)) || _launchRefused) {
    result->success(false);
    return;
  }
  _launchedUrls.append(text.trimmed());
  result->success(true);
}

void FakePluginHost::queueCurrentPosition(const app::GeoPosition& position) {
  _currentPositions.push_back(position);
}

void FakePluginHost::setLocationPermission(app::LocationPermission permission) {
  _locationPermission = permission;
}

void FakePluginHost::setLocationServiceEnabled(bool enabled) { _locationServiceEnabled = enabled; }

void FakePluginHost::setLastKnownPosition(std::optional<app::GeoPosition> position) {
  _lastKnown = position;
}

// The last known position is updated before the message goes out, so a client that asks for it on
// receiving the fix gets this one. The message is sent whether or not a stream was started; a test
// that cares checks positionStreamActive().
void FakePluginHost::pushPosition(const app::GeoPosition& position) {
  _lastKnown = position;
  engine::MethodChannel(_messenger.get(), engine::Side::Native, plugins::kGeolocationChannel)
      .invokeMethod("onPosition", position.toJson());
}

// Leaves the last known position and the streaming flag as they are, so the stream still counts as
// active after an error.
void FakePluginHost::pushPositionError(const std::string& code, const std::string& message) {
  Json arguments = Json::object();
  arguments["code"] = code;
  arguments["message"] = message;
  engine::MethodChannel(_messenger.get(), engine::Side::Native, plugins::kGeolocationChannel)
      .invokeMethod("onPositionError", arguments);
}

void FakePluginHost::geolocationCall(const MethodCall& call, Result result) {
  const std::string& method = call.method;
  // UnableToDetermine does not count as denied, so getCurrentPosition goes on to the queue in that
  // state.
  const bool denied = _locationPermission == app::LocationPermission::Denied ||
                      _locationPermission == app::LocationPermission::DeniedForever;
  // A request shows no prompt and changes nothing: it answers the same state as a check.
  if (method == "checkPermission" || method == "requestPermission") {
    result->success(permissionText(_locationPermission));
  } else if (method == "isLocationServiceEnabled") {
    result->success(_locationServiceEnabled);
  } else if (method == "getLastKnownPosition") {
    result->success(_lastKnown ? _lastKnown->toJson() : Json());
  } else if (method == "getCurrentPosition" || method == "startPositionStream") {
    // Both methods share the number check and the service check; just the name of the optional
    // member differs.
    const char* member = method == "getCurrentPosition" ? "timeLimitMs" : "intervalMs";
    int limit = 0;
    if (call.arguments.is_object() && call.arguments.contains(member) &&
        !call.arguments[member].is_null()) {
      const Json& value = call.arguments[member];
      if (!value.is_number() || value.get<double>() < 0) {
        result->error("invalid-argument",
                      "\"" + std::string(member) + "\" must be a non-negative number");
        return;
      }
      // Fractions are cut off: 2500.7 becomes 2500, and 0.5 becomes 0, which the timeout message
      // treats like a missing limit.
      limit = static_cast<int>(value.get<double>());
    }
    if (!_locationServiceEnabled) {
      result->error("service-disabled", "Location service disabled: no position source");
      return;
    }
    // Answered before the permission check, so a stream starts even when location is denied.
    if (method == "startPositionStream") {
      _streaming = true;
      result->success();
      return;
    }
    if (denied) {
      result->error("permission-denied",
                    "User denied permissions to access the device's location.");
      return;
    }
    // The timeout is answered at once, without waiting; the limit only appears in the text. A
    // limit of 5000 reads "No position within 5000 ms", a missing one or 0 reads 120000 ms.
    if (_currentPositions.empty()) {
      result->error("timeout", "No position within " +
                                   std::to_string(limit > 0 ? limit : kDefaultTimeLimitMs) + " ms");
      return;
    }
    // A served fix also becomes what getLastKnownPosition answers next.
    _lastKnown = _currentPositions.front();
    _currentPositions.pop_front();
    result->success(_lastKnown->toJson());
  } else if (method == "stopPositionStream") {
    _streaming = false;
    result->success();
  } else {
    result->notImplemented();
  }
}

void FakePluginHost::setWebViewAvailable(bool available) {
  // Registers only on the change from unavailable to available. Switching off leaves the handler
  // in place, and webviewCall() then answers notImplemented because of the flag.
  if (available && !_webViewAvailable)
    serve(plugins::kWebviewWindowChannel, &FakePluginHost::webviewCall);
  _webViewAvailable = available;
}

void FakePluginHost::webviewCall(const MethodCall& call, Result result) {
  if (!_webViewAvailable || call.method != "browse") {
    result->notImplemented();
    return;
  }
  const auto url = textMember(call.arguments, "url");
  if (!url) {
    result->error("invalid-url", "Only http and https addresses can be opened");
    return;
  }
  _browsedUrls.append(QString::fromStdString(*url));
  result->success(true);
}

void FakePluginHost::setLocalAuthSupported(bool supported, QStringList kinds) {
  _localAuthSupported = supported;
  // Kinds are dropped for an unsupported device, so getAvailableBiometrics answers an empty list
  // there even if the caller passed some.
  _localAuthKinds = supported ? std::move(kinds) : QStringList();
}

bool FakePluginHost::answerSilentPrompt(bool passed) {
  return answerSilentPrompt(passed ? LocalAuthAnswer::pass : LocalAuthAnswer::refuse);
}

bool FakePluginHost::answerSilentPrompt(LocalAuthAnswer answer) {
  // `silence` is refused because answerLocalAuth() would put the prompt straight back into the
  // queue.
  if (_silentPrompts.empty() || answer == LocalAuthAnswer::silence) return false;
  Result result = std::move(_silentPrompts.front());
  // Removed before it is answered, so that code set off by the answer no longer finds this prompt
  // among the open ones.
  _silentPrompts.pop_front();
  answerLocalAuth(answer, std::move(result));
  return true;
}

void FakePluginHost::answerLocalAuth(LocalAuthAnswer answer, Result result) {
  switch (answer) {
    case LocalAuthAnswer::pass:
      result->success(true);
      break;
    case LocalAuthAnswer::refuse:
      result->success(false);
      break;
    case LocalAuthAnswer::error:
      result->error("NotAvailable", "Biometric hardware is not available right now");
      break;
    case LocalAuthAnswer::silence:
      // Keeps the result object alive, unanswered, until answerSilentPrompt() takes it out. In the
      // other cases it is answered and released on return.
      _silentPrompts.push_back(std::move(result));
      break;
  }
}

void FakePluginHost::localAuthCall(const MethodCall& call, Result result) {
  const std::string& method = call.method;
  if (method == "isDeviceSupported" || method == "canCheckBiometrics") {
    result->success(_localAuthSupported);
  } else if (method == "getAvailableBiometrics") {
    Json kinds = Json::array();
    for (const QString& kind : _localAuthKinds) kinds.push_back(kind.toStdString());
    result->success(kinds);
  } else if (method == "authenticate") {
    const Json& arguments = call.arguments;
    const auto reason = arguments.is_object() ? arguments.find("localizedReason") : arguments.end();
    // Adds one entry per "authenticate" call, including those refused for lack of support. A
    // missing or non-text reason becomes a null string, so the entries stay in step with the
    // calls.
    _localAuthReasons.append(arguments.is_object() && reason != arguments.end() &&
                                     reason->is_string()
                                 ? QString::fromStdString(reason->get<std::string>())
                                 : QString());
    // Returns before the answer queue is touched, so queued answers remain for prompts made once
    // support is switched on.
    if (!_localAuthSupported) {
      // As the desktop plug-in says it.
      qWarning("[local_auth] no biometric authentication on this platform; the request is refused");
      result->success(false);
      return;
    }
    LocalAuthAnswer answer = LocalAuthAnswer::refuse;
    if (!_localAuthAnswers.empty()) {
      answer = _localAuthAnswers.front();
      _localAuthAnswers.pop_front();
    }
    answerLocalAuth(answer, std::move(result));
  } else if (method == "stopAuthentication") {
    // Open silent prompts are not closed by this; they still wait for answerSilentPrompt().
    result->success(true);
  } else {
    result->notImplemented();
  }
}

void FakePluginHost::setPermissionStatus(const std::string& permission, const std::string& status) {
  _permissionOverrides[permission] = status;
}

// An override wins over the location state, which wins over the fixed defaults. Overrides match
// the exact name: one for "location" affects neither "locationWhenInUse" nor what the geolocation
// channel reports.
std::string FakePluginHost::permissionStatus(const std::string& permission) const {
  const auto it = _permissionOverrides.find(permission);
  if (it != _permissionOverrides.end()) return it->second;
  if (isLocationPermission(permission)) {
    switch (_locationPermission) {
      case app::LocationPermission::WhileInUse:
      case app::LocationPermission::Always:
        return "granted";
      case app::LocationPermission::Denied:
        return "denied";
      case app::LocationPermission::DeniedForever:
        return "permanentlyDenied";
      case app::LocationPermission::UnableToDetermine:
        return "restricted";
    }
  }
  if (permission == "camera") return "restricted";
  if (permission == "notification") return "denied";
  return "granted";
}

std::string FakePluginHost::serviceStatus(const std::string& permission) const {
  if (isLocationPermission(permission)) return _locationServiceEnabled ? "enabled" : "disabled";
  // Follows the permission, so overriding "camera" to "granted" also turns its service to
  // "enabled"; by default it is "restricted" and therefore "disabled".
  if (permission == "camera")
    return permissionStatus("camera") == "granted" ? "enabled" : "disabled";
  return "notApplicable";
}

void FakePluginHost::permissionCall(const MethodCall& call, Result result) {
  const std::string& method = call.method;
  if (method == "openAppSettings") {
    result->success(false);
    return;
  }
  if (method == "requestPermissions") {
    const bool isList = call.arguments.is_object() && call.arguments.contains("permissions") &&
                        call.arguments["permissions"].is_array();
    if (!isList) {
      result->error("invalid-argument", "\"permissions\" must be a list of names");
      return;
    }
    Json statuses = Json::object();
    // One bad entry fails the whole request, and the statuses gathered so far are discarded. A
    // repeated name ends up as a single member, and an empty list answers an empty object.
    for (const Json& entry : call.arguments["permissions"]) {
      if (!entry.is_string()) {
        result->error("invalid-argument", "\"permissions\" must be a list of names");
        return;
      }
      const std::string name = entry.get<std::string>();
      if (!isKnownPermission(name)) {
        result->error("unknown-permission", "Unknown permission \"" + name + "\"");
        return;
      }
      statuses[name] = permissionStatus(name);
    }
    result->success(statuses);
    return;
  }
  if (method != "checkPermissionStatus" && method != "checkServiceStatus" &&
      method != "shouldShowRequestPermissionRationale") {
    result->notImplemented();
    return;
  }
  const auto name = textMember(call.arguments, "permission");
  if (!name) {
    result->error("invalid-argument", "A text \"permission\" is required");
    return;
  }
  if (!isKnownPermission(*name)) {
    result->error("unknown-permission", "Unknown permission \"" + *name + "\"");
    return;
  }
  if (method == "checkPermissionStatus") {
    result->success(permissionStatus(*name));
  } else if (method == "checkServiceStatus") {
    result->success(serviceStatus(*name));
  } else {
    result->success(false);
  }
}

}  // namespace tellumo::test
