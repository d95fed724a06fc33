#pragma once

namespace tellumo::app {

// The width rules of the frames' resizable sidebar, apart from any widget: how a tap on the
// resize handle and a drag of it change the width and the collapsed state. Nothing is stored:
// every frame starts at 260.
struct SidebarGeometry {
  static constexpr double kStartWidth = 260;
  static constexpr double kMinWidth = 72;
  static constexpr double kMaxWidth = 360;
  // During a drag the sidebar counts as collapsed at this width and below.
  static constexpr double kCollapsedAtMost = 82;
  // A drag released below this snaps to the collapsed width.
  static constexpr double kSnapBelow = 110;
  // Wider than this the sidebar shows labels, the full logo and the user's block.
  static constexpr double kWideAbove = 140;

  double width = kStartWidth;
  bool collapsed = false;
  // What a tap restores; only a tap that collapses writes it, never a drag.
  double widthBeforeCollapse = kStartWidth;

  void dragBy(double dx);
  void endDrag();
  // Collapses, or restores the width before the last collapse by tap.
  void tap();
  [[nodiscard]] bool wide() const { return width > kWideAbove; }
};

}  // namespace tellumo::app
