/*
 * Turns ids that arrive as JSON numbers or digit strings into integers and compares them with the
 * caller's user id and, where there is one, driver id. A value that gives no id is owned by
 * nobody.
 */
#include "tellumo/devserver/identity.h"

#include <charconv>

namespace tellumo::devserver {

std::optional<std::int64_t> idFromJson(const Json& id) {
  if (id.is_number_integer()) return id.get<std::int64_t>();
  if (id.is_number_float()) {
    // 42.0 from a client that keeps every number as a real.
    const double value = id.get<double>();
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) return whole;
    return std::nullopt;
  }
  if (!id.is_string()) return std::nullopt;
  const auto& text = id.get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  // from_chars alone would take a leading minus; here "-5" gives nothing, while "007" gives 7.
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool Identity::owns(const Json& id) const {
  const auto value = idFromJson(id);
  if (!value) return false;
  return *value == userId || (driverId && *value == *driverId);
}

}  // namespace tellumo::devserver
