/*
 * Keeps the tab list, the active tab, the current page and the split as plain values, with no
 * signals and no painting; callers redraw from them after a change. Tabs are known by position, so
 * removing one shifts those behind it, and closeTab moves the stored positions along. Both ways
 * into a split end in beginSplit, which resets the ratio and counts the start.
 */
#include "modules/business/pages/main_navigation/desktop_tabs_model.h"

#include <algorithm>
#include <cmath>

namespace tellumo::app {

int DesktopTabsModel::clampPage(int index) { return std::clamp(index, 0, kPageCount - 1); }

int DesktopTabsModel::pageOf(int position) const {
  return isValidTab(position) ? clampPage(tabs[position]) : 0;
}

bool DesktopTabsModel::isValidTab(int position) const {
  return position >= 0 && position < tabs.size();
}

bool DesktopTabsModel::showsSplit() const {
  return split && isValidTab(splitLeftTab) && isValidTab(splitRightTab) &&
         splitLeftTab != splitRightTab;
}

bool DesktopTabsModel::isSplitMember(int position) const {
  return split && (position == splitLeftTab || position == splitRightTab);
}

void DesktopTabsModel::onBottomNavTapped(int index) {
  currentIndex = index;
  if (isValidTab(activeTab)) tabs[activeTab] = index;
}

void DesktopTabsModel::openTab(int position) {
  if (!isValidTab(position)) return;
  activeTab = position;
  currentIndex = pageOf(position);
}

void DesktopTabsModel::closeTab(int position) {
  if (tabs.size() <= 1 || !isValidTab(position)) return;
  tabs.removeAt(position);
  // The tab the user was on stays the one shown, whichever tab went.
  if (position < activeTab) --activeTab;
  // Reached when the last tab is closed while active: with three tabs and position 2, two remain
  // and 2 becomes 1.
  if (activeTab >= tabs.size()) activeTab = int(tabs.size()) - 1;
  if (split) {
    if (position == splitLeftTab || position == splitRightTab) {
      split = false;
    } else {
      // Closing tab 0 turns a split of tabs 1 and 3 into one of 0 and 2, so the same pages stay
      // side by side.
      if (splitLeftTab > position) --splitLeftTab;
      if (splitRightTab > position) --splitRightTab;
    }
  }
  currentIndex = pageOf(activeTab);
}

void DesktopTabsModel::addTab() {
  tabs.append(currentIndex);
  activeTab = int(tabs.size()) - 1;
}

int DesktopTabsModel::firstOtherTab(int position) const {
  for (int i = 0; i < tabs.size(); ++i) {
    if (i != position) return i;
  }
  return -1;
}

void DesktopTabsModel::splitFromMenu(int position, bool left) {
  const int other = firstOtherTab(position);
  if (other < 0) return;
  if (left) {
    beginSplit(position, other);
  } else {
    beginSplit(other, position);
  }
}

void DesktopTabsModel::startSplit(int dragged, int target) {
  if (tabs.size() <= 1) return;
  // A tab dropped on itself is paired with the lowest other one: 0 on 0 puts 0 left and 1 right.
  if (dragged == target) {
    dragged = firstOtherTab(target);
    if (dragged < 0) return;
  }
  beginSplit(target, dragged);
  activeTab = dragged;
}

void DesktopTabsModel::exitSplit() { split = false; }

void DesktopTabsModel::dragDivider(double deltaX, double width) {
  // The negated test turns away NaN as well as zero and negative widths.
  if (!(width > 0)) return;
  splitRatio = std::clamp(splitRatio + deltaX / width, kMinRatio, kMaxRatio);
}

int DesktopTabsModel::rightPanelWidth(double windowWidth) {
  // A 1400 wide window gives 560; 1300 or less gives 520, 1700 or more 680.
  return int(std::lround(std::clamp(0.4 * windowWidth, 520.0, 680.0)));
}

void DesktopTabsModel::beginSplit(int left, int right) {
  split = true;
  splitLeftTab = left;
  splitRightTab = right;
  splitRatio = 0.5;
  ++splitGeneration;
}

}  // namespace tellumo::app
