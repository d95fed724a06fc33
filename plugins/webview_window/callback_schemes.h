#pragma once

#include <QString>
#include <QStringList>
#include <QWebEngineUrlSchemeHandler>

namespace tellumo::plugins {

// The callback schemes registered with the web engine at start, lower case.
[[nodiscard]] const QStringList& registeredCallbackSchemes();
[[nodiscard]] bool isRegisteredCallbackScheme(const QString& scheme);

// Installed on the profile for every callback scheme: without a handler the engine never offers
// navigations to the scheme to the page. The navigation itself is stopped before it loads, so
// a request that still arrives (a sub-resource) is refused.
class CallbackSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

namespace detail {
QStringList& callbackSchemeRegistry();
}

}  // namespace tellumo::plugins
