/*
 * Answers method calls that control the program window and reports window events back over the
 * same channel. For a call, handle() finds the handler by name, obtains the current window, checks
 * the arguments and turns the handler's Outcome into the reply. On the way currentWindow()
 * rebuilds the chrome and the event watcher if the window has changed, so handlers can rely on
 * _chrome being there. Handlers run to completion before the reply is sent.
 */
#include "window_manager/window_manager_plugin.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <map>

#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"
#include "window_manager/frameless_chrome.h"
#include "window_manager/title_strip.h"
#include "window_manager/window_arguments.h"
#include "window_manager/window_event_watcher.h"

namespace tellumo::plugins {

// The result of a handler. An empty `code` means success and `value` is sent; otherwise the code
// and message are, so a failure must carry a code that is not empty.
struct WindowManagerPlugin::Outcome {
  Json value;
  std::string code;
  std::string message;

  static Outcome ok(Json value = nullptr) { return {std::move(value), {}, {}}; }
  static Outcome badArguments(std::string message) {
    return {nullptr, "bad-arguments", std::move(message)};
  }
};

namespace {

// Both lengths go out as floating-point numbers, a form that readLogicalSize() accepts when the
// application sends them back.
Json sizeToJson(const QSize& size) {
  return Json{{"width", static_cast<double>(size.width())},
              {"height", static_cast<double>(size.height())}};
}

// The display the window is on: where its middle is, else the one Qt associates with it, else
// the primary.
QScreen* screenOf(QWidget* window) {
  // No screen is found here when the middle of the window lies off every display. The last
  // fallback can be null as well, which the caller has to check.
  if (QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center())) return screen;
  if (QScreen* screen = window->screen()) return screen;
  return QGuiApplication::primaryScreen();
}

void centerOnScreen(QWidget* window) {
  QScreen* screen = screenOf(window);
  if (!screen) return;
  // The available area leaves out panels and docks. The frame's size is measured rather than the
  // client's, because move() places the frame.
  const QRect area = screen->availableGeometry();
  const QSize frame = window->frameGeometry().size();
  // A window larger than the display keeps its top-left corner, with the title strip, on it.
  const int x = std::max(area.x(), area.x() + (area.width() - frame.width()) / 2);
  // On an area starting at 0 and 1080 high, a frame of 700 lands at 190. One of 1200 would land at
  // -60 and is held at 0.
  const int y = std::max(area.y(), area.y() + (area.height() - frame.height()) / 2);
  window->move(x, y);
}

void applyBackground(QWidget* window, const QColor& color) {
  // Only full transparency turns the fill off; a partly transparent colour still goes through the
  // palette.
  if (color.alpha() == 0) {
    window->setAutoFillBackground(false);
  } else {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, color);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
  }
  window->update();
}

}  // namespace

void WindowManagerPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  // The registrar becomes the QObject parent and deletes the plugin with itself, so no pointer is
  // kept here.
  new WindowManagerPlugin(registrar);
}

WindowManagerPlugin::WindowManagerPlugin(engine::PluginRegistrar* registrar)
    : QObject(registrar),
      _registrar(registrar),
      _channel(registrar->messenger(), engine::Side::Native, kWindowManagerChannel),
      _motion(std::make_shared<WindowMotion>()) {
  setObjectName("window_manager_plugin");
  // The handler captures a guarded pointer, so a call that arrives after the plugin is destroyed
  // gets an error reply instead of reaching a dead object.
  QPointer<WindowManagerPlugin> self(this);
  _channel.setMethodCallHandler(
      [self](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        if (!self) {
          result->error("gone", "The window manager has shut down");
          return;
        }
        self->handle(call, std::move(result));
      });
}

WindowManagerPlugin::~WindowManagerPlugin() { _channel.setMethodCallHandler({}); }

// Null until a window has been attached, and also while the system title bar is in use.
TitleStrip* WindowManagerPlugin::titleStrip() const { return _chrome ? _chrome->strip() : nullptr; }

