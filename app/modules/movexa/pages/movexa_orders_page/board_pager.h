#pragma once

#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace tellumo::app {

// The order board's pager: pages side by side, one in view. A jump animates across the pages
// in between and reports each page whose middle it passes (pageChanged), so a listener follows
// every page on the way; a horizontal drag swipes to the neighbour.
class BoardPager final : public QWidget {
  Q_OBJECT

 public:
  explicit BoardPager(QWidget* parent = nullptr);

  // Takes ownership; pages keep their place.
  void addPage(QWidget* page);
  // Replaces the page at `index` (the old one is deleted).
  void setPage(int index, QWidget* page);
  [[nodiscard]] QWidget* page(int index) const;
  [[nodiscard]] int count() const { return static_cast<int>(_pages.size()); }
  // The page whose middle is in view.
  [[nodiscard]] int currentPage() const { return _reported; }
  [[nodiscard]] double position() const { return _position; }
  [[nodiscard]] bool isAnimating() const;

  void animateToPage(int index, int durationMs);
  void jumpToPage(int index);

 Q_SIGNALS:
  void pageChanged(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setPosition(double position);
  void layoutPages();

  std::vector<QWidget*> _pages;
  double _position = 0;
  int _reported = 0;
  QVariantAnimation* _animation = nullptr;
  bool _dragging = false;
  bool _dragDecided = false;
  QPoint _pressPos;
  double _pressPosition = 0;
};

}  // namespace tellumo::app
