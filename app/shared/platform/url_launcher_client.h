#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

// Opens links in the system browser through the native URL launcher; the in-app mode shows the
// page in the web-view window instead (the browser when that cannot be shown, and for every
// address the viewer may not show). Only http and https links with a host are ever opened;
// anything else answers false.
class UrlLauncher final {
 public:
  enum class Mode { PlatformDefault, ExternalApplication, InAppWebView };

  UrlLauncher();

  // Whether the program's own viewer may show `url`: the backend's origins and its object
  // store, and the product's own legal and help pages. The viewer has no address bar, so a
  // page from anywhere else (a partner's link) could pass for the program: it goes to the
  // desktop's browser.
  [[nodiscard]] static bool mayShowInViewer(const QString& url);

  // Whether `url` would be opened.
  [[nodiscard]] QCoro::Task<bool> canLaunch(const QString& url) const;
  // True when the system took the link; false when it was refused or failed.
  [[nodiscard]] QCoro::Task<bool> launch(const QString& url,
                                         Mode mode = Mode::PlatformDefault) const;

 private:
  ChannelClient _channel;
};

}  // namespace tellumo::app
