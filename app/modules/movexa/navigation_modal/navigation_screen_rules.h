#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "modules/movexa/navigation_modal/navigation_types.h"
#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

// The navigation screen's rules apart from its widgets: titles, colours and which controls show,
// the grouping of stops on the map, the free-time notices of the waiting timer, which saved run
// belongs to the screen, and where a run of several orders stands.
namespace tellumo::app::navscreen {

inline const QColor kPickupBlue{0x2B, 0x8C, 0xFF};
inline const QColor kAtPickupAmber{0xFF, 0xB3, 0x00};
inline const QColor kDeliveryGreen{0x19, 0xC9, 0x5C};

// What the top bar's title reads of the run.
struct TitleInput {
  NavigationPhase phase = NavigationPhase::toPickup;
  bool multiOrderMode = false;
  int pickupIndex = 0;
  int pickupCount = 0;
  int deliveryIndex = 0;
  int deliveryCount = 0;
};
[[nodiscard]] QString phaseTitle(const TitleInput& input);
[[nodiscard]] QColor phaseColor(NavigationPhase phase);

// A delivery stop: toDelivery, or multiOrderDeliveries of a run of several orders.
[[nodiscard]] bool isDeliveryStop(NavigationPhase phase, bool multiOrderMode);

// The instruction card's two lines.
struct Headline {
  QString headline;
  QString subline;
};
[[nodiscard]] Headline instructionHeadline(bool scannerOpen, bool navigating,
                                           const QString& scanPhase);

// What the panel's buttons read of the state.
struct PanelInput {
  NavigationPhase phase = NavigationPhase::toPickup;
  bool multiOrderMode = false;
  bool navigationStarted = false;
  bool showArrivedButton = false;
  bool showSecurityCode = false;
  bool showScanner = false;
  bool pickupSheetOpen = false;
  bool deliverySheetOpen = false;
  bool waitingStarted = false;
  QString scanPhase = QStringLiteral("waiting");
};
struct PanelButtons {
  bool arrival = false;
  // The arrival button offers "Resume Scan" once waiting has started.
  bool arrivalResumes = false;
  // The arrival button reports at a delivery (else at a pickup).
  bool arrivalAtDelivery = false;
  bool resumeScan = false;
  bool openDeliverySheet = false;
  bool go = false;
  bool navigating = false;
  // The top bar's buttons.
  bool locationButton = false;
  bool mapAppButton = false;
};
[[nodiscard]] PanelButtons panelButtons(const PanelInput& input);

// A distance or arrival text worth a pill: not empty and not "Loading...".
[[nodiscard]] bool showsMetric(const QString& text);

// The progress bar of a run of several orders, 0 to 1.
[[nodiscard]] double progressValue(NavigationPhase phase, int pickupCount, int pickupIndex,
                                   int deliveryIndex, int orderCount);

// Stops that share a position share a marker: the group key is the latitude and longitude with
// five decimals each; groups keep the order of their first stop.
struct StopGroup {
  QString key;
  LatLng position;
  int firstIndex = 0;
  int count = 0;
};
[[nodiscard]] QString stopKey(LatLng position);
[[nodiscard]] std::vector<StopGroup> groupStops(const std::vector<LatLng>& stops);

// One stop marker of the map: a triangle at a pickup, a rounded square at a delivery; `count`
// stops share it. Stops without a position (0, 0) get none.
struct StopMarkerSpec {
  QString key;
  LatLng position;
  bool pickup = true;
  double size = 26;
  QColor color;
  int count = 1;
};
inline const QColor kStopAmber{0xFF, 0xC1, 0x07};
inline const QColor kStopGreen{0x4C, 0xAF, 0x50};
inline const QColor kStopLightGreen{0x66, 0xBB, 0x6A};
struct StopMarkerInput {
  bool multiOrderMode = false;
  LatLng pickup;
  LatLng delivery;
  std::vector<LatLng> pickups;
  std::vector<LatLng> deliveries;
  int pickupIndex = 0;
  int deliveryIndex = 0;
};
[[nodiscard]] std::vector<StopMarkerSpec> stopMarkerSpecs(const StopMarkerInput& input);

// The notices one waiting second brings (`elapsed` after its increment).
struct FreeTimeNotices {
  bool warning = false;
  bool expired = false;
};
[[nodiscard]] FreeTimeNotices freeTimeNotices(int elapsed, int freeMinutes, bool warningShown,
                                              bool expiredShown);

// The id of an entry of the backend's order list: `id`, else `order_id`; null without one.
[[nodiscard]] Json listEntryId(const Json& entry);
// Ids compared by their text forms (a number and its text are the same); null equals nothing.
[[nodiscard]] bool sameIdByText(const Json& a, const Json& b);

// A time the session record holds (ISO 8601, local without a zone, UTC with "Z"; any number of
// fraction digits); none for anything else.
[[nodiscard]] std::optional<QDateTime> parseRecordTime(const Json& value);

using OrderList = std::vector<std::shared_ptr<Json>>;

// Whether a backend session belongs to the screen's order. `sessionOrders` tells that it does
// through the session's own order list, which the screen then takes over.
struct SessionOwnership {
  bool belongs = false;
  bool sessionOrders = false;
};
[[nodiscard]] SessionOwnership backendSessionOwnership(const Json& navigation,
                                                       const Json& screenOrderId,
                                                       bool screenMultiOrderMode,
                                                       const OrderList& screenOrders);
// Whether the local copy belongs to the screen's order.
[[nodiscard]] bool localCopyBelongs(const Json& copy, const Json& screenOrderId);

// The orders that are stops of a run: one per distinct id, in list order, without run ids.
[[nodiscard]] std::vector<const Json*> stopOrders(const OrderList& orders);
// Where a run starts: the first stop order neither picked up nor delivered, and the first not
// delivered (each the number of stops when there is none).
struct PendingStops {
  int pickupIndex = 0;
  int deliveryIndex = 0;
};
[[nodiscard]] PendingStops firstPendingStops(const OrderList& orders);
// The next stop still to visit from `from` on: for a pickup the first order neither picked up
// nor delivered, for a delivery the first not delivered (the number of stops when none is left).
[[nodiscard]] int nextPendingStop(const OrderList& orders, int from, bool pickup);

}  // namespace tellumo::app::navscreen
