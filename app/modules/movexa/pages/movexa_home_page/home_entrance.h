#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace tellumo::app {

// Holds one section of the Home tab while it enters: it fades in, slides `offset` pixels into
// place and grows from 95 % to full size during its share [start, start + span] of the
// driving animation's 0..1. Before that share it is invisible; once through, it draws plainly.
class EntranceBox final : public QWidget {
  Q_OBJECT
 public:
  EntranceBox(QWidget* child, QVariantAnimation* driver, double start, double span, double offset,
              QWidget* parent = nullptr);

  // The section's own progress, 0 to 1.
  [[nodiscard]] double progress() const { return _progress; }

 private:
  void follow(double driverValue);

  QPointer<QVariantAnimation> _driver;
  double _start;
  double _span;
  double _offset;
  double _progress = 1;
};

}  // namespace tellumo::app
