#include "tellumo/engine/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLibrary>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "tellumo/engine/messenger.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/engine/view.h"

namespace tellumo::engine {

namespace {

// The application module loads once the start module's frame is on screen, or after this long
// when no frame gets there (a window that is never exposed).
constexpr int kLatestApplicationStartMs = 2000;

// Rows of the buffer a hidden view's frame is drawn through.
constexpr int kOffscreenBandRows = 64;

// Relative project paths are resolved beside the program.
QString resolve(const QString& path) {
  if (QDir::isAbsolutePath(path)) return path;
  return QDir(QCoreApplication::applicationDirPath()).filePath(path);
}

void loadBundledFonts(const QString& assets) {
  QDirIterator it(assets + "/fonts", {"*.ttf", "*.otf"}, QDir::Files);
  while (it.hasNext()) QFontDatabase::addApplicationFont(it.next());
}

bool shownOnScreen(const QWidget* widget) {
  const QWidget* top = widget ? widget->window() : nullptr;
  return top && top->windowHandle() && top->windowHandle()->isExposed();
}

// Prints its line at the first paint of its widget on screen, then goes.
class FirstShownPaintReporter final : public QObject {
 public:
  FirstShownPaintReporter(QWidget* widget, QByteArray line)
      : QObject(widget), _line(std::move(line)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !_done && shownOnScreen(static_cast<QWidget*>(watched))) {
      _done = true;
      // Once per process: several widgets may stand for the same moment.
      static QSet<QByteArray> printed;
      if (!printed.contains(_line)) {
        printed.insert(_line);
        std::fprintf(stdout, "%s\n", _line.constData());
        std::fflush(stdout);
      }
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }

 private:
  QByteArray _line;
  bool _done = false;
};

}  // namespace

Engine::Engine(EngineProject project, QString assetsDirectory)
    : _project(std::move(project)),
      _assetsDirectory(std::move(assetsDirectory)),
      _messenger(new Messenger(this)) {}

View* Engine::view() const { return static_cast<View*>(_view.data()); }

Engine::~Engine() {
  // The view goes first: application widgets inside it may still talk to the
  // messenger while they are destroyed.
  delete _view.data();
  // The module stays loaded: objects it created (timers, statics) may still
  // run destructors from its code until the process ends.
  if (_module) (void)_module.release();
  // The start module stays loaded as well: a QLibrary going away does not unload.
}

bool Engine::loadModule(const QString& libraryPath, QString* error) {
  _module = std::make_unique<QLibrary>(libraryPath);
  if (!_module->load()) {
    *error = "cannot load the application module " + libraryPath + ": " + _module->errorString();
    _module.reset();
    return false;
  }
  const std::string entryName =
      _project.entrypoint.empty() ? std::string(kDefaultEntrySymbol) : _project.entrypoint;
  _entry = reinterpret_cast<EntryFn>(_module->resolve(entryName.c_str()));
  if (!_entry) {
    *error = "the application module has no entry point " + QString::fromStdString(entryName);
    _module->unload();
    _module.reset();
    return false;
  }
  _registrant = reinterpret_cast<EntryFn>(_module->resolve(kRegistrantSymbol));
  return true;
}

void Engine::startApplication() {
  _applicationRequested = true;
  // The application starts from the event loop, after the runner has
  // registered its plug-ins, as an engine's isolate would.
  QTimer::singleShot(0, this, [this]() {
    _applicationStarted = true;
    if (_registrant) _registrant(this);
    if (_entry) _entry(this);
  });
}

bool Engine::runStartModule(const QString& libraryPath) {
  using StartFn = void (*)(Engine*);
  _startModule = std::make_unique<QLibrary>(libraryPath);
  StartFn start = nullptr;
  if (_startModule->load()) {
    start = reinterpret_cast<StartFn>(_startModule->resolve(kStartEntrySymbol));
  }
  if (!start) {
    std::fprintf(stderr, "[engine] the start module %s is not used: %s\n", qPrintable(libraryPath),
                 qPrintable(_startModule->errorString()));
    _startModule.reset();
    return false;
  }
  start(this);
  return true;
}

void Engine::startDeferredApplication() {
  if (_applicationRequested) return;
  _applicationRequested = true;
  QString error;
  if (!loadModule(_modulePath, &error)) {
    std::fprintf(stderr, "[engine] %s\n", qPrintable(error));
    emit applicationFailed(error);
    return;
  }
  _applicationStarted = true;
  if (_registrant) _registrant(this);
  if (_entry) _entry(this);
}

PluginRegistrar* Engine::GetRegistrarForPlugin(const std::string& pluginName) {
  auto it = _registrars.find(pluginName);
  if (it != _registrars.end()) return it->second;
  auto* registrar = new PluginRegistrar(this, pluginName);
  _registrars.emplace(pluginName, registrar);
  _registrationOrder.push_back(pluginName);
  return registrar;
}

std::optional<WindowMessageResult> Engine::HandleTopLevelWindowProc(WindowMessage& message) {
  // Newest first; a delegate may unregister itself, so walk a copy of the ids.
  std::vector<int> ids;
  for (const auto& [id, _] : _delegates) ids.push_back(id);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const auto found = _delegates.find(*it);
    if (found == _delegates.end()) continue;
    WindowProcDelegate delegate = found->second;
    if (auto handled = delegate(message)) return handled;
  }
  return std::nullopt;
}

int Engine::RegisterTopLevelWindowProcDelegate(WindowProcDelegate delegate) {
  const int id = _nextDelegateId++;
  _delegates.emplace(id, std::move(delegate));
  return id;
}

void Engine::UnregisterTopLevelWindowProcDelegate(int id) { _delegates.erase(id); }

