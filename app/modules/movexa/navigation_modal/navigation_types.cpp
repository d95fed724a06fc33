/*
 * Turns a run's phase and mode into the text that is stored, and back. The writers put the type's
 * name before the value's name; the readers search for the bare name anywhere in the text, so both
 * "NavigationPhase.atPickup" and "atPickup" are understood. Neither reader reports a failure: text
 * it does not recognise, empty text included, becomes toPickup or online.
 */
#include "modules/movexa/navigation_modal/navigation_types.h"

namespace tellumo::app {

QString navigationPhaseText(NavigationPhase phase) {
  switch (phase) {
    case NavigationPhase::toPickup:
      return QStringLiteral("NavigationPhase.toPickup");
    case NavigationPhase::atPickup:
      return QStringLiteral("NavigationPhase.atPickup");
    case NavigationPhase::toDelivery:
      return QStringLiteral("NavigationPhase.toDelivery");
    case NavigationPhase::completed:
      return QStringLiteral("NavigationPhase.completed");
    case NavigationPhase::multiOrderPickups:
      return QStringLiteral("NavigationPhase.multiOrderPickups");
    case NavigationPhase::multiOrderDeliveries:
      return QStringLiteral("NavigationPhase.multiOrderDeliveries");
  }
  // Reached by a value outside the enum, such as one cast from an integer; the fallback matches
  // the reader's.
  return QStringLiteral("NavigationPhase.toPickup");
}

NavigationPhase navigationPhaseFromText(const QString& text) {
  // The order of the tests matters: a text may name more than one phase.
  if (text.contains(QLatin1String("toDelivery"))) return NavigationPhase::toDelivery;
  if (text.contains(QLatin1String("atPickup"))) return NavigationPhase::atPickup;
  if (text.contains(QLatin1String("completed"))) return NavigationPhase::completed;
  if (text.contains(QLatin1String("multiOrderPickups"))) return NavigationPhase::multiOrderPickups;
  if (text.contains(QLatin1String("multiOrderDeliveries"))) {
    return NavigationPhase::multiOrderDeliveries;
  }
  // toPickup has no test of its own: its name and unknown text end here alike.
  return NavigationPhase::toPickup;
}

QString navigationModeText(NavigationMode mode) {
  return mode == NavigationMode::offline ? QStringLiteral("NavigationMode.offline")
                                         : QStringLiteral("NavigationMode.online");
}

NavigationMode navigationModeFromText(const QString& text) {
  return text.contains(QLatin1String("offline")) ? NavigationMode::offline
                                                 : NavigationMode::online;
}

}  // namespace tellumo::app
