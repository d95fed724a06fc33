/*
 * Describes glyphs as paths on a 24 by 24 grid and scales them into the box the caller gives. The
 * painter first asks for a filled shape; an empty answer means line work, which is then fetched
 * and stroked with a round pen. Glyphs that neither switch lists are passed on to the delivery
 * functions. Line glyphs are built by helpers that append to one path, filled ones mostly by
 * uniting and subtracting areas. The icon engine stores the glyph, colour and width and goes
 * through the same painter.
 */
#include "shared/widgets/quillon_icons.h"

#include "shared/widgets/quillon_icons_delivery.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace tellumo::app {

namespace {

// The middle of the grid. Coordinates below are grid units with y growing downwards, so a smaller
// y is higher up.
constexpr QPointF kCentre(12, 12);

void addCircle(QPainterPath& p, const QPointF& centre, double radius) {
  p.addEllipse(centre, radius, radius);
}

void addLine(QPainterPath& p, const QPointF& from, const QPointF& to) {
  p.moveTo(from);
  p.lineTo(to);
}

// Needs at least one point, because the first is read before the loop. The line stays open; shapes
// that must be closed call closeSubpath afterwards.
void addPolyline(QPainterPath& p, std::initializer_list<QPointF> points) {
  auto it = points.begin();
  p.moveTo(*it);
  for (++it; it != points.end(); ++it) p.lineTo(*it);
}

// The rounded body shared by the envelope, calendar, briefcase, phone and lock.
void addCard(QPainterPath& p, const QRectF& body) { p.addRoundedRect(body, 2.5, 2.5); }

enum class Heading { Left, Right, Down };

// Two arms of `reach` meeting at `tip`, pointing the way of `heading`.
void addChevron(QPainterPath& p, const QPointF& tip, Heading heading, double reach) {
  switch (heading) {
    case Heading::Left:
      // The arms end level with each other: tip (8.5, 12) with reach 6.5 runs from (15, 5.5) to
      // the tip and on to (15, 18.5).
      addPolyline(p, {{tip.x() + reach, tip.y() - reach}, tip, {tip.x() + reach, tip.y() + reach}});
      break;
    case Heading::Right:
      addPolyline(p, {{tip.x() - reach, tip.y() - reach}, tip, {tip.x() - reach, tip.y() + reach}});
      break;
    case Heading::Down:
      addPolyline(p, {{tip.x() - reach, tip.y() - reach}, tip, {tip.x() + reach, tip.y() - reach}});
      break;
  }
}

// An envelope: the card with its flap folding down to the middle.
void addEnvelope(QPainterPath& p, const QRectF& body, double flapInset) {
  addCard(p, body);
  // The flap's low point is fixed at (12, 13), so the body has to be centred on x 12. A body from
  // 3.5 to 20.5 with top 5.5 and inset 1 gets its flap from (4.5, 7) to (19.5, 7).
  const double flapTop = body.top() + 1.5;
  addPolyline(p,
              {{body.left() + flapInset, flapTop}, {12, 13}, {body.right() - flapInset, flapTop}});
}

// A head and one arc of shoulders from `shoulder` across to `rightX` at the same height.
void addBust(QPainterPath& p, const QPointF& head, double headRadius, const QPointF& shoulder,
             double rightX, double crownY, double inset) {
  addCircle(p, head, headRadius);
  p.moveTo(shoulder);
  // Both control points lie at crownY, which the curve approaches but does not reach: its top is a
  // quarter of the shoulder height plus three quarters of crownY. For 18.6 and 14.5 that is about
  // 15.5.
  p.cubicTo(shoulder.x() + inset, crownY, rightX - inset, crownY, rightX, shoulder.y());
}

// The ring that frames a mark in the circled glyphs.
void addBadgeRing(QPainterPath& p) { addCircle(p, kCentre, 9.5); }

// A shield with a flat-topped point at the crown.
void addShield(QPainterPath& p) {
  p.moveTo(12, 2.5);
  p.lineTo(20, 5.5);
  p.cubicTo(20, 13, 17, 18.5, 12, 21.5);
  p.cubicTo(7, 18.5, 4, 13, 4, 5.5);
  // The last curve ends at (4, 5.5), so closing the path draws the left slope up to the crown.
  p.closeSubpath();
}

// An arc of the ellipse in `bounds`, from `start` degrees sweeping `sweep` counter-clockwise.
void addArc(QPainterPath& p, const QRectF& bounds, double start, double sweep) {
  // Starts a new subpath at the arc's first point; arcTo alone would draw a line there from
  // wherever the path stood. Zero degrees is at three o'clock.
  p.arcMoveTo(bounds, start);
  p.arcTo(bounds, start, sweep);
}

// The lock as line work: body and the shackle's arch, open below for a mark inside.
void addOutlineLock(QPainterPath& p) {
  addCard(p, QRectF(5, 10.5, 14, 10.5));
  // A sweep of 180 from zero takes the upper half of the ellipse, from (16, 9) over (12, 4) to (8,
  // 9).
  addArc(p, QRectF(8, 4, 8, 10), 0, 180);
}

// A stroke turned into an area, for glyphs whose line ends and weight are part of their look.
QPainterPath strokedArea(const QPainterPath& line, double width, Qt::PenCapStyle cap,
                         Qt::PenJoinStyle join) {
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(cap);
  stroker.setJoinStyle(join);
  // The width is in grid units and becomes part of the shape, so the stroke width passed to
  // paintQuillonGlyph has no effect on it.
  return stroker.createStroke(line);
}

// The filled twin of an outline: its inside together with the regular line around it, so the
// solid form covers exactly the box the outline does and keeps its rounded corners.
QPainterPath solidOf(const QPainterPath& outline) {
  QPainterPath inside = outline;
  // Under the default odd-even rule, overlapping parts of an outline could turn into holes.
  inside.setFillRule(Qt::WindingFill);
  return inside.united(strokedArea(outline, kQuillonGlyphStroke, Qt::RoundCap, Qt::RoundJoin));
}

// `shape` with `line` cut out of it as a gap of `width`.
QPainterPath cutOut(const QPainterPath& shape, const QPainterPath& line, double width = 1.6) {
  // The width is the whole gap, half on either side, and the round caps lengthen it as well: a
  // line from x 9 to 16 cut at 1.6 opens from 8.2 to 16.8.
  return shape.subtracted(strokedArea(line, width, Qt::RoundCap, Qt::RoundJoin));
}

QPainterPath documentShape() {
  QPainterPath p;
  // Runs clockwise from the top left; the step from (14, 3) to (19, 8) is the cut corner, and
  // closing the path adds the left side.
  addPolyline(p, {{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}});
  p.closeSubpath();
  return p;
}

QPainterPath documentLines() {
  QPainterPath p;
  addLine(p, {9, 12}, {16, 12});
  addLine(p, {9, 16}, {16, 16});
  return p;
}

// A speech bubble with its tail at the lower left, as one closed outline.
QPainterPath bubbleShape() {
  QPainterPath body;
  body.addRoundedRect(QRectF(3, 4, 18, 12.5), 4.5, 4.5);
  QPainterPath tail;
  addPolyline(tail, {{7, 16}, {6, 20.5}, {12.5, 16}});
  tail.closeSubpath();
  // The tail's top edge at y 16 lies inside the body, which ends at 16.5. That overlap lets the
  // union drop the edge between them.
  return body.united(tail);
}

// A calendar sheet: the rounded card, the header rule and the two rings.
void addCalendar(QPainterPath& p) {
  addCard(p, QRectF(3.5, 5, 17, 15.5));
  addLine(p, {3.5, 10}, {20.5, 10});
  // The rings run from y 3 to 7, across the sheet's top edge at 5.
  addLine(p, {8, 3}, {8, 7});
  addLine(p, {16, 3}, {16, 7});
}

// A dot the width of the line: a circle so small that the round pen fills it.
void addDot(QPainterPath& p, const QPointF& at) { addCircle(p, at, 0.15); }

QPainterPath disc() {
  QPainterPath p;
  addCircle(p, kCentre, 10);
  return p;
}

// Returns lines meant for a pen, not for filling. It is reached only when fillGlyph gives an empty
// path, so a glyph drawn in both places would show its filled form.
QPainterPath strokeGlyph(QuillonGlyph glyph) {
  QPainterPath p;
  switch (glyph) {
    case QuillonGlyph::Check:
      addPolyline(p, {{5, 12.5}, {10, 17.5}, {19, 7}});
      break;
    case QuillonGlyph::Close:
      addLine(p, {6.5, 6.5}, {17.5, 17.5});
      addLine(p, {17.5, 6.5}, {6.5, 17.5});
      break;
    case QuillonGlyph::ChevronRight:
      addChevron(p, {15.5, 12}, Heading::Right, 6.5);
      break;
    case QuillonGlyph::ChevronLeft:
      addChevron(p, {8.5, 12}, Heading::Left, 6.5);
      break;
    case QuillonGlyph::ChevronDown:
      addChevron(p, {12, 15}, Heading::Down, 6);
      break;
    case QuillonGlyph::Plus:
      addLine(p, {12, 5}, {12, 19});
      addLine(p, {5, 12}, {19, 12});
      break;
    case QuillonGlyph::Search:
      addCircle(p, {10.5, 10.5}, 6);
      // The lens edge lies at 10.5 + 6 × 0.707, about 14.74, on the diagonal, so the handle starts
      // just outside it.
      addLine(p, {15, 15}, {20, 20});
      break;
    case QuillonGlyph::Mail:
      addEnvelope(p, QRectF(3.5, 5.5, 17, 13), 1);
      break;
    case QuillonGlyph::MailBadge:
      addEnvelope(p, QRectF(3, 5.5, 18, 13), 0.5);
      addCircle(p, {19.5, 5.5}, 2.5);
      break;
    case QuillonGlyph::Person:
      addCircle(p, {12, 8}, 4);
      p.moveTo(4.5, 20);
      p.cubicTo(5.5, 15.5, 8.5, 14, 12, 14);
      // The two halves meet at (12, 14) with their control points at the same height, so the
      // shoulders have no kink there.
      p.cubicTo(15.5, 14, 18.5, 15.5, 19.5, 20);
      break;
    case QuillonGlyph::PersonCircle:
      addBadgeRing(p);
      addBust(p, {12, 10}, 3.2, {6.3, 18.6}, 17.7, 14.5, 1.2);
      break;
    case QuillonGlyph::Persons:
      addBust(p, {9, 8.5}, 3.2, {2.5, 19.5}, 15.5, 14.5, 0.5);
      addCircle(p, {16.5, 8}, 2.6);
      // Only the right part of the second figure's shoulders is drawn, starting past the first
      // figure's at x 15.5, so it seems to stand behind.
      p.moveTo(17, 13.6);
      p.cubicTo(19.5, 13.8, 21.3, 15.8, 21.5, 18.5);
      break;
    case QuillonGlyph::Trash:
      addLine(p, {4.5, 7}, {19.5, 7});
      addPolyline(p, {{9.5, 7}, {10, 4.5}, {14, 4.5}, {14.5, 7}});
      // The bin is left open at the top, where the lid line at y 7 already runs.
      addPolyline(p, {{6.5, 7}, {7.5, 19.5}, {16.5, 19.5}, {17.5, 7}});
      break;
    case QuillonGlyph::Bell:
      p.moveTo(6, 17);
      p.lineTo(6, 11);
      p.cubicTo(6, 7.5, 8.5, 5, 12, 5);
      p.cubicTo(15.5, 5, 18, 7.5, 18, 11);
      p.lineTo(18, 17);
      p.lineTo(19.5, 17);
      // The pen goes out to the right foot and then back across to the left one, which draws the
      // rim in the same subpath.
      p.lineTo(4.5, 17);
      addLine(p, {10, 20}, {14, 20});
      break;
    case QuillonGlyph::At:
      addCircle(p, kCentre, 3.5);
      p.moveTo(15.5, 8.5);
      p.lineTo(15.5, 13.5);
      p.cubicTo(15.5, 16.5, 20.5, 16.5, 20.5, 12);
      // The tail ends at (20.5, 12), the zero-degree point of this circle, so arcTo adds no
      // joining line.
      p.arcTo(QRectF(3.5, 3.5, 17, 17), 0, -300);
      break;
    case QuillonGlyph::Rider:
      // A delivery scooter: two wheels, the deck and steering column, the rider and the box.
      addCircle(p, {6, 17.5}, 2.6);
      addCircle(p, {18.5, 17.5}, 2.6);
      // The deck starts at x 8.6, the rim of the left wheel: 6 + 2.6.
      addPolyline(p, {{8.6, 17.5}, {14.5, 17.5}, {16.8, 8.5}, {19.5, 8.5}});
      addCircle(p, {11, 4.8}, 1.8);
      addPolyline(p, {{11, 7.2}, {10.2, 12.5}, {14, 12.5}});
      addLine(p, {10.6, 9.5}, {15.8, 9.5});
      p.addRoundedRect(QRectF(2.8, 9.2, 5.2, 4.6), 1, 1);
      break;
    case QuillonGlyph::Calendar:
      addCard(p, QRectF(3.5, 5, 17, 15.5));
      addLine(p, {3.5, 10}, {20.5, 10});
      addLine(p, {8, 3}, {8, 7});
      addLine(p, {16, 3}, {16, 7});
      break;
    case QuillonGlyph::Briefcase:
      addCard(p, QRectF(3, 7.5, 18, 12.5));
      // The handle ends at 4 + 3.5 = 7.5, exactly on the top edge of the case.
      p.addRoundedRect(QRectF(8.5, 4, 7, 3.5), 1.2, 1.2);
      addLine(p, {3, 12.5}, {21, 12.5});
      break;
    case QuillonGlyph::Document:
      addPolyline(p, {{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}});
      p.closeSubpath();
      addLine(p, {9, 12}, {16, 12});
      addLine(p, {9, 16}, {16, 16});
      break;
    case QuillonGlyph::Globe:
      addCircle(p, kCentre, 9);
      // An ellipse as tall as the circle but narrower touches it at top and bottom and reads as a
      // meridian.
      p.addEllipse(kCentre, 4, 9);
      addLine(p, {3, 12}, {21, 12});
      break;
    case QuillonGlyph::Pin:
      p.moveTo(12, 21.5);
      p.cubicTo(5, 14, 5, 10, 5, 9.5);
      // The left side arrives at (5, 9.5), the 180-degree point of this circle. The negative sweep
      // goes over the top to (19, 9.5), where the right side takes over.
      p.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
      p.cubicTo(19, 10, 19, 14, 12, 21.5);
      addCircle(p, {12, 9.5}, 2.6);
      break;
    case QuillonGlyph::Phone:
      addCard(p, QRectF(7, 2.5, 10, 19));
      addLine(p, {11, 18.5}, {13, 18.5});
      break;
    case QuillonGlyph::Buildings:
      p.addRect(QRectF(3.5, 6, 9, 15));
      // The blocks share the wall at x 12.5 and both stand on y 21.
      p.addRect(QRectF(12.5, 10.5, 8, 10.5));
      for (double y : {9.5, 13.0, 16.5}) addLine(p, {6.5, y}, {9.5, y});
      break;
    case QuillonGlyph::Shield:
      addShield(p);
      break;
    case QuillonGlyph::ShieldCheck:
      addShield(p);
      addPolyline(p, {{8.5, 12}, {11, 14.5}, {15.5, 9.5}});
      break;
    case QuillonGlyph::LockOutline:
      addOutlineLock(p);
      break;
    case QuillonGlyph::LockRotate:
      addOutlineLock(p);
      // A sweep of 300 from 30 degrees ends at 330 and leaves a gap of 60 degrees on the right.
      addArc(p, QRectF(9, 13, 6, 5), 30, 300);
      break;
    case QuillonGlyph::LockShield:
      addOutlineLock(p);
      // Centred in the body, which spans y 10.5 to 21.
      addCircle(p, {12, 15.75}, 1.6);
      break;
    case QuillonGlyph::Car:
      p.addRoundedRect(QRectF(2.5, 10.5, 19, 6.5), 2, 2);
      addPolyline(p, {{5, 10.5}, {7.5, 5.5}, {16.5, 5.5}, {19, 10.5}});
      addCircle(p, {7, 18}, 1.8);
      addCircle(p, {17, 18}, 1.8);
      break;
    case QuillonGlyph::Hand:
      // Four raised fingers over the cup of the palm.
      for (double x : {7.0, 10.0, 13.0, 16.0}) addLine(p, {x, 5}, {x, 13});
      // Starting at 180 takes the lower half, from (6, 15) under (12, 21) to (18, 15).
      addArc(p, QRectF(6, 9, 12, 12), 180, 180);
      break;
    case QuillonGlyph::CheckCircle:
      addBadgeRing(p);
      addPolyline(p, {{7.8, 12.3}, {10.8, 15.3}, {16.4, 8.9}});
      break;
    case QuillonGlyph::ChatBubble:
      p.addPath(bubbleShape());
      break;
    case QuillonGlyph::SplitRect:
      p.addRoundedRect(QRectF(3, 5, 18, 14), 2.5, 2.5);
      addLine(p, {12, 5}, {12, 19});
      break;
    case QuillonGlyph::RectPlain:
      p.addRoundedRect(QRectF(3, 5, 18, 14), 2.5, 2.5);
      break;
    case QuillonGlyph::Bag:
      addPolyline(p, {{5.5, 8}, {18.5, 8}, {19.5, 20.5}, {4.5, 20.5}});
      p.closeSubpath();
      // The ellipse's middle is at y 8, the bag's top edge, so both ends of the handle land on it.
      addArc(p, QRectF(8.5, 4, 7, 8), 180, -180);
      break;
    case QuillonGlyph::Infinity:
      // The curve that enters the centre from one loop and the one that leaves it into the other
      // share a direction, so the strokes cross without a corner.
      p.moveTo(12, 12);
      p.cubicTo(9.5, 8, 3.5, 8, 3.5, 12);
      p.cubicTo(3.5, 16, 9.5, 16, 12, 12);
      p.cubicTo(14.5, 8, 20.5, 8, 20.5, 12);
      p.cubicTo(20.5, 16, 14.5, 16, 12, 12);
      break;
    case QuillonGlyph::CalendarMonth:
      addCalendar(p);
      for (double y : {13.8, 17.2}) {
        for (double x : {8.0, 12.0, 16.0}) addDot(p, {x, y});
      }
      break;
    case QuillonGlyph::DateRange:
      addCalendar(p);
      addLine(p, {8, 15}, {16, 15});
      break;
    case QuillonGlyph::EventNote:
      addCalendar(p);
      addLine(p, {7.5, 13.8}, {16.5, 13.8});
      addLine(p, {7.5, 17.2}, {13, 17.2});
      break;
    case QuillonGlyph::History:
      // A clock face whose rim turns back on itself, with the hands at ten past.
      addArc(p, QRectF(4, 4, 16, 16), 160, -320);
      addPolyline(p, {{3.2, 7.5}, {4.5, 10.7}, {7.6, 9.3}});
      addPolyline(p, {{12, 7.5}, {12, 12}, {15, 14}});
      break;
    case QuillonGlyph::PersonAdd:
      addBust(p, {9.5, 8}, 3.5, {3, 19.5}, 16, 13.5, 0.8);
      addLine(p, {19, 7}, {19, 13});
      addLine(p, {16, 10}, {21.5, 10});
      break;
    case QuillonGlyph::Hourglass:
      addLine(p, {5.5, 3.5}, {18.5, 3.5});
      addLine(p, {5.5, 20.5}, {18.5, 20.5});
      // Each line joins a top corner to the opposite bottom corner, and both pass through (12, 12)
      // to form the neck.
      addPolyline(p, {{7.5, 3.5}, {7.5, 7}, {12, 12}, {16.5, 17}, {16.5, 20.5}});
      addPolyline(p, {{16.5, 3.5}, {16.5, 7}, {12, 12}, {7.5, 17}, {7.5, 20.5}});
      break;
    case QuillonGlyph::Refresh:
      // The arc starts near (18.5, 8.25), beside the arrowhead's corner at (18.8, 8.4).
      addArc(p, QRectF(4.5, 4.5, 15, 15), 30, 300);
      addPolyline(p, {{18.8, 3.8}, {18.8, 8.4}, {14.2, 8.4}});
      break;
    case QuillonGlyph::Seal: {
      // A rosette of twelve points around a check.
      QPolygonF rosette;
      // Vertices sit 15 degrees apart, clockwise from twelve o'clock, with even ones on the outer
      // radius. Index 0 gives (12, 2.7) and index 6 gives (21.3, 12).
      for (int i = 0; i < 24; ++i) {
        const double angle = i * std::numbers::pi / 12;
        const double radius = i % 2 == 0 ? 9.3 : 7.6;
        rosette << QPointF(12 + radius * std::sin(angle), 12 - radius * std::cos(angle));
      }
      // addPolygon leaves its subpath open, so the first point is repeated to close the outline.
      rosette << rosette.first();
      p.addPolygon(rosette);
      addPolyline(p, {{8.5, 12.2}, {11, 14.7}, {15.5, 9.7}});
      break;
    }
    case QuillonGlyph::LightBulb:
      // The sweep from -45 to 225 degrees leaves the bottom quarter open. Its ends are 6 × 0.707
      // from the middle (12, 9), about (16.24, 13.24) and (7.76, 13.24), where the neck lines
      // start.
      addArc(p, QRectF(6, 3, 12, 12), -45, 270);
      addLine(p, {16.24, 13.24}, {14.5, 16.5});
      addLine(p, {7.76, 13.24}, {9.5, 16.5});
      addLine(p, {9.5, 16.5}, {14.5, 16.5});
      addLine(p, {10, 19.8}, {14, 19.8});
      break;
    case QuillonGlyph::ThumbsUp:
      p.addRoundedRect(QRectF(3.5, 10.5, 4, 9.5), 1, 1);
      // The hand begins and ends at x 7.5, the right edge of the cuff, so it needs no closing
      // line.
      addPolyline(p, {{7.5, 10.5},
                      {10.8, 4},
                      {12.8, 4.6},
                      {12.8, 9},
                      {18.5, 9},
                      {20.3, 10.8},
                      {18.8, 20},
                      {7.5, 20}});
      break;
    case QuillonGlyph::Question:
      addBadgeRing(p);
      // The hook ends at -90 degrees, the bottom of the circle at (12, 11.9), which is where the
      // stem starts.
      addArc(p, QRectF(9.2, 6.3, 5.6, 5.6), 160, -250);
      addLine(p, {12, 11.9}, {12, 13.6});
      addCircle(p, {12, 16.8}, 0.35);
      break;
    case QuillonGlyph::Warning:
      addPolyline(p, {{12, 3.5}, {21, 19.5}, {3, 19.5}});
      p.closeSubpath();
      addLine(p, {12, 9.5}, {12, 13.8});
      addCircle(p, {12, 16.6}, 0.35);
      break;
    case QuillonGlyph::Bug:
      p.addEllipse(QPointF(12, 14), 4.3, 5.8);
      addCircle(p, {12, 5.8}, 2.1);
      for (const double y : {10.5, 14.0, 17.5}) {
        // The outer ends spread away from the middle pair: legs at y 10.5, 14 and 17.5 end at 8.4,
        // 14 and 19.6.
        addLine(p, {7.7, y}, {3.5, y + (y - 14) * 0.6});
        addLine(p, {16.3, y}, {20.5, y + (y - 14) * 0.6});
      }
      break;
    case QuillonGlyph::Clock:
      addCircle(p, kCentre, 9);
      addPolyline(p, {{12, 7}, {12, 12}, {15.5, 14}});
      break;
    case QuillonGlyph::DocumentSearch:
      // The page is left open at its lower right, between (17.5, 10.5) and (10.5, 21), to make
      // room for the lens.
      addPolyline(p, {{10.5, 21}, {5, 21}, {5, 3}, {13, 3}, {17.5, 7.5}, {17.5, 10.5}});
      addCircle(p, {14.5, 15.5}, 3.2);
      addLine(p, {16.8, 17.8}, {20.5, 21});
      break;
    case QuillonGlyph::DocumentCheck:
      addPolyline(p, {{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}});
      p.closeSubpath();
      addPolyline(p, {{9, 14}, {11.5, 16.5}, {16, 11.5}});
      break;
    case QuillonGlyph::Pencil:
      addPolyline(p, {{4, 20}, {4.6, 16}, {15.5, 5.1}, {18.9, 8.5}, {8, 19.4}});
      p.closeSubpath();
      // Runs parallel to the pencil's blunt end, moved down the shaft by 2.2 on both axes.
      addLine(p, {13.3, 7.3}, {16.7, 10.7});
      break;
    case QuillonGlyph::ArrowRight:
      addLine(p, {4.5, 12}, {19, 12});
      addChevron(p, {19, 12}, Heading::Right, 6);
      break;
    case QuillonGlyph::Camera:
      addPolyline(p, {{3, 8}, {7, 8}, {9, 5}, {15, 5}, {17, 8}, {21, 8}, {21, 19}, {3, 19}});
      p.closeSubpath();
      addCircle(p, {12, 13}, 3.6);
      break;
    case QuillonGlyph::Viewfinder:
      addPolyline(p, {{4, 9}, {4, 4}, {9, 4}});
      addPolyline(p, {{15, 4}, {20, 4}, {20, 9}});
      addPolyline(p, {{20, 15}, {20, 20}, {15, 20}});
      addPolyline(p, {{9, 20}, {4, 20}, {4, 15}});
      addCircle(p, kCentre, 3);
      break;
    case QuillonGlyph::CameraSwitch:
      addPolyline(p, {{3, 8}, {7, 8}, {9, 5}, {15, 5}, {17, 8}, {21, 8}, {21, 19}, {3, 19}});
      p.closeSubpath();
      // The two arcs of 150 degrees leave gaps of 30 degrees at the left and right, and an
      // arrowhead sits at the end of each arc.
      addArc(p, QRectF(8.5, 9.5, 7, 7), 20, 150);
      addPolyline(p, {{9.2, 10.2}, {8.6, 12.3}, {10.7, 12.3}});
      addArc(p, QRectF(8.5, 9.5, 7, 7), 200, 150);
      addPolyline(p, {{14.8, 15.8}, {15.4, 13.7}, {13.3, 13.7}});
      break;
    case QuillonGlyph::LeaveSquare:
      // The frame stays open on the left so the arrow can pass out through it.
      addPolyline(p, {{11, 4}, {20, 4}, {20, 20}, {11, 20}});
      addLine(p, {15.5, 12}, {4, 12});
      addChevron(p, {4, 12}, Heading::Left, 5);
      break;
    case QuillonGlyph::Exclamation:
      addBadgeRing(p);
      addLine(p, {12, 7}, {12, 13});
      addCircle(p, {12, 16.4}, 0.35);
      break;
    case QuillonGlyph::Gift:
      p.addRect(QRectF(3.5, 8.5, 17, 4));
      p.addRect(QRectF(5, 12.5, 14, 8));
      addLine(p, {12, 8.5}, {12, 20.5});
      p.moveTo(12, 8.5);
      // Each loop of the bow leaves the knot at (12, 8.5) and is brought back to it by a line.
      p.cubicTo(10, 4, 6.5, 5, 8, 7.5);
      p.lineTo(12, 8.5);
      p.cubicTo(14, 4, 17.5, 5, 16, 7.5);
      p.lineTo(12, 8.5);
      break;
    case QuillonGlyph::Desktop:
      addCard(p, QRectF(3, 4, 18, 12));
      addLine(p, {12, 16}, {12, 20});
      addLine(p, {8, 20}, {16, 20});
      break;
    case QuillonGlyph::Block:
      addBadgeRing(p);
      // The ends lie 6.7 from the centre on both axes, close to 9.5 × 0.707, so the bar meets the
      // ring.
      addLine(p, {5.3, 5.3}, {18.7, 18.7});
      break;
    default:
      p = deliveryStrokeGlyph(glyph);
      break;
  }
  return p;
}

// Returns an area to fill. An empty path tells paintQuillonGlyph to stroke the glyph instead, so a
// line glyph must not get any area here.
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
      addCircle(pupil, kCentre, 3.2);
      // Taking out radius 3.2 and putting back 1.6 leaves a clear ring 1.6 wide around the pupil.
      p = eye.subtracted(pupil);
      QPainterPath dot;
      addCircle(dot, kCentre, 1.6);
      p = p.united(dot);
      if (glyph == QuillonGlyph::EyeSlash) {
        // Cut a gap along the slash so the bar reads against the eye.
        QPainterPathStroker gap;
        gap.setWidth(4.2);
        QPainterPath line;
        addLine(line, {3.5, 3.5}, {20.5, 20.5});
        // The gap has to be cut before the bar is added, or it would remove the bar too. Widths
        // 4.2 and 2 leave 1.1 clear on either side.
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
      addCircle(gear, kCentre, 6.6);
      for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(12, 12);
        // Qt applies the later call first, so the tooth turns about the origin and is then moved
        // to the centre.
        t.rotate(i * 45);
        QPainterPath tooth;
        // The tooth reaches from 9.6 in to 5.1, inside the disc's radius of 6.6, so the union
        // leaves no seam.
        tooth.addRoundedRect(QRectF(-1.7, -9.6, 3.4, 4.5), 0.8, 0.8);
        gear = gear.united(t.map(tooth));
      }
      QPainterPath hole;
      addCircle(hole, kCentre, 2.9);
      p = gear.subtracted(hole);
      break;
    }
    case QuillonGlyph::Lock: {
      addCard(p, QRectF(5, 10.5, 14, 10));
      QPainterPath shackle;
      shackle.moveTo(8, 10.5);
      shackle.lineTo(8, 8);
      shackle.cubicTo(8, 5.5, 9.8, 3.8, 12, 3.8);
      shackle.cubicTo(14.2, 3.8, 16, 5.5, 16, 8);
      shackle.lineTo(16, 10.5);
      QPainterPathStroker s;
      s.setWidth(2);
      // Filling the open path directly would fill the arch; taking its stroke as an area keeps the
      // shackle hollow.
      p = p.united(s.createStroke(shackle));
      break;
    }
    case QuillonGlyph::CheckCircleFilled: {
      // The check is cut out of the disc, so it shows whatever the disc sits on.
      addCircle(p, kCentre, 10);
      QPainterPath check;
      addPolyline(check, {{7.5, 12}, {10.5, 15}, {16.5, 9}});
      p = p.subtracted(strokedArea(check, 2, Qt::RoundCap, Qt::RoundJoin));
      break;
    }
    case QuillonGlyph::DocumentFilled:
      // The page is made solid first, since solidOf on the text lines would thicken them where the
      // cut has to open gaps.
      p = cutOut(solidOf(documentShape()), documentLines());
      break;
    case QuillonGlyph::SplitColumnsFilled:
      // Columns 5.4 wide at steps of 6.3 leave gaps of 0.9 and end at x 21.
      for (double x : {3.0, 9.3, 15.6}) p.addRoundedRect(QRectF(x, 5, 5.4, 14), 1.5, 1.5);
      break;
    case QuillonGlyph::SplitRectFilled:
      p.addRoundedRect(QRectF(3, 5, 8.1, 14), 2, 2);
      // The halves end at 11.1 and start at 12.9, a gap of 1.8 centred on x 12.
      p.addRoundedRect(QRectF(12.9, 5, 8.1, 14), 2, 2);
      break;
    case QuillonGlyph::ArrowCircleFilled: {
      QPainterPath arrow;
      addLine(arrow, {7.5, 12}, {16, 12});
      addPolyline(arrow, {{12.5, 8.5}, {16, 12}, {12.5, 15.5}});
      p = cutOut(disc(), arrow, 2);
      break;
    }
    case QuillonGlyph::CloseCircleFilled: {
      addCircle(p, kCentre, 10);
      QPainterPath cross;
      addLine(cross, {8.5, 8.5}, {15.5, 15.5});
      addLine(cross, {15.5, 8.5}, {8.5, 15.5});
      p = p.subtracted(strokedArea(cross, 2, Qt::RoundCap, Qt::RoundJoin));
      break;
    }
    case QuillonGlyph::GoogleMark: {
      // The "G": an open ring with its bar, square-ended and heavier than the line icons.
      QPainterPath ring;
      // The sweep from 40 to 330 degrees leaves 70 degrees open on the right, where the bar runs
      // in.
      addArc(ring, QRectF(3.5, 3.5, 17, 17), 40, 290);
      QPainterPath bar;
      addLine(bar, {12, 12}, {20.5, 12});
      p = strokedArea(ring, 3.2, Qt::FlatCap, Qt::MiterJoin)
              .united(strokedArea(bar, 3.2, Qt::FlatCap, Qt::MiterJoin));
      break;
    }
    default:
      p = deliveryFillGlyph(glyph);
      break;
  }
  return p;
}

