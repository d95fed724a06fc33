// The instruction card's guidance text, its split into distance and instruction, its glyph, and
// the rule that offers the arrived button.
#include <QRegularExpression>

#include <cmath>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/route_geometry.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/decimal_format.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

namespace {

// Distances stay in metres throughout; these factors apply only when text is built for a unit
// other than Kilometers.
constexpr double kMetresPerMile = 1609.34;
constexpr double kFeetPerMetre = 3.28084;

QString instructionWhole(double value) { return QString::number(navigation::roundHalfAway(value)); }

}  // namespace

// Picks the stop by phase. In multi-order mode the indexed list entry wins only if the index is in
// range and its coordinates are known; otherwise the single location is used. Phases that are
// neither pickup nor delivery get the pickup location, so the caller still has a point to measure
// to.
LatLng NavigationModalState::_instructionDestination() const {
  const auto pick = [this](const std::vector<LatLng>& list, int index, LatLng single) {
    if (_isMultiOrderMode && index >= 0 && index < int(list.size()) &&
        navigation::isKnown(list[std::size_t(index)])) {
      return list[std::size_t(index)];
    }
    return single;
  };
  if (isPickupPhase(_currentPhase)) {
    return pick(_pickupLocations, _currentPickupIndex, _pickupLocation);
  }
  if (isDeliveryPhase(_currentPhase)) {
    return pick(_deliveryLocations, _currentDeliveryIndex, _deliveryLocation);
  }
  return _pickupLocation;
}

// d is in metres. A delivery phase wants the button at any distance, a pickup phase only up to and
// including 5000. The flag changes in a post-frame callback because this runs inside
// _getCurrentInstruction, where an immediate setState would alter the state in the middle of a
// read.
void NavigationModalState::_applyArrivedButtonRule(double d) {
  const bool stopPhase = isPickupPhase(_currentPhase) || isDeliveryPhase(_currentPhase);
  const bool wanted = stopPhase && (isDeliveryPhase(_currentPhase) || d <= 5000);
  // The callback can outlive the state object, so it checks both this pointer and mounted() before
  // touching anything.
  QPointer<NavigationModalState> self(this);
  // An open security code or scanner holds back showing the button, but not hiding it. Comparing
  // with the current flag keeps repeated calls from queueing changes once it has settled.
  if (wanted && !_showArrivedButton && !_showSecurityCode && !_showScanner) {
    FrameScheduler::addPostFrameCallback([self] {
      if (self && self->mounted()) self->setState([&] { self->_showArrivedButton = true; });
    });
    FrameScheduler::requestFrame();
  } else if (!wanted && _showArrivedButton) {
    FrameScheduler::addPostFrameCallback([self] {
      if (self && self->mounted()) self->setState([&] { self->_showArrivedButton = false; });
    });
    FrameScheduler::requestFrame();
  }
}

