#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace tellumo::app {

// What the route card shows, already formatted.
struct RouteCardTexts {
  QString title;            // "Route"
  QString you;              // "You"
  QString toPickup;         // "12.3 km • 15 min"
  QString pickupAddress;    // cut to 35 characters
  QString toDelivery;       // "40.0 km • 45 min"
  QString deliveryAddress;  // cut to 35 characters
};

// The card across the top of the Map tab while a route is previewed: a legend of the trip's three
// stops with the two legs' distances and durations, and a close button. Painted; it fades in
// while sliding 20 px down into place.
class RouteCard final : public QWidget {
  Q_OBJECT

 public:
  RouteCard(RouteCardTexts texts, bool light, QWidget* parent);

  static constexpr int kHeight = 180;

  // Where the card rests once it has slid in.
  void setHome(const QRect& home);
  // Starts the 400 ms entrance, or shows the card in place at once.
  void enter(bool animate = true);
  [[nodiscard]] const RouteCardTexts& texts() const { return _texts; }
  [[nodiscard]] QRect closeButtonRect() const;
  [[nodiscard]] double entrance() const { return _entrance; }

  // Test hook: the entrance's duration (0: none).
  static void setEntranceDurationForTesting(int ms);

 Q_SIGNALS:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void place();

  RouteCardTexts _texts;
  bool _light;
  QRect _home;
  double _entrance = 0;
  bool _closePressed = false;
  QVariantAnimation* _animation = nullptr;
};

}  // namespace tellumo::app
