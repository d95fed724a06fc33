/*
 * Plays the entrance of a section by following a shared animation and painting the section through
 * a graphics effect. Each value of the driver is mapped to the box's own share and eased, and the
 * result is handed to the effect, which repaints. Once the share is complete, the box drops the
 * effect and stops listening. Without a driver it starts out complete.
 */
#include "modules/movexa/pages/movexa_home_page/home_entrance.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace tellumo::app {

namespace {

// Draws its widget at an opacity, an offset and a scale about its centre.
class EntranceEffect final : public QGraphicsEffect {
 public:
  EntranceEffect(double offset, QObject* parent) : QGraphicsEffect(parent), _offset(offset) {}

  void setProgress(double t) {
    _t = t;
    update();
  }

 protected:
  // Paints a picture of the widget instead of the widget itself. At progress 0.5 with an offset of
  // 20, it is drawn at half opacity, 10 pixels low and at 0.975 of its size.
  void draw(QPainter* painter) override {
    if (_t <= 0) return;
    QPoint origin;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin);
    const double ratio = picture.devicePixelRatio();
    // The pixmap's size is in device pixels, so it is divided by the ratio to match the logical
    // origin.
    const QRectF area(origin, QSizeF(picture.size()) / ratio);
    const double scale = 0.95 + 0.05 * _t;
    painter->save();
    painter->setOpacity(painter->opacity() * _t);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(area.center().x(), area.center().y() + (1 - _t) * _offset);
    painter->scale(scale, scale);
    painter->translate(-area.center());
    painter->drawPixmap(area.topLeft(), picture);
    painter->restore();
  }

 private:
  double _offset;
  double _t = 0;
};

}  // namespace

EntranceBox::EntranceBox(QWidget* child, QVariantAnimation* driver, double start, double span,
                         double offset, QWidget* parent)
    : QWidget(parent), _driver(driver), _start(start), _span(span), _offset(offset) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  const double now = driver ? driver->currentValue().toDouble() : 1.0;
  follow(now);
  // A box that is already through needs no connections; the others take the driver's present value
  // first, so they do not wait for its next change.
  if (_progress < 1 && driver) {
    connect(driver, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { follow(value.toDouble()); });
    connect(driver, &QVariantAnimation::finished, this, [this] { follow(1.0); });
  }
}

// Example: with start 0.2 and span 0.4, a driver value of 0.4 gives local 0.5, which OutCubic
// eases to 0.875. A span of zero or less counts as complete.
void EntranceBox::follow(double driverValue) {
  const double local = _span > 0 ? std::clamp((driverValue - _start) / _span, 0.0, 1.0) : 1.0;
  _progress = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(local);
  if (_progress >= 1) {
    // Through: no effect left, so scrolling and resizing draw the section directly.
    if (graphicsEffect()) setGraphicsEffect(nullptr);
    if (_driver) disconnect(_driver, nullptr, this, nullptr);
    return;
  }
  // The cast relies on this box never being given another kind of effect.
  auto* effect = static_cast<EntranceEffect*>(graphicsEffect());
  if (!effect) {
    effect = new EntranceEffect(_offset, this);
    setGraphicsEffect(effect);
  }
  effect->setProgress(_progress);
}

}  // namespace tellumo::app

#include "moc_home_entrance.cpp"
