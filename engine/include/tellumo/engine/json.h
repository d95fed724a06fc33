#pragma once

#include <nlohmann/json.hpp>

#include "tellumo/engine/json_object_map.h"

namespace tellumo {
// Keeps member order and the integer/real distinction of backend records; member lookups
// take constant time however many members an object has.
using Json = nlohmann::basic_json<JsonObjectMap>;
}  // namespace tellumo
