/*
 * Turns a glyph value and a colour into a QIcon that is drawn afresh as strokes whenever it is
 * needed, so no bitmap is stored. The factory function hands a new icon engine to the QIcon; when
 * Qt asks for output, the engine maps a 24-unit grid onto the target rectangle, sets the pen, and
 * lets one switch build and stroke the outline. Requests for a pixmap go through the same painting
 * code on a transparent pixmap. The engine keeps just the glyph and the colour, so copies are
 * cheap and independent.
 */
#include "auth/pages/register/register_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tellumo::app {

namespace {

// Paths on a 24-unit grid, stroked at 1.7 units.
void drawGlyph(QPainter& p, RegisterGlyph glyph) {
  QPainterPath path;
  switch (glyph) {
    case RegisterGlyph::At:
      path.addEllipse(QPointF(12, 12), 3.5, 3.5);
      // Starts a new subpath; without it the next line would be joined to the circle's rim.
      path.moveTo(15.5, 8.5);
      path.lineTo(15.5, 13.5);
      path.cubicTo(15.5, 16.5, 20.5, 16.5, 20.5, 12);
      // The arc begins at angle 0 of a circle of radius 8.5 around (12, 12), which is (20.5, 12),
      // exactly where the curve before it ended, so no joining line appears. A negative sweep runs
      // clockwise: 300 degrees pass the bottom, the left and the top and leave a gap at the upper
      // right.
      path.arcTo(QRectF(3.5, 3.5, 17, 17), 0, -300);
      break;
    case RegisterGlyph::Person:
      path.addEllipse(QPointF(12, 8), 3.8, 3.8);
      path.moveTo(4.5, 20.5);
      path.cubicTo(5, 15, 19, 15, 19.5, 20.5);
      break;
    case RegisterGlyph::PersonCircle:
      path.addEllipse(QPointF(12, 12), 9.5, 9.5);
      path.addEllipse(QPointF(12, 10), 3.2, 3.2);
      path.moveTo(6.3, 18.6);
      path.cubicTo(7.5, 14.5, 16.5, 14.5, 17.7, 18.6);
      break;
    case RegisterGlyph::Persons:
      path.addEllipse(QPointF(9, 8.5), 3.2, 3.2);
      path.moveTo(2.5, 19.5);
      path.cubicTo(3, 14.5, 15, 14.5, 15.5, 19.5);
      path.addEllipse(QPointF(16.5, 8), 2.6, 2.6);
      path.moveTo(17, 13.6);
      path.cubicTo(19.5, 13.8, 21.3, 15.8, 21.5, 18.5);
      break;
    case RegisterGlyph::Rider:
      // A delivery scooter: two wheels, the deck and steering column, the rider and the box.
      path.addEllipse(QPointF(6, 17.5), 2.6, 2.6);
      path.addEllipse(QPointF(18.5, 17.5), 2.6, 2.6);
      path.moveTo(8.6, 17.5);
      path.lineTo(14.5, 17.5);
      path.lineTo(16.8, 8.5);
      path.lineTo(19.5, 8.5);
      path.addEllipse(QPointF(11, 4.8), 1.8, 1.8);
      path.moveTo(11, 7.2);
      path.lineTo(10.2, 12.5);
      path.lineTo(14, 12.5);
      path.moveTo(10.6, 9.5);
      path.lineTo(15.8, 9.5);
      path.addRoundedRect(QRectF(2.8, 9.2, 5.2, 4.6), 1, 1);
      break;
    case RegisterGlyph::Mail:
    case RegisterGlyph::MailBadge:
      path.addRoundedRect(QRectF(3, 5.5, 18, 13), 2.5, 2.5);
      path.moveTo(3.5, 7);
      path.lineTo(12, 13);
      path.lineTo(20.5, 7);
      // Both mail glyphs share the envelope; the badge is a circle centred just inside its top
      // right corner.
      if (glyph == RegisterGlyph::MailBadge) path.addEllipse(QPointF(19.5, 5.5), 2.5, 2.5);
      break;
    case RegisterGlyph::Calendar:
      path.addRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
      path.moveTo(3.5, 10);
      path.lineTo(20.5, 10);
      path.moveTo(8, 3);
      path.lineTo(8, 7);
      path.moveTo(16, 3);
      path.lineTo(16, 7);
      break;
    case RegisterGlyph::Briefcase:
      path.addRoundedRect(QRectF(3, 7.5, 18, 12.5), 2.5, 2.5);
      path.addRoundedRect(QRectF(8.5, 4, 7, 3.5), 1.2, 1.2);
      path.moveTo(3, 12.5);
      path.lineTo(21, 12.5);
      break;
    case RegisterGlyph::Document:
      path.moveTo(6, 3);
      path.lineTo(14, 3);
      path.lineTo(19, 8);
      path.lineTo(19, 21);
      path.lineTo(6, 21);
      path.closeSubpath();
      path.moveTo(9, 12);
      path.lineTo(16, 12);
      path.moveTo(9, 16);
      path.lineTo(16, 16);
      break;
    case RegisterGlyph::Globe:
      path.addEllipse(QPointF(12, 12), 9, 9);
      path.addEllipse(QPointF(12, 12), 4, 9);
      path.moveTo(3, 12);
      path.lineTo(21, 12);
      break;
    case RegisterGlyph::Pin:
      path.moveTo(12, 21.5);
      path.cubicTo(5, 14, 5, 10, 5, 9.5);
      // Runs clockwise over the top from (5, 9.5) to (19, 9.5). Both ends coincide with the
      // neighbouring curves, so moving one of these points means moving the others too.
      path.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
      path.cubicTo(19, 10, 19, 14, 12, 21.5);
      path.addEllipse(QPointF(12, 9.5), 2.6, 2.6);
      break;
    case RegisterGlyph::Phone:
      path.addRoundedRect(QRectF(7, 2.5, 10, 19), 2.5, 2.5);
      path.moveTo(11, 18.5);
      path.lineTo(13, 18.5);
      break;
    case RegisterGlyph::Buildings:
      path.addRect(QRectF(3.5, 6, 9, 15));
      path.addRect(QRectF(12.5, 10.5, 8, 10.5));
      for (double y : {9.5, 13.0, 16.5}) {
        path.moveTo(6.5, y);
        path.lineTo(9.5, y);
      }
      break;
    case RegisterGlyph::ShieldCheck:
      path.moveTo(12, 2.5);
      path.lineTo(20, 5.5);
      path.cubicTo(20, 13, 17, 18.5, 12, 21.5);
      path.cubicTo(7, 18.5, 4, 13, 4, 5.5);
      path.closeSubpath();
      path.moveTo(8.5, 12);
      path.lineTo(11, 14.5);
      path.lineTo(15.5, 9.5);
      break;
    case RegisterGlyph::ChevronDown:
      path.moveTo(6, 9);
      path.lineTo(12, 15);
      path.lineTo(18, 9);
      break;
    case RegisterGlyph::ChevronLeft:
      path.moveTo(15, 5);
      path.lineTo(8, 12);
      path.lineTo(15, 19);
      break;
    case RegisterGlyph::Check:
      path.moveTo(5, 12.5);
      path.lineTo(10, 17.5);
      path.lineTo(19, 7);
      break;
    case RegisterGlyph::CheckCircle:
      path.addEllipse(QPointF(12, 12), 9.5, 9.5);
      path.moveTo(7.8, 12.3);
      path.lineTo(10.8, 15.3);
      path.lineTo(16.4, 8.9);
      break;
    case RegisterGlyph::Cross:
      path.moveTo(6, 6);
      path.lineTo(18, 18);
      path.moveTo(18, 6);
      path.lineTo(6, 18);
      break;
  }
  // Uses the pen and brush the caller has set. The brush has to be empty, since a filled path
  // would also close and fill open outlines such as the shoulders or the chevrons.
  p.drawPath(path);
}

class GlyphEngine final : public QIconEngine {
 public:
  GlyphEngine(RegisterGlyph glyph, QColor color) : _glyph(glyph), _color(std::move(color)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    // The painter belongs to the caller, so its transform, pen and brush are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Moving before scaling keeps the offset in the caller's units; the other way round it would
    // be multiplied by the scale as well.
    painter->translate(rect.topLeft());
    // The pen width scales along: in a 48 px square the factor is 2 and the 1.7 stroke becomes 3.4
    // px wide. A rectangle that is not square stretches the glyph.
    painter->scale(rect.width() / 24.0, rect.height() / 24.0);
    QPen pen(_color, 1.7);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    drawGlyph(*painter, _glyph);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    // A new pixmap has undefined contents, so it is cleared before the strokes go on.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }

  // QIcon calls this when it needs an engine of its own; the caller owns the result.
  QIconEngine* clone() const override { return new GlyphEngine(_glyph, _color); }

 private:
  RegisterGlyph _glyph;
  QColor _color;
};

}  // namespace

QIcon registerIcon(RegisterGlyph glyph, const QColor& color) {
  // The QIcon takes ownership of the engine. Mode and state are ignored when painting, so a
  // disabled icon keeps the given colour.
  return QIcon(new GlyphEngine(glyph, color));
}

}  // namespace tellumo::app
