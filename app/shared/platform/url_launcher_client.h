#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

// Opens links in the system browser through the native URL launcher; the in-app mode shows the
// page in the web-view window instead (the browser when that cannot be shown). Only http and
// https links with a host are ever opened; anything else answers false.
class UrlLauncher final {
 public:
  enum class Mode { PlatformDefault, ExternalApplication, InAppWebView };

  UrlLauncher();

  // Whether `url` would be opened.
  [[nodiscard]] QCoro::Task<bool> canLaunch(const QString& url) const;
  // True when the system took the link; false when it was refused or failed.
  [[nodiscard]] QCoro::Task<bool> launch(const QString& url,
                                         Mode mode = Mode::PlatformDefault) const;

 private:
  ChannelClient _channel;
};

}  // namespace tellumo::app
