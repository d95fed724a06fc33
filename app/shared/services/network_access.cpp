/*
 * Provides two process-wide network managers that differ in how they treat redirects. The backend
 * one hooks each reply as it is created and allows or aborts its redirects, marking an aborted
 * reply with a property that redirectWasRefused() reads later. The public one leaves the decision
 * to Qt's same-origin policy.
 */
#include "shared/services/network_access.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "config/api_config.h"
#include "shared/services/console_log.h"

namespace tellumo::app {

namespace {

constexpr const char* kRedirectRefusedProperty = "tellumoRedirectRefused";

QString networkAccessOriginText(const QUrl& url) {
  // Leaves scheme, host and port for the log; user info, path and query may hold private data.
  return url
      .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString();
}

// Decides every redirect itself: Qt copies request headers, the bearer token among them,
// onto the request it follows.
class BackendNetworkManager final : public QNetworkAccessManager {
 public:
  BackendNetworkManager() {
    // Under this policy Qt waits at a redirect until redirectAllowed is emitted.
    setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    setCache(nullptr);
  }

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                               QIODevice* data) override {
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, request, data);
    // URL and token flag are captured by value from the first request, so a later hop in a chain
    // is still measured against where the request began.
    const QUrl origin = request.url();
    const bool carriesToken = request.hasRawHeader("Authorization");
    connect(reply, &QNetworkReply::redirected, reply,
            [reply, origin, carriesToken](const QUrl& to) {
              const QUrl target = origin.resolved(to);
              if (ApiConfig::sameOrigin(origin, target) &&
                  (!carriesToken || ApiConfig::isBackendOrigin(target))) {
                emit reply->redirectAllowed();
                return;
              }
              consoleLine(
                  QStringLiteral("⛔ Redirect from %1 to %2 refused: not the same backend origin")
                      .arg(networkAccessOriginText(origin), networkAccessOriginText(target)));
              // Set before abort(), which emits finished() at once: handlers of that signal can
              // already ask redirectWasRefused().
              reply->setProperty(kRedirectRefusedProperty, true);
              reply->abort();
            });
    return reply;
  }
};

QNetworkAccessManager* makePublicManager() {
  auto* manager = new QNetworkAccessManager();
  manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
  manager->setCache(nullptr);
  return manager;
}

}  // namespace

QNetworkAccessManager& backendNetwork() {
  // Lives until the process ends: replies in flight must never outlive it.
  static QNetworkAccessManager* manager = new BackendNetworkManager();
  return *manager;
}

bool redirectWasRefused(const QNetworkReply* reply) {
  // A null reply or one without the property gives false.
  return reply && reply->property(kRedirectRefusedProperty).toBool();
}

QNetworkAccessManager& publicNetwork() {
  static QNetworkAccessManager* manager = makePublicManager();
  return *manager;
}

}  // namespace tellumo::app
