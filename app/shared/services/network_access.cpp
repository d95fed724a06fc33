#include "shared/services/network_access.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace tellumo::app {

namespace {
QNetworkAccessManager* makeManager() {
  auto* manager = new QNetworkAccessManager();
  // Qt would copy the Authorization header onto a redirect to another origin.
  manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
  manager->setCache(nullptr);
  return manager;
}
}  // namespace

QNetworkAccessManager& backendNetwork() {
  // Lives until the process ends: replies in flight must never outlive it.
  static QNetworkAccessManager* manager = makeManager();
  return *manager;
}

QNetworkAccessManager& publicNetwork() {
  static QNetworkAccessManager* manager = makeManager();
  return *manager;
}

}  // namespace tellumo::app
