#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class AppLocalizations;

// The rules under the seller's Account tab, apart from its widgets.
namespace account_rules {

// The business profile record built from the backend's user record: a fixed set of keys, each
// the first usable value (present, not null, not a blank text) of its source keys.
[[nodiscard]] Json normaliseBusinessProfile(const Json& user);

// What the tab holds when the backend answered without a profile.
struct SettingsIdentity {
  std::optional<QString> userId;
  std::optional<QString> userName;
  std::optional<QString> email;
};
[[nodiscard]] Json settingsProfileRecord(const SettingsIdentity& identity,
                                         const AppLocalizations& l10n,
                                         const QString& placeholderEmail, const QDateTime& now);
// What the tab holds when the load failed.
[[nodiscard]] Json demoProfileRecord(const AppLocalizations& l10n, const QString& placeholderEmail);

// The body of a profile update: `userId` first, then the fields in their order (a `userId`
// among them replaces the first member).
[[nodiscard]] Json profileUpdateBody(const QString& userId, const Json& fields);
// The held record with `fields` written over it.
[[nodiscard]] Json mergeProfileFields(const Json& record, const Json& fields);

// One saved payment method record from an element of the backend's list; none when its `id` is
// empty.
[[nodiscard]] std::optional<Json> savedPaymentMethodRecord(const Json& element);
// The records of a `methods` list (elements that are no object are left out).
[[nodiscard]] std::vector<Json> savedPaymentMethodRecords(const Json& methods);
// At most one record built from the bank details of the profile.
[[nodiscard]] std::vector<Json> profileBasedPaymentMethods(const Json& profile,
                                                           const AppLocalizations& l10n);

// The image subtype for a file path: "jpeg", "png", "gif" or "webp".
[[nodiscard]] QString imageExtension(const QString& path);

// Text of a value for an info row: "-" for none, the text form otherwise.
[[nodiscard]] QString infoRowValue(const Json& record, const char* key, const QString& missing);
// The date part of a birthdate text (its first 10 characters).
[[nodiscard]] QString birthdateDatePart(const QString& value);

// The avatar's handle: "@" + username, else the e-mail, else empty.
[[nodiscard]] QString profileHandle(const Json& record);
// Whether `profilePic` names a logo.
[[nodiscard]] bool profileHasLogo(const Json& record);

}  // namespace account_rules

}  // namespace tellumo::app
