/*
 * Works out sheet heights, drag results and filter texts from plain numbers and strings, without
 * touching a widget or keeping state. The geometry is computed first from the window and then
 * passed to the clamp and drag functions, which must all get the same one.
 */
#include "modules/movexa/pages/movexa_maps_page/map_sheet_rules.h"

#include <QStringList>

#include <algorithm>

namespace tellumo::app::movexamap {

SheetGeometry sheetGeometry(double screenHeight, double bottomInset) {
  SheetGeometry geometry;
  geometry.min = bottomInset + 130;
  // A 900 pixel screen gives 468. The inner max keeps the clamp's upper bound from falling below
  // 200 on screens under about 267 pixels.
  geometry.max = std::clamp(0.52 * screenHeight, 200.0, std::max(200.0, 0.75 * screenHeight));
  geometry.threshold = 0.24 * screenHeight;
  return geometry;
}

double clampSheetHeight(double height, const SheetGeometry& geometry) {
  // A window too low for both: the closed height wins, so the statistics row stays whole.
  return std::max(geometry.min, std::min(height, geometry.max));
}

double mapHeightAboveSheet(double screenHeight, double sheetHeight, bool expanded,
                           double bottomInset) {
  if (!expanded) return screenHeight;
  const double low = bottomInset + 130;
  const double high = 0.75 * screenHeight;
  const double sheet = std::max(low, std::min(sheetHeight, high));
  // With a 900 pixel screen and a 468 pixel sheet the map gets 472. The lower bound shrinks with
  // screens under 100 pixels, so the clamp's bounds stay in order.
  return std::clamp(screenHeight - sheet + 40, std::min(100.0, screenHeight), screenHeight);
}

SheetDrag sheetDragUpdate(double height, double dy, const SheetGeometry& geometry) {
  SheetDrag drag;
  drag.height = clampSheetHeight(height - dy, geometry);
  drag.expanded = drag.height > geometry.threshold;
  return drag;
}

// A height exactly at the threshold closes the sheet.
SheetDrag sheetDragEnd(double height, const SheetGeometry& geometry) {
  SheetDrag drag;
  drag.expanded = height > geometry.threshold;
  drag.height = drag.expanded ? geometry.max : geometry.min;
  return drag;
}

std::vector<PriceBand> priceBands(const QString& allLabel) {
  return {{allLabel, 0, 50000},
          {QStringLiteral("< 100"), 0, 100},
          {QStringLiteral("100–1k"), 100, 1000},
          {QStringLiteral("1k+"), 1000, 50000}};
}

QStringList incotermChips() {
  return {QStringLiteral("All"), QStringLiteral("EXW"), QStringLiteral("FOB"),
          QStringLiteral("CIF"), QStringLiteral("DDP")};
}

QString routeCardAddress(const QString& address) {
  if (address.size() <= 35) return address;
  return address.left(35) + QStringLiteral("...");
}

}  // namespace tellumo::app::movexamap
