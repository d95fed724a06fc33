#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace tellumo::app {

// The completion mark: a green disc and a white check drawn up to `progress` (0 to 1): the
// first leg over the first half, the second over the second.
class CheckmarkPainter final {
 public:
  explicit CheckmarkPainter(double progress) : _progress(progress) {}
  void paint(QPainter& painter, QSizeF size) const;
  [[nodiscard]] bool shouldRepaint(const CheckmarkPainter& previous) const {
    return previous._progress != _progress;
  }
  [[nodiscard]] double progress() const { return _progress; }

 private:
  double _progress;
};

// The pickup stop's marker: a solid triangle with rounded corners over a soft shadow of its own
// colour. The shadow is blurred once per size and colour and kept.
class NavSolidTrianglePainter final {
 public:
  explicit NavSolidTrianglePainter(QColor color) : _color(std::move(color)) {}
  void paint(QPainter& painter, QSizeF size);
  [[nodiscard]] bool shouldRepaint(const NavSolidTrianglePainter& previous) const {
    return previous._color != _color;
  }
  // The outline for a canvas of `size`: apex at the top middle, corners rounded by 4 px.
  [[nodiscard]] static QPainterPath outline(QSizeF size);

 private:
  QColor _color;
  QSizeF _shadowSize;
  QImage _shadow;
  QPointF _shadowAt;
};

}  // namespace tellumo::app