// The checks run in priority order and the first that applies supplies the text, so distance
// matters only with a fix, no route loading, a started run and no waiting or scanning. Getting
// that far also runs the arrived-button rule, so calling this getter can lead to a state change
// after the frame.
QString NavigationModalState::_getCurrentInstruction() {
  const AppLocalizations& l10n = _l10n();
  if (!_currentLocation) return l10n.tr(QStringLiteral("waitingForGpsLocation"));
  const double d = _calculateDistance(*_currentLocation, _instructionDestination());
  if (_isLoadingRoute) return l10n.tr(QStringLiteral("calculatingRoute"));
  if (!_navigationStarted) return QStringLiteral("Tap \"Go!\" to start navigation");
  const bool deliveryStop =
      _currentPhase == NavigationPhase::toDelivery ||
      (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderDeliveries);
  if (_waitingStartTime) {
    if (_scanPhase == u"loading") {
      return l10n.tr(deliveryStop ? QStringLiteral("waitingForBuyerScan")
                                  : QStringLiteral("loadingUnloadingQrPending"));
    }
    return l10n.tr(deliveryStop ? QStringLiteral("buyerMustScanQr")
                                : QStringLiteral("operatorMustScanQr"));
  }
  if (_showScanner) {
    return _scanStatusMessage.isEmpty() ? l10n.tr(QStringLiteral("waitingForQrCodeScan"))
                                        : _scanStatusMessage;
  }
  _applyArrivedButtonRule(d);
  const bool metric = AppSettings::instance().effectiveDistanceUnit() == u"Kilometers";
  const bool pickupLabel = _currentPhase == NavigationPhase::toPickup ||
                           _currentPhase == NavigationPhase::atPickup ||
                           (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderPickups);
  // Written as a negation so that a NaN distance stays en route instead of reading as arrived.
  // Exactly 100 m is still en route.
  if (!(d < 100)) {
    if (_currentInstructionIndex >= 0 && _currentInstructionIndex < _routeInstructions.size()) {
      QString instruction = _routeInstructions[_currentInstructionIndex];
      // A route step may carry its own distance, which is cut off because a current one is put in
      // front: "In 300m: Turn left" becomes "Turn left". A step that ends at its colon is kept
      // whole.
      if (instruction.contains(u"In ") &&
          (instruction.contains(u"km:") || instruction.contains(u"m:"))) {
        const qsizetype colon = instruction.indexOf(u':');
        if (colon >= 0 && colon + 1 < instruction.size()) {
          instruction = instruction.mid(colon + 1).trimmed();
        }
      }
      const double n = _calculateDistanceToNextManeuver();
      const double miles = n / kMetresPerMile;
      // The limits are in metres for both units. 150000 gives "150 km" or "93 mi", 1500 gives "1.5
      // km" or "0.9 mi", and 250 gives "250m" or "820ft". _parseInstructionDistance matches the
      // opening words and the ": ", so wording changes must be made in both places.
      if (n > 100000) {
        return QStringLiteral("Continue for ") +
               (metric ? instructionWhole(n / 1000) + QStringLiteral(" km")
                       : instructionWhole(miles) + QStringLiteral(" mi")) +
               QStringLiteral(": ") + instruction;
      }
      if (n > 1000) {
        return QStringLiteral("In ") +
               (metric ? toFixed(n / 1000, 1) + QStringLiteral(" km: ")
                       : toFixed(miles, 1) + QStringLiteral(" mi: ")) +
               instruction;
      }
      return QStringLiteral("In ") +
             (metric ? instructionWhole(n) + QStringLiteral("m: ")
                     : instructionWhole(n * kFeetPerMetre) + QStringLiteral("ft: ")) +
             instruction;
    }
    const bool deliveryLabel = _currentPhase == NavigationPhase::toDelivery ||
                               (_isMultiOrderMode &&
                                _currentPhase == NavigationPhase::multiOrderDeliveries);
    const QString label = pickupLabel     ? l10n.tr(QStringLiteral("pickupLocation"))
                          : deliveryLabel ? l10n.tr(QStringLiteral("deliveryLocation"))
                                          : QStringLiteral("destination");
    // Rounding comes before the limits here, so 1000.4 becomes 1000 and prints as "1000m" rather
    // than "1.0 km".
    const double m = double(navigation::roundHalfAway(d));
    QString distance;
    if (m > 100000) {
      distance = metric ? instructionWhole(m / 1000) + QStringLiteral(" km")
                        : instructionWhole(m / kMetresPerMile) + QStringLiteral(" mi");
    } else if (m > 1000) {
      distance = metric ? toFixed(m / 1000, 1) + QStringLiteral(" km")
                        : toFixed(m / kMetresPerMile, 1) + QStringLiteral(" mi");
    } else {
      distance = metric ? QString::number(qint64(m)) + QStringLiteral("m")
                        : instructionWhole(m * kFeetPerMetre) + QStringLiteral(" ft");
    }
    return QStringLiteral("Continue towards ") + label + QStringLiteral(" for ") + distance;
  }
  if (pickupLabel) {
    const QString text = l10n.tr(QStringLiteral("arrivedAtPickupLocation"));
    if (!_isMultiOrderMode) return text;
    // The index counts from zero but is shown from one: index 0 of 3 stops ends in " 1/3".
    return text + QStringLiteral(" %1/%2").arg(_currentPickupIndex + 1).arg(_pickupLocations.size());
  }
  if (_currentPhase == NavigationPhase::toDelivery ||
      (_isMultiOrderMode && _currentPhase == NavigationPhase::multiOrderDeliveries)) {
    const QString text = l10n.tr(QStringLiteral("arrivedAtDeliveryLocation"));
    if (!_isMultiOrderMode) return text;
    return text +
           QStringLiteral(" %1/%2").arg(_currentDeliveryIndex + 1).arg(_deliveryLocations.size());
  }
  return l10n.tr(QStringLiteral("arrivedAtDestination"));
}

