// Go!: the start position, guidance on, the route, an external map app, the turned camera, the
// save and the board's callback; the map-app sheet; and the last-mile card and quick bid wired
// to the screen's state.
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "modules/movexa/navigation_modal/last_mile_card.h"
#include "modules/movexa/navigation_modal/last_mile_check.h"
#include "modules/movexa/navigation_modal/map_app_links.h"
#include "modules/movexa/navigation_modal/map_app_sheet.h"
#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/quick_bid_sheet.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

namespace {

// Copies the phase, the single stops, the stop lists and both indexes out of the state, so one
// input serves runs of one order and of several.
mapapps::DestinationInput goDestinationInput(const NavigationModalState& state) {
  mapapps::DestinationInput input;
  input.multiOrderMode = state._isMultiOrderMode;
  // The guidance phases follow the screen's phases in their order.
  input.phase = static_cast<mapapps::GuidancePhase>(static_cast<int>(state._currentPhase));
  input.pickupPosition = state._pickupLocation;
  input.deliveryPosition = state._deliveryLocation;
  input.pickupPositions = state._pickupLocations;
  input.deliveryPositions = state._deliveryLocations;
  input.currentPickupIndex = state._currentPickupIndex;
  input.currentDeliveryIndex = state._currentDeliveryIndex;
  return input;
}

}  // namespace

LatLng NavigationModalState::_getDestinationForCurrentPhase() const {
  return mapapps::destinationForCurrentPhase(goDestinationInput(*this));
}

// Both arguments come by value, so they live in the coroutine's own frame and stay valid while the
// launch is suspended, even if the caller's copies change.
QCoro::Task<> NavigationModalState::_launchExternalMapApp(QString chosenMapApp, LatLng destination) {
  QCoro::Task<void> launching = mapapps::launchExternalMapApp(context, chosenMapApp, destination);
  co_await std::move(launching);
}

QCoro::Task<> NavigationModalState::_startNavigation() {
  // A second Go! while one runs does nothing.
  std::optional<GuidanceStartGuard::Hold> hold = _goGuard.tryStart();
  // The hold is a local of the coroutine, so it lasts through the waits below and ends on
  // whichever co_return is reached.
  if (!hold) co_return;
  QPointer<NavigationModalState> self(this);
  StartLocationInput start;
  start.orderId = _runOrderIdForReports();
  start.currentPosition = _currentLocation;
  start.multiOrderMode = _isMultiOrderMode;
  start.pickupPositions = _pickupLocations;
  start.currentPickupIndex = _currentPickupIndex;
  start.pickupPosition = _pickupLocation;
  QCoro::Task<void> saving = saveDriverStartLocation(std::move(start));
  co_await std::move(saving);
  // The screen can be closed or deleted during a wait. self is tested first because mounted() is a
  // member call and needs a living object; the same pair follows the later waits.
  if (!self || !mounted()) co_return;
  setState([this] {
    _navigationStarted = true;
    _currentInstructionIndex = 0;
  });
  _updateLiveActivity(true);
  (void)_generateRoute();
  // Without a known position no map app is opened, even if one is chosen. The destination is
  // worked out here, from the phase as it stands after the start position was saved.
  if (_selectedMapApp != u"none" && _currentLocation) {
    QCoro::Task<> launching = _launchExternalMapApp(_selectedMapApp, _getDestinationForCurrentPhase());
    co_await std::move(launching);
    if (!self || !mounted()) co_return;
  }
  // The route build above is not awaited, so this pause is what gives it time to fill _routePoints
  // before the camera turns. The timer fires once and the coroutine resumes on its timeout.
  QTimer pause;
  pause.setSingleShot(true);
  pause.start(_goCameraDelayMs);
  co_await pause;
  if (!self || !mounted()) co_return;
  // The bearing runs from the driver to the second route point, index 1, so a route of fewer than
  // two points must not get past this test.
  if (_currentLocation && _routePoints.size() >= 2) {
    const double bearing = _calculateBearing(*_currentLocation, _routePoints[1]);
    _currentBearing = bearing;
    if (!_mapController->move(*_currentLocation, 17)) {
      consoleLine(QStringLiteral("[NAV] Go!: the camera is not ready"));
    }
    // The bearing was assigned outside a setState callback, so this empty call follows to announce
    // the change.
    setState({});
  } else {
    consoleLine(QStringLiteral("[NAV] Go!: no position or route yet; the route build turns the map"));
  }
  QCoro::Task<> save = _saveNavigationState();
  co_await std::move(save);
  if (!self || !mounted()) co_return;
  // Runs only after the save has finished, and only if the owner of the screen set a callback.
  if (onNavigationStarted) onNavigationStarted();
  QuillonHaptics::heavyImpact();
  _zoomToNavigationView();
}

