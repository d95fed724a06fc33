#pragma once

#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

// The signed-in driver's profile as the Account tab holds it (the account map): how the name to
// look up is chosen, how a loaded record, the stand-in record and the earnings reply become it.
namespace tellumo::app::account {

// The first present of the four candidates; none when that one is empty or none is present.
[[nodiscard]] std::optional<QString> lookupName(const std::optional<QString>& username,
                                                const std::optional<QString>& movexaUsername,
                                                const std::optional<QString>& email,
                                                const std::optional<QString>& name);

// The account map built from the backend's driver record `user`.
[[nodiscard]] Json accountMapOf(const Json& user, const QString& lookupName);

// The record shown when no profile can be loaded, from the session's name and e-mail.
[[nodiscard]] Json fallbackAccountMap(const std::optional<QString>& name,
                                      const std::optional<QString>& email);

// Overwrites the payout figures with those of an earnings reply; a missing value counts as 0.
// `totalAccepted` stays the record's own: the reply has no count of accepted orders.
void mergeEarnings(Json& account, const Json& reply);

// The name the summary shows: `fullName`, else first and last name ("Driver" when none).
[[nodiscard]] QString displayName(const Json& account);

// A value of the personal or address rows: its text, or none when the key is absent.
[[nodiscard]] std::optional<QString> rowValue(const Json& record, const char* key);

}  // namespace tellumo::app::account
