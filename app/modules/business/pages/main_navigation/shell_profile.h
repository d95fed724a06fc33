#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

// What the business shell reads for the seller's profile block, apart from any widget: which
// user name the profile request asks for, which picture the avatar shows and its texts.
namespace tellumo::app::shell_profile {

struct UsernameSources {
  std::optional<QString> token;             // the stored session token
  std::optional<QString> storedUsername;    // preference `username`
  std::optional<QString> settingsUserName;  // the session's `user_name`
  std::optional<QString> settingsUserId;    // the session's `user_id`
};

struct UsernameFound {
  std::optional<QString> name;
  // The name came out of the token, so the shell stores it as `username`.
  bool fromToken = false;
};

// The token's payload first, then the stored account name, then the session's user name and id;
// each taken only when it is a non-empty name without blanks.
[[nodiscard]] UsernameFound findUsername(const UsernameSources& sources);

// The avatar URL of a stored picture path: the loopback host rewritten to `developmentHost` when
// one is set, an absolute URL as it stands, anything else on `baseUrl` with exactly one "/"
// between them.
[[nodiscard]] QString imageUrl(const QString& path, const QString& developmentHost,
                               const QString& baseUrl);

struct Avatar {
  enum class Kind { Initial, Bytes, Network };
  Kind kind = Kind::Initial;
  QByteArray bytes;  // Kind::Bytes: the decoded data of a data URI
  QString path;      // Kind::Network: `profilePic` as it came, before imageUrl()
};

// The picture of `profilePic`: none, an inline SVG or a damaged data URI give the initial.
[[nodiscard]] Avatar avatarOf(const Json& userData);

// "@" and the profile's `userName` as text, else the session's name, else `fallback`.
[[nodiscard]] QString handleLine(const Json& userData, const std::optional<QString>& sessionName,
                                 const QString& fallback);
// The profile's `businessName` when it is a non-empty text, else `fallback`.
[[nodiscard]] QString businessLine(const Json& userData, const QString& fallback);
// The first character of the session's name in capitals, "B" without one.
[[nodiscard]] QString initialOf(const std::optional<QString>& sessionName);

}  // namespace tellumo::app::shell_profile
