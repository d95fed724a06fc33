#pragma once

#include <QString>
#include <QUrl>

namespace tellumo::plugins::url_launcher {

// The outcome of checking a URL before it is handed to the system.
struct UrlCheck {
  bool allowed = false;
  QUrl url;        // the parsed URL, when allowed
  QString reason;  // why it was refused; names the scheme at most, never the URL
};

// Only http and https URLs with a host may leave the program: a link from
// server data must not run a script, open a local file or start some other
// handler registered on this machine.
[[nodiscard]] UrlCheck checkLaunchableUrl(const QString& text);

}  // namespace tellumo::plugins::url_launcher
