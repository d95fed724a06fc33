#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace tellumo::app {

// The keyboard focus ring of the kit, drawn just inside the control's shape (widgets clip at
// their edge).
void paintQuillonFocusRing(QPainter& painter, const QWidget* context, const QRectF& shape,
                           double radius);

}  // namespace tellumo::app
