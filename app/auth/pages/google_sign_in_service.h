#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The end of one Google sign-in: signed in (user stored), or the banner text.
struct GoogleSignInOutcome {
  bool signedIn = false;
  QString error;
};

// The desktop's Google sign-in: the authorization-code flow in the web-authentication window,
// handed to the backend, which exchanges the code and answers with the session. The client
// never talks to Google's token endpoint itself.
class GoogleSignInService final {
 public:
  static constexpr const char* kCallbackScheme = "tellumo-business";
  static constexpr std::chrono::seconds kDefaultWindowLimit{300};

  // `length` characters drawn uniformly from a-z, A-Z, 0-9 by the system's secure generator.
  [[nodiscard]] static QString generateRandomString(int length = 32);
  // The authorization address with its parameters in the fixed order.
  [[nodiscard]] static QUrl authorizationUrl(const QString& endpoint, const QString& clientId,
                                             const QString& redirectUri, const QString& state);
  // The authorization code of a callback address, or why it cannot be used (the text after
  // "Exception: "). A `state` other than `expectedState` is refused.
  struct Callback {
    std::optional<QString> code;
    QString failure;
  };
  [[nodiscard]] static Callback readCallback(const QString& callbackUrl,
                                             const QString& expectedState);

  // The whole attempt; `isMovexaMode` picks the side the session is for. Never fails.
  [[nodiscard]] static QCoro::Task<GoogleSignInOutcome> signIn(bool isMovexaMode);

  // How long the sign-in window may stay open; tests shorten it. Zero restores the default.
  static void setWindowLimitForTesting(std::chrono::milliseconds limit);
  [[nodiscard]] static std::chrono::milliseconds windowLimit();
};

}  // namespace tellumo::app
