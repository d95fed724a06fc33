#pragma once

#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class PreferenceStore;

// Who the sidebar's profile is looked up for: the stored user name (preference "username",
// else "movexa_username", else the signed-in name) and e-mail ("email", else "userEmail").
struct ProfileLookup {
  std::optional<QString> userName;
  std::optional<QString> email;
};
[[nodiscard]] ProfileLookup profileLookupFrom(const PreferenceStore& prefs,
                                              const std::optional<QString>& settingsName);

// The entries of a driver list reply: its `data`, else its `users`, else none at all (an
// empty list). Nothing when the member that counts is not a list.
[[nodiscard]] std::optional<Json> driverListOf(const Json& body);

// The first entry whose `email` equals `email` ignoring letter case; null when none does.
[[nodiscard]] const Json* driverEntryByEmail(const Json& list, const QString& email);

// Only the signed-in user's own entry is adopted: its user name must be the one the session
// token names, and not empty.
[[nodiscard]] bool mayAdoptDriverEntry(const Json& entry,
                                       const std::optional<QString>& signedInUserName);

}  // namespace tellumo::app
