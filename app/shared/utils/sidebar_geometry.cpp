/*
 * Moves the sidebar between open and collapsed: dragBy follows the pointer step by step, and
 * endDrag settles a narrow release once the drag is over.
 */
#include "shared/utils/sidebar_geometry.h"

#include <algorithm>

namespace tellumo::app {

void SidebarGeometry::dragBy(double dx) {
  width = std::clamp(width + dx, kMinWidth, kMaxWidth);
  collapsed = width <= kCollapsedAtMost;
}

void SidebarGeometry::endDrag() {
  // A release at 100 is still open until here, since dragBy collapses only at 82 and below.
  if (width < kSnapBelow) {
    width = kMinWidth;
    collapsed = true;
  }
}

void SidebarGeometry::tap() {
  if (collapsed) {
    width = widthBeforeCollapse;
    collapsed = false;
  } else {
    widthBeforeCollapse = width;
    width = kMinWidth;
    collapsed = true;
  }
}

}  // namespace tellumo::app
