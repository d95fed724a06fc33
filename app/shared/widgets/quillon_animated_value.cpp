/*
 * Eases a number towards a target and reports it through changed. The inner animation is only a
 * clock from 0 to 1; each tick mixes _from and _target through the curve into _value. lerpColor
 * stands apart and blends two colours by a share.
 */
#include "shared/widgets/quillon_animated_value.h"

#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tellumo::app {

QuillonAnimatedValue::QuillonAnimatedValue(double initial, int durationMs, QEasingCurve curve,
                                           QObject* parent)
    : QObject(parent),
      _anim(new QVariantAnimation(this)),
      _value(initial),
      _target(initial),
      _durationMs(durationMs),
      _curve(std::move(curve)) {
  _anim->setStartValue(0.0);
  _anim->setEndValue(1.0);
  connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double p = v.toDouble();
    _value = _from + (_target - _from) * _curve.valueForProgress(p);
    emit changed(_value);
  });
}

bool QuillonAnimatedValue::isRunning() const {
  return _anim->state() == QAbstractAnimation::Running;
}

void QuillonAnimatedValue::setTarget(double target) {
  // Repeating the target already under way must not restart the run.
  if (target == _target && (isRunning() || _value == target)) return;
  _anim->stop();
  _from = _value;
  _target = target;
  int ms = _durationMs;
  // With 200 ms, going back from 0.3 to 0 takes 60 ms; distances above 1 take the full time.
  if (_proportional)
    ms = static_cast<int>(std::lround(_durationMs * std::min(1.0, std::abs(target - _from))));
  if (ms <= 0 || _from == target) {
    _value = target;
    emit changed(_value);
    return;
  }
  _anim->setDuration(ms);
  _anim->start();
}

void QuillonAnimatedValue::setValue(double value) {
  _anim->stop();
  // Moving all three together makes a later setTarget with this value do nothing.
  _from = _target = _value = value;
  emit changed(_value);
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  // Keeps the channels in range when an overshooting curve supplies t.
  t = std::clamp(t, 0.0, 1.0);
  const auto mix = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
  QColor out;
  out.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
              mix(a.alphaF(), b.alphaF()));
  return out;
}

}  // namespace tellumo::app

#include "moc_quillon_animated_value.cpp"
