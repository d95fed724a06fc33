#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrlQuery>

#include <optional>

#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

// The navigation screen's last-mile suggestions, apart from the screen: when a check may go to
// the backend, how an open order scores against the run, and the card's texts and colours.
namespace tellumo::app::lastmile {

// A check goes out only this many whole seconds after the one before.
inline constexpr qint64 kCheckGapSeconds = 120;
// A suggestion must score above this.
inline constexpr double kMinimumScore = 50;

inline const QColor kGreen{0x34, 0xC7, 0x59};
inline const QColor kOrange{0xFF, 0x95, 0x00};
inline const QColor kRed{0xFF, 0x3B, 0x30};

// The gates in their order: the switch, a position, the gap since the last check.
[[nodiscard]] bool checkGatesPass(bool lastMileEnabled, bool hasPosition,
                                  const std::optional<QDateTime>& lastCheck, const QDateTime& now);

// The signed-in driver's id as the preferences hold it (`user_id`, a number or a text of
// digits); none when there is no usable one.
[[nodiscard]] std::optional<qint64> preferenceDriverId();

// The suggestion radius in whole metres (halves away from zero).
[[nodiscard]] qint64 radiusMetres(double radiusKm);
[[nodiscard]] QUrlQuery opportunitiesQuery(qint64 driverId, LatLng position, qint64 radius);

// What the scorer needs of the run.
struct ScoringInput {
  std::optional<LatLng> currentPosition;
  // The run's target: the pickup while heading for pickups, else the delivery.
  bool targetIsPickup = true;
  LatLng pickupPosition;
  LatLng deliveryPosition;
};

// Points for a pickup dP metres away, a detour of `detourPercent`, a trip of dT metres and an
// order value in US dollars: -50 to 300.
[[nodiscard]] double scorePoints(double pickupMetres, double detourPercent, double tripMetres,
                                 double totalPrice);

// The best-scoring copy of an opportunity (with `score`, `distanceToPickup`,
// `pickupToDelivery`, `detourPercentage`), when it scores above 50; the earlier record wins a
// tie. Records without a pickup or delivery latitude, or with values that are no numbers, are
// left out.
[[nodiscard]] std::optional<Json> findBestLastMileMatch(const Json& opportunities,
                                                        const ScoringInput& input);

// Green below 15 %, orange below 25 %, red from there (and for a detour that is no number).
[[nodiscard]] QColor detourColor(double detourPercent);
// "+15%": the detour rounded to a whole number.
[[nodiscard]] QString detourText(double detourPercent);

// The card's addresses; empty when the record has none to show (the card then shows its
// placeholder text).
[[nodiscard]] QString cardPickupAddress(const Json& record);
[[nodiscard]] QString cardDeliveryAddress(const Json& record);

// `deliveryAddress` as a map: the map itself, or one decoded from a text; none otherwise.
[[nodiscard]] std::optional<Json> deliveryAddressMap(const Json& record);

}  // namespace tellumo::app::lastmile
