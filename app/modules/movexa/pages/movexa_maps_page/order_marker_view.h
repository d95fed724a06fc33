#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>

#include "tellumo/engine/json.h"

class QPainter;
class QVariantAnimation;

namespace tellumo::app {

// What a cluster marker shows.
struct ClusterMarkerLook {
  int count = 0;
  bool issue = false;
  bool taken = false;
  bool light = true;
};
// The round count with its pointer, centred in `box` (70 x 90 on the map).
void paintClusterMarker(QPainter& painter, const QRectF& box, const ClusterMarkerLook& look);

// The pin of a single order on the map: its weight, express, item count, taken and emergency
// marks. A tap on a taken order that is no emergency shakes the pin instead of opening it.
class MapOrderMarker final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kSize{80, 75};

  MapOrderMarker(Json order, bool light, std::function<void()> onTap, QWidget* parent = nullptr);
  ~MapOrderMarker() override;

  [[nodiscard]] const Json& order() const { return _order; }
  [[nodiscard]] QString weightLabel() const { return _label; }
  [[nodiscard]] bool isDenying() const;
  // What a tap does (the tap wrapper calls it after its haptic).
  void tap();
  void showDenialAnimation();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void paintBody(QPainter& painter);

  Json _order;
  bool _light;
  std::function<void()> _onTap;
  QString _label;
  QVariantAnimation* _shake;
  QVariantAnimation* _scale;
  QVariantAnimation* _rotation;
  bool _pressed = false;
};

}  // namespace tellumo::app
