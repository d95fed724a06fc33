/*
 * Applies clicks and drags to the sidebar's width and collapsed flag, keeping the width within its
 * limits while dragging.
 */
#include "modules/business/pages/main_navigation/sidebar_model.h"

#include <algorithm>

namespace tellumo::app {

void SidebarModel::click() {
  if (collapsed) {
    width = lastExpandedWidth;
    collapsed = false;
  } else {
    lastExpandedWidth = width;
    width = kMinWidth;
    collapsed = true;
  }
}

void SidebarModel::dragUpdate(double deltaX) {
  width = std::clamp(width + deltaX, kMinWidth, kMaxWidth);
  collapsed = width <= kCollapsedAtOrBelow;
}

void SidebarModel::dragEnd() {
  // Released at 100, it snaps to 72; at 110 it stays.
  if (width < kSnapBelow) {
    width = kMinWidth;
    collapsed = true;
  }
}

}  // namespace tellumo::app
