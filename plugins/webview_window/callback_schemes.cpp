#include "webview_window/callback_schemes.h"

#include <QWebEngineUrlRequestJob>

namespace tellumo::plugins {

namespace detail {
QStringList& callbackSchemeRegistry() {
  static QStringList schemes;
  return schemes;
}
}  // namespace detail

const QStringList& registeredCallbackSchemes() { return detail::callbackSchemeRegistry(); }

bool isRegisteredCallbackScheme(const QString& scheme) {
  return detail::callbackSchemeRegistry().contains(scheme.toLower());
}

void CallbackSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

}  // namespace tellumo::plugins
