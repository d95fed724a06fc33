#pragma once
// The small pickup/delivery mark of a route line: a 10-pixel dot (or rounded square) in a
// 12-pixel box, so it lines up with the text beside it.
#include <QPainter>
#include <QWidget>

namespace tellumo::app {

class RouteDot final : public QWidget {
 public:
  explicit RouteDot(QColor colour, bool square = false)
      : _colour(std::move(colour)), _square(square) {
    setFixedSize(12, 12);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_colour);
    if (_square) {
      p.drawRoundedRect(QRectF(1, 1, 10, 10), 2.5, 2.5);
    } else {
      p.drawEllipse(QRectF(1, 1, 10, 10));
    }
  }

 private:
  QColor _colour;
  bool _square;
};

}  // namespace tellumo::app
