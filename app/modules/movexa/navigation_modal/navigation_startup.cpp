// What the screen's start uses of the stop workflow: the animations, the run kind from the
// handed-over order, the stop positions, the reopening of an interrupted scan sheet, and the
// completion feedback.
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_haptics.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app {

namespace {

// Returns an idle animation running from 0 to 1, owned by the object passed in, which deletes it
// through Qt's parent link.
QVariantAnimation* startupController(QObject* owner, int durationMs) {
  auto* controller = new QVariantAnimation(owner);
  controller->setStartValue(0.0);
  controller->setEndValue(1.0);
  controller->setDuration(durationMs);
  return controller;
}

// A coordinate read through its text form; missing, null or unparsable is 0.
double startupCoordinate(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end()) return 0;
  return json::number(*it).value_or(0);
}

// One zero is enough: (48.2, 0) counts as missing just like (0, 0). This matches
// startupCoordinate, which yields 0 for a coordinate it cannot read.
bool startupIsZero(LatLng p) { return p.latitude == 0 || p.longitude == 0; }

}  // namespace

void NavigationModalState::_setupAnimations() {
  _pulseController = startupController(this, 4000);
  // Back and forth: 2 s up, 2 s down, for as long as the screen lives.
  _pulseController->setKeyValueAt(0.5, 1.0);
  // Replaces the end value 1.0 set by startupController. Ending at 0 lets the next loop begin at
  // the value where the last one stopped, without a jump.
  _pulseController->setEndValue(0.0);
  _pulseController->setLoopCount(-1);
  _pulseController->start();
  // These three are only created here and stay stopped; the pulse is the one that runs from the
  // start.
  _completionController = startupController(this, 2000);
  _securityCodePanelController = startupController(this, 600);
  _scanSuccessController = startupController(this, 1200);
}

// Returns an empty list when "batch_orders" is missing or is no array; otherwise the records come
// in the order of that list.
std::vector<std::shared_ptr<Json>> NavigationModalState::_batchOrderRecords() const {
  std::vector<std::shared_ptr<Json>> records;
  if (!order || !order->contains("batch_orders") || !(*order)["batch_orders"].is_array()) {
    return records;
  }
  const Json& list = (*order)["batch_orders"];
  // The board's own records when it handed them over, so what the run writes it sees.
  if (batchOrders.size() == list.size()) return batchOrders;
  // When the counts differ, for example three records handed over for two entries, the entries are
  // copied instead. Writes to these copies stay within the run.
  for (const Json& entry : list) records.push_back(std::make_shared<Json>(entry));
  return records;
}

// Settles the kind of run from the order's keys: "batch_orders" wins over "additional_orders", and
// without either it is a single run. Called with no order, it changes nothing.
void NavigationModalState::_initializeMultiOrderModeSync() {
  if (!order) return;
  const bool batch = order->contains("batch_orders") && !(*order)["batch_orders"].is_null();
  const bool added =
      order->contains("additional_orders") && !(*order)["additional_orders"].is_null();
  if (batch) {
    _allOrders = _batchOrderRecords();
  } else if (added) {
    // The opening order itself is shared, so what is written to it shows there too, while the
    // additional orders become separate copies. A value that is not null but no array still makes
    // a multi-order run, with this one order.
    _allOrders = {order};
    if ((*order)["additional_orders"].is_array()) {
      for (const Json& entry : (*order)["additional_orders"]) {
        _allOrders.push_back(std::make_shared<Json>(entry));
      }
    }
  }
  if (batch || added) {
    _isMultiOrderMode = true;
    // Needs _allOrders to be filled first, as it reads the positions from those records.
    _extractAllLocations();
    _currentPhase = NavigationPhase::multiOrderPickups;
  } else {
    _allOrders = {order};
    _isMultiOrderMode = false;
    // Lower-casing makes "PICKED_UP" start in toDelivery as well; a missing or other status starts
    // at the pickup.
    const QString status = json::firstText(*order, {"status"}).value_or(QString()).toLower();
    _currentPhase =
        status == QLatin1String("picked_up") ? NavigationPhase::toDelivery : NavigationPhase::toPickup;
  }
  if (!_isMultiOrderMode) return;
  (void)_keepMultiOrderSessionId();
  // Comes after mode and phase are set, since the skip test and the record read both. This save
  // and the coroutine above may each ask for the session id; the second look in
  // _getOrCreateMultiOrderSessionId lets them agree on one.
  if (_allOrders.size() > 1) (void)_saveNavigationState();
}

