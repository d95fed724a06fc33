#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/movexa/navigation_modal/map_app_links.h"
#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

// One row of the map-app sheet.
struct MapAppOption {
  QString value;  // "none", "google", "waze"
  QString label;  // a translation key, shown as it is without a translation
  QColor color;
  QuillonGlyph icon = QuillonGlyph::Map;
};

// "In-App Navigation" always, then Google Maps and Waze where the system can open them.
[[nodiscard]] std::vector<MapAppOption> mapAppOptions(const mapapps::Availability& available);

// The sheet: "Open route in..." and one row per option, the chosen one checked. A tap closes the
// sheet with the row's value.
class MapAppSheet final : public QWidget {
  Q_OBJECT
 public:
  MapAppSheet(const std::vector<MapAppOption>& options, const QString& chosenMapApp, bool light,
              QWidget* parent = nullptr);
};

// What the sheet reads of the navigation screen when a row is tapped.
struct MapAppSheetInput {
  QString chosenMapApp = QString::fromLatin1(mapapps::kNone);
  // The current position and the destination of the current phase, read at the tap.
  std::function<std::optional<LatLng>()> currentPosition;
  std::function<LatLng()> destination;
};

// Opens the sheet over `screen`; a tap stores the choice through `setChosenMapApp` and, for an
// application, opens the destination in it when a position is known. Completes when the sheet
// has closed and any launch has ended.
QCoro::Task<void> showMapAppSheet(QPointer<QWidget> screen, MapAppSheetInput input,
                                  std::function<void(const QString&)> setChosenMapApp);

}  // namespace tellumo::app
