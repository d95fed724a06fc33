/*
 * Holds the decisions behind the seller's profile block as functions without state, so they work
 * without a widget. Before the profile request, findUsername() picks the name to ask for.
 * Afterwards the other functions turn the reply into texts and a picture, falling back when a
 * member is missing or unusable.
 */
#include "modules/business/pages/main_navigation/shell_profile.h"

#include <QRegularExpression>

#include "shared/services/app_settings.h"
#include "shared/utils/base64_image.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::shell_profile {

namespace {

// Gives null when userData is not an object, so callers handle a wrong reply and a missing member
// alike.
const Json* shellProfileMember(const Json& userData, const char* key) {
  if (!userData.is_object()) return nullptr;
  return json::first(userData, {key});
}

}  // namespace

UsernameFound findUsername(const UsernameSources& sources) {
  if (auto name = AppSettings::extractUsernameFromToken(sources.token)) {
    return {std::move(name), true};
  }
  if (auto name = AppSettings::sanitizeUsername(sources.storedUsername)) return {std::move(name)};
  if (auto name = AppSettings::sanitizeUsername(sources.settingsUserName)) return {std::move(name)};
  return {AppSettings::sanitizeUsername(sources.settingsUserId)};
}

QString imageUrl(const QString& path, const QString& developmentHost, const QString& baseUrl) {
  if (path.isEmpty()) return {};
  QString url = path;
  const QString host = developmentHost.trimmed();
  if (!host.isEmpty()) {
    // A host given with its port replaces the loopback port too; one without keeps it.
    static const QRegularExpression loopback(QStringLiteral("localhost(:\\d+)?"));
    const bool hostHasPort = host.contains(QLatin1Char(':'));
    QString rewritten;
    qsizetype from = 0;
    for (auto it = loopback.globalMatch(url); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      rewritten += url.mid(from, match.capturedStart() - from);
      rewritten += hostHasPort ? host : host + match.captured(1);
      from = match.capturedEnd();
    }
    rewritten += url.mid(from);
    url = rewritten;
  }
  // Tested after the rewrite, so an absolute loopback URL also gets the development host.
  if (url.startsWith(QLatin1String("http"))) return url;
  QString base = baseUrl;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return url.startsWith(QLatin1Char('/')) ? base + url : base + QLatin1Char('/') + url;
}

Avatar avatarOf(const Json& userData) {
  const Json* value = shellProfileMember(userData, "profilePic");
  const QString pic = value ? json::text(*value).value_or(QString()) : QString();
  // A default Avatar has Kind::Initial, which makes the empty return the request for the letter.
  if (pic.isEmpty() || pic.startsWith(QLatin1String("<svg"))) return {};
  if (pic.startsWith(QLatin1String("data:image"))) {
    const auto bytes = base64_image::decodeStrict(base64_image::afterLastComma(pic));
    if (!bytes) return {};
    return {Avatar::Kind::Bytes, *bytes, {}};
  }
  return {Avatar::Kind::Network, {}, pic};
}

QString handleLine(const Json& userData, const std::optional<QString>& sessionName,
                   const QString& fallback) {
  QString name;
  if (const Json* value = shellProfileMember(userData, "userName")) {
    name = json::text(*value).value_or(QString());
  }
  if (name.isEmpty() && sessionName) name = *sessionName;
  if (name.isEmpty()) name = fallback;
  return QLatin1Char('@') + name;
}

QString businessLine(const Json& userData, const QString& fallback) {
  const Json* value = shellProfileMember(userData, "businessName");
  // Stricter than handleLine(): a value that is not a JSON string gives the fallback instead of
  // being converted to text.
  if (value && value->is_string()) {
    const QString name = QString::fromStdString(value->get<std::string>());
    if (!name.isEmpty()) return name;
  }
  return fallback;
}

QString initialOf(const std::optional<QString>& sessionName) {
  if (!sessionName || sessionName->isEmpty()) return QStringLiteral("B");
  return sessionName->left(1).toUpper();
}

}  // namespace tellumo::app::shell_profile
