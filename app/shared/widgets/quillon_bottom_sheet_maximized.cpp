#include "shared/widgets/quillon_bottom_sheet_maximized.h"

#include "shared/services/preference_store.h"

namespace tellumo::app {

namespace {
bool gMaximized = false;
bool gPrefLoaded = false;
}  // namespace

bool SheetMaximizedState::initialValue() {
  if (!gPrefLoaded) {
    auto& store = PreferenceStore::instance();
    const auto stored = store.getBool(kPreferenceKey);
    gMaximized = stored.value_or(false);
    gPrefLoaded = true;
  }
  return gMaximized;
}

void SheetMaximizedState::remember(bool maximized) {
  gMaximized = maximized;
  // A toggle before any read still counts as the choice of this run.
  gPrefLoaded = true;
  (void)PreferenceStore::instance().setBool(kPreferenceKey, maximized);
}

void SheetMaximizedState::resetForTesting() {
  gMaximized = false;
  gPrefLoaded = false;
}

}  // namespace tellumo::app
