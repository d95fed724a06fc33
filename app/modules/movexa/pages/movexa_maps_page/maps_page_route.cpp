// The Map tab's route preview of an auction: the driver's position to the pickup and on to the
// delivery, drawn over 1.5 s with the camera gliding to it, and the route card above the map.
#include <QPointer>
#include <QVariantAnimation>

#include <chrono>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_maps_page/bid_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_sheet_rules.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "modules/movexa/pages/movexa_maps_page/route_card.h"
#include "modules/movexa/pages/movexa_maps_page/wagon_match_rules.h"
#include "modules/movexa/services/routing_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/map/keyed_map_host.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The toolkit's ease-in-out: cubic Bézier (0.42, 0), (0.58, 1).
QEasingCurve routeDrawingCurve() {
  // The curve starts at (0, 0) by itself, and the last point has to be (1, 1) for the drawing to
  // finish complete. It is symmetric, so halfway through the time half of the route is drawn.
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  return curve;
}

// A value that yields no text becomes an empty string.
QString routePageText(const Json& value) { return json::text(value).value_or(QString()); }

}  // namespace

QString MovexaMapsPage::_formatRouteDuration(double minutes) {
  return movexamap::formatRouteDuration(minutes);
}

// Gathers everything in local variables first: the delivery position, then one leg after the
// other. The page's state changes only after the last wait, so a failure on the way leaves what
// was shown before. Each wait is followed by a check that the page still exists.
QCoro::Task<void> MovexaMapsPage::_showRouteForAuction(Json auction, LatLng position) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (!_currentPosition) {
    TopNotification::error(this, QStringLiteral("Location not available. Please enable GPS."));
    co_return;
  }
  // Copied, because the driver's position can change during the waits below.
  const LatLng current = *_currentPosition;

  // The delivery end: the address's own position, else an address search. Without either there
  // is no second leg (no position is made up).
  QString error;
  const std::optional<Json> address =
      movexamap::lenientObject(auction.value("delivery_address", Json()), &error);
  // A parsing error is only logged; the preview goes on with the leg to the pickup.
  if (!error.isEmpty()) consoleLine(QStringLiteral("Error parsing delivery address: ") + error);
  std::optional<LatLng> delivery;
  if (address) {
    // A position that the address carries itself saves the search over the network.
    delivery = movexamap::ownDeliveryPosition(*address);
    if (!delivery) {
      const QString query = routing::addressSearchText(*address, QStringLiteral("Germany"));
      const routing::AddressPosition found = co_await routing::searchAddress(query);
      if (!self) co_return;
      // Any outcome besides a value or an error leaves the delivery unset without a log line.
      if (found.outcome == routing::Outcome::Value) {
        delivery = found.position;
      } else if (found.outcome == routing::Outcome::Error) {
        consoleLine(QStringLiteral("Address search failed: ") + found.error);
      }
    }
  }

  std::vector<LatLng> points;
  double totalDistance = 0;
  double totalDuration = 0;
  const routing::PreviewLeg leg1 = co_await routing::getRouteWithTrafficFromAPI(current, position);
  if (!self) co_return;
  // A leg without points adds nothing, neither line nor distance, and the other leg can still make
  // a preview.
  if (!leg1.routePoints.empty()) {
    points = leg1.routePoints;
    totalDistance += leg1.distance;
    totalDuration += leg1.duration;
  }
  routing::PreviewLeg leg2;
  if (delivery) {
    leg2 = co_await routing::getRouteWithTrafficFromAPI(position, *delivery);
    if (!self) co_return;
  }
  if (!leg2.routePoints.empty()) {
    points.insert(points.end(), leg2.routePoints.begin(), leg2.routePoints.end());
    totalDistance += leg2.distance;
    totalDuration += leg2.duration;
  }
  // Figures of a leg without points are set to 0, so the legs add up to the totals. If the first
  // leg is 12 km and the second has no points, the total is 12, with 12 to the pickup and 0 to the
  // delivery.
  const double toPickupKm = leg1.routePoints.empty() ? 0 : leg1.distance;
  const double toPickupMin = leg1.routePoints.empty() ? 0 : leg1.duration;
  const double toDeliveryKm = leg2.routePoints.empty() ? 0 : leg2.distance;
  const double toDeliveryMin = leg2.routePoints.empty() ? 0 : leg2.duration;
  // Reached only when both legs came back without points.
  if (points.empty()) {
    TopNotification::error(this, l10n.tr(QStringLiteral("couldNotCalculateRoute")));
    co_return;
  }

  // Only a missing or null address gets the general label; another value that has no text gives an
  // empty one.
  const Json pickupText = auction.value("pickup_address", Json());
  const QString pickupAddress =
      pickupText.is_null() ? l10n.tr(QStringLiteral("pickup")) : routePageText(pickupText);
  const QString deliveryAddress = movexamap::routeDeliveryAddressText(
      address.value_or(Json()), l10n.tr(QStringLiteral("delivery")));
  const auto position_ = [](LatLng p) {
    return Json{{"latitude", p.latitude}, {"longitude", p.longitude}};
  };
  Json routePoints = Json::array();
  for (const LatLng& p : points) routePoints.push_back(position_(p));

  Json selected = auction;
  // Set on the copy, so the auction passed in keeps its own value.
  selected["wagon_type"] = movexamap::resolvedWagonTypeForAuction(auction, _orders).toStdString();
  // The state is complete before the signal is emitted and before the card, markers and layers are
  // built, because all of these may read it.
  _routePoints = points;
  _isRouteVisible = true;
  _selectedAuction = selected;
  _pickupToDeliveryKm = toDeliveryKm;
  // _buildDistanceContainer reads these keys back by name, and rebuildMarkers reads
  // pickupLocation. A key renamed here alone would raise no error there: the card would show 0 or
  // an empty address, and the pickup marker would be left out.
  _routeInfo = Json{{"totalDistance", totalDistance},
                    {"totalDuration", totalDuration},
                    {"pickupLocation", position_(position)},
                    {"deliveryLocation", delivery ? position_(*delivery) : Json()},
                    {"routePoints", routePoints},
                    {"currentToPickupDistance", toPickupKm},
                    {"currentToPickupDuration", toPickupMin},
                    {"pickupToDeliveryDistance", toDeliveryKm},
                    {"pickupToDeliveryDuration", toDeliveryMin},
                    {"pickupAddress", pickupAddress.toStdString()},
                    {"deliveryAddress", deliveryAddress.toStdString()}};
  emit routePreviewRequested(selected, position);
  const bool light = AppSettings::instance().isLightMode(this);
  // Needs the visible flag, the points and the route info set above; without any one of them it
  // makes no card.
  _buildDistanceContainer(light, true);
  _buildSelectRouteButton(light);
  _selectRouteButton->show();
  rebuildMarkers();
  layoutLayers();

  _startRouteDrawingAnimation();
  (void)_animateCameraToRoute(points);
  hideDockNotifier().setValue(true);
  if (!delivery) {
    TopNotification::warning(this, l10n.tr(QStringLiteral("deliveryAddressNotAvailable")));
  } else {
    TopNotification::success(this, QStringLiteral("Route calculated: ") +
                                       AppSettings::instance().formatDistance(toDeliveryKm) +
                                       QStringLiteral(" (Pickup → Delivery)"));
  }
}

