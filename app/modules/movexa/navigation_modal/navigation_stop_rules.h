#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

// Rules of the stop workflow that need no screen: times and positions as the session record
// writes them, the driver id's sources, the waiting card's figures and the section card's
// layout.
namespace tellumo::app::navstops {

// ISO 8601 with milliseconds; a local time without a zone, a UTC time with "Z".
[[nodiscard]] QString isoTime(const QDateTime& time);
// isoTime, or null for none.
[[nodiscard]] Json timeJson(const std::optional<QDateTime>& time);
// {"lat": .., "lng": ..}.
[[nodiscard]] Json positionJson(LatLng position);

// `order_id`, else `id`, of a record; null when neither is present.
[[nodiscard]] Json recordId(const Json& record);
// The text form of an id (an integer as digits), empty for null.
[[nodiscard]] QString idText(const Json& id);
// Ids compared by value: numbers by their value, texts by content, a number never equals a
// text, null equals nothing.
[[nodiscard]] bool sameIdValue(const Json& a, const Json& b);

// The first positive id among the preference keys `driver_id`, `user_id`, `driverId`, `userId`:
// the ones holding a number first, then the ones holding a text of a decimal integer.
[[nodiscard]] std::optional<qint64> driverIdFromPreferences();
// The first positive `driver_id`, `driverId`, `user_id`, `userId`, `id` (a number or a text of a
// decimal integer) of the payload of a token of exactly three dot-separated parts.
[[nodiscard]] std::optional<qint64> driverIdFromToken(const QString& token);

// A record without its security and QR codes (also in a nested `order`), for the local copy.
[[nodiscard]] Json withoutCodes(const Json& record);

// What the waiting card shows for `elapsed` seconds of waiting with `freeMinutes` free.
struct WaitingFigures {
  int freeSeconds = 0;
  int elapsed = 0;
  int remaining = 0;       // free seconds left; <= 0 once the free time is over
  bool overFree = false;   // remaining <= 0
  double progress = 0;     // elapsed / free, in [0, 1]; 0 without free time
  bool expiringSoon = false;  // 0 < remaining <= 300
};
[[nodiscard]] WaitingFigures waitingFigures(int freeMinutes, int elapsed);
// (elapsed - free) / 3600 * rate when positive, else 0.
[[nodiscard]] double waitingCharge(int freeMinutes, int elapsed, double ratePerHour);

// "45s", "2m 5s", "1h 2m 5s".
[[nodiscard]] QString formatWaitingTime(int seconds);
// "14:05" in local time, "--:--" for none.
[[nodiscard]] QString formatClock(const std::optional<QDateTime>& time);
// "00:59" below an hour, "01:02:05" from one hour on.
[[nodiscard]] QString formatLoadingClock(int seconds);

// The vehicle section card of an order.
struct SectionBlock {
  QString name;
  int share = 0;  // the block's weight in the strip
};
struct SectionLayout {
  bool shown = false;
  std::vector<SectionBlock> blocks;
  // The block drawn as the one to use; -1 when the index names none of them.
  int chosen = -1;
  int index = 0;  // the order's section index (counted from 0)
  QString title;
};
// `backText` is the translated name of the third default section.
[[nodiscard]] SectionLayout sectionLayout(const Json& order, const QString& backText);

}  // namespace tellumo::app::navstops
