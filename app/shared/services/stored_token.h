#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

struct ApiRequest;

// The session token as the secure store holds it at this moment. Screens that call the backend
// read it right before each request, so a token renewed or removed elsewhere counts at once.
class StoredToken final {
 public:
  StoredToken() = delete;

  // The text under `auth_token`; none when absent or when the store cannot be read.
  [[nodiscard]] static QCoro::Task<std::optional<QString>> read();
  // Removes `auth_token`; false when the store failed (callers may ignore it).
  [[nodiscard]] static QCoro::Task<bool> remove();

  // Hands `token` to `request` as its bearer; an absent or empty token sends no Authorization
  // header at all, never an empty "Bearer ".
  static void apply(ApiRequest& request, const std::optional<QString>& token);
  // A request of `method` to `path` carrying `token` as `apply` hands it over.
  [[nodiscard]] static ApiRequest request(QByteArray method, QString path,
                                          const std::optional<QString>& token);
};

}  // namespace tellumo::app
