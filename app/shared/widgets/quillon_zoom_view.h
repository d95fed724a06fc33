#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace tellumo::app {

struct QuillonZoomStyle {
  double minScale = 0.5;
  double maxScale = 4.0;
  // Scale change of one wheel notch (120 eighths of a degree).
  double wheelNotch = 1.15;
};

// Zoom and pan as numbers: a picture fitted into the view, scaled about the view's centre and
// moved by `offset`. Pure, so the viewer and its tests share one rule.
namespace zoom_pan {

// The picture contained in the view, centred, at scale 1.
[[nodiscard]] QRectF fitted(const QSizeF& picture, const QSizeF& view);
// An offset that keeps the picture over the view: along an axis where the scaled picture is
// no larger than the view it stays centred, otherwise no edge may come inside the view.
[[nodiscard]] QPointF clampedOffset(const QPointF& offset, const QSizeF& fittedSize, double scale,
                                    const QSizeF& view);
// The offset after scaling from `scale` to `next` that keeps the picture point under `focus`
// (view coordinates) where it is, before clamping.
[[nodiscard]] QPointF offsetAfterZoom(const QPointF& offset, double scale, double next,
                                      const QPointF& focus, const QSizeF& view);

}  // namespace zoom_pan

// A picture the user can zoom with the wheel (plain or with Ctrl, as touchpads send pinches),
// with a touchpad's native zoom gesture or a touch pinch, and drag with the pointer. The scale
// stays within the style's limits and the picture never leaves the view.
class QuillonZoomView final : public QWidget {
  Q_OBJECT
 public:
  explicit QuillonZoomView(QImage image, QuillonZoomStyle style = {}, QWidget* parent = nullptr);

  [[nodiscard]] const QuillonZoomStyle& style() const { return _style; }
  [[nodiscard]] const QImage& image() const { return _image; }
  // A new picture starts unzoomed and centred.
  void setImage(QImage image);
  [[nodiscard]] double scale() const { return _scale; }
  [[nodiscard]] QPointF offset() const { return _offset; }
  // Where the picture is drawn now, in view coordinates.
  [[nodiscard]] QRectF pictureRect() const;

  // Multiplies the scale (within the limits) about `focus`, a point of the view.
  void zoomBy(double factor, const QPointF& focus);
  void panBy(const QPointF& delta);

 signals:
  void transformChanged();

 protected:
  bool event(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void settle(const QPointF& offset);

  QImage _image;
  QuillonZoomStyle _style;
  double _scale = 1.0;
  QPointF _offset;
  std::optional<QPointF> _dragFrom;
};

}  // namespace tellumo::app
