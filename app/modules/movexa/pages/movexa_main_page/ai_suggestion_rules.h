#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUrlQuery>
#include <optional>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

// The rules of the driver frame's AI order suggestions, apart from the screens.
namespace tellumo::app::ai {

inline constexpr int kFirstCheckDelayMs = 15000;
inline constexpr int kCheckPeriodMs = 120000;
// A check runs only when more than 89 whole seconds have passed since the last one.
inline constexpr qint64 kMinSpacingSeconds = 90;
// An offered order is not offered again for this long.
inline constexpr qint64 kBlockSeconds = 1800;
inline constexpr int kPositionTimeoutMs = 8000;
inline constexpr int kVehiclesTimeoutMs = 6000;
inline constexpr int kOpportunitiesTimeoutMs = 8000;
inline constexpr int kAuctionsTimeoutMs = 6000;

[[nodiscard]] bool spacingAllowsCheck(const std::optional<QDateTime>& lastCheck,
                                      const QDateTime& now);

// Position failures that end a check quietly (service off, permission refused).
[[nodiscard]] bool isExpectedAiLocationFailure(const QString& errorText);

// Haversine metres on the mean Earth sphere.
[[nodiscard]] double calcDistanceMeters(double lat1, double lng1, double lat2, double lng2);

// A record's order id: an integer as it is, anything else parsed from its text; -1 otherwise.
[[nodiscard]] qint64 orderIdOf(const Json& record);

// The search radius in whole metres, halves away from zero.
[[nodiscard]] long radiusMetres(double radiusKm);
[[nodiscard]] QUrlQuery opportunitiesQuery(qint64 driverId, double latitude, double longitude,
                                           long radius);

// 0 to 200 points for pickup distance, trip length and order value.
[[nodiscard]] int opportunityPoints(double pickupMetres, double tripMetres, double orderValue);

struct BestOpportunity {
  // A copy of the record with `distanceToPickup` and `pickupToDelivery` added.
  Json record;
  int points = -1;
};
// The best of `opportunities` for a driver at (latitude, longitude), leaving out the ids in
// `suggested`; the earlier record wins a tie. None when no record can be scored.
[[nodiscard]] std::optional<BestOpportunity> bestOpportunity(const Json& opportunities,
                                                             const QSet<qint64>& suggested,
                                                             double latitude, double longitude);

// Texts of the suggestion sheet.
[[nodiscard]] QString pickupText(const Json& record);
[[nodiscard]] QString deliveryText(const Json& record);
[[nodiscard]] QString vehicleLabel(const Json* vehicle);
[[nodiscard]] QString vehicleText(const Json* vehicle, const char* key);
// The icon for a vehicle type, compared whole.
[[nodiscard]] QuillonGlyph suggestionVehicleIcon(const QString& type);

// The digits of the bid pad: whole cents of the display currency, at most seven digits.
struct BidPadValue {
  static constexpr qint64 kMaxCentsBeforeDigit = 999999;
  qint64 cents = 0;

  void addDigit(int digit);
  void deleteDigit();
  [[nodiscard]] double amount() const { return static_cast<double>(cents) / 100.0; }
};

// The open auction of the record's order in an open-auction reply (a list, or `auctions`);
// none without one.
[[nodiscard]] std::optional<qint64> auctionIdFor(const Json& auctionsBody, const Json& record);

[[nodiscard]] Json acceptanceBody(qint64 driverId, double amountUsd);
[[nodiscard]] Json bidBody(qint64 driverId, const QString& userName, double amountUsd,
                           const Json* vehicle);

// A display-currency amount in US dollars, whole cents: converted once, by `rate` (US dollars
// times rate give the display amount).
[[nodiscard]] double displayAmountToUsd(double displayAmount, double rate);

}  // namespace tellumo::app::ai
