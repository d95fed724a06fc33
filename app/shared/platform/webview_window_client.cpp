/*
 * Turns a web sign-in, a page view and a close request into calls on the web-view window channel,
 * and each reply into a plain value. The methods pack their arguments into JSON at once and hand
 * them, with the channel client by value, to a free coroutine that does the waiting. A sign-in
 * gives a callback URL or an error code with a message, while the other two calls give only a yes
 * or no.
 */
#include "shared/platform/webview_window_client.h"

#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {

// A success needs a string reply. A call that worked but brought something else, such as null or
// an object, becomes "malformed-reply"; a failed call passes on the channel's own code and
// message.
QCoro::Task<WebviewResult> authenticateOver(ChannelClient client, Json arguments) {
  const MethodResponse response = co_await client.invoke("open", std::move(arguments));
  WebviewResult result;
  if (response.ok() && response.result.is_string()) {
    result.ok = true;
    result.callbackUrl = QString::fromStdString(response.result.get<std::string>());
    co_return result;
  }
  if (response.ok()) {
    result.errorCode = QStringLiteral("malformed-reply");
    result.message = QStringLiteral("The sign-in window answered without a callback address");
    co_return result;
  }
  result.errorCode = QString::fromStdString(response.code);
  result.message = QString::fromStdString(response.message);
  co_return result;
}

// Needs the JSON value true itself, so a successful call that answers false, null or a string
// gives false.
QCoro::Task<bool> browseOver(ChannelClient client, Json arguments) {
  const MethodResponse response = co_await client.invoke("browse", std::move(arguments));
  co_return response.ok() && response.result == Json(true);
}

QCoro::Task<bool> closeOver(ChannelClient client) {
  const MethodResponse response = co_await client.invoke("close");
  co_return response.ok();
}

}  // namespace

WebviewWindow::WebviewWindow() : _client(plugins::kWebviewWindowChannel) {}

QCoro::Task<WebviewResult> WebviewWindow::authenticate(const QString& url,
                                                       const QString& callbackScheme,
                                                       std::chrono::milliseconds timeout) const {
  Json arguments{{"url", url.toStdString()}, {"callbackScheme", callbackScheme.toStdString()}};
  // A zero or negative timeout sends no "timeoutMs" at all, so the absent key stands for waiting
  // without a limit.
  if (timeout.count() > 0) arguments["timeoutMs"] = static_cast<std::int64_t>(timeout.count());
  return authenticateOver(_client, std::move(arguments));
}

QCoro::Task<bool> WebviewWindow::close() const { return closeOver(_client); }

QCoro::Task<bool> WebviewWindow::browse(const QString& url) const {
  return browseOver(_client, Json{{"url", url.toStdString()}});
}

}  // namespace tellumo::app
