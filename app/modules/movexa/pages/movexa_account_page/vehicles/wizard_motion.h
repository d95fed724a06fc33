#pragma once

#include <QEasingCurve>

#include <functional>

class QObject;

namespace tellumo::app {

class QuillonAnimatedValue;

namespace vehicles {

// How long and along which curve one of the wizard's looks changes.
struct LookMotion {
  int durationMs = 0;
  QEasingCurve curve;
};

// A progress dot filling in or emptying.
[[nodiscard]] LookMotion stepDotMotion();
// A region chip taking or giving up the highlight.
[[nodiscard]] LookMotion regionChipMotion();
// A check box and its row being ticked or unticked.
[[nodiscard]] LookMotion checkBoxMotion();
// A photo or document row turning green once its picture is there, or back.
[[nodiscard]] LookMotion captureRowMotion();

// The wizard builds its views anew on every change, so a look that changes starts from the
// one shown before: `apply` gets the share of the "on" look, at once for `wasOn`, then eased
// to `on`. The animation belongs to `owner` and is named "look_motion".
QuillonAnimatedValue* blendLook(QObject* owner, bool wasOn, bool on, const LookMotion& motion,
                                std::function<void(double)> apply);

}  // namespace vehicles
}  // namespace tellumo::app
