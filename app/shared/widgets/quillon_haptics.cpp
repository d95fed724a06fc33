/*
 * Creates the one haptics object on first use and shares it.
 */
#include "shared/widgets/quillon_haptics.h"

namespace tellumo::app {

QuillonHaptics& QuillonHaptics::instance() {
  static QuillonHaptics haptics;
  return haptics;
}

}  // namespace tellumo::app

#include "moc_quillon_haptics.cpp"
