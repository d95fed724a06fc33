#pragma once

#include <QWidget>

class QPainter;
class QRectF;
class QScrollArea;

namespace tellumo::app {

// The body of a Map sheet below its head, scrolled where it is taller than the sheet and drawn
// on the sheet's own ground.
[[nodiscard]] QScrollArea* mapSheetScroll(QWidget* body);

// A painted row of a Map sheet's list. It looks pressed while held; released over it, it gives
// its haptic and closes the sheet with {"index": i}.
class MapSheetIndexRow : public QWidget {
 public:
  enum class Press { anyButton, leftButton };

 protected:
  MapSheetIndexRow(int index, void (*haptic)(), Press press, QWidget* parent = nullptr);

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // What the painter draws next shrinks around `card`'s centre while the row is held.
  void shrinkWhilePressed(QPainter& painter, const QRectF& card) const;
  void setTapEnabled(bool enabled) { _enabled = enabled; }
  [[nodiscard]] bool tapEnabled() const { return _enabled; }
  [[nodiscard]] int index() const { return _index; }

 private:
  int _index;
  void (*_haptic)();
  Press _press;
  bool _enabled = true;
  bool _pressed = false;
};

}  // namespace tellumo::app
