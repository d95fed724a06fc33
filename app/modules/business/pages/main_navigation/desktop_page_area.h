#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tellumo::app {

struct DesktopTabsModel;

// The divider of the split view: 12 px, transparent, with a rounded pill in its middle. It
// reacts to horizontal drags only.
class DesktopSplitDivider final : public QWidget {
  Q_OBJECT
 public:
  explicit DesktopSplitDivider(QWidget* parent = nullptr);
  [[nodiscard]] QColor pillColor() const;

 signals:
  void dragged(double deltaX);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool _dragging = false;
  double _lastX = 0;
};

// Below the tab bar: the single page view, or the split view with two pages and the divider.
// Only the pages on screen exist. A page is built anew whenever its place starts showing
// another page, when a split starts and when it ends; it is kept while the ratio changes.
class DesktopPageArea final : public QWidget {
  Q_OBJECT
 public:
  using PageBuilder = std::function<QWidget*(int index)>;

  explicit DesktopPageArea(PageBuilder build, QWidget* parent = nullptr);

  void sync(const DesktopTabsModel& model);

  [[nodiscard]] bool isSplit() const { return _split; }
  [[nodiscard]] QWidget* singlePage() const { return _single; }
  [[nodiscard]] QWidget* leftPage() const { return _left; }
  [[nodiscard]] QWidget* rightPage() const { return _right; }
  [[nodiscard]] int singleIndex() const { return _singleIndex; }
  [[nodiscard]] DesktopSplitDivider* divider() const { return _divider; }

 signals:
  void dividerDragged(double deltaX, double width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* replace(QPointer<QWidget>& slot, int index);
  void discard(QPointer<QWidget>& slot);
  void place();

  PageBuilder _build;
  bool _split = false;
  bool _built = false;
  QPointer<QWidget> _single;
  QPointer<QWidget> _left;
  QPointer<QWidget> _right;
  int _singleIndex = -1;
  int _leftIndex = -1;
  int _rightIndex = -1;
  int _generation = -1;
  double _ratio = 0.5;
  DesktopSplitDivider* _divider;
};

}  // namespace tellumo::app
