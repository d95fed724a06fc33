#pragma once

#include <QEasingCurve>
#include <QList>
#include <QWidget>

class QVariantAnimation;

namespace tellumo::app {

// A horizontal row of pages, one in view, that moves only when told to; its owner decides
// whether a drag moves it. The shown page is the one nearest to the position, so it changes
// midway through a move, as a paged view reports it.
class RegisterPager final : public QWidget {
  Q_OBJECT
 public:
  explicit RegisterPager(QWidget* parent = nullptr);

  void addPage(QWidget* page);
  [[nodiscard]] int count() const { return static_cast<int>(_pages.size()); }
  [[nodiscard]] QWidget* page(int index) const { return _pages.value(index); }
  [[nodiscard]] int currentPage() const { return _shown; }
  [[nodiscard]] double position() const { return _position; }
  [[nodiscard]] bool isMoving() const;

  // 0 ms jumps at once.
  void animateToPage(int index, int durationMs, const QEasingCurve& curve);
  // Follows a drag: any position between the first and the last page, no animation.
  void dragTo(double position);

 signals:
  void pageChanged(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setPosition(double position);
  void place();

  QList<QWidget*> _pages;
  double _position = 0;
  int _shown = 0;
  QVariantAnimation* _move;
};

}  // namespace tellumo::app
