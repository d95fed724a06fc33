#pragma once

#include <QString>

namespace tellumo::app {

// The phases of a run, in their stored order (the position is the index).
enum class NavigationPhase {
  toPickup,
  atPickup,
  toDelivery,
  completed,
  multiOrderPickups,
  multiOrderDeliveries,
};

enum class NavigationMode { online, offline };

// "NavigationPhase.toDelivery", as the session record and the order's `navigation_phase` keep it.
[[nodiscard]] QString navigationPhaseText(NavigationPhase phase);
// A stored phase text read back by the phase name it contains; anything else is toPickup.
[[nodiscard]] NavigationPhase navigationPhaseFromText(const QString& text);

[[nodiscard]] QString navigationModeText(NavigationMode mode);
// offline when the text contains "offline", else online.
[[nodiscard]] NavigationMode navigationModeFromText(const QString& text);

[[nodiscard]] constexpr bool isPickupPhase(NavigationPhase phase) {
  return phase == NavigationPhase::toPickup || phase == NavigationPhase::atPickup ||
         phase == NavigationPhase::multiOrderPickups;
}
[[nodiscard]] constexpr bool isDeliveryPhase(NavigationPhase phase) {
  return phase == NavigationPhase::toDelivery || phase == NavigationPhase::multiOrderDeliveries;
}

}  // namespace tellumo::app
