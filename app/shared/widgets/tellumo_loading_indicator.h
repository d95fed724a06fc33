#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tellumo::app {

class SpinnerFace;

// The application's activity spinner: a box `size` wide and high with the spinning ticks
// centred in it. The ticks keep a radius of 14 whatever the box, so in a box smaller than 28
// they reach beyond its edges (drawn on a face laid over the nearest ancestor that holds them).
class TellumoLoadingIndicator final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kRadius = 14.0;

  explicit TellumoLoadingIndicator(double size = 20.0, QWidget* parent = nullptr);
  ~TellumoLoadingIndicator() override;

  [[nodiscard]] double boxSize() const { return _size; }
  // Where the ticks are drawn, in this widget's coordinates: 28 across, centred on the box.
  [[nodiscard]] QRectF spinnerRect() const;
  // The widget that draws the ticks (this box's child, or a sibling for small boxes).
  [[nodiscard]] QWidget* face() const;

  [[nodiscard]] QSize sizeHint() const override;
  // Also re-places the face: a box hidden or moved before its window is shown gets no events.
  void setVisible(bool visible) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeFace();
  // Re-places the face after a move, resize, show, hide or re-parent of this or a box between.
  void followGeometry(const QEvent* event);
  void watchAncestorsUpTo(QWidget* host);

  double _size;
  QPointer<SpinnerFace> _face;
  QList<QPointer<QWidget>> _watched;
  bool _placing = false;
};

}  // namespace tellumo::app