void MovexaMapsPage::_startRouteDrawingAnimation() {
  // Opening a second route while the first is still being drawn replaces its animation. The old
  // one is deleted later, as it may be in the middle of sending a value.
  if (_routeDrawingController) {
    _routeDrawingController->stop();
    _routeDrawingController->deleteLater();
  }
  _routeDrawingController = new QVariantAnimation(this);
  _routeDrawingController->setStartValue(0.0);
  _routeDrawingController->setEndValue(1.0);
  _routeDrawingController->setDuration(1500);
  _routeDrawingController->setEasingCurve(routeDrawingCurve());
  QVariantAnimation* controller = _routeDrawingController;
  connect(controller, &QVariantAnimation::valueChanged, this,
          [this, controller](const QVariant& v) {
            // A replaced animation must not write its progress over that of the new one.
            if (controller != _routeDrawingController) return;
            _routeDrawingProgress = v.toDouble();
            // The progress is stored even while the page is hidden; only the drawing is spared.
            if (isVisible()) updateRouteLayer();
          });
  // Reset before the start, or the first update could still use the last route's progress, or the
  // full line where none was set.
  _routeDrawingProgress = 0.0;
  QuillonHaptics::mediumImpact();
  controller->start();
  updateRouteLayer();
}

const std::vector<MapPolyline>& MovexaMapsPage::_buildTrafficAwarePolylines() {
  // Without a progress the whole route counts as drawn, hence the 1.0.
  return _routeLineCache.lines(_routePoints, _routeDrawingProgress.value_or(1.0));
}

void MovexaMapsPage::updateRouteLayer() {
  TileMapView* view = _mapHost ? _mapHost->view() : nullptr;
  bool rebuilt = false;
  // The cache is asked even without a view. A view that appears later has a different build number
  // and gets the lines then.
  const std::vector<MapPolyline>& lines =
      _routeLineCache.lines(_routePoints, _routeDrawingProgress.value_or(1.0), &rebuilt);
  // A view made since the last build (a change of look) has not got the lines yet.
  if (view && (rebuilt || view->property("routeLineBuild").toInt() != _routeLineCache.builds())) {
    view->setPolylines(lines);
    view->setProperty("routeLineBuild", _routeLineCache.builds());
  }
}

