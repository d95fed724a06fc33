#pragma once

class QNetworkAccessManager;

namespace tellumo::app {

// The backend's manager: carries the session's bearer token, follows only
// same-origin redirects and keeps no disk cache.
QNetworkAccessManager& backendNetwork();

// For tiles, routing, geocoding and other hosts: never any credential.
QNetworkAccessManager& publicNetwork();

}  // namespace tellumo::app
