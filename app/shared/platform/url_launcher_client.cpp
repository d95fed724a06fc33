#include "shared/platform/url_launcher_client.h"

#include <QUrl>
#include <QtDebug>

#include "config/api_config.h"
#include "config/app_config.h"
#include "shared/platform/webview_window_client.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {

const char* modeName(UrlLauncher::Mode mode) {
  switch (mode) {
    case UrlLauncher::Mode::ExternalApplication:
      return "externalApplication";
    case UrlLauncher::Mode::InAppWebView:
      return "inAppWebView";
    case UrlLauncher::Mode::PlatformDefault:
      break;
  }
  return "platformDefault";
}

// Free coroutines with their arguments by value: the client object may be a
// temporary that is gone before the answer arrives.
QCoro::Task<bool> askBool(ChannelClient channel, std::string method, Json arguments) {
  const MethodResponse response = co_await channel.invoke(method, std::move(arguments));
  if (!response.ok()) {
    // The URL stays out of the log: it may carry a token.
    qWarning().noquote() << "[url_launcher]" << QString::fromStdString(method)
                         << "failed:" << QString::fromStdString(response.code);
    co_return false;
  }
  co_return response.result.is_boolean() && response.result.get<bool>();
}

// The in-app view is the web-view window; where it cannot be shown, or the link is not one the
// viewer may show, the system's browser opens it.
QCoro::Task<bool> launchInApp(ChannelClient channel, QString url) {
  if (UrlLauncher::mayShowInViewer(url)) {
    const bool shown = co_await WebviewWindow().browse(url);
    if (shown) co_return true;
    qWarning().noquote() << "[url_launcher] in-app view unavailable; opening the browser";
  }
  Json arguments = Json::object();
  arguments["url"] = url.toStdString();
  arguments["mode"] = std::string("externalApplication");
  const std::string method = "launch";
  QCoro::Task<bool> launching = askBool(channel, method, std::move(arguments));
  const bool opened = co_await launching;
  co_return opened;
}

}  // namespace

UrlLauncher::UrlLauncher() : _channel(plugins::kUrlLauncherChannel) {}

bool UrlLauncher::mayShowInViewer(const QString& url) {
  const QUrl target(url.trimmed(), QUrl::StrictMode);
  if (!target.isValid() || !target.userInfo().isEmpty()) return false;
  const AppConfig& config = AppConfig::current();
  for (const QString& origin :
       {ApiConfig::baseUrl(), config.defaultBackendUrl, config.secondBackendUrl,
        config.objectStoreUrl, config.secondObjectStoreUrl, config.legalPagesUrl, config.helpUrl}) {
    if (!origin.trimmed().isEmpty() && ApiConfig::sameOrigin(QUrl(origin.trimmed()), target)) {
      return true;
    }
  }
  return false;
}

QCoro::Task<bool> UrlLauncher::canLaunch(const QString& url) const {
  return askBool(_channel, "canLaunch", Json{{"url", url.toStdString()}});
}

QCoro::Task<bool> UrlLauncher::launch(const QString& url, Mode mode) const {
  if (mode == Mode::InAppWebView) return launchInApp(_channel, url);
  return askBool(_channel, "launch", Json{{"url", url.toStdString()}, {"mode", modeName(mode)}});
}

}  // namespace tellumo::app
