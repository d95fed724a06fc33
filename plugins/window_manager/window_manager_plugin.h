#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tellumo/engine/json.h"
#include "tellumo/engine/method_channel.h"
#include "window_manager/window_motion.h"

class QWidget;

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

class FramelessChrome;
class TitleStrip;
class WindowEventWatcher;
struct ReadyToShowOptions;

void WindowManagerPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

// Serves the window manager channel: shape, size, placement and state of the runner's
// top-level window, which it looks up at every call because it does not exist yet when the
// plug-in registers.
class WindowManagerPlugin final : public QObject {
  Q_OBJECT
 public:
  explicit WindowManagerPlugin(engine::PluginRegistrar* registrar);
  ~WindowManagerPlugin() override;

  // Test hooks: a report after each option waitUntilReadyToShow applies, the way drags and
  // edge presses reach the window system, and the strip of the hidden title bar.
  using StepObserver = std::function<void(const std::string& step)>;
  void setStepObserver(StepObserver observer) { _stepObserver = std::move(observer); }
  void setWindowMotion(WindowMotion motion) { *_motion = std::move(motion); }
  [[nodiscard]] TitleStrip* titleStrip() const;

 private:
  struct Outcome;
  using Handler = Outcome (WindowManagerPlugin::*)(QWidget* window, const Json& arguments);

  void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);
  QWidget* currentWindow();
  void sendEvent(const char* event);
  void step(const char* name);

  Outcome ensureInitialized(QWidget* window, const Json& arguments);
  Outcome waitUntilReadyToShow(QWidget* window, const Json& arguments);
  Outcome setTitleBarStyle(QWidget* window, const Json& arguments);
  Outcome setSize(QWidget* window, const Json& arguments);
  Outcome getSize(QWidget* window, const Json& arguments);
  Outcome setMinimumSize(QWidget* window, const Json& arguments);
  Outcome center(QWidget* window, const Json& arguments);
  Outcome setBackgroundColor(QWidget* window, const Json& arguments);
  Outcome show(QWidget* window, const Json& arguments);
  Outcome hide(QWidget* window, const Json& arguments);
  Outcome focus(QWidget* window, const Json& arguments);
  Outcome isVisible(QWidget* window, const Json& arguments);
  Outcome isFocused(QWidget* window, const Json& arguments);
  Outcome isMaximized(QWidget* window, const Json& arguments);
  Outcome maximize(QWidget* window, const Json& arguments);
  Outcome unmaximize(QWidget* window, const Json& arguments);
  Outcome minimize(QWidget* window, const Json& arguments);
  Outcome isMinimized(QWidget* window, const Json& arguments);
  Outcome restore(QWidget* window, const Json& arguments);
  Outcome close(QWidget* window, const Json& arguments);
  Outcome setTitle(QWidget* window, const Json& arguments);
  Outcome setBrightness(QWidget* window, const Json& arguments);
  Outcome startDragging(QWidget* window, const Json& arguments);

  void applyTitleBar(std::optional<bool> hidden, std::optional<bool> buttonsVisible);
  static const std::map<std::string, Handler>& handlers();

  engine::PluginRegistrar* _registrar;
  engine::MethodChannel _channel;
  std::shared_ptr<WindowMotion> _motion;
  QPointer<QWidget> _window;
  FramelessChrome* _chrome = nullptr;      // child, tied to _window
  WindowEventWatcher* _watcher = nullptr;  // child, tied to _window
  StepObserver _stepObserver;
};

}  // namespace tellumo::plugins
