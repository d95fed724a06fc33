/*
 * Builds vector outlines for icons as QPainterPath objects on a 24-unit grid with y growing
 * downwards. The small helpers append lines, arcs and arrow heads to a path passed by reference,
 * while the shape helpers return whole contours that the outlined and solid forms of a glyph
 * share. deliveryStrokeGlyph yields line work, much of it open, for a pen; deliveryFillGlyph
 * yields closed areas for a brush, turning lines into areas where it needs them. The two handle
 * separate sets of glyphs, and each returns an empty path for a glyph outside its own set. No
 * state is kept between calls, and pen width and colour are not part of the result.
 */
#include "shared/widgets/quillon_icons_delivery.h"

#include <QTransform>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace tellumo::app {

namespace {

// Appends the points as a new subpath, so repeated calls on one path stay unconnected. The list
// must hold at least one point, because the first is read before the loop checks for the end.
void deliveryPolyline(QPainterPath& p, std::initializer_list<QPointF> points, bool close = false) {
  auto it = points.begin();
  p.moveTo(*it);
  for (++it; it != points.end(); ++it) p.lineTo(*it);
  if (close) p.closeSubpath();
}

void deliveryLine(QPainterPath& p, QPointF from, QPointF to) {
  p.moveTo(from);
  p.lineTo(to);
}

// Angles are in degrees the way Qt measures arcs: 0 at three o'clock, positive counter-clockwise.
// Moving to the start first keeps arcTo from drawing a joining line from wherever the path last
// ended.
void deliveryArc(QPainterPath& p, const QRectF& bounds, double start, double sweep) {
  p.arcMoveTo(bounds, start);
  p.arcTo(bounds, start, sweep);
}

// Two short arms behind `tip`, for a line heading `headingDegrees` (screen angle, 0 = right,
// growing clockwise).
void deliveryArrowHead(QPainterPath& p, QPointF tip, double headingDegrees) {
  constexpr double kArm = 3.2;
  // Turns the heading round to point back along the line; each arm then leaves the tip 0.7 radians
  // (about 40 degrees) to one side. A tip at (18.5, 8.5) with heading 0 gets arms ending near
  // (16.05, 6.44) and (16.05, 10.56).
  const double back = (headingDegrees + 180) * std::numbers::pi / 180;
  for (const double spread : {-0.7, 0.7}) {
    p.moveTo(tip);
    p.lineTo(tip.x() + kArm * std::cos(back + spread), tip.y() + kArm * std::sin(back + spread));
  }
}

// The end of an arc drawn by deliveryArc with a head that follows its direction of travel.
void deliveryArcWithHead(QPainterPath& p, const QRectF& bounds, double start, double sweep) {
  deliveryArc(p, bounds, start, sweep);
  const double end = (start + sweep) * std::numbers::pi / 180;
  const QPointF c = bounds.center();
  // The radius comes from the width alone, so `bounds` must be square for the head to land on the
  // end of the arc.
  const double r = bounds.width() / 2;
  // The sine is subtracted because arc angles grow counter-clockwise while y grows downwards. For
  // bounds (4.5, 4.5, 15, 15), start 40 and sweep 290, the end is at 330 degrees and the tip at
  // about (18.5, 15.75).
  const QPointF tip(c.x() + r * std::cos(end), c.y() - r * std::sin(end));
  // Counter-clockwise travel (positive sweep) moves along (-sin, -cos) on screen.
  const double sign = sweep >= 0 ? 1 : -1;
  const double dx = -std::sin(end) * sign;
  const double dy = -std::cos(end) * sign;
  // Converts the direction to the clockwise screen angle that deliveryArrowHead expects. In the
  // 330-degree example dx is 0.5 and dy about -0.87, which gives -60: up and to the right.
  deliveryArrowHead(p, tip, std::atan2(dy, dx) * 180 / std::numbers::pi);
}

// Ten corners 36 degrees apart, alternating between the outer and inner radius, starting at the
// top. The centre sits at y 12.8 because the lower points reach less far than the top one: the
// star spans y from 3.3 to about 20.5, nearly even around 12.
QPainterPath deliveryStar() {
  QPainterPath p;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? 9.5 : 4.1;
    const double a = (-90 + i * 36) * std::numbers::pi / 180;
    const QPointF point(12 + r * std::cos(a), 12.8 + r * std::sin(a));
    if (i == 0) {
      p.moveTo(point);
    } else {
      p.lineTo(point);
    }
  }
  p.closeSubpath();
  return p;
}

