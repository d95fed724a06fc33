#pragma once

#include <QUrl>
#include <functional>

namespace tellumo::plugins {

// Headless tests must never start a browser: while an opener is set, every
// URL that passes the safety check goes to it instead.
class UrlLauncherTestHooks final {
 public:
  using Opener = std::function<bool(const QUrl& url)>;
  static void setOpener(Opener opener);
  // Back to the system browser.
  static void reset();
};

}  // namespace tellumo::plugins
