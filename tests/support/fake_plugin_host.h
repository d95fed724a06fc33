#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/platform/geolocation_client.h"
#include "tellumo/engine/json.h"

namespace tellumo::engine {
class Messenger;
class MethodResult;
struct MethodCall;
}  // namespace tellumo::engine

namespace tellumo::test {

// In-memory stand-ins for the native plug-ins, speaking the same channel
// formats: secure storage, URL launcher, geolocation, local authentication,
// permissions and the printing channel's openPdf. While it lives the application's clients talk to it; the
// previous messenger comes back when it goes.
class FakePluginHost final {
 public:
  FakePluginHost();
  ~FakePluginHost();
  FakePluginHost(const FakePluginHost&) = delete;
  FakePluginHost& operator=(const FakePluginHost&) = delete;

  engine::Messenger* messenger() const { return _messenger.get(); }

  // Every call the host served, in order of arrival.
  struct Call {
    std::string channel;
    std::string method;
    Json arguments;
  };
  const std::vector<Call>& calls() const { return _calls; }
  std::vector<Call> callsOn(const std::string& channel) const;
  void clearCalls() { _calls.clear(); }

  // Secure storage: the entries by key. While failing, every call answers
  // "keychain-error" with `message` and the entries stay as they are.
  std::map<QString, QString>& secureStorage() { return _secureStorage; }
  void setSecureStorageFailing(bool failing,
                               QString message = "Cannot autolaunch D-Bus without X11 $DISPLAY");

  // URL launcher: the URLs it opened (trimmed, as given), in order.
  const QStringList& launchedUrls() const { return _launchedUrls; }
  // While refusing, "launch" answers false (no browser took the link); "canLaunch" is unchanged.
  void setLaunchRefused(bool refused) { _launchRefused = refused; }
  // Schemes of applications this system has ("waze"): their links can be opened as well.
  void setAppSchemes(QStringList schemes) { _appSchemes = std::move(schemes); }

  // Web-view window: none by default (the launcher's in-app mode then falls back to the
  // browser). Made available, "browse" answers true and keeps the URLs it showed, in order.
  void setWebViewAvailable(bool available);
  const QStringList& browsedUrls() const { return _browsedUrls; }

  // Printing: sharePdf answers a path in the user's documents, or "share-failed" while failing;
  // the documents handed over are kept in order (name, bytes).
  void setShareFailing(bool failing) { _shareFailing = failing; }
  const std::vector<std::pair<QString, QByteArray>>& sharedPdfs() const { return _sharedPdfs; }
  // Printing: the paths "openPdf" handed to the desktop, in order.
  const QStringList& openedPdfs() const { return _openedPdfs; }
  // Printing: "openPdf" answers false (no application took the file) while set.
  void setNoPdfApplication(bool none) { _noPdfApplication = none; }

  // File selector: "openFile" answers the queued paths in order (none: the dialog was
  // cancelled), and cancelled once the queue is empty.
  void queueOpenFile(std::optional<QString> path) { _openFileAnswers.push_back(std::move(path)); }

  // Geolocation. getCurrentPosition answers the queued positions in order and
  // "timeout" once the queue is empty. The state starts as a desktop with a
  // working source: permission whileInUse, service enabled.
  void queueCurrentPosition(const app::GeoPosition& position);
  void setLocationPermission(app::LocationPermission permission);
  void setLocationServiceEnabled(bool enabled);
  void setLastKnownPosition(std::optional<app::GeoPosition> position);
  bool positionStreamActive() const { return _streaming; }
  // Sent to the application as the plug-in sends a fix ("onPosition") or a
  // stream failure ("onPositionError").
  void pushPosition(const app::GeoPosition& position);
  void pushPositionError(const std::string& code, const std::string& message);

  // Local authentication. By default what this desktop's plug-in answers: no device support, no
  // enrolled kinds, every prompt refused. Scripted, the device reports `supported` (for both
  // isDeviceSupported and canCheckBiometrics) and each prompt takes the next queued answer;
  // once the queue is empty prompts are refused.
  enum class LocalAuthAnswer {
    pass,     // the user passed the prompt
    refuse,   // cancelled or not recognised
    error,    // the platform failed ("NotAvailable")
    silence,  // never answered: the prompt stays open until answerSilentPrompt() or the host goes
  };
  void setLocalAuthSupported(bool supported, QStringList kinds = {QStringLiteral("fingerprint")});
  void queueLocalAuthAnswer(LocalAuthAnswer answer) { _localAuthAnswers.push_back(answer); }
  // The reasons of the prompts shown, in order.
  const QStringList& localAuthReasons() const { return _localAuthReasons; }
  // Answers the oldest prompt left open by `silence`; false when none is open.
  bool answerSilentPrompt(bool passed);
  // The same with any answer but `silence`: a test can hold a prompt open, look at the screen
  // while it waits, then answer it.
  bool answerSilentPrompt(LocalAuthAnswer answer);
  [[nodiscard]] int silentPrompts() const { return int(_silentPrompts.size()); }

  // Permissions: by default what the real plug-in answers on a desktop
  // without a camera; location follows the geolocation state above.
  void setPermissionStatus(const std::string& permission, const std::string& status);

 private:
  using Result = std::unique_ptr<engine::MethodResult>;
  void serve(const char* channel,
             void (FakePluginHost::*handler)(const engine::MethodCall&, Result));
  void secureStorageCall(const engine::MethodCall& call, Result result);
  void urlLauncherCall(const engine::MethodCall& call, Result result);
  void fileSelectorCall(const engine::MethodCall& call, Result result);
  void printingCall(const engine::MethodCall& call, Result result);
  void geolocationCall(const engine::MethodCall& call, Result result);
  void localAuthCall(const engine::MethodCall& call, Result result);
  void answerLocalAuth(LocalAuthAnswer answer, Result result);
  void webviewCall(const engine::MethodCall& call, Result result);
  void permissionCall(const engine::MethodCall& call, Result result);
  std::string permissionStatus(const std::string& permission) const;
  std::string serviceStatus(const std::string& permission) const;

  std::unique_ptr<engine::Messenger> _messenger;
  QPointer<engine::Messenger> _previous;
  std::vector<Call> _calls;

  std::map<QString, QString> _secureStorage;
  bool _secureStorageFailing = false;
  QString _secureStorageError;

  std::deque<std::optional<QString>> _openFileAnswers;

  bool hasAppScheme(const QString& text) const;

  QStringList _launchedUrls;
  QStringList _browsedUrls;
  bool _webViewAvailable = false;
  QStringList _openedPdfs;
  bool _noPdfApplication = false;
  QStringList _appSchemes;
  bool _launchRefused = false;

  bool _shareFailing = false;
  std::vector<std::pair<QString, QByteArray>> _sharedPdfs;

  std::deque<app::GeoPosition> _currentPositions;
  std::optional<app::GeoPosition> _lastKnown;
  app::LocationPermission _locationPermission = app::LocationPermission::WhileInUse;
  bool _locationServiceEnabled = true;
  bool _streaming = false;

  std::map<std::string, std::string> _permissionOverrides;

  bool _localAuthSupported = false;
  QStringList _localAuthKinds;
  std::deque<LocalAuthAnswer> _localAuthAnswers;
  QStringList _localAuthReasons;
  std::deque<Result> _silentPrompts;
};

}  // namespace tellumo::test