void Engine::ReloadSystemFonts() {
  QFontDatabase::removeAllApplicationFonts();
  loadBundledFonts(_assetsDirectory);
  _fontsLoaded = true;
  if (_view) _view->update();
}

void Engine::EnsureBundledFonts() {
  if (_fontsLoaded) return;
  _fontsLoaded = true;
  loadBundledFonts(_assetsDirectory);
}

void Engine::AfterFirstShownFrame(std::function<void()> callback) {
  if (!callback) return;
  if (_firstFrameShown) {
    QTimer::singleShot(0, this, std::move(callback));
  } else {
    _afterShownCallbacks.push_back(std::move(callback));
  }
}

void Engine::SetNextFrameCallback(std::function<void()> callback) {
  if (callback) _nextFrameCallbacks.push_back(std::move(callback));
}

void Engine::ForceRedraw() {
  if (!_view || _redrawQueued) return;
  _redrawQueued = true;
  QTimer::singleShot(0, this, [this]() {
    _redrawQueued = false;
    if (!_view) return;
    if (_view->isVisible()) {
      _view->repaint();
    } else {
      // A hidden view gets no paint events; draw the frame off screen so that
      // whoever waits for the first frame is not kept waiting. Band by band through one
      // small buffer: touching a whole frame's worth of fresh memory costs more than the
      // drawing, and the picture is not kept.
      const QSize size = _view->size().expandedTo(QSize(1, 1));
      QImage band(size.width(), std::min(size.height(), kOffscreenBandRows),
                  QImage::Format_ARGB32_Premultiplied);
      for (int top = 0; top < size.height(); top += band.height()) {
        band.fill(Qt::transparent);
        _view->render(&band, QPoint(), QRegion(0, top, size.width(), band.height()));
      }
    }
    // The frame is drawn even when the view's own paint was skipped: a page that fills its
    // background and covers the whole view paints in its place, and then the callbacks would
    // wait for ever. Without callbacks left (the paint took them) this does nothing.
    onFrameDrawn();
  });
}

void Engine::onFrameDrawn() {
  if (!_firstFrameShown && shownOnScreen(_view)) {
    _firstFrameShown = true;
    // After the frame has reached the screen: the paint is not over yet.
    QTimer::singleShot(0, this, [this]() {
      for (auto& callback : std::exchange(_afterShownCallbacks, {})) callback();
    });
  }
  if (_nextFrameCallbacks.empty()) return;
  auto callbacks = std::exchange(_nextFrameCallbacks, {});
  // Outside the paint: a callback may show or resize the window. Those set while they run
  // wait for the frame after this one.
  QTimer::singleShot(0, this, [callbacks = std::move(callbacks)]() {
    for (const auto& callback : callbacks) callback();
  });
}

std::unique_ptr<Engine> Engine::createWithoutApplication(const EngineProject& project,
                                                         QSize viewSize) {
  auto engine = std::unique_ptr<Engine>(new Engine(project, resolve(project.assetsPath)));
  auto* view = new View();
  view->resize(viewSize);
  Engine* raw = engine.get();
  view->setFrameObserver([raw]() { raw->onFrameDrawn(); });
  engine->_view = view;
  return engine;
}

ViewController::ViewController(int width, int height, const EngineProject& project) {
  auto engine = std::unique_ptr<Engine>(new Engine(project, resolve(project.assetsPath)));
  engine->_modulePath = resolve(project.aotLibraryPath);
  const QString startPath =
      project.startLibraryPath.isEmpty() ? QString() : resolve(project.startLibraryPath);
  // With a start module the application module and its libraries wait for the first frame; a
  // missing application module still fails here.
  bool staged = !startPath.isEmpty() && QFileInfo::exists(startPath);
  if (staged && !QFileInfo(engine->_modulePath).isFile()) {
    _error = "cannot load the application module " + engine->_modulePath + ": no such file";
    std::fprintf(stderr, "[engine] %s\n", qPrintable(_error));
    return;
  }
  if (!staged && !engine->loadModule(engine->_modulePath, &_error)) {
    std::fprintf(stderr, "[engine] %s\n", qPrintable(_error));
    return;
  }
  auto* view = new View();
  view->resize(width, height);
  Engine* raw = engine.get();
  view->setFrameObserver([raw]() { raw->onFrameDrawn(); });
  engine->_view = view;
  // The first frame draws no text: the fonts wait until it is on screen.
  engine->AfterFirstShownFrame([raw]() { raw->EnsureBundledFonts(); });
  if (staged && !engine->runStartModule(startPath)) {
    staged = false;
    if (!engine->loadModule(engine->_modulePath, &_error)) {
      std::fprintf(stderr, "[engine] %s\n", qPrintable(_error));
      return;
    }
  }
  _engine = std::move(engine);
  if (staged) {
    _engine->AfterFirstShownFrame([raw]() { raw->startDeferredApplication(); });
    QTimer::singleShot(kLatestApplicationStartMs, raw,
                       [raw]() { raw->startDeferredApplication(); });
  } else {
    _engine->startApplication();
  }
}

ViewController::~ViewController() = default;

View* ViewController::view() const { return _engine ? _engine->view() : nullptr; }

int GetDpiForMonitor(const QScreen* screen) {
  if (!screen) return 96;
  return qRound(96.0 * screen->devicePixelRatio());
}

void ReportFirstShownPaint(QWidget* widget, const char* line) {
  static const bool wanted = qEnvironmentVariableIsSet("TELLUMO_REPORT_FIRST_FRAME");
  if (!wanted || !widget) return;
  new FirstShownPaintReporter(widget, QByteArray(line));
}

void ResyncOutputStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::ios::sync_with_stdio(true);
  std::cout.clear();
  std::cerr.clear();
}

}  // namespace tellumo::engine
