#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tellumo/engine/json.h"

namespace tellumo::devserver {

// Who a bearer token belongs to.
struct Identity {
  std::int64_t userId = 0;
  std::string userType;  // "Business" or "Driver"
  std::string username;
  std::optional<std::int64_t> driverId;

  [[nodiscard]] bool isDriver() const { return userType == "Driver"; }

  // True when `id` (a number, or a text of digits) is this user's id or driver id.
  [[nodiscard]] bool owns(const Json& id) const;
};

// A JSON id as a number: integers, and texts that are nothing but digits.
[[nodiscard]] std::optional<std::int64_t> idFromJson(const Json& id);

}  // namespace tellumo::devserver
