#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "shared/widgets/map/geo_types.h"

class QPainter;

namespace tellumo::app {

// A marker stands upright whatever the map's rotation. `anchor` is the point of
// its box (fractions of width and height) that sits on the position: (0.5, 0.5)
// centres it, (0.5, 1) stands it on the point.
//
// Its body is one of: a widget (for a few interactive markers; the map becomes
// its parent and moves it), a picture (fast for thousands, share one QPixmap
// among equal markers), or a paint function that draws into the box. Pictures
// and paint functions are drawn once per zoom and kept while the map pans; a
// marker whose look changes is set again with setMarkers. Painted markers with the
// same non-empty `look` draw the same: one picture serves them all and outlives
// setMarkers while the look stays in use, so a rebuild draws only new looks.
// `detail` paints over the body, into the same box, with a look of its own: a part
// that changes often (a countdown) is drawn again while the body keeps its picture;
// `detailArea` (box coordinates), when set, is all of the box the detail draws in.
struct MapMarker {
  QString key;
  LatLng position;
  QSizeF size{24, 24};
  QPointF anchor{0.5, 0.5};
  QPointer<QWidget> widget;
  QPixmap picture;
  std::function<void(QPainter&, const QRectF&)> paint;
  QString look;
  std::function<void(QPainter&, const QRectF&)> detail;
  QString detailLook;
  QRectF detailArea;
};

struct MapPolyline {
  std::vector<LatLng> points;
  double width = 4;
  QColor colour = QColor(0x00, 0x7A, 0xFF);
  double opacity = 1.0;
  Qt::PenCapStyle cap = Qt::RoundCap;
  Qt::PenJoinStyle join = Qt::RoundJoin;
  // A line beneath, `borderWidth` wider on each side.
  double borderWidth = 0;
  QColor borderColour = QColor(0, 0, 0, 90);
};

struct MapCircle {
  LatLng centre;
  double radius = 10;
  bool radiusInMetres = false;  // else logical pixels
  QColor fill = QColor(0x00, 0x7A, 0xFF, 60);
  QColor border = QColor(0x00, 0x7A, 0xFF);
  double borderWidth = 1;
};

}  // namespace tellumo::app
