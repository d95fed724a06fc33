/*
 * Holds the timing of the wizard's look changes and starts the animation that carries one look
 * over to the next.
 */
#include "modules/movexa/pages/movexa_account_page/vehicles/wizard_motion.h"

#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_bottom_sheet_easing.h"

namespace tellumo::app::vehicles {

LookMotion stepDotMotion() { return {300, sheet_easing::bezier(0.645, 0.045, 0.355, 1)}; }

LookMotion regionChipMotion() { return {200, sheet_easing::easeOut()}; }

LookMotion checkBoxMotion() { return {200, QEasingCurve(QEasingCurve::Linear)}; }

LookMotion captureRowMotion() { return {200, QEasingCurve(QEasingCurve::Linear)}; }

QuillonAnimatedValue* blendLook(QObject* owner, bool wasOn, bool on, const LookMotion& motion,
                                std::function<void(double)> apply) {
  auto* value = new QuillonAnimatedValue(wasOn ? 1.0 : 0.0, motion.durationMs, motion.curve, owner);
  value->setObjectName(QStringLiteral("look_motion"));
  // The connection has to be in place before `setTarget`, so that `apply` hears the changes that
  // follow. The direct call then paints the starting share, 1.0 or 0.0, before the target is set.
  QObject::connect(value, &QuillonAnimatedValue::changed, owner, apply);
  apply(value->value());
  value->setTarget(on ? 1.0 : 0.0);
  return value;
}

}  // namespace tellumo::app::vehicles