QCoro::Task<> NavigationModalState::_keepMultiOrderSessionId() {
  QPointer<NavigationModalState> self(this);
  QCoro::Task<std::optional<QString>> asking = _getOrCreateMultiOrderSessionId();
  const std::optional<QString> id = co_await std::move(asking);
  if (!self || !mounted() || !id) co_return;
  _multiOrderSessionId = id;
}

// Rebuilds both position lists from _allOrders. Each accepted record adds exactly one pickup and
// one delivery, so equal indexes in the two lists belong to the same order.
void NavigationModalState::_extractAllLocations() {
  _pickupLocations.clear();
  _deliveryLocations.clear();
  std::vector<Json> seen;
  for (const std::shared_ptr<Json>& entry : _allOrders) {
    if (!entry || !entry->is_object()) continue;
    const Json& record = *entry;
    const Json id = navstops::recordId(record);
    const QString idText = navstops::idText(id);
    // Such an id names a session and not a single order, so the record adds no stop.
    if (idText.startsWith(QLatin1String("multi_"))) continue;
    // A repeated order adds its stops once. Records without an id are all kept, because
    // sameIdValue never treats two nulls as equal.
    if (std::any_of(seen.begin(), seen.end(),
                    [&id](const Json& s) { return navstops::sameIdValue(s, id); })) {
      continue;
    }
    seen.push_back(id);

    const LatLng pickup{startupCoordinate(record, "pickup_lat"),
                        startupCoordinate(record, "pickup_lng")};
    if (startupIsZero(pickup)) {
      consoleLine(QStringLiteral("[NAV] Multi-order: order ") + idText +
                  QStringLiteral(" has invalid pickup coordinates"));
    }
    // Added even when it is zero; leaving it out would shift the later pickups against their
    // deliveries.
    _pickupLocations.push_back(pickup);

    LatLng delivery{startupCoordinate(record, "delivery_lat"),
                    startupCoordinate(record, "delivery_lng")};
    // The sources are tried in turn: the flat fields, "deliveryAddress", then
    // "delivery.coordinates". A later one is read only while the position still counts as missing.
    if (startupIsZero(delivery) && record.contains("deliveryAddress")) {
      const Json& address = record["deliveryAddress"];
      if (address.is_object()) {
        if (const auto lat = address.find("lat"); lat != address.end()) {
          // In the object form an unreadable or absent coordinate keeps its former value.
          if (const std::optional<double> v = json::number(*lat)) delivery.latitude = *v;
        }
        if (const auto lng = address.find("lng"); lng != address.end()) {
          if (const std::optional<double> v = json::number(*lng)) delivery.longitude = *v;
        }
      } else if (address.is_string()) {
        const Json parsed = parseJsonValue(address.get<std::string>());
        if (parsed.is_discarded()) {
          consoleLine(QStringLiteral("Multi-order: Error parsing deliveryAddress JSON for order ") +
                      idText + QStringLiteral(": not valid JSON"));
        } else if (parsed.is_object()) {
          // The text form replaces both coordinates, so one that is absent there becomes 0.
          delivery = {startupCoordinate(parsed, "lat"), startupCoordinate(parsed, "lng")};
        }
      }
    }
    if (startupIsZero(delivery) && record.contains("delivery") && record["delivery"].is_object()) {
      const Json& inner = record["delivery"];
      if (inner.contains("coordinates") && inner["coordinates"].is_object()) {
        const Json& at = inner["coordinates"];
        // An absent key sets 0, whereas a value that is present but unreadable leaves the
        // coordinate as it was.
        const auto read = [&at](const char* key, double& into) {
          const auto it = at.find(key);
          if (it == at.end()) {
            into = 0;
          } else if (const std::optional<double> v = json::number(*it)) {
            into = *v;
          }
        };
        read("lat", delivery.latitude);
        read("lng", delivery.longitude);
      }
    }
    if (startupIsZero(delivery)) {
      consoleLine(QStringLiteral("Multi-order: No delivery coordinates available for order ") +
                  idText);
    }
    _deliveryLocations.push_back(delivery);
  }
}

