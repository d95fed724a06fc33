#pragma once

#include <optional>

#include "shared/utils/value_notifier.h"
#include "tellumo/engine/json.h"

// The process-wide notifiers through which the driver screens talk to each other and to
// the driver frame. Each is made at its first use and lives as long as the process, so a new
// frame after sign-out and sign-in finds the last values.
namespace tellumo::app {

// Flags, initially false.
[[nodiscard]] ValueNotifier<bool>& hideDockNotifier();
[[nodiscard]] ValueNotifier<bool>& clearRouteNotifier();
[[nodiscard]] ValueNotifier<bool>& navigationModalOpenNotifier();
[[nodiscard]] ValueNotifier<bool>& bottomSheetOpenNotifier();
// The order board offers Resume for a run in progress; the frame holds back its suggestions
// from the board meanwhile, so a sheet popping up does not take the driver's click on Resume.
[[nodiscard]] ValueNotifier<bool>& navigationRunActiveNotifier();
// An order record or none, initially none.
[[nodiscard]] ValueNotifier<std::optional<Json>>& activeOrderNotifier();
// Counters, initially 0.
[[nodiscard]] ValueNotifier<int>& refreshUserDataNotifier();
[[nodiscard]] ValueNotifier<int>& mapsBottomSwipeDirectionNotifier();

}  // namespace tellumo::app