// The table is built on first use and shared by all instances. Its keys are the method names the
// application sends, so renaming one breaks its callers; a new method needs an entry here and a
// handler with the same signature.
const std::map<std::string, WindowManagerPlugin::Handler>& WindowManagerPlugin::handlers() {
  static const std::map<std::string, Handler> table = {
      {"ensureInitialized", &WindowManagerPlugin::ensureInitialized},
      {"waitUntilReadyToShow", &WindowManagerPlugin::waitUntilReadyToShow},
      {"setTitleBarStyle", &WindowManagerPlugin::setTitleBarStyle},
      {"setSize", &WindowManagerPlugin::setSize},
      {"getSize", &WindowManagerPlugin::getSize},
      {"setMinimumSize", &WindowManagerPlugin::setMinimumSize},
      {"center", &WindowManagerPlugin::center},
      {"setBackgroundColor", &WindowManagerPlugin::setBackgroundColor},
      {"show", &WindowManagerPlugin::show},
      {"hide", &WindowManagerPlugin::hide},
      {"focus", &WindowManagerPlugin::focus},
      {"isVisible", &WindowManagerPlugin::isVisible},
      {"isFocused", &WindowManagerPlugin::isFocused},
      {"isMaximized", &WindowManagerPlugin::isMaximized},
      {"maximize", &WindowManagerPlugin::maximize},
      {"unmaximize", &WindowManagerPlugin::unmaximize},
      {"minimize", &WindowManagerPlugin::minimize},
      {"isMinimized", &WindowManagerPlugin::isMinimized},
      {"restore", &WindowManagerPlugin::restore},
      {"close", &WindowManagerPlugin::close},
      {"setTitle", &WindowManagerPlugin::setTitle},
      {"setBrightness", &WindowManagerPlugin::setBrightness},
      {"startDragging", &WindowManagerPlugin::startDragging},
  };
  return table;
}

void WindowManagerPlugin::handle(const engine::MethodCall& call,
                                 std::unique_ptr<engine::MethodResult> result) {
  const auto& table = handlers();
  const auto it = table.find(call.method);
  // Unknown names are answered before the window is looked up, so they give "not implemented" even
  // when there is no window.
  if (it == table.end()) {
    result->notImplemented();
    return;
  }
  QWidget* window = currentWindow();
  if (!window) {
    result->error("no-window", "The program window does not exist yet");
    return;
  }
  // Null counts as an empty object, so methods that need no arguments can be called without them.
  // Handlers may therefore use find() without checking the kind first.
  const Json arguments = call.arguments.is_null() ? Json::object() : call.arguments;
  if (!arguments.is_object()) {
    result->error("bad-arguments", "The arguments must be an object");
    return;
  }
  const Outcome outcome = (this->*(it->second))(window, arguments);
  if (outcome.code.empty()) {
    result->success(outcome.value);
  } else {
    result->error(outcome.code, outcome.message);
  }
}

// Answers the registrar's window and keeps the helpers in step with it. When the window is a
// different one, the old helpers are deleted before new ones are made.
QWidget* WindowManagerPlugin::currentWindow() {
  QWidget* window = _registrar->window();
  // The second half catches the case where both pointers are null but the helpers of a vanished
  // window are still around; they must go too.
  if (window == _window && (window || !_chrome)) return window;
  delete _chrome;
  delete _watcher;
  _chrome = nullptr;
  _watcher = nullptr;
  _window = window;
  if (!window) return nullptr;
  // A new chrome starts with the system title bar, so a hidden title bar is not carried over from
  // the former window.
  _chrome = new FramelessChrome(window, _motion, this);
  // Window events reach the application from here on, as the watcher is what calls sendEvent().
  _watcher = new WindowEventWatcher(
      window, [this](const char* event) { sendEvent(event); }, this);
  return window;
}

