#pragma once

#include <QString>

namespace tellumo::app {
class AppLocalizations;
}

namespace tellumo::app::navigation {

// The instruction text the panel shows for a route service maneuver of `type` whose own text is
// `instruction`.
[[nodiscard]] QString convertOsrmInstruction(const QString& type, const QString& instruction,
                                             const AppLocalizations& l10n);

// A "turn" step's instruction as its modifier makes it (left, right, straight), else unchanged.
[[nodiscard]] QString turnInstruction(const QString& modifier, const QString& instruction,
                                      const AppLocalizations& l10n);

}  // namespace tellumo::app::navigation