QPainterPath deliveryDollar() {
  QPainterPath p;
  p.moveTo(16.5, 7.5);
  p.cubicTo(15.7, 5.8, 14, 5, 12, 5);
  p.cubicTo(9.2, 5, 7.5, 6.5, 7.5, 8.6);
  p.cubicTo(7.5, 13, 16.5, 11, 16.5, 15.4);
  p.cubicTo(16.5, 17.6, 14.6, 19, 12, 19);
  p.cubicTo(9.9, 19, 8.1, 18.2, 7.3, 16.4);
  // The bar starts its own subpath, so it is not joined to the end of the S curve.
  deliveryLine(p, {12, 2.5}, {12, 21.5});
  return p;
}

// Walls and floor, left open at the top because the roof line drawn by the House case passes just
// above the wall ends.
QPainterPath deliveryHouseOutline() {
  QPainterPath p;
  deliveryPolyline(p, {{5.5, 10}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 10}});
  return p;
}

// The corners at x 9 and x 15 are where the creases run. Both map glyphs draw creases between
// these same points, so a corner moved here has to be moved there too.
QPainterPath deliveryFoldedMap() {
  QPainterPath p;
  deliveryPolyline(
      p, {{3, 6}, {9, 3.5}, {15, 6}, {21, 3.5}, {21, 18}, {15, 20.5}, {9, 18}, {3, 20.5}}, true);
  return p;
}

QPainterPath deliveryCube() {
  QPainterPath p;
  deliveryPolyline(p, {{12, 2.5}, {20.5, 7}, {20.5, 17}, {12, 21.5}, {3.5, 17}, {3.5, 7}}, true);
  return p;
}

// The three inner edges meeting at the front corner (12, 11.5). Their outer ends are corners of
// deliveryCube, so the two shapes must change together.
QPainterPath deliveryCubeEdges() {
  QPainterPath p;
  deliveryPolyline(p, {{3.5, 7}, {12, 11.5}, {20.5, 7}});
  deliveryLine(p, {12, 11.5}, {12, 21.5});
  return p;
}

// Turns a line into the area a round pen of this width would cover, half the width on each side,
// so that it can be filled, united or subtracted.
QPainterPath deliveryStroked(const QPainterPath& line, double width) {
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  return stroker.createStroke(line);
}

}  // namespace

