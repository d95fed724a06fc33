#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace tellumo::app {

// The driver frame's page area: one tab page at a time, each filling the area, side by side in
// tab order. Pages are made when they first come into view; those in `keepAlive` stay once made,
// the others are deleted when they have left the view and made afresh when shown again. The
// user moves to a neighbour by dragging with the mouse or scrolling sideways, unless dragging is
// switched off.
class MovexaPager final : public QWidget {
  Q_OBJECT

 public:
  using Factory = std::function<QWidget*(int index)>;

  static constexpr int kAnimationMs = 280;

  MovexaPager(int count, Factory factory, QSet<int> keepAlive, QWidget* parent = nullptr);
  ~MovexaPager() override;

  [[nodiscard]] int currentPage() const { return _current; }
  [[nodiscard]] int count() const { return _count; }
  // The page made for `index`, or null while it does not exist.
  [[nodiscard]] QWidget* page(int index) const;
  // Where the view stands, in pages (1.5: half way from the second to the third).
  [[nodiscard]] double position() const { return _position; }

  // Jumps, or slides over kAnimationMs with an ease-out curve.
  void showPage(int index, bool animate);
  void setDragEnabled(bool enabled) { _dragEnabled = enabled; }
  [[nodiscard]] bool dragEnabled() const { return _dragEnabled; }
  [[nodiscard]] bool isDragging() const { return _dragging; }

  // The drag steps as a mouse would send them, in pager coordinates (tests, benchmarks).
  void dragBy(double dx);
  void endDrag(double velocity);

 signals:
  // The page the view settled on after a drag or a sideways scroll.
  void pageSettled(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setPosition(double position);
  void place();
  void ensurePage(int index);
  void dropPagesOutOfView();
  void settleTo(int index, bool notify);
  [[nodiscard]] bool inside(QObject* watched) const;

  int _count;
  Factory _factory;
  QSet<int> _keepAlive;
  QList<QPointer<QWidget>> _pages;
  int _current = 0;
  double _position = 0;
  bool _dragEnabled = true;
  QVariantAnimation* _slide;
  bool _notifyOnSettle = false;

  // Mouse drag tracking.
  bool _pressed = false;
  bool _dragging = false;
  bool _cancelling = false;
  QPoint _pressGlobal;
  QPoint _lastGlobal;
  QPointer<QWidget> _pressTarget;
  qint64 _lastMoveMs = 0;
  double _velocity = 0;
  // Sideways scrolling: one page per burst.
  double _wheelAccumulated = 0;
  qint64 _wheelBlockedUntilMs = 0;
};

}  // namespace tellumo::app