// Returns the distance first and the instruction second: "In 1.5 km: Turn left" gives "1.5 km" and
// "Turn left". The first group is lazy and stops at the first ": ", so later colons stay in the
// instruction. Text of no known shape, such as a waiting message, comes back whole with an empty
// distance.
std::pair<QString, QString> NavigationModalState::_parseInstructionDistance(const QString& text) {
  static const QRegularExpression inPattern(
      QStringLiteral("^In (.*?): (.*)$"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression forPattern(
      QStringLiteral("^Continue for (.*?): (.*)$"), QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression towardsPattern(
      QStringLiteral("^Continue towards (.*?) for (.*)$"),
      QRegularExpression::DotMatchesEverythingOption);
  for (const QRegularExpression* pattern : {&inPattern, &forPattern}) {
    const QRegularExpressionMatch match = pattern->match(text);
    if (match.hasMatch()) return {match.captured(1).trimmed(), match.captured(2).trimmed()};
  }
  // Here the distance stands last, so the groups swap: "Continue towards Pickup for 3.2 km" gives
  // "3.2 km" and "Continue towards Pickup".
  const QRegularExpressionMatch towards = towardsPattern.match(text);
  if (towards.hasMatch()) {
    return {towards.captured(2).trimmed(),
            (QStringLiteral("Continue towards ") + towards.captured(1)).trimmed()};
  }
  return {QString(), text.trimmed()};
}

// The first table entry found in the lowercased text wins, so entries must be lowercase and their
// order matters: "Continue for 150 km: Turn right" gets the right-turn glyph because "turn right"
// stands before "continue".
QuillonGlyph NavigationModalState::_getNavigationIcon() {
  const QString text = _getCurrentInstruction().toLower();
  static const std::pair<const char*, QuillonGlyph> kWords[] = {
      {"turn left", QuillonGlyph::TurnLeft},       {"links", QuillonGlyph::TurnLeft},
      {"turn right", QuillonGlyph::TurnRight},     {"rechts", QuillonGlyph::TurnRight},
      {"straight", QuillonGlyph::StraightArrow},   {"continue", QuillonGlyph::StraightArrow},
      {"geradeaus", QuillonGlyph::StraightArrow},  {"roundabout", QuillonGlyph::Roundabout},
      {"kreisverkehr", QuillonGlyph::Roundabout},  {"merge", QuillonGlyph::StraightArrow},
      {"einfahren", QuillonGlyph::StraightArrow},  {"exit", QuillonGlyph::ExitSquare},
      {"ausfahrt", QuillonGlyph::ExitSquare},      {"arrived", QuillonGlyph::NavigationArrow},
      {"angekommen", QuillonGlyph::NavigationArrow},
  };
  for (const auto& [word, glyph] : kWords) {
    if (text.contains(QLatin1String(word))) return glyph;
  }
  // Reached when no word matches, as with the "Go!" prompt, so the glyph then shows the kind of
  // stop instead of a manoeuvre.
  switch (_currentPhase) {
    case NavigationPhase::toPickup:
    case NavigationPhase::multiOrderPickups:
      return QuillonGlyph::BagFilled;
    case NavigationPhase::toDelivery:
    case NavigationPhase::multiOrderDeliveries:
      return QuillonGlyph::HouseFilled;
    default:
      return QuillonGlyph::NorthArrowFilled;
  }
}

}  // namespace tellumo::app
