#pragma once

#include <QRectF>
#include <QSizeF>
#include <optional>

namespace tellumo::app::sheet_geometry {

// Sizes of the side sheet in logical pixels, from the window's logical size.
inline constexpr double kHeightShare = 0.85;
inline constexpr double kMaximizedHeightMargin = 24;
inline constexpr double kOuterTop = 8;
inline constexpr double kOuterRight = 12;
inline constexpr double kMinOuterBottom = 8;

[[nodiscard]] double normalWidth(double windowWidth);
[[nodiscard]] double maximizedWidth(double windowWidth);
// The limit a sheet's own height keeps to: its maxHeight, but never above 85 % of the window.
[[nodiscard]] double heightLimit(std::optional<double> maxHeight, double windowHeight);

struct PanelInput {
  QSizeF window;
  bool maximized = false;
  // The height the content asks for, chrome included.
  double naturalHeight = 0;
  std::optional<double> maxHeight;
  double bottomSafeInset = 0;
};

// Where the panel stands in the window: at the right edge, vertically centred between the outer
// insets; maximised it is the window height less 24 whatever the content or maxHeight says.
[[nodiscard]] QRectF panelRect(const PanelInput& input);

}  // namespace tellumo::app::sheet_geometry
