#pragma once

namespace tellumo::app {

// The width rules of the business shell's sidebar, apart from any widget: how a click on the
// resize handle and a drag of it change the width and the collapsed state.
struct SidebarModel {
  static constexpr double kStartWidth = 260;
  static constexpr double kMinWidth = 72;
  static constexpr double kMaxWidth = 360;
  // Wide strictly above this width: labels, the full logo and the profile block show.
  static constexpr double kWideAbove = 140;
  // While dragging, at or below this width the sidebar counts as collapsed.
  static constexpr double kCollapsedAtOrBelow = 82;
  // A drag that ends below this width snaps to the minimum.
  static constexpr double kSnapBelow = 110;

  double width = kStartWidth;
  bool collapsed = false;
  // What a click restores; only a click that collapses writes it, never a drag.
  double lastExpandedWidth = kStartWidth;

  [[nodiscard]] bool isWide() const { return width > kWideAbove; }

  // A click on the handle: collapsed ones expand to the remembered width, others collapse.
  void click();
  void dragUpdate(double deltaX);
  void dragEnd();
};

}  // namespace tellumo::app