// Takes the points by value, because the caller doesn't wait for it and its own vector is gone
// before the glide ends.
QCoro::Task<void> MovexaMapsPage::_animateCameraToRoute(std::vector<LatLng> points) {
  const std::optional<movexamap::RouteCameraTarget> target = movexamap::routeCameraTarget(points);
  if (!target) co_return;
  QPointer self(this);
  TileMapView* view = _mapHost->view();
  // Start and target are fixed once, and each step is worked out from them and not from the step
  // before, so errors don't add up. Going from zoom 12 to 16, a factor of 0.25 gives 13.
  const std::optional<LatLng> startCentre = view ? view->centre() : std::nullopt;
  const std::optional<double> startZoom = view ? view->zoom() : std::nullopt;
  if (!startCentre || !startZoom) {
    consoleLine(QStringLiteral("Camera animation failed: the map has not been drawn yet"));
    co_return;
  }
  // Counts glides, so that two overlapping ones are both accounted for. From here on the loop is
  // left by break, not by return, so that the count is lowered again.
  ++_cameraAnimations;
  // 31 steps with a pause of 16 ms each, so about half a second at the least.
  for (int j = 0; j <= 30; ++j) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(16));
    if (!self) break;
    const double f = movexamap::routeCameraEase(j);
    // Fetched at each step, as the view can be replaced during the glide; a step without one is
    // skipped.
    TileMapView* now = _mapHost->view();
    if (!now) continue;
    const LatLng centre{
        startCentre->latitude + (target->centre.latitude - startCentre->latitude) * f,
        startCentre->longitude + (target->centre.longitude - startCentre->longitude) * f};
    (void)now->move(centre, *startZoom + (target->zoom - *startZoom) * f);
  }
  QuillonHaptics::lightImpact();
  // If the page is gone, its counter went with it and must not be touched.
  if (self) --_cameraAnimations;
}

void MovexaMapsPage::_buildDistanceContainer(bool isLight, bool enter) {
  // The old card goes before the test below, so a call without a route simply removes it.
  delete _routeCard;
  _routeCard = nullptr;
  if (!_isRouteVisible || _routePoints.empty() || !_routeInfo) return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const AppSettings& settings = AppSettings::instance();
  const Json& info = *_routeInfo;
  // Joins the distance and duration of one leg; values that are missing read as 0.
  const auto leg = [&](const char* distance, const char* duration) {
    return settings.formatDistance(movexamap::toDouble(info.value(distance, Json()), 0)) +
           QStringLiteral(" • ") +
           _formatRouteDuration(movexamap::toDouble(info.value(duration, Json()), 0));
  };
  RouteCardTexts texts;
  texts.title = l10n.tr(QStringLiteral("route"));
  texts.you = l10n.tr(QStringLiteral("you"));
  texts.toPickup = leg("currentToPickupDistance", "currentToPickupDuration");
  texts.pickupAddress =
      movexamap::routeCardAddress(routePageText(info.value("pickupAddress", Json())));
  texts.toDelivery = leg("pickupToDeliveryDistance", "pickupToDeliveryDuration");
  texts.deliveryAddress =
      movexamap::routeCardAddress(routePageText(info.value("deliveryAddress", Json())));
  _routeCardLight = isLight;
  _routeCard = new RouteCard(texts, isLight, this);
  connect(_routeCard, &RouteCard::closeRequested, this, &MovexaMapsPage::closeRoutePreview);
  // The card gets its home position before it is shown and told to enter.
  placeRouteCard();
  _routeCard->show();
  _routeCard->raise();
  _routeCard->enter(enter);
}

void MovexaMapsPage::placeRouteCard() {
  if (!_routeCard) return;
  const int margin = 12;
  // Leaves 12 on each side, up to a width of 560. A page 360 wide gives a card of 336 at x 12; one
  // 1000 wide gives 560 at x 220.
  const int w = std::min(width() - 2 * margin, 560);
  _routeCard->setHome(QRect((width() - w) / 2, margin, w, RouteCard::kHeight));
  _routeCard->raise();
}

// Clears the route first and redraws after. rebuildMarkers holds back pills and pins while a route
// is visible and draws the route's ends from its points, so running it earlier would bring the
// preview back.
void MovexaMapsPage::closeRoutePreview() {
  QuillonHaptics::lightImpact();
  _isRouteVisible = false;
  _routeInfo.reset();
  _routePoints.clear();
  _trafficSegments = Json::array();
  if (_routeCard) {
    // This runs from the card's own close signal, so the card is hidden now and deleted later,
    // once its handler has returned.
    _routeCard->hide();
    _routeCard->deleteLater();
    _routeCard = nullptr;
  }
  if (_selectRouteButton) _selectRouteButton->hide();
  updateRouteLayer();
  rebuildMarkers();
  layoutLayers();
  // Undoes the hiding of the dock that the preview began with.
  hideDockNotifier().setValue(false);
  activeOrderNotifier().setValue(std::nullopt);
}

}  // namespace tellumo::app
