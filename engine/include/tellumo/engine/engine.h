#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tellumo/engine/engine_project.h"
#include "tellumo/engine/export.h"
#include "tellumo/engine/window_message.h"

class QLibrary;
class QScreen;
class QWidget;

namespace tellumo::engine {

class Messenger;
class PluginRegistrar;
class View;

using WindowProcDelegate = std::function<std::optional<WindowMessageResult>(WindowMessage&)>;

// A running engine: the loaded application module, its view, the plug-in
// registrars and the message channels.
class TELLUMO_ENGINE_EXPORT Engine final : public QObject {
  Q_OBJECT
 public:
  ~Engine() override;

  // An engine with a view and channels but no application module: for
  // embedding tests and tools that drive plug-ins directly.
  static std::unique_ptr<Engine> createWithoutApplication(const EngineProject& project = {},
                                                          QSize viewSize = QSize(800, 600));

  Messenger* messenger() const { return _messenger; }
  View* view() const;
  const EngineProject& project() const { return _project; }
  // The folder of the asset bundle, absolute.
  QString assetsDirectory() const { return _assetsDirectory; }

  // One registrar per plug-in name; the order of first requests is kept.
  PluginRegistrar* GetRegistrarForPlugin(const std::string& pluginName);
  const std::vector<std::string>& registeredPlugins() const { return _registrationOrder; }

  // Offers a top-level window message to the delegates, newest first.
  std::optional<WindowMessageResult> HandleTopLevelWindowProc(WindowMessage& message);
  int RegisterTopLevelWindowProcDelegate(WindowProcDelegate delegate);
  void UnregisterTopLevelWindowProcDelegate(int id);

  // Loads the bundled fonts again and repaints.
  void ReloadSystemFonts();
  // Registers the bundled fonts unless done already. The engine does it once the first frame
  // is on screen; whatever draws text before that calls it first.
  void EnsureBundledFonts();
  // One-shot: runs once the view has painted inside a window on screen (at once when that has
  // happened already), outside the paint. For work the first shown frame need not wait for.
  void AfterFirstShownFrame(std::function<void()> callback);
  [[nodiscard]] bool firstFrameShown() const { return _firstFrameShown; }
  // One-shot: runs after the next frame has been drawn. Callbacks add up, in the order set:
  // the runner waits for the first frame while the application waits for its own.
  void SetNextFrameCallback(std::function<void()> callback);
  // Draws a frame now, even while the view is hidden.
  void ForceRedraw();

  // Called by the view after every painted frame.
  void onFrameDrawn();

  // True once the application module is loaded and started (at once without a start module).
  [[nodiscard]] bool applicationStarted() const { return _applicationStarted; }

 signals:
  // The application module, loaded after the start module's frame, could not be loaded or has
  // no entry point; nothing of the application runs.
  void applicationFailed(const QString& error);

 private:
  friend class ViewController;
  Engine(EngineProject project, QString assetsDirectory);
  bool loadModule(const QString& libraryPath, QString* error);
  void startApplication();
  // Loads the start module and lets it draw into the view; false when it cannot be used.
  bool runStartModule(const QString& libraryPath);
  // Loads the application module now and runs its registrant and entry point; once only.
  void startDeferredApplication();

  EngineProject _project;
  QString _assetsDirectory;
  Messenger* _messenger;    // child of the engine
  QPointer<QWidget> _view;  // a View; its window may delete it first
  std::unique_ptr<QLibrary> _module;
  std::unique_ptr<QLibrary> _startModule;
  QString _modulePath;
  using EntryFn = void (*)(Engine*);
  EntryFn _registrant = nullptr;
  EntryFn _entry = nullptr;
  std::map<std::string, PluginRegistrar*> _registrars;
  std::vector<std::string> _registrationOrder;
  std::map<int, WindowProcDelegate> _delegates;
  int _nextDelegateId = 1;
  std::vector<std::function<void()>> _nextFrameCallbacks;
  std::vector<std::function<void()>> _afterShownCallbacks;
  bool _redrawQueued = false;
  bool _fontsLoaded = false;
  bool _firstFrameShown = false;
  bool _applicationRequested = false;
  bool _applicationStarted = false;
};

// Creates and runs an engine for a project. When the application module or its
// entry symbol cannot be loaded, the controller has no engine and no view.
class TELLUMO_ENGINE_EXPORT ViewController final {
 public:
  ViewController(int width, int height, const EngineProject& project);
  ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  Engine* engine() const { return _engine.get(); }
  View* view() const;
  QString error() const { return _error; }

 private:
  std::unique_ptr<Engine> _engine;
  QString _error;
};

// DPI of a monitor, in the sense of 96 per logical-pixel scale of 1.
TELLUMO_ENGINE_EXPORT int GetDpiForMonitor(const QScreen* screen);

// Start-up timing: with TELLUMO_REPORT_FIRST_FRAME set, writes `line` to the standard output
// the first time `widget` paints inside a window on screen. Does nothing otherwise.
TELLUMO_ENGINE_EXPORT void ReportFirstShownPaint(QWidget* widget, const char* line);

// Makes the engine's output streams follow a newly opened console.
TELLUMO_ENGINE_EXPORT void ResyncOutputStreams();

// Entry symbols of the application module.
inline constexpr const char* kDefaultEntrySymbol = "tellumo_app_main";
inline constexpr const char* kRegistrantSymbol = "tellumo_app_register_plugins";
// Entry of the start module: draws the first frame's content into the engine's view.
inline constexpr const char* kStartEntrySymbol = "tellumo_app_start";

}  // namespace tellumo::engine
