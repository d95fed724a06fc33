#pragma once

#include <QString>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

// The end of one web sign-in: the callback URL, or why there is none ("CANCELED" when the
// user closed the window or another sign-in replaced it, "TIMEOUT", "invalid-url", ...).
struct WebviewResult {
  bool ok = false;
  QString callbackUrl;
  QString errorCode;
  QString message;
};

// Opens a sign-in page in a window of its own and waits for the page to hand its result back on
// a callback scheme. The calls keep nothing of this object across the wait.
class WebviewWindow final {
 public:
  WebviewWindow();

  // `callbackScheme` must have been registered when the program started. A zero timeout waits
  // until the user finishes or closes the window.
  [[nodiscard]] QCoro::Task<WebviewResult> authenticate(
      const QString& url, const QString& callbackScheme,
      std::chrono::milliseconds timeout = std::chrono::milliseconds::zero()) const;
  // Closes an open sign-in window; its authenticate answers "CANCELED".
  [[nodiscard]] QCoro::Task<bool> close() const;
  // Shows an http or https page in a window of its own (no callback, nothing kept on disk);
  // true once the window is on its way, false when it cannot be shown.
  [[nodiscard]] QCoro::Task<bool> browse(const QString& url) const;

 private:
  ChannelClient _client;
};

}  // namespace tellumo::app
