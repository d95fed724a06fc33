/*
 * Turns the channel's JSON arguments into typed values and checks their kind and range on the way.
 * The small readers for a length and a colour channel serve the size and colour readers, which in
 * turn serve the reader of the start-up options. The first fault ends the whole read: its message
 * goes into `error`, which must not be null, and no partial result comes back.
 */
#include "window_manager/window_arguments.h"

#include <cmath>

namespace tellumo::plugins {

namespace {

// Larger than any screen, small enough that no arithmetic on it overflows.
constexpr double kLargestLength = 65535.0;

std::optional<int> readLength(const Json& object, const char* key, std::string* error) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) {
    *error = std::string(key) + " must be a number";
    return std::nullopt;
  }
  const double value = it->get<double>();
  // Zero and the limit itself are accepted. Checking before the conversion matters, because
  // rounding an infinite or huge number to int has no usable result.
  if (!std::isfinite(value) || value < 0 || value > kLargestLength) {
    *error = std::string(key) + " is out of range";
    return std::nullopt;
  }
  // Fractions round to the nearest whole number, halves upwards here: 799.5 gives 800 and 0.4
  // gives 0.
  return static_cast<int>(std::lround(value));
}

std::optional<int> readChannel(const Json& object, const char* key, std::string* error) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) {
    *error = std::string("colour member ") + key + " must be a number";
    return std::nullopt;
  }
  const double value = it->get<double>();
  // The range test is written as a negation so that NaN, which fails both comparisons, is refused
  // too. A value of 255.0 passes, while 127.5 does not.
  if (!(value >= 0 && value <= 255) || value != std::floor(value)) {
    *error = std::string("colour member ") + key + " must be a whole number from 0 to 255";
    return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace

std::optional<QSize> readLogicalSize(const Json& value, std::string* error) {
  if (!value.is_object()) {
    *error = "a size must be an object with width and height";
    return std::nullopt;
  }
  const auto width = readLength(value, "width", error);
  if (!width) return std::nullopt;
  const auto height = readLength(value, "height", error);
  if (!height) return std::nullopt;
  return QSize(*width, *height);
}

std::optional<QColor> readArgbColor(const Json& value, std::string* error) {
  if (!value.is_object()) {
    *error = "a colour must be an object with a, r, g and b";
    return std::nullopt;
  }
  const auto a = readChannel(value, "a", error);
  if (!a) return std::nullopt;
  const auto r = readChannel(value, "r", error);
  if (!r) return std::nullopt;
  const auto g = readChannel(value, "g", error);
  if (!g) return std::nullopt;
  const auto b = readChannel(value, "b", error);
  if (!b) return std::nullopt;
  // QColor takes alpha last, although it is read first above.
  return QColor(*r, *g, *b, *a);
}

std::optional<TitleBarStyle> readTitleBarStyle(const Json& value, std::string* error) {
  // The match is exact, so "Hidden" with a capital is refused.
  if (value == "hidden") return TitleBarStyle::Hidden;
  if (value == "normal") return TitleBarStyle::Normal;
  *error = "titleBarStyle must be \"hidden\" or \"normal\"";
  return std::nullopt;
}

std::optional<ReadyToShowOptions> readReadyToShowOptions(const Json& value, std::string* error) {
  ReadyToShowOptions options;
  // Null stands for no options at all and gives a result in which nothing is requested.
  if (value.is_null()) return options;
  if (!value.is_object()) {
    *error = "options must be an object";
    return std::nullopt;
  }
  // Here and below, a member that is absent or null leaves its option untouched, while one that is
  // present but wrong fails the whole read.
  if (const auto it = value.find("titleBarStyle"); it != value.end() && !it->is_null()) {
    options.titleBarStyle = readTitleBarStyle(*it, error);
    if (!options.titleBarStyle) return std::nullopt;
  }
  if (const auto it = value.find("windowButtonVisibility"); it != value.end() && !it->is_null()) {
    if (!it->is_boolean()) {
      *error = "windowButtonVisibility must be a boolean";
      return std::nullopt;
    }
    options.windowButtonVisibility = it->get<bool>();
  }
  if (const auto it = value.find("size"); it != value.end() && !it->is_null()) {
    options.size = readLogicalSize(*it, error);
    if (!options.size) return std::nullopt;
  }
  if (const auto it = value.find("center"); it != value.end() && !it->is_null()) {
    if (!it->is_boolean()) {
      *error = "center must be a boolean";
      return std::nullopt;
    }
    options.center = it->get<bool>();
  }
  if (const auto it = value.find("minimumSize"); it != value.end() && !it->is_null()) {
    options.minimumSize = readLogicalSize(*it, error);
    if (!options.minimumSize) return std::nullopt;
  }
  if (const auto it = value.find("backgroundColor"); it != value.end() && !it->is_null()) {
    options.backgroundColor = readArgbColor(*it, error);
    if (!options.backgroundColor) return std::nullopt;
  }
  return options;
}

}  // namespace tellumo::plugins
