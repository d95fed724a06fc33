/*
 * Supplies the curves that shape sheet animations, each a cubic fixed by two control points; the
 * side sheet samples easeOutCubic by progress while entering and easeInCubic while closing, and
 * its resize animation uses easeOutCubic too.
 */
#pragma once

#include <QEasingCurve>

namespace tellumo::app::sheet_easing {

// The standard cubic-Bézier easings by name.
[[nodiscard]] QEasingCurve bezier(double x1, double y1, double x2, double y2);
[[nodiscard]] inline QEasingCurve easeOut() { return bezier(0, 0, 0.58, 1); }
[[nodiscard]] inline QEasingCurve easeOutCubic() { return bezier(0.215, 0.61, 0.355, 1); }
[[nodiscard]] inline QEasingCurve easeInCubic() { return bezier(0.55, 0.055, 0.675, 0.19); }
[[nodiscard]] inline QEasingCurve easeOutQuart() { return bezier(0.165, 0.84, 0.44, 1); }
[[nodiscard]] inline QEasingCurve easeInQuart() { return bezier(0.895, 0.03, 0.685, 0.22); }

}  // namespace tellumo::app::sheet_easing
