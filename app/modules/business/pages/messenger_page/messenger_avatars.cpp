/*
 * Turns stored picture references into URLs that can be loaded and decides whether an avatar shows
 * a picture or letters. Lookup data first becomes a partner record with one fixed set of keys, its
 * pictures already converted to URLs or null. The reference chosen from such a record can then be
 * sorted into inline SVG, network picture or letter tile. Apart from the public folder, which
 * comes from the current AppConfig, results depend on the arguments alone.
 */
#include "modules/business/pages/messenger_page/messenger_avatars.h"

#include <QRegularExpression>
#include <QUrl>

#include "config/app_config.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::messenger {

namespace {

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole text; "/uploads/a.png" gives
// "a.png".
QString avatarLastSegment(const QString& reference) {
  return reference.mid(reference.lastIndexOf(u'/') + 1);
}

Json avatarUrlOrNull(const Json& data, const char* key, const QString& publicBase) {
  const QString text = json::textOr(json::first(data, {key}));
  if (text.isEmpty()) return nullptr;
  return convertToGcsUrl(text, publicBase).toStdString();
}

}  // namespace

// Evens out the slashes so that one stands between the parts: "host//" and "pics" give
// "host/pics/profile-images/", and an empty bucket gives "host/profile-images/".
QString publicImageBase() {
  const AppConfig& config = AppConfig::current();
  QString base = config.objectStoreUrl;
  while (base.endsWith(u'/')) base.chop(1);
  QString bucket = config.bucketPath;
  if (!bucket.startsWith(u'/')) bucket.prepend(u'/');
  if (!bucket.endsWith(u'/')) bucket.append(u'/');
  return base + bucket + QStringLiteral("profile-images/");
}

QString convertToGcsUrl(const QString& reference, const QString& publicBase) {
  if (reference.isEmpty()) return reference;
  // Must precede the http test: a full URL into the uploads folder is also moved to the public
  // folder, keeping just its file name.
  if (reference.contains(QLatin1String("/uploads/profile-images/")) ||
      reference.startsWith(QLatin1String("/uploads/"))) {
    return publicBase + avatarLastSegment(reference);
  }
  if (reference.startsWith(QLatin1String("http"))) return reference;
  return publicBase + reference;
}

AvatarSource avatarSource(const QString& reference, const QString& publicBase,
                          const QString& developmentHost, const QString& baseUrl) {
  AvatarSource source;
  if (reference.startsWith(QLatin1String("<svg"))) {
    source.kind = AvatarSource::Kind::svgText;
    return source;
  }
  if (reference.isEmpty()) return source;
  source.kind = AvatarSource::Kind::network;
  if (reference.startsWith(QLatin1String("http"))) {
    if (reference.contains(QLatin1String("/uploads/profile-images/"))) {
      source.url = publicBase + avatarLastSegment(reference);
    } else if (!developmentHost.isEmpty() && reference.contains(developmentHost)) {
      // Swaps the development origin for `baseUrl` and keeps the path. If the host appears
      // elsewhere, or under another scheme, the URL stays as it is.
      const QString origin = QStringLiteral("http://") + developmentHost;
      source.url =
          reference.startsWith(origin) ? baseUrl + reference.mid(origin.size()) : reference;
    } else {
      source.url = reference;
    }
    return source;
  }
  source.fallbackWhileLoading = true;
  if (reference.startsWith(u'/')) {
    source.url = publicBase + avatarLastSegment(reference);
  } else {
    source.url = publicBase + reference;
  }
  return source;
}

QString fallbackLetter(const QString& name) {
  return name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper();
}

QString svgTileText(const QString& svg, const QString& name) {
  static const QRegularExpression textElement(QStringLiteral("<text[^>]*>([^<]+)</text>"));
  const QRegularExpressionMatch match = textElement.match(svg);
  if (match.hasMatch()) return match.captured(1);
  return fallbackLetter(name);
}

// A last name alone is not used: "Ann" and "Lee" give "AL", but an empty first name with "Lee"
// falls back to `name`.
QString initials(const QString& name, const QString& firstName, const QString& lastName) {
  if (!firstName.isEmpty() && !lastName.isEmpty()) {
    return (firstName.left(1) + lastName.left(1)).toUpper();
  }
  if (!firstName.isEmpty()) return firstName.left(1).toUpper();
  return fallbackLetter(name);
}

QString profileImageReference(const Json& profile) {
  const QString logo = json::textOr(json::first(profile, {"businessLogo"}));
  if (json::flag(json::first(profile, {"isBusiness"}), json::FlagTrue) && !logo.isEmpty()) {
    return logo;
  }
  return json::textOr(json::first(profile, {"profilePic"}));
}

Json emptyProfileRecord() {
  return Json{{"profilePic", nullptr},
              {"businessLogo", nullptr},
              {"isBusiness", false},
              {"firstName", ""},
              {"lastName", ""}};
}

// Logo and business flag keep their empty defaults, so profileImageReference picks the profile
// picture for a driver.
Json driverProfileRecord(const Json& data, const QString& publicBase) {
  Json profile = emptyProfileRecord();
  profile["profilePic"] = avatarUrlOrNull(data, "profileImage", publicBase);
  profile["firstName"] = json::textOr(json::first(data, {"firstName"})).toStdString();
  profile["lastName"] = json::textOr(json::first(data, {"lastName"})).toStdString();
  return profile;
}

Json businessProfileRecord(const Json& data, const QString& publicBase) {
  Json profile = emptyProfileRecord();
  profile["profilePic"] = avatarUrlOrNull(data, "profilePic", publicBase);
  profile["businessLogo"] = avatarUrlOrNull(data, "businessLogo", publicBase);
  // Accepts more forms than a plain true and stores a real bool, which is what
  // profileImageReference tests for.
  profile["isBusiness"] =
      json::flag(json::first(data, {"isBusiness"}), json::FlagTrue | json::FlagNumberOne);
  profile["firstName"] = json::textOr(json::first(data, {"firstName"})).toStdString();
  profile["lastName"] = json::textOr(json::first(data, {"lastName"})).toStdString();
  return profile;
}

}  // namespace tellumo::app::messenger
