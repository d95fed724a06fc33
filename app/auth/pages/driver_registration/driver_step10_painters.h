#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace tellumo::app {

// The white check mark that draws itself in the green disc: from A over B to C as the progress
// runs from 0 to 1.
class CheckMarkPainter final {
 public:
  CheckMarkPainter(double progress, QColor color = Qt::white)
      : _progress(progress), _color(std::move(color)) {}

  void paint(QPainter& painter, const QSizeF& size) const;
  [[nodiscard]] bool shouldRepaint(const CheckMarkPainter& old) const {
    return old._progress != _progress;
  }
  [[nodiscard]] double progress() const { return _progress; }

  // The points the stroke passes through, drawn in order (two or three of them).
  [[nodiscard]] static QList<QPointF> strokePoints(double progress, const QSizeF& size);

 private:
  double _progress;
  QColor _color;
};

// Fifty pieces of confetti that fall from 50 above the top edge to 100 below the bottom edge
// while turning twice. Every paint starts the same seeded generator, so a piece keeps its
// place, colour and angle from frame to frame and from showing to showing.
class ConfettiPainter final {
 public:
  static constexpr int kPieces = 50;
  static constexpr unsigned kSeed = 42;

  ConfettiPainter(double animation, bool isLightMode)
      : _animation(animation), _isLightMode(isLightMode) {}

  void paint(QPainter& painter, const QSizeF& size) const;
  [[nodiscard]] bool shouldRepaint(const ConfettiPainter& old) const {
    return old._animation != _animation;
  }

  struct Piece {
    QPointF centre;
    double angle;  // radians
    QColor color;
  };
  [[nodiscard]] QList<Piece> pieces(const QSizeF& size) const;

 private:
  double _animation;
  bool _isLightMode;
};

}  // namespace tellumo::app
