#pragma once

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

// Returns the program window to the foreground, for instance after a sign-in in another window.
class WindowToFront final {
 public:
  WindowToFront();
  // True when the plug-in made the request; the call keeps nothing of this object across the wait.
  [[nodiscard]] QCoro::Task<bool> activate() const;

 private:
  ChannelClient _client;
};

}  // namespace tellumo::app
