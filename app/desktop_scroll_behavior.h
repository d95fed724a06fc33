#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QInputDevice>

class QAbstractScrollArea;
class QMouseEvent;
class QPointingDevice;
class QWidget;

namespace tellumo::app {

// Makes every scrolling list draggable with the mouse as well as by touch: pressing inside a
// scroll area's viewport and moving past the drag distance scrolls the area, and the press on
// the row below is cancelled so no click fires. Text fields, sliders, spin boxes and widgets
// with the property "tellumoNoDragScroll" set (on themselves or an ancestor inside the list)
// keep their own drags. A drag mainly along an axis the list cannot scroll is left alone, and
// so is a sideways drag on a row that swipes.
class DesktopScrollBehavior final : public QObject {
  Q_OBJECT

 public:
  explicit DesktopScrollBehavior(QObject* parent = nullptr);
  ~DesktopScrollBehavior() override;

  // Watches every widget of the application; undone when this object goes.
  void installApplicationWide();
  // Watches one scroll area only.
  void install(QAbstractScrollArea* area);

  // The kinds of device that drag: touch screens, mice, touchpads and pens.
  [[nodiscard]] static QList<QInputDevice::DeviceType> dragDevices();
  // False for a device outside the list and for the eraser end of a pen.
  [[nodiscard]] static bool dragsWith(const QPointingDevice* device);

  [[nodiscard]] bool isDragging() const { return _dragging; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] QAbstractScrollArea* areaFor(QWidget* widget) const;
  bool onPress(QWidget* target, QMouseEvent* event);
  bool onMove(QMouseEvent* event);
  bool onRelease(QMouseEvent* event);
  void cancelPress(QMouseEvent* event);

  bool _applicationWide = false;
  QList<QPointer<QAbstractScrollArea>> _areas;
  QPointer<QAbstractScrollArea> _area;
  QPointer<QWidget> _pressTarget;
  QPoint _pressGlobal;
  quint64 _pressTimestamp = 0;
  bool _pressSeen = false;
  bool _pressTakesHorizontal = false;
  int _hAtPress = 0;
  int _vAtPress = 0;
  bool _dragging = false;
  bool _sending = false;
};

}  // namespace tellumo::app
