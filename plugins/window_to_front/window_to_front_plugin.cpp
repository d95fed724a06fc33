/*
 * Answers one channel method, activate, by restoring, showing, raising and activating the window
 * the registrar reports at that moment. Registration creates a plug-in object owned by the
 * registrar. Its channel handler checks the method name first, then the window, and each path
 * sends a single reply.
 */
#include "window_to_front/window_to_front_plugin.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::plugins {

namespace {

void bringToFront(QWidget* window) {
  if (window->isMinimized()) {
    // Keeps a maximised window maximised on its way back.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  }
  // A window must be visible before it can come forward. Stacking order and keyboard focus are
  // separate requests, hence the two calls after this one.
  window->show();
  window->raise();
  window->activateWindow();
}

// Lives as long as the registrar; the handler checks that it still does.
class WindowToFrontPlugin final : public QObject {
 public:
  explicit WindowToFrontPlugin(engine::PluginRegistrar* registrar)
      : QObject(registrar),
        _registrar(registrar),
        _channel(registrar->messenger(), engine::Side::Native, kWindowToFrontChannel) {
    setObjectName("window_to_front_plugin");
    // QPointer turns null once the object is destroyed, so a late call gets an error reply instead
    // of reaching a dead object.
    QPointer<WindowToFrontPlugin> self(this);
    _channel.setMethodCallHandler(
        [self](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
          if (!self) {
            result->error("gone", "The plug-in has shut down");
            return;
          }
          self->handle(call, *result);
        });
  }
  ~WindowToFrontPlugin() override { _channel.setMethodCallHandler({}); }

 private:
  void handle(const engine::MethodCall& call, engine::MethodResult& result) {
    if (call.method != "activate") {
      result.notImplemented();
      return;
    }
    QWidget* window = _registrar->window();
    if (!window) {
      result.error("no-window", "The program window does not exist yet");
      return;
    }
    bringToFront(window);
    result.success();
  }

  engine::PluginRegistrar* _registrar;
  engine::MethodChannel _channel;
};

}  // namespace

void WindowToFrontPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  // The registrar deletes the plug-in as its QObject parent.
  new WindowToFrontPlugin(registrar);
}

}  // namespace tellumo::plugins