// Reopens the sheet of a stop interrupted while waiting or loading. It needs a matching scan
// phase, a start time and no other sheet or scanner open, and it happens once per screen.
void NavigationModalState::_restoreActiveScanSheetIfNeeded() {
  if (!mounted() || _scanSheetRestored) return;
  if (_scanPhase != QLatin1String("waiting") && _scanPhase != QLatin1String("loading")) return;
  if (!_waitingStartTime && !_loadingStartTime) return;
  if (_showScanner || _isPickupSheetOpen || _isDeliverySheetOpen) return;
  const NavigationPhase phase = _currentPhase;
  // The multi-order phases count only while the mode flag is set. A phase that fits neither side
  // opens nothing and leaves the once-only flag unset, so a later call can still succeed.
  const bool delivery = phase == NavigationPhase::toDelivery ||
                        (_isMultiOrderMode && phase == NavigationPhase::multiOrderDeliveries);
  const bool pickup = phase == NavigationPhase::atPickup || phase == NavigationPhase::toPickup ||
                      (_isMultiOrderMode && phase == NavigationPhase::multiOrderPickups);
  if (!delivery && !pickup) return;
  // Set before the callback is queued, so a second call ahead of the next frame cannot open a
  // second sheet.
  _scanSheetRestored = true;
  _restoredSheetDataPending = true;
  QPointer<NavigationModalState> self(this);
  // The sheet waits until the current frame is done. The side is fixed now by value, while the
  // screen is tested again later because it may have gone by then.
  FrameScheduler::addPostFrameCallback([self, delivery] {
    if (!self || !self->mounted()) return;
    if (delivery) {
      if (self->hooks.showDeliveryBottomSheet) (void)self->hooks.showDeliveryBottomSheet();
    } else {
      (void)self->_showPickupBottomSheet();
    }
  });
  // Asks for a frame, so the callback does not have to wait for something else to cause a repaint.
  FrameScheduler::requestFrame();
}

void NavigationModalState::_updateLiveActivity(bool force) {
  // The desktop has no lock-screen status of a running delivery.
  if (hooks.updateLiveActivity) hooks.updateLiveActivity(force);
}

// Continues an interrupted completion animation and gives the haptic pulses. A running animation,
// or one stopped at its end, is left as it is.
void NavigationModalState::_triggerCompletionAnimation() {
  if (hooks.triggerCompletionAnimation) {
    hooks.triggerCompletionAnimation();
    return;
  }
  QVariantAnimation* completion = _completionController;
  if (completion && completion->state() == QAbstractAnimation::Paused) {
    completion->resume();
  } else if (completion && completion->state() == QAbstractAnimation::Stopped &&
             completion->currentTime() < completion->duration()) {
    // Starting a stopped animation sets its time back to 0, so the position is remembered and
    // restored: one stopped at 700 of 2000 ms goes on from 700.
    const int from = completion->currentTime();
    completion->start();
    completion->setCurrentTime(from);
  }
  QuillonHaptics::heavyImpact();
  // The haptics object is the context of both timers, so the medium pulse at 600 ms and the light
  // one at 800 ms still come after the screen has closed.
  QTimer::singleShot(600, &QuillonHaptics::instance(), [] { QuillonHaptics::mediumImpact(); });
  QTimer::singleShot(800, &QuillonHaptics::instance(), [] { QuillonHaptics::lightImpact(); });
}

}  // namespace tellumo::app
