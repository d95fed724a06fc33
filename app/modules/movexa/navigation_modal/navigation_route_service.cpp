// The navigation screen's calls to the route service: the road route with its turn steps, a
// segment of a run and a leg's totals, each with its fallback.
#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>

#include <cmath>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/route_geometry.h"
#include "modules/movexa/navigation_modal/route_instructions.h"
#include "modules/movexa/services/routing_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"

namespace tellumo::app {

namespace {

// Asks the routing client for routes and gives each request a fallback, so callers have something
// to draw without the service. _fetchRealRoute writes its result into the screen's state and
// returns an error text, empty on success. The two segment fetchers leave that state alone and
// return their result, with a locally generated route when nothing was found. The short methods
// before them pass work on to the navigation helpers and add what those need from the screen, such
// as its language and a source of random numbers.
bool routeServiceOutOfRange(LatLng p) {
  return std::abs(p.latitude) > 90 || std::abs(p.longitude) > 180;
}

}  // namespace

const AppLocalizations& NavigationModalState::_l10n() const {
  return AppLocalizations::ofOrEnglish(context.data());
}

double NavigationModalState::_calculateDistance(LatLng a, LatLng b) {
  return navigation::calculateDistance(a, b);
}

double NavigationModalState::_calculateBearing(LatLng from, LatLng to) {
  return navigation::calculateBearing(from, to);
}

QString NavigationModalState::_formatDuration(int minutes) {
  return navigation::formatDuration(minutes);
}

std::vector<LatLng> NavigationModalState::_generateSimpleRoute(LatLng start, LatLng end) {
  return navigation::generateSimpleRoute(start, end);
}

void NavigationModalState::_generateTrafficColors() {
  // The colours come from random draws, not from traffic data, and the helper gets just the number
  // of points. Call this again after each change of _routePoints, or the colours belong to the old
  // line.
  _trafficColors = navigation::trafficColors(
      _routePoints.size(), [] { return QRandomGenerator::global()->generateDouble(); });
}

QString NavigationModalState::_convertOSRMInstruction(const QString& type,
                                                      const QString& instruction) const {
  return navigation::convertOsrmInstruction(type, instruction, _l10n());
}

// Refused coordinates return before anything is sent or changed. A build of 0 opts out of the
// numbering, so that just a closed screen drops the answer; other values must still equal
// _routeBuild when the reply comes.
QCoro::Task<QString> NavigationModalState::_fetchRealRoute(LatLng start, LatLng end, int build) {
  if (!navigation::isKnown(start)) co_return QStringLiteral("Invalid start coordinates");
  if (!navigation::isKnown(end)) co_return QStringLiteral("Invalid end coordinates");
  if (routeServiceOutOfRange(start) || routeServiceOutOfRange(end)) {
    co_return QStringLiteral("Invalid coordinate range");
  }
  QPointer<NavigationModalState> self(this);
  QCoro::Task<routing::RouteWithSteps> request = routing::fetchRouteWithSteps(start, end);
  const routing::RouteWithSteps route = co_await std::move(request);
  // A closed screen, or a build that a newer one replaced, takes nothing from the answer.
  if (!self || !mounted() || (build != 0 && build != _routeBuild)) {
    // An empty text would read as success, so a dropped answer without an error of its own still
    // returns a message.
    co_return route.error.isEmpty() ? QStringLiteral("Route no longer wanted") : route.error;
  }
  const AppLocalizations& l10n = _l10n();
  if (!route.error.isEmpty()) {
    // A failed request sets general instructions but leaves points and totals alone; those are for
    // the caller to fill from the returned error.
    _routeInstructions = QStringList{
        l10n.tr(QStringLiteral("headTowardsDestination")),
        l10n.tr(QStringLiteral("followMainRoads")),
        l10n.tr(QStringLiteral("turnWhenNecessary")),
        l10n.tr(QStringLiteral("youWillArriveAtDestination")),
    };
    consoleLine(QStringLiteral("[NAV] Road route failed: ") + route.error);
    co_return route.error;
  }
  _routePoints = route.points;
  _generateTrafficColors();
  // The service's metres and seconds become kilometres and minutes: 754 seconds give 12.57 and
  // show as 13 minutes.
  _totalDistance = AppSettings::instance().formatDistance(route.distance / 1000);
  _estimatedArrival =
      _formatDuration(static_cast<int>(navigation::roundHalfAway(route.duration / 60)));
  QStringList instructions;
  const QString journeyStart = l10n.tr(QStringLiteral("startYourJourney"));
  for (const routing::RouteStep& step : route.steps) {
    QString instruction = step.instruction;
    // Turns get their wording from the modifier first; the result then goes through the same
    // conversion as the other step types.
    if (step.type == u"turn") {
      instruction = navigation::turnInstruction(step.modifier, instruction, l10n);
    }
    const QString text = _convertOSRMInstruction(step.type, instruction);
    // Steps that tell the driver nothing are left out, so the list can be shorter than route.steps
    // and its positions do not match theirs.
    if (text.isEmpty() || text == u"Follow route" || text == journeyStart) continue;
    instructions << text;
  }
  _routeInstructions = instructions;
  consoleLine(QStringLiteral("[NAV] Road route: %1 points, %2 instructions")
                  .arg(_routePoints.size())
                  .arg(_routeInstructions.size()));
  co_return QString();
}

QCoro::Task<std::vector<LatLng>> NavigationModalState::_fetchRoutePoints(LatLng start,
                                                                        LatLng end) {
  // Coordinates the service could not use are not sent; the caller still gets a line between the
  // two points.
  if (!navigation::isKnown(start) || !navigation::isKnown(end) ||
      routeServiceOutOfRange(start) || routeServiceOutOfRange(end)) {
    co_return _generateSimpleRoute(start, end);
  }
  QCoro::Task<routing::RouteSegment> request = routing::fetchRouteSegment(start, end, true);
  const routing::RouteSegment segment = co_await std::move(request);
  if (segment.found) co_return segment.points;
  co_return _generateSimpleRoute(start, end);
}

QCoro::Task<NavigationModalState::RouteMetrics> NavigationModalState::_fetchRouteWithMetrics(
    LatLng start, LatLng end) {
  if (!navigation::isKnown(start) || !navigation::isKnown(end)) {
    // Without two known positions there is no distance to estimate, so both totals are zero.
    co_return RouteMetrics{_generateSimpleRoute(start, end), 0.0, 0.0};
  }
  QCoro::Task<routing::RouteSegment> request = routing::fetchRouteSegment(start, end, false);
  const routing::RouteSegment segment = co_await std::move(request);
  if (segment.found) co_return RouteMetrics{segment.points, segment.distance, segment.duration};
  // The fallback reckons 60 seconds per kilometre on the distance between the two points: 5000 m
  // gives 300 seconds.
  const double d = _calculateDistance(start, end);
  co_return RouteMetrics{_generateSimpleRoute(start, end), d, d / 1000 * 60};
}

}  // namespace tellumo::app
