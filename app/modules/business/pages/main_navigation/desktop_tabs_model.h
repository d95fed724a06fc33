#pragma once

#include <QList>

namespace tellumo::app {

// The desktop tabs and the split view of the business shell, apart from any widget. Each tab
// holds the index of the page it shows (0 Home, 1 Products, 2 Orders, 3 Messages, 4 Account);
// a tab is known by its position in `tabs`.
struct DesktopTabsModel {
  static constexpr int kPageCount = 5;
  static constexpr double kMinRatio = 0.25;
  static constexpr double kMaxRatio = 0.75;
  // The divider between the two sides of the split view.
  static constexpr double kDividerWidth = 12;

  QList<int> tabs{0};
  int activeTab = 0;
  // The page marked in the sidebar and shown by the single page view.
  int currentIndex = 0;
  bool split = false;
  int splitLeftTab = 0;
  int splitRightTab = 0;
  double splitRatio = 0.5;
  // Counts split starts: both sides build their pages anew at each one.
  int splitGeneration = 0;

  // An index below 0 counts as 0, one above 4 as 4.
  [[nodiscard]] static int clampPage(int index);
  // The page of the tab at `position`, clamped; 0 for a position outside the tabs.
  [[nodiscard]] int pageOf(int position) const;
  [[nodiscard]] bool isValidTab(int position) const;
  // The page area shows the split view exactly then.
  [[nodiscard]] bool showsSplit() const;
  [[nodiscard]] bool isSplitMember(int position) const;

  // The sidebar's page switch: the active tab now shows `index`.
  void onBottomNavTapped(int index);
  void openTab(int position);
  // Nothing with a single tab. A tab closed before the active one keeps that tab active.
  void closeTab(int position);
  // "+": a new last tab showing the current page becomes active.
  void addTab();
  // The lowest position other than `position`, or -1 with a single tab.
  [[nodiscard]] int firstOtherTab(int position) const;
  // "Split Left" (this tab left) and "Split Right" from a tab's menu; nothing with one tab.
  void splitFromMenu(int position, bool left);
  // A drop of the `dragged` tab on `target`: target left, dragged right and active.
  void startSplit(int dragged, int target);
  void exitSplit();
  // A divider drag of `deltaX` over a split view `width` wide.
  void dragDivider(double deltaX, double width);

  // The width of the sheet panel for a window `windowWidth` wide.
  [[nodiscard]] static int rightPanelWidth(double windowWidth);

 private:
  void beginSplit(int left, int right);
};

}  // namespace tellumo::app
