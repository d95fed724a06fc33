#pragma once

#include <QGraphicsEffect>
#include <QTransform>

namespace tellumo::app {

// Draws a widget subtree through a transform in the widget's own coordinates and at an opacity:
// an entrance that grows or slides an element is painted, while the element keeps its geometry
// and layout. Costs nothing while the transform is the identity and the opacity full. Descendants
// should paint their ground themselves: the widget system leaves the area under an opaque
// (auto-filled) descendant unpainted, which shows through while the opacity is below 1.
class QuillonTransformEffect final : public QGraphicsEffect {
  Q_OBJECT
 public:
  explicit QuillonTransformEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

  void setTransform(const QTransform& transform);
  [[nodiscard]] const QTransform& transform() const { return _transform; }
  void setOpacity(double opacity);
  [[nodiscard]] double opacity() const { return _opacity; }

  [[nodiscard]] QRectF boundingRectFor(const QRectF& rect) const override;

  // `s` about the point `anchor` (local coordinates), then moved by `shift`.
  [[nodiscard]] static QTransform scaledAbout(double s, const QPointF& anchor,
                                              const QPointF& shift = {});

 protected:
  void draw(QPainter* painter) override;

 private:
  QTransform _transform;
  double _opacity = 1.0;
};

}  // namespace tellumo::app
