#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/widgets/map/geo_types.h"

// The hand-off of a destination to an external map application: which phase leads where, the
// links each application understands, and opening them.
namespace tellumo::app::mapapps {

// The chosen map app of the navigation screen.
inline constexpr const char* kNone = "none";
inline constexpr const char* kGoogle = "google";
inline constexpr const char* kWaze = "waze";
inline constexpr const char* kApple = "apple";

// The phases of a run, in the order of the navigation screen's own phase type.
enum class GuidancePhase {
  ToPickup,
  AtPickup,
  ToDelivery,
  Completed,
  MultiOrderPickups,
  MultiOrderDeliveries
};

// What the destination of the current phase is read from.
struct DestinationInput {
  bool multiOrderMode = false;
  GuidancePhase phase = GuidancePhase::ToPickup;
  LatLng pickupPosition;
  LatLng deliveryPosition;
  std::vector<LatLng> pickupPositions;
  std::vector<LatLng> deliveryPositions;
  int currentPickupIndex = 0;
  int currentDeliveryIndex = 0;
};

[[nodiscard]] LatLng destinationForCurrentPhase(const DestinationInput& input);

// A coordinate as the links write it: the shortest text that reads back to the same number.
[[nodiscard]] QString coordinateText(double degrees);

[[nodiscard]] QString googleAppLink(LatLng destination);
// The directions page of the configured maps web address (`maps_web_url`).
[[nodiscard]] QString googleWebLink(LatLng destination);
[[nodiscard]] QString wazeLink(LatLng destination);
[[nodiscard]] QString appleLink(LatLng destination);

// Which applications the system can open links of ("comgooglemaps://", "waze://").
struct Availability {
  bool google = false;
  bool waze = false;
};
[[nodiscard]] QCoro::Task<Availability> availableMapApps();

// Opens `destination` in the chosen application; "none" and unknown values do nothing. A
// Google Maps that cannot be opened falls back to the web directions. When nothing can open the
// link, the "no navigation app" banner shows on `screen` (while it exists). Never fails.
QCoro::Task<void> launchExternalMapApp(QPointer<QWidget> screen, QString chosenMapApp,
                                       LatLng destination);

}  // namespace tellumo::app::mapapps
