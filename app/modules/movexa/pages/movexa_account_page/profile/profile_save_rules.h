#pragma once

#include <optional>

#include "tellumo/engine/json.h"

// The profile save's rules: the early copy of the edited keys into the account map and its
// undo, the update request's body and what a stored reply puts back into the map.
namespace tellumo::app::profile_save {

// Copies the six edited keys of `saved` into `map`; their previous values (a key the map did not
// hold is left out).
[[nodiscard]] Json earlyCopy(Json& map, const Json& saved);
// Puts the previous values back where the map still holds this Save's values.
void undoEarlyCopy(Json& map, const Json& saved, const Json& previous);

// The PATCH body: `userId` (the map's `username`, else `email`, `user_id`, `userId`, `id`), the
// saved names, phone, date and address, and the four document addresses or null. None without
// an identity.
[[nodiscard]] std::optional<Json> updateBody(const Json& map, const Json& saved);

// The ten profile keys the reply's `data` holds replace the map's; keys it lacks stay.
void mergeStored(Json& map, const Json& data);

// The delivery statistics over the reloaded map: counts (else 0), earnings, rating and distance
// (else 0.0), the `stats` summary and the reply's `groupAggregation` (null when absent). The
// pending payout keeps its value: it is the wallet's balance, not the earnings total.
void mergeStatistics(Json& map, const Json& statistics, const Json& groupAggregation);

}  // namespace tellumo::app::profile_save
