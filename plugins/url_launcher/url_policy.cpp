#include "url_launcher/url_policy.h"

namespace tellumo::plugins::url_launcher {

namespace {
UrlCheck refuse(QString reason) { return {false, QUrl(), std::move(reason)}; }
}  // namespace

UrlCheck checkLaunchableUrl(const QString& text) {
  // Links copied out of messages often carry a trailing newline or blank.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return refuse("an empty URL");
  // Strict: a URL with stray spaces or control characters is not guessed at.
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid()) return refuse("a malformed URL");
  // QUrl keeps the scheme in lower case and limits it to letters, digits,
  // '+', '-' and '.', so it is safe to print.
  const QString scheme = url.scheme();
  if (scheme.isEmpty()) return refuse("a URL without scheme");
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    return refuse(QStringLiteral("scheme \"%1\"").arg(scheme.left(32)));
  }
  if (url.host().isEmpty()) return refuse(QStringLiteral("a %1 URL without host").arg(scheme));
  return {true, url, QString()};
}

}  // namespace tellumo::plugins::url_launcher