void WindowManagerPlugin::sendEvent(const char* event) {
  _channel.invokeMethod("onEvent", Json{{"event", event}});
}

// Tells an observer, if one is set, which step has just been applied.
void WindowManagerPlugin::step(const char* name) {
  if (_stepObserver) _stepObserver(name);
}

// A value that is not given keeps the present one. Button visibility is stored in the strip alone,
// so without a strip it falls back to visible: asking for hidden buttons under a normal title bar
// leaves no trace, and a later switch to a hidden bar shows them unless told otherwise. _chrome
// must exist, which handle() ensures through currentWindow().
void WindowManagerPlugin::applyTitleBar(std::optional<bool> hidden,
                                        std::optional<bool> buttonsVisible) {
  const TitleStrip* strip = _chrome->strip();
  _chrome->apply(hidden.value_or(_chrome->titleBarHidden()),
                 buttonsVisible.value_or(strip ? strip->buttonsVisible() : true));
}

WindowManagerPlugin::Outcome WindowManagerPlugin::ensureInitialized(QWidget*, const Json&) {
  // Nothing is left to do here, because handle() has already attached the helpers to the window
  // before calling.
  return Outcome::ok();
}

// Applies the options at once, in a fixed order, and leaves a hidden window hidden. The title bar
// comes first because it may recreate the native window and change the frame; the size comes
// before centring because the position is worked out from it.
WindowManagerPlugin::Outcome WindowManagerPlugin::waitUntilReadyToShow(QWidget* window,
                                                                       const Json& arguments) {
  std::string error;
  const auto found = arguments.find("options");
  const auto options = readReadyToShowOptions(found == arguments.end() ? Json() : *found, &error);
  // Nothing is applied from options that are wrong anywhere.
  if (!options) return Outcome::badArguments(error);
  // The steps can run other code, such as the observer or handlers of window events, which may
  // destroy the window. The guard is therefore tested before each later use.
  QPointer<QWidget> guard(window);
  if (options->titleBarStyle || options->windowButtonVisibility) {
    std::optional<bool> hidden;
    if (options->titleBarStyle) hidden = *options->titleBarStyle == TitleBarStyle::Hidden;
    applyTitleBar(hidden, options->windowButtonVisibility);
    step("titleBarStyle");
  }
  if (guard && options->size) {
    window->resize(*options->size);
    step("size");
  }
  if (guard && options->center) {
    centerOnScreen(window);
    step("center");
  }
  if (guard && options->minimumSize) {
    window->setMinimumSize(*options->minimumSize);
    step("minimumSize");
  }
  if (guard && options->backgroundColor) {
    applyBackground(window, *options->backgroundColor);
    step("backgroundColor");
  }
  // Steps finished before the window vanished have already been reported to the observer, yet the
  // call as a whole fails.
  if (!guard) return {nullptr, "no-window", "The program window was closed"};
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::setTitleBarStyle(QWidget*,
                                                                   const Json& arguments) {
  std::string error;
  // Copying just these two members means that others in the same call, a size for example, are
  // ignored. The shared reader then applies the same checks as at start-up, with null counting as
  // absent.
  Json options = Json::object();
  if (const auto it = arguments.find("titleBarStyle"); it != arguments.end()) {
    options["titleBarStyle"] = *it;
  }
  if (const auto it = arguments.find("windowButtonVisibility"); it != arguments.end()) {
    options["windowButtonVisibility"] = *it;
  }
  const auto parsed = readReadyToShowOptions(options, &error);
  if (!parsed) return Outcome::badArguments(error);
  std::optional<bool> hidden;
  if (parsed->titleBarStyle) hidden = *parsed->titleBarStyle == TitleBarStyle::Hidden;
  applyTitleBar(hidden, parsed->windowButtonVisibility);
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::setSize(QWidget* window, const Json& arguments) {
  std::string error;
  // Width and height sit directly in the arguments, not in a nested object.
  const auto size = readLogicalSize(arguments, &error);
  if (!size) return Outcome::badArguments(error);
  window->resize(*size);
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::getSize(QWidget* window, const Json&) {
  // This is the client size without the frame, the same measure that setSize() takes.
  return Outcome::ok(sizeToJson(window->size()));
}

WindowManagerPlugin::Outcome WindowManagerPlugin::setMinimumSize(QWidget* window,
                                                                 const Json& arguments) {
  std::string error;
  const auto size = readLogicalSize(arguments, &error);
  if (!size) return Outcome::badArguments(error);
  // Qt enlarges a window that is smaller than the new minimum at once.
  window->setMinimumSize(*size);
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::center(QWidget* window, const Json&) {
  centerOnScreen(window);
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::setBackgroundColor(QWidget* window,
                                                                     const Json& arguments) {
  std::string error;
  const auto color = readArgbColor(arguments, &error);
  if (!color) return Outcome::badArguments(error);
  applyBackground(window, *color);
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::show(QWidget* window, const Json&) {
  window->show();
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::hide(QWidget* window, const Json&) {
  window->hide();
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::focus(QWidget* window, const Json&) {
  window->raise();
  // Raising changes the stacking order only; activation asks for keyboard focus, which the window
  // system may decline.
  window->activateWindow();
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::isVisible(QWidget* window, const Json&) {
  return Outcome::ok(window->isVisible());
}

WindowManagerPlugin::Outcome WindowManagerPlugin::isFocused(QWidget* window, const Json&) {
  return Outcome::ok(window->isActiveWindow());
}

WindowManagerPlugin::Outcome WindowManagerPlugin::isMaximized(QWidget* window, const Json&) {
  return Outcome::ok(window->isMaximized());
}

WindowManagerPlugin::Outcome WindowManagerPlugin::maximize(QWidget* window, const Json&) {
  window->showMaximized();
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::unmaximize(QWidget* window, const Json&) {
  // Without the test, showNormal() would also take a full-screen window out of that state.
  if (window->isMaximized()) window->showNormal();
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::minimize(QWidget* window, const Json&) {
  window->showMinimized();
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::isMinimized(QWidget* window, const Json&) {
  return Outcome::ok(window->isMinimized());
}

WindowManagerPlugin::Outcome WindowManagerPlugin::restore(QWidget* window, const Json&) {
  // A minimised window comes back in the state it had, maximised included; a maximised one
  // goes back to its normal size.
  if (window->isMinimized()) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
  } else if (window->isMaximized()) {
    window->showNormal();
  }
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::close(QWidget* window, const Json&) {
  // The reply is a success whether or not the window agrees to close, since the result of close()
  // is not passed on.
  window->close();
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::setTitle(QWidget* window, const Json& arguments) {
  const auto it = arguments.find("title");
  // An empty text is a valid title; a missing or non-text one is refused.
  if (it == arguments.end() || !it->is_string()) {
    return Outcome::badArguments("title must be a text");
  }
  window->setWindowTitle(QString::fromStdString(it->get<std::string>()));
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::setBrightness(QWidget* window,
                                                                const Json& arguments) {
  const auto it = arguments.find("brightness");
  if (it == arguments.end() || !it->is_string() || (*it != "light" && *it != "dark")) {
    return Outcome::badArguments("brightness must be \"light\" or \"dark\"");
  }
  // Setting the property sends the window a dynamic property event, on which the title strip
  // repaints in the new colours.
  window->setProperty(kAppBrightnessProperty, QString::fromStdString(it->get<std::string>()));
  return Outcome::ok();
}

WindowManagerPlugin::Outcome WindowManagerPlugin::startDragging(QWidget* window, const Json&) {
  QWindow* native = window->windowHandle();
  // Answers false when the native window has not been created yet or the system did not start the
  // move; neither counts as an error.
  return Outcome::ok(native != nullptr && _motion->startMove(native));
}

}  // namespace tellumo::plugins

#include "moc_window_manager_plugin.cpp"
