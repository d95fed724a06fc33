/*
 * Guards the start of guidance against overlapping runs and reports where the driver set out. The
 * report measures the way to the current pickup, puts it into a JSON body with position and time,
 * and posts it, logging each outcome.
 */
#include "modules/movexa/navigation_modal/guidance_start.h"

#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/utils/geo_distance.h"

namespace tellumo::app {

// The hold shares the flag with the guard, and its destruction clears it. The caller must
// therefore keep the hold for the whole run; dropping the result frees the guard at once.
std::optional<GuidanceStartGuard::Hold> GuidanceStartGuard::tryStart() {
  if (*_busy) return std::nullopt;
  *_busy = true;
  return Hold(_busy);
}

double distanceToPickup(const StartLocationInput& input) {
  // Zero also stands for an unknown position, not just for having arrived.
  if (!input.currentPosition) return 0;
  LatLng pickup = input.pickupPosition;
  // An index outside the list falls back to the single pickup position.
  if (input.multiOrderMode && input.currentPickupIndex >= 0 &&
      static_cast<std::size_t>(input.currentPickupIndex) < input.pickupPositions.size()) {
    pickup = input.pickupPositions[static_cast<std::size_t>(input.currentPickupIndex)];
  }
  const LatLng here = *input.currentPosition;
  return geo::haversineMetres(here.latitude, here.longitude, pickup.latitude, pickup.longitude,
                              geo::kMeanEarthRadiusMetres);
}

Json startLocationBody(const StartLocationInput& input) {
  Json body = Json::object();
  body["order_id"] = input.orderId;
  // Without a position the body carries the default LatLng; saveDriverStartLocation returns before
  // it gets here in that case.
  const LatLng here = input.currentPosition.value_or(LatLng{});
  body["driver_start_latitude"] = here.latitude;
  body["driver_start_longitude"] = here.longitude;
  body["distance_to_pickup"] = distanceToPickup(input);
  body["timestamp"] =
      Clock::now().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toStdString();
  return body;
}

// Takes its input by value, so the coroutine owns it while suspended.
QCoro::Task<void> saveDriverStartLocation(StartLocationInput input) {
  if (!input.currentPosition) {
    consoleLine(QStringLiteral("📍 No position yet: start location not sent"));
    co_return;
  }
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/driver/save-start-location");
  request.body = startLocationBody(input);
  // The reply may take its time; the helper's generous wait still ends a silent server.
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The order matters: status and body mean something only once there is an answer, and a 200 can
  // still carry a refusal.
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Start location not saved: ") + reply.error);
  } else if (reply.status != 200) {
    consoleLine(QStringLiteral("❌ Start location not saved: status ") +
                QString::number(reply.status));
  } else if (!reply.success()) {
    consoleLine(QStringLiteral("⚠️ Start location: ") + reply.message());
  } else {
    consoleLine(QStringLiteral("✅ Start location saved"));
  }
}

}  // namespace tellumo::app
