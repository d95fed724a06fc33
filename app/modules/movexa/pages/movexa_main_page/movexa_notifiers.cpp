/*
 * Hands out references to function-local statics, so a notifier is constructed during the first
 * call that asks for it, later calls return the same object, and no caller depends on the order in
 * which source files are initialised.
 */
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"

namespace tellumo::app {

ValueNotifier<bool>& hideDockNotifier() {
  static ValueNotifier<bool> notifier(false);
  return notifier;
}

ValueNotifier<bool>& clearRouteNotifier() {
  static ValueNotifier<bool> notifier(false);
  return notifier;
}

ValueNotifier<bool>& navigationModalOpenNotifier() {
  static ValueNotifier<bool> notifier(false);
  return notifier;
}

ValueNotifier<bool>& navigationRunActiveNotifier() {
  static ValueNotifier<bool> notifier(false);
  return notifier;
}

ValueNotifier<bool>& bottomSheetOpenNotifier() {
  static ValueNotifier<bool> notifier(false);
  return notifier;
}

// std::nullopt means there is no active order, which stays distinct from a record holding JSON
// null.
ValueNotifier<std::optional<Json>>& activeOrderNotifier() {
  static ValueNotifier<std::optional<Json>> notifier(std::nullopt);
  return notifier;
}

ValueNotifier<int>& refreshUserDataNotifier() {
  static ValueNotifier<int> notifier(0);
  return notifier;
}

ValueNotifier<int>& mapsBottomSwipeDirectionNotifier() {
  static ValueNotifier<int> notifier(0);
  return notifier;
}

}  // namespace tellumo::app
