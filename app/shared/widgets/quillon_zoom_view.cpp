/*
 * Shows a picture fitted into the widget, with a scale and an offset from the centre as its view
 * state. Wheel, native zoom and touch pinch go through zoomBy(), drags and a moving pinch through
 * panBy(), and both end in settle(). There the offset is clamped against the current scale, a
 * repaint is asked for and transformChanged is emitted, so _scale has to be set before the call.
 * pictureRect() turns scale and offset into the rectangle that is painted.
 */
#include "shared/widgets/quillon_zoom_view.h"

#include <QGestureEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "shared/widgets/horizontal_drag.h"

namespace tellumo::app {

namespace zoom_pan {

QRectF fitted(const QSizeF& picture, const QSizeF& view) {
  if (picture.isEmpty() || view.isEmpty()) return {};
  // Small pictures are enlarged too: 200 x 100 in a 400 x 400 view becomes 400 x 200 at (0, 100).
  const QSizeF size = picture.scaled(view, Qt::KeepAspectRatio);
  return {QPointF((view.width() - size.width()) / 2, (view.height() - size.height()) / 2), size};
}

QPointF clampedOffset(const QPointF& offset, const QSizeF& fittedSize, double scale,
                      const QSizeF& view) {
  const auto axis = [](double value, double extent, double room) {
    const double slack = (extent - room) / 2;
    // An extent of 800 in a room of 400 allows 200 either way. Without slack the axis stays
    // centred, which also keeps std::clamp from getting a lower limit above the upper one.
    if (slack <= 0) return 0.0;
    return std::clamp(value, -slack, slack);
  };
  return {axis(offset.x(), fittedSize.width() * scale, view.width()),
          axis(offset.y(), fittedSize.height() * scale, view.height())};
}

// With the focus 100 right of the centre and no offset, going from scale 1 to 2 gives 100 - 100 *
// 2 = -100.
QPointF offsetAfterZoom(const QPointF& offset, double scale, double next, const QPointF& focus,
                        const QSizeF& view) {
  if (scale <= 0) return offset;
  const QPointF centre(view.width() / 2, view.height() / 2);
  const QPointF fromCentre = focus - centre;
  // The picture point under the focus sits at (fromCentre - offset) / scale from its centre.
  return fromCentre - (fromCentre - offset) * (next / scale);
}

}  // namespace zoom_pan

QuillonZoomView::QuillonZoomView(QImage image, QuillonZoomStyle style, QWidget* parent)
    : QWidget(parent), _image(std::move(image)), _style(style) {
  grabGesture(Qt::PinchGesture);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setCursor(Qt::OpenHandCursor);
  // A drag moves the picture, never the list or the pager around the viewer.
  setProperty("tellumoNoDragScroll", true);
  setProperty(kHorizontalDragProperty, true);
}

void QuillonZoomView::setImage(QImage image) {
  _image = std::move(image);
  _scale = 1.0;
  settle(QPointF());
}

QRectF QuillonZoomView::pictureRect() const {
  const QRectF fit = zoom_pan::fitted(QSizeF(_image.size()), QSizeF(size()));
  if (fit.isEmpty()) return {};
  const QSizeF scaled = fit.size() * _scale;
  const QPointF centre = QRectF(rect()).center() + _offset;
  return {centre - QPointF(scaled.width() / 2, scaled.height() / 2), scaled};
}

void QuillonZoomView::settle(const QPointF& offset) {
  const QRectF fit = zoom_pan::fitted(QSizeF(_image.size()), QSizeF(size()));
  _offset = zoom_pan::clampedOffset(offset, fit.size(), _scale, QSizeF(size()));
  update();
  emit transformChanged();
}

void QuillonZoomView::zoomBy(double factor, const QPointF& focus) {
  // Written as a negation so that NaN is refused as well.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  const double next = std::clamp(_scale * factor, _style.minScale, _style.maxScale);
  // Uses the limited scale, not the raw factor: at the maximum the ratio is 1, so zooming in
  // further doesn't slide the picture.
  const QPointF moved = zoom_pan::offsetAfterZoom(_offset, _scale, next, focus, QSizeF(size()));
  _scale = next;
  settle(moved);
}

void QuillonZoomView::panBy(const QPointF& delta) { settle(_offset + delta); }

bool QuillonZoomView::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The value is the change of this update: 0.1 means ten percent larger.
      zoomBy(1.0 + gesture->value(), gesture->position());
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::Gesture) {
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
      // The gesture reports its centre in global coordinates; the pan below needs only a
      // difference, so it isn't mapped.
      const QPointF centre = mapFromGlobal(pinch->centerPoint());
      if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
        zoomBy(pinch->scaleFactor(), centre);
      }
      if (pinch->changeFlags() & QPinchGesture::CenterPointChanged &&
          pinch->state() != Qt::GestureStarted) {
        panBy(pinch->centerPoint() - pinch->lastCenterPoint());
      }
      gestures->accept(pinch);
      return true;
    }
  }
  return QWidget::event(event);
}

void QuillonZoomView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) {
    event->ignore();
    return;
  }
  // Steps multiply, so four deltas of 30 zoom as much as one notch of 120, and a notch down
  // restores the scale of a notch up unless a limit was hit.
  zoomBy(std::pow(_style.wheelNotch, delta / 120.0), event->position());
  event->accept();
}

void QuillonZoomView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _dragFrom = event->position();
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void QuillonZoomView::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragFrom || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  const QPointF delta = event->position() - *_dragFrom;
  // Each move is measured from the last one, so distance dragged past a clamped edge is forgotten
  // and the picture follows at once when the pointer turns back.
  _dragFrom = event->position();
  panBy(delta);
  event->accept();
}

void QuillonZoomView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  _dragFrom.reset();
  setCursor(Qt::OpenHandCursor);
  event->accept();
}

// The slack depends on the view's size, so the old offset is clamped anew.
void QuillonZoomView::resizeEvent(QResizeEvent*) { settle(_offset); }

void QuillonZoomView::paintEvent(QPaintEvent*) {
  if (_image.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(pictureRect(), _image);
}

}  // namespace tellumo::app

#include "moc_quillon_zoom_view.cpp"
