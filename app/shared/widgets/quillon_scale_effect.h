#pragma once

#include <QGraphicsEffect>

#include <optional>

namespace tellumo::app {

// Draws a widget subtree scaled about its centre, optionally clipped to a rounded shape. Widgets
// cannot scale their children themselves; an effect can, and costs nothing while disabled.
class QuillonScaleEffect final : public QGraphicsEffect {
  Q_OBJECT
 public:
  explicit QuillonScaleEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

  void setScale(double scale);
  [[nodiscard]] double scale() const { return _scale; }
  void setClipRadius(std::optional<double> radius);

 protected:
  void draw(QPainter* painter) override;

 private:
  double _scale = 1.0;
  std::optional<double> _clipRadius;
};

}  // namespace tellumo::app