QPainterPath deliveryStrokeGlyph(QuillonGlyph glyph) {
  QPainterPath p;
  switch (glyph) {
    case QuillonGlyph::House:
      deliveryPolyline(p, {{3, 11.5}, {12, 3.5}, {21, 11.5}});
      // addPath keeps the roof already drawn; assigning to `p`, as the cases that begin with a
      // shared contour do, would discard it.
      p.addPath(deliveryHouseOutline());
      deliveryPolyline(p, {{10, 20.5}, {10, 15}, {14, 15}, {14, 20.5}});
      break;
    case QuillonGlyph::Map:
      p = deliveryFoldedMap();
      deliveryLine(p, {9, 3.5}, {9, 18});
      deliveryLine(p, {15, 6}, {15, 20.5});
      break;
    case QuillonGlyph::CubeBox:
      p = deliveryCube();
      p.addPath(deliveryCubeEdges());
      break;
    case QuillonGlyph::Conversation:
      p.addRoundedRect(QRectF(2.5, 3.5, 13, 9.5), 3, 3);
      deliveryPolyline(p, {{6, 13}, {5, 16.5}, {9.5, 13}});
      // The rear bubble is an open line: it starts on the front bubble's right edge (2.5 + 13 =
      // 15.5) and stops at y 15.8, below the front bubble's bottom at 13, so the front one appears
      // to cover it.
      p.moveTo(15.5, 8.5);
      p.lineTo(18.5, 8.5);
      p.cubicTo(20.2, 8.5, 21.5, 9.8, 21.5, 11.5);
      p.lineTo(21.5, 15);
      p.cubicTo(21.5, 16.7, 20.2, 18, 18.5, 18);
      p.lineTo(18, 18);
      p.lineTo(18.5, 21);
      p.lineTo(14.8, 18);
      p.lineTo(12.5, 18);
      p.cubicTo(11, 18, 9.8, 17, 9.5, 15.8);
      break;
    case QuillonGlyph::Lorry:
      p.addRoundedRect(QRectF(2.5, 6, 12, 10.5), 1, 1);
      deliveryPolyline(p, {{14.5, 9}, {18.5, 9}, {21.5, 12.5}, {21.5, 16.5}, {19.3, 16.5}});
      // The underside breaks around the front wheel: 17.5 plus and minus its radius 1.8 gives
      // 19.3, where the cab line ends, and 15.7, where this one starts. It stops at 8.8, the right
      // side of the rear wheel.
      deliveryLine(p, {15.7, 16.5}, {8.8, 16.5});
      p.addEllipse(QPointF(7, 18), 1.8, 1.8);
      p.addEllipse(QPointF(17.5, 18), 1.8, 1.8);
      break;
    case QuillonGlyph::Bus:
      p.addRoundedRect(QRectF(4, 3, 16, 15), 2.5, 2.5);
      deliveryLine(p, {4, 11}, {20, 11});
      deliveryLine(p, {7, 18}, {7, 20.5});
      deliveryLine(p, {17, 18}, {17, 20.5});
      p.addEllipse(QPointF(7.8, 14.5), 0.6, 0.6);
      p.addEllipse(QPointF(16.2, 14.5), 0.6, 0.6);
      break;
    case QuillonGlyph::Box:
      deliveryPolyline(p, {{2.5, 3.5}, {21.5, 3.5}, {21.5, 8}, {2.5, 8}}, true);
      deliveryPolyline(p, {{4, 8}, {4, 20.5}, {20, 20.5}, {20, 8}});
      deliveryLine(p, {10, 12}, {14, 12});
      break;
    case QuillonGlyph::Dollar:
      p = deliveryDollar();
      break;
    case QuillonGlyph::DollarCircle: {
      p.addEllipse(QPointF(12, 12), 9.5, 9.5);
      QTransform t;
      // QTransform applies the last call to a point first: the centre moves to the origin, the
      // shape shrinks, then it moves back. The bar's ends at y 2.5 and 21.5 thus become about 6.5
      // and 17.5, inside the ring.
      t.translate(12, 12);
      t.scale(0.58, 0.58);
      t.translate(-12, -12);
      p.addPath(t.map(deliveryDollar()));
      break;
    }
    case QuillonGlyph::Gavel: {
      QPainterPath head;
      // The head is built around the origin so that the rotation turns it about its own centre
      // before it is moved to (9.5, 9.5). Turned by -45 it points up to the right, at right angles
      // to the handle.
      head.addRoundedRect(QRectF(-5.5, -2.6, 11, 5.2), 1, 1);
      QTransform t;
      t.translate(9.5, 9.5);
      t.rotate(-45);
      p.addPath(t.map(head));
      deliveryLine(p, {12, 12}, {20, 20});
      deliveryLine(p, {3, 21}, {11, 21});
      break;
    }
    case QuillonGlyph::Star:
      p = deliveryStar();
      break;
    case QuillonGlyph::BarChart:
      deliveryLine(p, {6, 20}, {6, 13});
      deliveryLine(p, {12, 20}, {12, 5});
      deliveryLine(p, {18, 20}, {18, 10});
      break;
    case QuillonGlyph::Loop:
      deliveryArcWithHead(p, QRectF(4.5, 4.5, 15, 15), 40, 290);
      break;
    case QuillonGlyph::ArrowUpRight:
      deliveryLine(p, {6, 18}, {18, 6});
      deliveryPolyline(p, {{9, 6}, {18, 6}, {18, 15}});
      break;
    case QuillonGlyph::ArrowDownRight:
      deliveryLine(p, {6, 6}, {18, 18});
      deliveryPolyline(p, {{18, 9}, {18, 18}, {9, 18}});
      break;
    case QuillonGlyph::CreditCard:
      p.addRoundedRect(QRectF(2.5, 5, 19, 14), 2.5, 2.5);
      deliveryLine(p, {2.5, 9.5}, {21.5, 9.5});
      deliveryLine(p, {6, 15}, {10, 15});
      break;
    case QuillonGlyph::Snowflake:
      for (int i = 0; i < 3; ++i) {
        // Three full diameters make six arms. For i = 1 the offset is about (4.5, 7.8), giving a
        // line from (7.5, 4.2) to (16.5, 19.8).
        const double a = i * 60.0 * 3.14159265358979 / 180.0;
        const QPointF d(9 * std::cos(a), 9 * std::sin(a));
        deliveryLine(p, QPointF(12, 12) - d, QPointF(12, 12) + d);
      }
      deliveryPolyline(p, {{10, 4.5}, {12, 6.5}, {14, 4.5}});
      deliveryPolyline(p, {{10, 19.5}, {12, 17.5}, {14, 19.5}});
      break;
    case QuillonGlyph::Drop:
      p.moveTo(12, 3);
      // The first control point lies on the tip itself, so the side leaves it straight towards the
      // second one and the top stays pointed.
      p.cubicTo(12, 3, 5.5, 10.5, 5.5, 14.5);
      p.cubicTo(5.5, 18.3, 8.4, 21, 12, 21);
      p.cubicTo(15.6, 21, 18.5, 18.3, 18.5, 14.5);
      p.cubicTo(18.5, 10.5, 12, 3, 12, 3);
      break;
    case QuillonGlyph::Thermometer:
      p.addRoundedRect(QRectF(10, 3, 4, 12), 2, 2);
      p.addEllipse(QPointF(12, 17.5), 3.5, 3.5);
      deliveryLine(p, {12, 8}, {12, 15});
      break;
    case QuillonGlyph::PaperPlane:
      deliveryPolyline(p, {{3, 11}, {21, 3}, {14, 21}, {11, 13}}, true);
      deliveryLine(p, {11, 13}, {21, 3});
      break;
    case QuillonGlyph::Branch:
      p.addEllipse(QPointF(6, 5), 2, 2);
      p.addEllipse(QPointF(6, 19), 2, 2);
      p.addEllipse(QPointF(18, 7), 2, 2);
      // The stem runs between the edges of the two left circles (5 + 2 and 19 - 2); the curve
      // below likewise starts at the right circle's edge and merges into the stem's foot.
      deliveryLine(p, {6, 7}, {6, 17});
      p.moveTo(18, 9);
      p.cubicTo(18, 14, 6, 12, 6, 17);
      break;
    case QuillonGlyph::ArrowsLeftRight:
      deliveryLine(p, {4, 8}, {20, 8});
      deliveryPolyline(p, {{16, 4}, {20, 8}, {16, 12}});
      deliveryLine(p, {4, 16}, {20, 16});
      deliveryPolyline(p, {{8, 12}, {4, 16}, {8, 20}});
      break;
    case QuillonGlyph::Speedometer:
      // Runs from -25 to 205 degrees, even about the top, and leaves the bottom open. The arc's
      // centre is (12, 13.5), which is where the needle starts.
      deliveryArc(p, QRectF(3, 4.5, 18, 18), -25, 230);
      deliveryLine(p, {12, 13.5}, {16, 9});
      p.addEllipse(QPointF(12, 13.5), 1.2, 1.2);
      break;
    case QuillonGlyph::Cloud:
      p.moveTo(6.5, 18.5);
      p.cubicTo(3.8, 18.5, 2.5, 16.4, 3.1, 14.4);
      p.cubicTo(3.6, 12.7, 5.3, 11.8, 7, 12);
      p.cubicTo(7.3, 8.6, 9.8, 6.5, 12.5, 6.5);
      p.cubicTo(15.4, 6.5, 17.5, 8.7, 17.8, 11.2);
      p.cubicTo(20, 11.3, 21.5, 13, 21.5, 15);
      p.cubicTo(21.5, 17, 19.8, 18.5, 17.5, 18.5);
      p.closeSubpath();
      break;
    case QuillonGlyph::LeafCycle:
      // The two arcs start 180 degrees apart and run the same way, 110 to 250 and 290 to 430 (that
      // is, 70), leaving 40-degree gaps at top and bottom for the heads.
      deliveryArcWithHead(p, QRectF(2.5, 2.5, 19, 19), 110, 140);
      deliveryArcWithHead(p, QRectF(2.5, 2.5, 19, 19), 290, 140);
      p.moveTo(8.5, 15.5);
      p.cubicTo(8.5, 11, 11.5, 8.5, 15.5, 8.5);
      p.cubicTo(15.5, 12.5, 13, 15.5, 8.5, 15.5);
      deliveryLine(p, {8.5, 15.5}, {12.5, 11.5});
      break;
    case QuillonGlyph::Info:
      p.addEllipse(QPointF(12, 12), 9.5, 9.5);
      deliveryLine(p, {12, 11}, {12, 16.5});
      // At either line weight the header defines, half the pen is wider than this radius, so the
      // ring closes into a solid dot.
      p.addEllipse(QPointF(12, 7.8), 0.3, 0.3);
      break;
    case QuillonGlyph::TurnLeft:
      // Up the stem, then bending off to the left with the head at its end.
      p.moveTo(15, 21);
      p.lineTo(15, 13);
      p.cubicTo(15, 10, 13, 8.5, 10, 8.5);
      p.lineTo(5.5, 8.5);
      deliveryArrowHead(p, {5.5, 8.5}, 180);
      break;
    case QuillonGlyph::TurnRight:
      // The left turn mirrored about x = 12: each x becomes 24 - x, and the heading changes from
      // 180 to 0.
      p.moveTo(9, 21);
      p.lineTo(9, 13);
      p.cubicTo(9, 10, 11, 8.5, 14, 8.5);
      p.lineTo(18.5, 8.5);
      deliveryArrowHead(p, {18.5, 8.5}, 0);
      break;
    case QuillonGlyph::StraightArrow:
      deliveryLine(p, {12, 21}, {12, 3.5});
      deliveryArrowHead(p, {12, 3.5}, -90);
      break;
    case QuillonGlyph::Roundabout:
      // The negative sweep travels clockwise from 250 to -50 degrees (310), leaving a 60-degree
      // gap. The ring's lowest point, (12, 17), lies in that gap, and the entry road meets it
      // there.
      deliveryArcWithHead(p, QRectF(5, 3, 14, 14), 250, -300);
      deliveryLine(p, {12, 17}, {12, 21.5});
      break;
    case QuillonGlyph::ExitSquare:
      deliveryPolyline(p, {{13, 4}, {4, 4}, {4, 20}, {13, 20}});
      deliveryLine(p, {9, 12}, {21, 12});
      deliveryArrowHead(p, {21, 12}, 0);
      break;
    case QuillonGlyph::Grid:
      for (const QPointF corner :
           {QPointF(3.5, 3.5), QPointF(13.5, 3.5), QPointF(3.5, 13.5), QPointF(13.5, 13.5)}) {
        p.addRoundedRect(QRectF(corner, QSizeF(7, 7)), 1.6, 1.6);
      }
      break;
    case QuillonGlyph::Laptop:
      p.addRoundedRect(QRectF(5, 5, 14, 10.5), 1.5, 1.5);
      deliveryPolyline(p, {{2.5, 18.5}, {21.5, 18.5}});
      break;
    case QuillonGlyph::Power:
      // The ring opens at the top, where the bar stands.
      deliveryArc(p, QRectF(4, 5, 16, 16), 125, 290);
      deliveryLine(p, {12, 3}, {12, 12});
      break;
    case QuillonGlyph::Fingerprint:
      deliveryArc(p, QRectF(3.5, 3.5, 17, 17), 20, 140);
      // The ridges share the centre (12, 12). Each half circle ends at y 12, exactly where the
      // vertical lines below carry it on: x 6.5 and 17.5 here, 9.5 and 14.5 for the inner one.
      deliveryArc(p, QRectF(6.5, 6.5, 11, 11), 0, 180);
      deliveryLine(p, {6.5, 12}, {6.5, 16});
      deliveryLine(p, {17.5, 12}, {17.5, 15});
      deliveryArc(p, QRectF(9.5, 9.5, 5, 5), 0, 180);
      deliveryLine(p, {9.5, 12}, {9.5, 20.5});
      deliveryLine(p, {14.5, 12}, {14.5, 18});
      break;
    case QuillonGlyph::Paintbrush:
      deliveryLine(p, {20.5, 3.5}, {12.5, 11.5});
      p.moveTo(12.5, 11.5);
      p.lineTo(14.5, 13.5);
      p.moveTo(11, 12.2);
      p.cubicTo(8, 12, 6.8, 14.2, 6.6, 16.2);
      p.cubicTo(6.4, 18.2, 5.2, 19.6, 3.5, 20.5);
      p.cubicTo(8, 21.2, 12.6, 19.6, 13.8, 15);
      break;
    default:
      break;
  }
  return p;
}

