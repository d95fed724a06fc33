#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;

namespace tellumo::app {

// A real that eases to each new target from wherever it is now. A reversal midway takes
// only the share of the duration that is left to travel, so a short tap grows back quickly.
class QuillonAnimatedValue final : public QObject {
  Q_OBJECT
 public:
  QuillonAnimatedValue(double initial, int durationMs, QEasingCurve curve, QObject* parent);

  [[nodiscard]] double value() const { return _value; }
  [[nodiscard]] double target() const { return _target; }
  [[nodiscard]] bool isRunning() const;
  void setTarget(double target);
  // Jumps without animating (first show, tests).
  void setValue(double value);
  void setDurationMs(int ms) { _durationMs = ms; }
  [[nodiscard]] int durationMs() const { return _durationMs; }
  [[nodiscard]] const QEasingCurve& curve() const { return _curve; }
  // Distance-proportional durations suit 0..1 controllers; colour blends want the full time.
  void setProportional(bool on) { _proportional = on; }

 signals:
  void changed(double value);

 private:
  QVariantAnimation* _anim;
  double _value;
  double _target;
  double _from = 0;
  int _durationMs;
  bool _proportional = false;
  QEasingCurve _curve;
};

[[nodiscard]] QColor lerpColor(const QColor& a, const QColor& b, double t);

}  // namespace tellumo::app
