#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

#include "tellumo/engine/json.h"
#include "tellumo/engine/method_channel.h"

class QTimer;
class QUrl;
class QWebEngineProfile;

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

class AuthWindow;
class CallbackSchemeHandler;

// Registers the schemes that sign-in pages may hand their result back on. Must run before the
// application object exists; the web engine ignores schemes it learns of later. Also turns on
// the shared GL contexts the web engine needs.
void WebviewWindowRegisterCallbackSchemes(const QStringList& schemes);

void WebviewWindowPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

// Serves the web-view window channel: one sign-in window at a time, answered with the first
// callback URL it navigates to or with CANCELED.
class WebviewWindowPlugin final : public QObject {
  Q_OBJECT
 public:
  explicit WebviewWindowPlugin(engine::PluginRegistrar* registrar);
  ~WebviewWindowPlugin() override;

  // Test hooks: the open window, if any, and the profile its pages use (made on first use).
  [[nodiscard]] AuthWindow* openWindow() const;
  [[nodiscard]] QWebEngineProfile* profile();

 private:
  void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);
  void open(const Json& arguments, std::unique_ptr<engine::MethodResult> result);
  void closeOpenWindow(const std::string& code, const std::string& message);
  void onCallback(AuthWindow* window, const QUrl& url);
  void onClosing(AuthWindow* window);
  void onTimeout();
  [[nodiscard]] std::unique_ptr<engine::MethodResult> takePending();

  engine::PluginRegistrar* _registrar;
  engine::MethodChannel _channel;
  QWebEngineProfile* _profile = nullptr;            // child
  CallbackSchemeHandler* _schemeHandler = nullptr;  // child of the profile
  QPointer<AuthWindow> _window;
  // Every window not yet destroyed: they go before the profile their pages use.
  std::vector<QPointer<AuthWindow>> _windows;
  std::unique_ptr<engine::MethodResult> _pending;
  QTimer* _timeout;  // child
};

}  // namespace tellumo::plugins