QPainterPath deliveryFillGlyph(QuillonGlyph glyph) {
  QPainterPath p;
  switch (glyph) {
    case QuillonGlyph::HouseFilled: {
      QPainterPath body;
      deliveryPolyline(
          body,
          {{12, 2.8}, {21.5, 11.2}, {19.2, 11.2}, {19.2, 21}, {4.8, 21}, {4.8, 11.2}, {2.5, 11.2}},
          true);
      QPainterPath door;
      door.addRoundedRect(QRectF(10, 14.5, 4, 6.5), 0.8, 0.8);
      // The door is cut out of the area, so whatever lies behind the icon shows through it.
      p = body.subtracted(door);
      break;
    }
    case QuillonGlyph::MapFilled: {
      QPainterPath folds;
      deliveryLine(folds, {9, 3.5}, {9, 18});
      deliveryLine(folds, {15, 6}, {15, 20.5});
      // The stroke covers just a band along the contour, so the contour itself is united with it
      // to fill the middle. The result is one unit larger all round, with rounded corners,
      // matching the outer edge of a 2-unit outline.
      p = deliveryStroked(deliveryFoldedMap(), 2).united(deliveryFoldedMap());
      p = p.subtracted(deliveryStroked(folds, 1.3));
      break;
    }
    case QuillonGlyph::CubeBoxFilled:
      p = deliveryStroked(deliveryCube(), 2).united(deliveryCube());
      // The edges are cut after the union; cut before it, they would be filled in again.
      p = p.subtracted(deliveryStroked(deliveryCubeEdges(), 1.3));
      break;
    case QuillonGlyph::ChatBubbleFilled: {
      p.addRoundedRect(QRectF(2.5, 3.5, 19, 13.5), 4.5, 4.5);
      QPainterPath tail;
      deliveryPolyline(tail, {{7, 16}, {6, 21}, {12.5, 16}}, true);
      // The tail starts at y 16, one unit inside the bubble, whose bottom is at 17. A path fills
      // by the odd-even rule by default, so simply adding the tail would leave that overlap as a
      // hole.
      p = p.united(tail);
      break;
    }
    case QuillonGlyph::PersonFilled:
      // The head ends at y 11.8 and the shoulders begin at 13.4, so the two areas never overlap
      // and need no union.
      p.addEllipse(QPointF(12, 7.5), 4.3, 4.3);
      p.moveTo(3.8, 21);
      p.cubicTo(4.3, 15.6, 7.8, 13.4, 12, 13.4);
      p.cubicTo(16.2, 13.4, 19.7, 15.6, 20.2, 21);
      p.closeSubpath();
      break;
    case QuillonGlyph::Sparkle: {
      auto star = [&p](QPointF c, double r) {
        // The control points sit close to the centre, which pulls the sides inwards between four
        // sharp tips. For the large star, r = 8.5 gives k = 1.02, so the side from (10.5, 5) to
        // (19, 13.5) bends towards (11.52, 12.48).
        const double k = r * 0.12;
        p.moveTo(c.x(), c.y() - r);
        p.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
        p.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
        p.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
        p.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
        p.closeSubpath();
      };
      star({10.5, 13.5}, 8.5);
      star({19, 5}, 3.2);
      break;
    }
    case QuillonGlyph::NavigationArrow:
      deliveryPolyline(p, {{20.5, 3.5}, {13.2, 20.5}, {11.2, 12.8}, {3.5, 10.8}}, true);
      break;
    case QuillonGlyph::StarFilled:
      p = deliveryStar();
      break;
    case QuillonGlyph::BagFilled: {
      QPainterPath body;
      deliveryPolyline(body, {{5, 8}, {19, 8}, {20, 21}, {4, 21}}, true);
      QPainterPath handle;
      // Passes clockwise over the top from (8.5, 7.5) to (15.5, 7.5). It is widened into a band
      // before the union, since filling the bare arc would give a half disc; the round ends reach
      // below y 8 and so merge with the body.
      deliveryArc(handle, QRectF(8.5, 3.5, 7, 8), 180, -180);
      p = body.united(deliveryStroked(handle, 1.8));
      break;
    }
    case QuillonGlyph::NorthArrowFilled:
      deliveryPolyline(p, {{12, 2.5}, {19.5, 21}, {12, 16.8}, {4.5, 21}}, true);
      break;
    default:
      break;
  }
  return p;
}

}  // namespace tellumo::app
