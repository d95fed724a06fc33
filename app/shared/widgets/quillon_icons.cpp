#include "shared/widgets/quillon_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tellumo::app {

namespace {

QPainterPath strokeGlyph(QuillonGlyph glyph) {
  QPainterPath p;
  switch (glyph) {
    case QuillonGlyph::Check:
      p.moveTo(5, 12.5);
      p.lineTo(10, 17.5);
      p.lineTo(19, 7);
      break;
    case QuillonGlyph::Close:
      p.moveTo(6.5, 6.5);
      p.lineTo(17.5, 17.5);
      p.moveTo(17.5, 6.5);
      p.lineTo(6.5, 17.5);
      break;
    case QuillonGlyph::ChevronRight:
      p.moveTo(9, 5.5);
      p.lineTo(15.5, 12);
      p.lineTo(9, 18.5);
      break;
    case QuillonGlyph::ChevronLeft:
      p.moveTo(15, 5.5);
      p.lineTo(8.5, 12);
      p.lineTo(15, 18.5);
      break;
    case QuillonGlyph::Plus:
      p.moveTo(12, 5);
      p.lineTo(12, 19);
      p.moveTo(5, 12);
      p.lineTo(19, 12);
      break;
    case QuillonGlyph::Search:
      p.addEllipse(QPointF(10.5, 10.5), 6, 6);
      p.moveTo(15, 15);
      p.lineTo(20, 20);
      break;
    case QuillonGlyph::Mail:
      p.addRoundedRect(QRectF(3.5, 5.5, 17, 13), 2.5, 2.5);
      p.moveTo(4.5, 7);
      p.lineTo(12, 13);
      p.lineTo(19.5, 7);
      break;
    case QuillonGlyph::Person:
      p.addEllipse(QPointF(12, 8), 4, 4);
      p.moveTo(4.5, 20);
      p.cubicTo(5.5, 15.5, 8.5, 14, 12, 14);
      p.cubicTo(15.5, 14, 18.5, 15.5, 19.5, 20);
      break;
    case QuillonGlyph::Trash:
      p.moveTo(4.5, 7);
      p.lineTo(19.5, 7);
      p.moveTo(9.5, 7);
      p.lineTo(10, 4.5);
      p.lineTo(14, 4.5);
      p.lineTo(14.5, 7);
      p.moveTo(6.5, 7);
      p.lineTo(7.5, 19.5);
      p.lineTo(16.5, 19.5);
      p.lineTo(17.5, 7);
      break;
    case QuillonGlyph::Bell:
      p.moveTo(6, 17);
      p.lineTo(6, 11);
      p.cubicTo(6, 7.5, 8.5, 5, 12, 5);
      p.cubicTo(15.5, 5, 18, 7.5, 18, 11);
      p.lineTo(18, 17);
      p.lineTo(19.5, 17);
      p.lineTo(4.5, 17);
      p.moveTo(10, 20);
      p.lineTo(14, 20);
      break;
    default:
      break;
  }
  return p;
}

QPainterPath fillGlyph(QuillonGlyph glyph) {
  QPainterPath p;
  switch (glyph) {
    case QuillonGlyph::Eye:
    case QuillonGlyph::EyeSlash: {
      QPainterPath eye;
      eye.moveTo(2, 12);
      eye.cubicTo(5, 6.5, 8.5, 5, 12, 5);
      eye.cubicTo(15.5, 5, 19, 6.5, 22, 12);
      eye.cubicTo(19, 17.5, 15.5, 19, 12, 19);
      eye.cubicTo(8.5, 19, 5, 17.5, 2, 12);
      QPainterPath pupil;
      pupil.addEllipse(QPointF(12, 12), 3.2, 3.2);
      p = eye.subtracted(pupil);
      QPainterPath dot;
      dot.addEllipse(QPointF(12, 12), 1.6, 1.6);
      p = p.united(dot);
      if (glyph == QuillonGlyph::EyeSlash) {
        // Cut a gap along the slash so the bar reads against the eye.
        QPainterPathStroker gap;
        gap.setWidth(4.2);
        QPainterPath line;
        line.moveTo(3.5, 3.5);
        line.lineTo(20.5, 20.5);
        p = p.subtracted(gap.createStroke(line));
        QPainterPathStroker bar;
        bar.setWidth(2);
        bar.setCapStyle(Qt::RoundCap);
        p = p.united(bar.createStroke(line));
      }
      break;
    }
    case QuillonGlyph::Settings: {
      // A gear: a ring with eight square-ended teeth.
      QPainterPath gear;
      gear.addEllipse(QPointF(12, 12), 6.6, 6.6);
      for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(12, 12);
        t.rotate(i * 45);
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-1.7, -9.6, 3.4, 4.5), 0.8, 0.8);
        gear = gear.united(t.map(tooth));
      }
      QPainterPath hole;
      hole.addEllipse(QPointF(12, 12), 2.9, 2.9);
      p = gear.subtracted(hole);
      break;
    }
    case QuillonGlyph::Lock:
      p.addRoundedRect(QRectF(5, 10.5, 14, 10), 2.5, 2.5);
      {
        QPainterPath shackle;
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 8);
        shackle.cubicTo(8, 5.5, 9.8, 3.8, 12, 3.8);
        shackle.cubicTo(14.2, 3.8, 16, 5.5, 16, 8);
        shackle.lineTo(16, 10.5);
        QPainterPathStroker s;
        s.setWidth(2);
        p = p.united(s.createStroke(shackle));
      }
      break;
    default:
      break;
  }
  return p;
}

}  // namespace

void paintQuillonGlyph(QPainter& painter, QuillonGlyph glyph, const QRectF& box,
                       const QColor& color) {
  if (glyph == QuillonGlyph::None || box.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  painter.scale(box.width() / 24.0, box.height() / 24.0);
  const QPainterPath filled = fillGlyph(glyph);
  if (!filled.isEmpty()) {
    painter.fillPath(filled, color);
  } else {
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(strokeGlyph(glyph));
  }
  painter.restore();
}

void paintQuillonIcon(QPainter& painter, const QuillonIcon& icon, const QPointF& centre,
                      double defaultSize, const QColor& defaultColor) {
  const double size = icon.size.value_or(defaultSize);
  const QRectF box(centre.x() - size / 2, centre.y() - size / 2, size, size);
  if (!icon.icon.isNull()) {
    icon.icon.paint(&painter, box.toAlignedRect());
    return;
  }
  paintQuillonGlyph(painter, icon.glyph, box, icon.color.value_or(defaultColor));
}

}  // namespace tellumo::app
