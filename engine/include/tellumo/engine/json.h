#pragma once

#include <nlohmann/json.hpp>

namespace tellumo {
// Keeps member order and the integer/real distinction of backend records.
using Json = nlohmann::ordered_json;
}  // namespace tellumo
