#pragma once

#include <QColor>
#include <QSize>
#include <optional>
#include <string>

#include "tellumo/engine/json.h"

namespace tellumo::plugins {

enum class TitleBarStyle { Normal, Hidden };

// What the application asks for before the window is first shown; absent members change nothing.
struct ReadyToShowOptions {
  std::optional<TitleBarStyle> titleBarStyle;
  std::optional<bool> windowButtonVisibility;
  std::optional<QSize> size;
  bool center = false;
  std::optional<QSize> minimumSize;
  std::optional<QColor> backgroundColor;
};

// Readers of the channel's arguments. Each names the fault in `error` when it answers none.
[[nodiscard]] std::optional<QSize> readLogicalSize(const Json& value, std::string* error);
[[nodiscard]] std::optional<QColor> readArgbColor(const Json& value, std::string* error);
[[nodiscard]] std::optional<TitleBarStyle> readTitleBarStyle(const Json& value, std::string* error);
[[nodiscard]] std::optional<ReadyToShowOptions> readReadyToShowOptions(const Json& value,
                                                                       std::string* error);

}  // namespace tellumo::plugins
