#pragma once

namespace tellumo::app {

// Whether side sheets open maximised: one value for the whole run, read from the preference
// `ql_sheet_maximized` when the first sheet after start is shown and written on every toggle.
// Sheets opened later start in the last chosen state without reading the store again.
class SheetMaximizedState final {
 public:
  SheetMaximizedState() = delete;

  static constexpr const char* kPreferenceKey = "ql_sheet_maximized";

  // The value a new sheet starts with; loads the preference the first time it is asked.
  [[nodiscard]] static bool initialValue();
  // Stores the chosen state for later sheets and saves it (a failed save is ignored: the value
  // in memory holds for the rest of the run).
  static void remember(bool maximized);

  // As after a restart: the next sheet reads the preference again.
  static void resetForTesting();
};

}  // namespace tellumo::app
