/*
 * Reads and removes the session token in the secure store, and builds backend requests around a
 * token the caller passes in. Nothing is cached here: a caller awaits read() and hands the result
 * to request(), which leaves the token handling to apply().
 */
#include "shared/services/stored_token.h"

#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings_keys.h"

namespace tellumo::app {

QCoro::Task<std::optional<QString>> StoredToken::read() {
  const SecureStorage storage;
  const QString key = QString::fromLatin1(settings_keys::kAuthToken);
  const std::optional<QString> token = co_await storage.read(key);
  co_return token;
}

QCoro::Task<bool> StoredToken::remove() {
  const SecureStorage storage;
  const QString key = QString::fromLatin1(settings_keys::kAuthToken);
  const bool removed = co_await storage.remove(key);
  co_return removed;
}

// Sets token and signedIn together in both branches, so a request reused with an empty token keeps
// neither from its earlier use.
void StoredToken::apply(ApiRequest& request, const std::optional<QString>& token) {
  if (token && !token->isEmpty()) {
    request.token = token;
    request.signedIn = true;
  } else {
    // Not the session's token either: a call without a stored token goes without one.
    request.token.reset();
    request.signedIn = false;
  }
}

ApiRequest StoredToken::request(QByteArray method, QString path,
                                const std::optional<QString>& token) {
  ApiRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  apply(request, token);
  return request;
}

}  // namespace tellumo::app
