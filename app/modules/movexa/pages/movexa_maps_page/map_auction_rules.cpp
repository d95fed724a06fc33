/*
 * Works out what the map needs from raw auction records: time left, countdown text, position,
 * price and the set that passes the filter. The filter takes one moment as "now", drops auctions
 * whose time is up, then checks wagon type, price and incoterm. End times are parsed once per
 * distinct text and kept in two static caches shared by all calls. These have no lock, so the
 * calls must stay on one thread.
 */
#include "modules/movexa/pages/movexa_maps_page/map_auction_rules.h"

#include <QHash>

#include <limits>
#include <string>
#include <unordered_map>

#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "modules/movexa/pages/movexa_maps_page/wagon_match_rules.h"
#include "shared/utils/json_read.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app::movexamap {

namespace {

constexpr qint64 kAuctionHourMs = 3600LL * 1000;
// Kept for an end time that is blank: no end time at all.
constexpr qint64 kNoEndTime = std::numeric_limits<qint64>::min();

// A missing key, a record that is no object and an explicit null all read as null, so callers need
// a single check. The reference points into the record and lasts only as long as it does.
const Json& auctionMember(const Json& record, const char* key) {
  static const Json none;
  if (!record.is_object()) return none;
  const auto it = record.find(key);
  return it == record.end() ? none : *it;
}

// Both present, both numbers (or numeric texts), neither exactly 0.
std::optional<LatLng> auctionUsablePosition(const Json& record, const char* latKey,
                                            const char* lngKey) {
  const auto lat = json::number(auctionMember(record, latKey));
  const auto lng = json::number(auctionMember(record, lngKey));
  if (!lat || !lng || *lat == 0 || *lng == 0) return std::nullopt;
  return LatLng{*lat, *lng};
}

// End times as epoch ms (nullopt: unreadable). A rebuild reads every auction's end time twice a
// second, and reading a date text costs more than the rest of its pill.
std::optional<qint64> endEpochMs(const QString& text) {
  // Unreadable texts are kept as well, so they are not parsed again at each rebuild. The cache is
  // emptied whole once it exceeds 20000 entries.
  static QHash<QString, std::optional<qint64>> kept;
  const auto found = kept.constFind(text);
  if (found != kept.cend()) return *found;
  if (kept.size() > 20000) kept.clear();
  // A text without a UTC offset is read as local time.
  QDateTime end = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!end.isValid()) end = QDateTime::fromString(text, Qt::ISODate);
  const std::optional<qint64> ms =
      end.isValid() ? std::optional<qint64>(end.toMSecsSinceEpoch()) : std::nullopt;
  kept.insert(text, ms);
  return ms;
}

}  // namespace

qint64 auctionRemainingMs(const Json& auction, const QDateTime& now) {
  return auctionRemainingMs(auction, now.toMSecsSinceEpoch());
}

// A missing or blank end time counts as 48 hours left and an unreadable one as 24. Both are the
// same at any "now", so such auctions never run out. An end time that has passed gives 0.
qint64 auctionRemainingMs(const Json& auction, qint64 nowEpochMs) {
  const Json& value = auctionMember(auction, "end_time");
  std::optional<qint64> end;
  if (value.is_string()) {
    // The record's own text is the key: no conversion for an end time read before.
    static std::unordered_map<std::string, std::optional<qint64>> kept;
    const std::string& raw = value.get_ref<const std::string&>();
    auto found = kept.find(raw);
    if (found == kept.end()) {
      // Clearing invalidates found, which is set again by the emplace just below.
      if (kept.size() > 20000) kept.clear();
      const QString text = QString::fromStdString(raw).trimmed();
      // nullopt inside: unreadable; an empty text reads as none at all.
      found = kept.emplace(raw, text.isEmpty() ? std::optional<qint64>(kNoEndTime)
                                               : endEpochMs(text))
                  .first;
    }
    end = found->second;
    // Has to be checked before the subtraction at the end, where the smallest qint64 minus the
    // current time would overflow.
    if (end == kNoEndTime) return 48 * kAuctionHourMs;
  } else {
    const QString text = json::text(value).value_or(QString()).trimmed();
    if (text.isEmpty()) return 48 * kAuctionHourMs;
    end = endEpochMs(text);
  }
  if (!end) return 24 * kAuctionHourMs;
  return std::max<qint64>(0, *end - nowEpochMs);
}

