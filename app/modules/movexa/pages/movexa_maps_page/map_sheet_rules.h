#pragma once

#include <QString>

#include <vector>

// The Map tab's filter sheet and route card as plain rules: the sheet's heights, its drag, the
// map's height above it, the price bands and the cut of long addresses.
namespace tellumo::app::movexamap {

struct SheetGeometry {
  double min = 130;        // closed: only the statistics row
  double max = 468;        // open: the filter sections
  double threshold = 216;  // a height above it counts as open
};

[[nodiscard]] SheetGeometry sheetGeometry(double screenHeight, double bottomInset);
[[nodiscard]] double clampSheetHeight(double height, const SheetGeometry& geometry);

// The height of the map: the whole tab, or, while the sheet is open, what the sheet leaves of it
// plus the 40 pixels the sheet overlaps.
[[nodiscard]] double mapHeightAboveSheet(double screenHeight, double sheetHeight, bool expanded,
                                         double bottomInset);

struct SheetDrag {
  double height = 0;
  bool expanded = false;
};
// One drag step of `dy` (positive downwards): the sheet follows, open above the threshold.
[[nodiscard]] SheetDrag sheetDragUpdate(double height, double dy, const SheetGeometry& geometry);
// The release: the sheet snaps fully open or closed (fling speed is ignored).
[[nodiscard]] SheetDrag sheetDragEnd(double height, const SheetGeometry& geometry);

struct PriceBand {
  QString label;
  double min = 0;
  double max = 0;
};
// The four price chips in order; `allLabel` is the first chip's translated label.
[[nodiscard]] std::vector<PriceBand> priceBands(const QString& allLabel);
[[nodiscard]] QStringList incotermChips();

// An address for the route card: its first 35 characters and "..." when longer.
[[nodiscard]] QString routeCardAddress(const QString& address);

}  // namespace tellumo::app::movexamap