// Draws the glyph afresh at every size, so the QIcon stays sharp wherever it is painted.
class GlyphIconEngine final : public QIconEngine {
 public:
  GlyphIconEngine(QuillonGlyph glyph, QColor color, double strokeWidth)
      : _glyph(glyph), _color(std::move(color)), _strokeWidth(strokeWidth) {}

  // Mode and state are ignored, so a disabled or selected icon is drawn in the same colour.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    paintQuillonGlyph(*painter, _glyph, QRectF(rect), _color, _strokeWidth);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    // A new pixmap has undefined contents, so it is cleared before the glyph is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }

  QIconEngine* clone() const override { return new GlyphIconEngine(_glyph, _color, _strokeWidth); }

 private:
  QuillonGlyph _glyph;
  QColor _color;
  double _strokeWidth;
};

}  // namespace

void paintQuillonGlyph(QPainter& painter, QuillonGlyph glyph, const QRectF& box,
                       const QColor& color, double strokeWidth) {
  // An empty box is left out before it can turn into a zero or negative scale.
  if (glyph == QuillonGlyph::None || box.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  // The pen is scaled along with the path: in a 48 px box a width of 1.5 comes out as 3 px. A box
  // that is not square stretches the glyph.
  painter.scale(box.width() / 24.0, box.height() / 24.0);
  const QPainterPath filled = fillGlyph(glyph);
  if (!filled.isEmpty()) {
    painter.fillPath(filled, color);
  } else {
    QPen pen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(strokeGlyph(glyph));
  }
  painter.restore();
}

QIcon quillonIcon(QuillonGlyph glyph, const QColor& color, double strokeWidth) {
  // QIcon takes ownership of the engine.
  return QIcon(new GlyphIconEngine(glyph, color, strokeWidth));
}

void paintQuillonIcon(QPainter& painter, const QuillonIcon& icon, const QPointF& centre,
                      double defaultSize, const QColor& defaultColor) {
  const double size = icon.size.value_or(defaultSize);
  const QRectF box(centre.x() - size / 2, centre.y() - size / 2, size, size);
  // A given QIcon wins over the glyph and is painted as it is, without icon.color or the default
  // colour.
  if (!icon.icon.isNull()) {
    // QIcon paints into whole pixels, so the box is widened to contain the exact one: 12.5 to 28.5
    // becomes 12 to 29.
    icon.icon.paint(&painter, box.toAlignedRect());
    return;
  }
  paintQuillonGlyph(painter, icon.glyph, box, icon.color.value_or(defaultColor));
}

}  // namespace tellumo::app