// 3725000 ms gives "1h 2m 5s" and 3600000 gives "1h 0m 0s": once hours are shown, minutes are too.
// Part seconds are dropped, so 999 ms already reads "Expired" while the filter still lets the
// auction through.
QString formatCountdown(qint64 remainingMs) {
  const qint64 total = remainingMs / 1000;
  if (total <= 0) return QStringLiteral("Expired");
  const qint64 hours = total / 3600;
  const qint64 minutes = total % 3600 / 60;
  const qint64 seconds = total % 60;
  // Every pill's countdown at every rebuild: put together without parsing a pattern.
  QString text;
  text.reserve(16);
  if (hours > 0) {
    text += QString::number(hours);
    text += QLatin1String("h ");
  }
  if (hours > 0 || minutes > 0) {
    text += QString::number(minutes);
    text += QLatin1String("m ");
  }
  text += QString::number(seconds);
  text += QLatin1Char('s');
  return text;
}

// Tries the pickup position, then the delivery address's own, then a match of its city with the
// fallback town; what is left is placed near the fallback position.
LatLng auctionCoordinates(const Json& auction, const AuctionFallback& fallback) {
  if (const auto pickup = auctionUsablePosition(auction, "pickup_lat", "pickup_lng"))
    return *pickup;
  const Json& address = auctionMember(auction, "delivery_address");
  if (!address.is_null()) {
    Json decoded = address;
    if (address.is_string()) {
      // The address may be JSON stored as text. If it does not decode to an object, the fallback
      // position is used without a shift.
      decoded = tellumo::parseJsonValue(address.get<std::string>());
      if (!decoded.is_object()) return fallback.position;
    }
    if (decoded.is_object()) {
      if (const auto delivery = auctionUsablePosition(decoded, "lat", "lng")) return *delivery;
      const QString city = json::text(auctionMember(decoded, "city")).value_or(QString()).toLower();
      if (!fallback.town.isEmpty() && city.contains(fallback.town.toLower())) {
        return fallback.position;
      }
    }
  }
  const Json& id = auctionMember(auction, "id");
  qint64 spread = 0;
  if (!id.is_null()) {
    const std::optional<qint64> number = json::integer(id);
    if (!number) return fallback.position;
    // Moves auctions without a position apart by the last digit of their id: 27 gives 7 and a
    // shift of 0.035 degrees on both axes. Ids 7 and 27 still share a spot.
    spread = *number % 10;
  }
  const double shift = static_cast<double>(spread) * 0.005;
  return {fallback.position.latitude + shift, fallback.position.longitude + shift};
}

// The first key that is not null decides, so a current bid of 0 wins over a starting price of 500.
double auctionPrice(const Json& auction) {
  for (const char* key : {"current_bid", "starting_price", "price", "amount", "order_total"}) {
    const Json& value = auctionMember(auction, key);
    if (!value.is_null()) return toDouble(value);
  }
  return 0;
}

// Copies the records, so the result does not depend on merged staying alive.
Json filteredAuctions(const Json& merged, const Json& orders, const AuctionFilter& filter,
                      const QDateTime& now) {
  Json shown = Json::array();
  for (const Json* auction : filteredAuctionRecords(merged, orders, filter, now))
    shown.push_back(*auction);
  return shown;
}

// The pointers lead into merged and hold only while it lives unchanged. Its order is kept.
std::vector<const Json*> filteredAuctionRecords(const Json& merged, const Json& orders,
                                                const AuctionFilter& filter, const QDateTime& now) {
  std::vector<const Json*> shown;
  if (!merged.is_array()) return shown;
  const QString chosenWagon = filter.wagonType ? filter.wagonType->toLower() : QString();
  const qint64 nowMs = now.toMSecsSinceEpoch();
  for (const Json& auction : merged) {
    if (auctionRemainingMs(auction, nowMs) <= 0) continue;
    if (filter.wagonType) {
      const QString type = resolvedWagonTypeForAuction(auction, orders).toLower();
      if (!wagonFilterMatches(type, chosenWagon, true)) continue;
    }
    const double price = auctionPrice(auction);
    // Both limits are inclusive. An auction without a price counts as 0 and drops out once the
    // minimum is above that.
    if (price < filter.minPrice || price > filter.maxPrice) continue;
    if (filter.incoterm) {
      // The match is exact, including case, and an auction without an incoterm is left out while
      // this filter is set.
      const Json& incoterm = auctionMember(auction, "incoterm");
      if (incoterm.is_null() || json::text(incoterm).value_or(QString()) != *filter.incoterm)
        continue;
    }
    shown.push_back(&auction);
  }
  return shown;
}

}  // namespace tellumo::app::movexamap
