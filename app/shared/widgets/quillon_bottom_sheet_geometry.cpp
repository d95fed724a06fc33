/*
 * Works out where the side sheet stands from the window size alone plus the content's wishes,
 * keeping no state. panelRect picks a width and height by mode, then places them.
 */
#include "shared/widgets/quillon_bottom_sheet_geometry.h"

#include <algorithm>

namespace tellumo::app::sheet_geometry {

// A 1000 wide window gives 320; below 937.5 the width stays 300.
double normalWidth(double windowWidth) { return std::clamp(0.32 * windowWidth, 300.0, 420.0); }

double maximizedWidth(double windowWidth) { return std::clamp(0.48 * windowWidth, 360.0, 640.0); }

double heightLimit(std::optional<double> maxHeight, double windowHeight) {
  const double share = kHeightShare * windowHeight;
  return maxHeight ? std::min(*maxHeight, share) : share;
}

QRectF panelRect(const PanelInput& input) {
  const double w = input.window.width();
  const double h = input.window.height();
  const double width = input.maximized ? maximizedWidth(w) : normalWidth(w);
  const double height = input.maximized
                            ? h - kMaximizedHeightMargin
                            : std::min(input.naturalHeight, heightLimit(input.maxHeight, h));
  const double top = kOuterTop;
  const double bottom = std::max(input.bottomSafeInset, kMinOuterBottom);
  const double areaHeight = h - top - bottom;
  // Maximised in an 800 high window without a safe inset: height 776, area 784, so y is 8 + 4 =
  // 12.
  const double y = top + (areaHeight - height) / 2.0;
  const double x = w - kOuterRight - width;
  return {x, y, width, std::max(0.0, height)};
}

}  // namespace tellumo::app::sheet_geometry
