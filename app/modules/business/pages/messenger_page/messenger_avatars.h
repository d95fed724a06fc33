#pragma once

#include <QString>

#include "tellumo/engine/json.h"

// How a conversation partner's avatar is found: the URL rules for picture references, the letter
// tiles and the partner profile record.
namespace tellumo::app::messenger {

// The public object-store folder of profile pictures: object store, bucket, "profile-images/".
[[nodiscard]] QString publicImageBase();

// A stored reference as the URL to load.
[[nodiscard]] QString convertToGcsUrl(const QString& reference, const QString& publicBase);

// What an avatar shows for a picture reference.
struct AvatarSource {
  enum class Kind { svgText, network, fallback };
  Kind kind = Kind::fallback;
  QString url;
  // The letter tile stands in while the picture loads (references that were no URL).
  bool fallbackWhileLoading = false;
};
[[nodiscard]] AvatarSource avatarSource(const QString& reference, const QString& publicBase,
                                        const QString& developmentHost, const QString& baseUrl);

// The text of the first <text> element of an SVG avatar, else the fallback letter.
[[nodiscard]] QString svgTileText(const QString& svg, const QString& name);
// The name's first letter upper-cased, "U" for an empty name.
[[nodiscard]] QString fallbackLetter(const QString& name);
// One or two capital letters from the profile's names, else the name's first letter.
[[nodiscard]] QString initials(const QString& name, const QString& firstName,
                               const QString& lastName);

// The picture reference of a partner profile record: the logo of a business that has one, else
// the profile picture, else empty.
[[nodiscard]] QString profileImageReference(const Json& profile);

// Partner profile records from the two lookups' `data`.
[[nodiscard]] Json driverProfileRecord(const Json& data, const QString& publicBase);
[[nodiscard]] Json businessProfileRecord(const Json& data, const QString& publicBase);
[[nodiscard]] Json emptyProfileRecord();

}  // namespace tellumo::app::messenger
