/*
 * Runs one check for a nearby order as a coroutine: gates, timestamp, driver id, request, reply
 * checks, scoring and card, in that order. A stage that fails ends the run early, with at most a
 * console line. The gating and scoring rules come from the lastmile functions; this code keeps the
 * steps in order and reaches the screen through the callbacks.
 */
#include "modules/movexa/navigation_modal/last_mile_check.h"

#include <cmath>

#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

QCoro::Task<void> checkLastMileOpportunities(QPointer<QObject> screen, LastMileCheckInput input,
                                             LastMileCheckCallbacks callbacks) {
  const QDateTime now = Clock::now();
  if (!lastmile::checkGatesPass(input.lastMileEnabled, input.run.currentPosition.has_value(),
                                input.lastSuggestionCheck, now)) {
    co_return;
  }
  // Before the request: a failing one counts as a check too.
  if (callbacks.setLastSuggestionCheck) callbacks.setLastSuggestionCheck(now);
  // Read after the time is set, so a missing id also uses up the gap and the next attempt has to
  // wait its 120 seconds.
  const std::optional<qint64> driverId = lastmile::preferenceDriverId();
  if (!driverId) co_return;

  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/last-mile-opportunities");
  request.query = lastmile::opportunitiesQuery(*driverId, *input.run.currentPosition,
                                               lastmile::radiusMetres(input.radiusKm));
  // The backend wants to know who asks: the session's token goes along.
  request.jsonContentType = false;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The screen may be destroyed while the request is out; the callbacks must not run after that.
  if (!screen) co_return;
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Last-mile check failed: ") + reply.error);
    co_return;
  }
  if (reply.status != 200) co_return;
  if (!reply.isObject()) {
    consoleLine(QStringLiteral("❌ Last-mile check: unreadable reply"));
    co_return;
  }
  const Json list = reply.member("opportunities");
  if (!list.is_null() && !list.is_array()) {
    consoleLine(QStringLiteral("❌ Last-mile check: opportunities is not a list"));
    co_return;
  }
  if (list.is_null() || list.empty()) {
    consoleLine(QStringLiteral("📍 No open orders nearby"));
    co_return;
  }
  std::optional<Json> best = lastmile::findBestLastMileMatch(list, input.run);
  if (!best) co_return;
  // Read before the move below, which leaves `best` without dependable content. The scorer sets
  // `distanceToPickup` on the record it returns, so it is a number here.
  const qint64 metres = std::llround((*best)["distanceToPickup"].get<double>());
  const QString orderId = json::textOr(json::first(*best, {"order_id"}), QStringLiteral("?"));
  if (callbacks.showSuggestion) callbacks.showSuggestion(std::move(*best));
  consoleLine(QStringLiteral("🎯 Last-mile suggestion: order #") + orderId + QStringLiteral(", ") +
              QString::number(metres) + QStringLiteral(" m to pickup"));
  QuillonHaptics::mediumImpact();
}

}  // namespace tellumo::app
