#pragma once
// Stable, heavy headers of the Qt-free stand-in backend.
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
