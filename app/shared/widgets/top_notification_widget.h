#pragma once

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include "shared/widgets/top_notification.h"

namespace tellumo::app {

class BannerShadow;

// The banner itself: a band in the kind's colour across the top of its overlay, sliding down and
// fading in when it starts; its exit slides it back up and then reports dismissed().
class TopNotificationWidget final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSlideInMs = 600;
  static constexpr int kFadeInMs = 500;
  static constexpr int kSlideOutMs = 400;
  static constexpr double kFlingSpeed = 200;  // logical pixels per second, upwards

  TopNotificationWidget(const QString& message, NotificationType type, const QString& title,
                        QWidget* overlay);
  ~TopNotificationWidget() override;

  void setVisible(bool visible) override;
  // Above everything else in its overlay, shadow included.
  void bringToFront();

  [[nodiscard]] NotificationType type() const { return _type; }
  [[nodiscard]] QString title() const { return _title; }
  [[nodiscard]] QString message() const { return _message; }
  [[nodiscard]] static QColor fillColor(NotificationType type);

  // What is drawn at the current width: the title on one line and at most three message lines,
  // each cut with an ellipsis when the text goes on.
  [[nodiscard]] QString shownTitle() const;
  [[nodiscard]] QStringList shownMessageLines() const;
  [[nodiscard]] int bandHeight() const;
  [[nodiscard]] bool isDismissing() const { return _dismissing; }

  // Slides the banner out; dismissed() follows. A banner that is not on screen reports at once.
  void dismiss();

 signals:
  // The banner is on screen and can run its exit.
  void started();
  void dismissed();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Layout;
  [[nodiscard]] Layout layoutFor(int width) const;
  void place();
  void animatePress(bool pressed);

  QPointer<BannerShadow> _shadow;
  QString _message;
  NotificationType _type;
  QString _title;
  bool _started = false;
  bool _dismissing = false;
  double _slide = -1;  // offset in band heights: -1 above its place, 0 in place
  double _opacity = 0;
  double _scale = 1;
  QVariantAnimation _slideAnimation;
  QVariantAnimation _fadeAnimation;
  QVariantAnimation _pressAnimation;

  bool _pressed = false;
  bool _dragging = false;
  QPoint _pressPos;
  struct Sample {
    qint64 time;
    double y;
  };
  QList<Sample> _samples;
};

}  // namespace tellumo::app
