#pragma once

class QAbstractScrollArea;

namespace tellumo::app {

// Gives a scroll area's bars the kit's look instead of the platform's: a thin rounded thumb in
// the foreground colour at a low opacity, no track and no arrows. It follows theme changes.
void applyQuillonScrollBars(QAbstractScrollArea* area);

}  // namespace tellumo::app
