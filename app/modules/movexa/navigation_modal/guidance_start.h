#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/widgets/map/geo_types.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {

// Keeps Go! to one run at a time: a second Go! while one runs does nothing. The hold frees the
// guard when it goes, also when the screen (and the guard) went first.
class GuidanceStartGuard final {
 public:
  class Hold final {
   public:
    explicit Hold(std::shared_ptr<bool> busy) : _busy(std::move(busy)) {}
    Hold(Hold&&) = default;
    Hold& operator=(Hold&&) = default;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() {
      if (_busy) *_busy = false;
    }

   private:
    std::shared_ptr<bool> _busy;
  };

  [[nodiscard]] bool busy() const { return *_busy; }
  // A hold while Go! runs; none when one is running already.
  [[nodiscard]] std::optional<Hold> tryStart();

 private:
  std::shared_ptr<bool> _busy = std::make_shared<bool>(false);
};

// What the start position is sent with.
struct StartLocationInput {
  Json orderId;  // as the screen's order holds it (number or text); a run's "multi_..." id
  std::optional<LatLng> currentPosition;
  bool multiOrderMode = false;
  std::vector<LatLng> pickupPositions;
  int currentPickupIndex = 0;
  LatLng pickupPosition;
};

// Metres from the position to the pickup of the leg (the pickup at the current index in a
// multi-order run, when it is in the list).
[[nodiscard]] double distanceToPickup(const StartLocationInput& input);
[[nodiscard]] Json startLocationBody(const StartLocationInput& input);

// POST of the start position; without a position nothing is sent. Outcomes only go to the
// diagnostics; never fails.
QCoro::Task<void> saveDriverStartLocation(StartLocationInput input);

}  // namespace tellumo::app
