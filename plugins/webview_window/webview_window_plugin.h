#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <memory>
#include <string>

#include "tellumo/engine/json.h"
#include "tellumo/engine/method_channel.h"

class QTimer;

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

// The schemes sign-in pages may hand their result back on. May be called at any time; built-in
// web schemes are refused.
void WebviewWindowRegisterCallbackSchemes(const QStringList& schemes);

void WebviewWindowPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

// Serves the web-view window channel: one sign-in window at a time, shown by the host program
// and answered with the first callback URL it reports or with CANCELED; and beside it one
// window that only shows a page (browse).
class WebviewWindowPlugin final : public QObject {
  Q_OBJECT
 public:
  explicit WebviewWindowPlugin(engine::PluginRegistrar* registrar);
  ~WebviewWindowPlugin() override;

  // Test hook: the process id of the host showing the open window, 0 when none is.
  [[nodiscard]] qint64 hostProcessId() const;
  // Test hook: the same for the window that shows a page.
  [[nodiscard]] qint64 browseHostProcessId() const;

 private:
  void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);
  void open(const Json& arguments, std::unique_ptr<engine::MethodResult> result);
  void browse(const Json& arguments, std::unique_ptr<engine::MethodResult> result);
  void stopBrowseHost();
  void addWindowArea(Json& request) const;
  void startHost(const Json& request);
  void stopHost(const std::string& code, const std::string& message);
  void onHostOutput(QProcess* host);
  void onHostFinished(QProcess* host, int exitCode, QProcess::ExitStatus status);
  void onHostError(QProcess* host, QProcess::ProcessError error);
  void answer(QProcess* host, const std::string& code, const std::string& message);
  void onTimeout();
  [[nodiscard]] std::unique_ptr<engine::MethodResult> takePending();

  engine::PluginRegistrar* _registrar;
  engine::MethodChannel _channel;
  QPointer<QProcess> _host;  // child; the one _pending waits for
  std::unique_ptr<engine::MethodResult> _pending;
  QTimer* _timeout;  // child
  QPointer<QProcess> _browseHost;  // child
};

}  // namespace tellumo::plugins
