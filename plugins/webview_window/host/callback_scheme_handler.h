#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace tellumo::plugins {

// Installed on the profile for every callback scheme: without a handler the engine never offers
// navigations to the scheme to the page. The navigation itself is stopped before it loads, so
// a request that still arrives (a sub-resource) is refused.
class CallbackSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace tellumo::plugins
