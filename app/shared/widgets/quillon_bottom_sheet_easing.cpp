#include "shared/widgets/quillon_bottom_sheet_easing.h"

#include <QPointF>

namespace tellumo::app::sheet_easing {

QEasingCurve bezier(double x1, double y1, double x2, double y2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return curve;
}

}  // namespace tellumo::app::sheet_easing