QCoro::Task<> NavigationModalState::_showMapAppSheet() {
  QPointer<NavigationModalState> self(this);
  MapAppSheetInput input;
  input.chosenMapApp = _selectedMapApp;
  // The sheet receives getters and not values, so each call reads the position and phase of that
  // moment. Once the screen is gone they yield no position and a default LatLng.
  input.currentPosition = [self]() -> std::optional<LatLng> {
    return self ? self->_currentLocation : std::nullopt;
  };
  input.destination = [self] { return self ? self->_getDestinationForCurrentPhase() : LatLng{}; };
  QCoro::Task<void> showing = showMapAppSheet(context, std::move(input), [self](const QString& value) {
    if (self) self->setState([&] { self->_selectedMapApp = value; });
  });
  co_await std::move(showing);
}

// Hands the check a picture of the current run and takes its results back through two callbacks,
// one for the time of the check and one for a suggestion. Both do nothing if the screen was
// deleted meanwhile.
QCoro::Task<> NavigationModalState::_checkLastMileNow() {
  QPointer<NavigationModalState> self(this);
  LastMileCheckInput input;
  const AppSettings& settings = AppSettings::instance();
  input.lastMileEnabled = settings.lastMileEnabled();
  input.radiusKm = settings.aiSuggestionRadiusKm();
  input.run.currentPosition = _currentLocation;
  input.run.targetIsPickup = isPickupPhase(_currentPhase);
  const bool multi = _isMultiOrderMode;
  // Takes the indexed stop in a run of several orders and the single stop otherwise. With three
  // pickups, index 1 gives list[1], while index 3, just past the end, falls back to the single
  // pickup.
  const auto pick = [multi](const std::vector<LatLng>& list, int index, LatLng single) {
    return multi && index >= 0 && std::size_t(index) < list.size() ? list[std::size_t(index)]
                                                                  : single;
  };
  input.run.pickupPosition = pick(_pickupLocations, _currentPickupIndex, _pickupLocation);
  input.run.deliveryPosition = pick(_deliveryLocations, _currentDeliveryIndex, _deliveryLocation);
  input.lastSuggestionCheck = _lastLastMileCheck;
  LastMileCheckCallbacks callbacks;
  callbacks.setLastSuggestionCheck = [self](const QDateTime& at) {
    if (self) self->_lastLastMileCheck = at;
  };
  callbacks.showSuggestion = [self](Json suggestion) {
    if (!self) return;
    // The record and the flag change in one setState, so the card is not switched on without its
    // data.
    self->setState([&] {
      self->_lastMileSuggestion = std::make_shared<Json>(std::move(suggestion));
      self->_showLastMileSuggestion = true;
    });
  };
  QCoro::Task<void> checking = checkLastMileOpportunities(QPointer<QObject>(this), std::move(input), std::move(callbacks));
  co_await std::move(checking);
}

void NavigationModalState::_declineLastMileOrder() {
  QPointer<NavigationModalState> self(this);
  // The card is cleared inside the callback and not before it, so it stays until
  // declineLastMileOrder calls back.
  declineLastMileOrder([self] {
    if (!self) return;
    self->setState([&] {
      self->_lastMileSuggestion.reset();
      self->_showLastMileSuggestion = false;
    });
  });
}

QCoro::Task<> NavigationModalState::_showBidBottomSheet() {
  QPointer<NavigationModalState> self(this);
  std::optional<Json> suggestion;
  // The sheet works on its own copy, since the member can be reset or replaced while the sheet is
  // open. With no suggestion it gets an empty optional.
  if (_lastMileSuggestion) suggestion = *_lastMileSuggestion;
  QCoro::Task<void> showing = showBidBottomSheet(context, std::move(suggestion), [self] {
    if (!self) return;
    self->setState([&] {
      self->_lastMileSuggestion.reset();
      self->_showLastMileSuggestion = false;
    });
  });
  co_await std::move(showing);
}

}  // namespace tellumo::app
