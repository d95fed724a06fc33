#pragma once

class QNetworkAccessManager;
class QNetworkReply;

namespace tellumo::app {

// The backend's manager: carries the session's bearer token, keeps no disk cache and
// follows a redirect only to the request's own origin, and one with a token only to a
// backend origin (ApiConfig::isBackendOrigin); any other redirect is cut off.
QNetworkAccessManager& backendNetwork();

// Whether the backend manager cut `reply` off at a redirect it refused.
[[nodiscard]] bool redirectWasRefused(const QNetworkReply* reply);

// For tiles, routing, geocoding and other hosts: never any credential.
QNetworkAccessManager& publicNetwork();

}  // namespace tellumo::app
