/*
 * Turns a left-button press and move inside a scroll area into scrolling, by filtering the mouse
 * events of the application. A press is only remembered and passed on. The first move beyond the
 * drag distance decides whether the area takes the drag; if so, the pressed widget gets a
 * cancelling release and later moves set the scroll bars. The real release clears the state and is
 * swallowed after a drag. A null _area means that the current press cannot scroll anything.
 */
#include "desktop_scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTextEdit>
#include <cstdlib>

#include "shared/widgets/horizontal_drag.h"

namespace tellumo::app {

namespace {

// A widget without the property yields an invalid variant, which reads as false, so only an
// explicit true opts out.
bool keepsOwnDrag(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
         qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
         widget->property("tellumoNoDragScroll").toBool();
}

// Checked on the area, because a press in a multi-line editor lands on its viewport, a plain
// widget that keepsOwnDrag would not recognise. Dragging there has to go on selecting text.
bool isTextEditor(const QAbstractScrollArea* area) {
  return qobject_cast<const QTextEdit*>(area) || qobject_cast<const QPlainTextEdit*>(area);
}

bool canScroll(const QAbstractScrollArea* area) {
  const QScrollBar* h = area->horizontalScrollBar();
  const QScrollBar* v = area->verticalScrollBar();
  return h->maximum() > h->minimum() || v->maximum() > v->minimum();
}

}  // namespace

DesktopScrollBehavior::DesktopScrollBehavior(QObject* parent) : QObject(parent) {}

DesktopScrollBehavior::~DesktopScrollBehavior() {
  if (_applicationWide && qApp) qApp->removeEventFilter(this);
}

void DesktopScrollBehavior::installApplicationWide() {
  if (_applicationWide || !qApp) return;
  _applicationWide = true;
  qApp->installEventFilter(this);
}

void DesktopScrollBehavior::install(QAbstractScrollArea* area) {
  if (!area || _areas.contains(area)) return;
  _areas.append(area);
  // Even for one area the filter sits on the application, since presses go to the rows inside it;
  // areaFor then narrows them to the listed areas. Installing the same filter again does not
  // double it.
  if (!_applicationWide) qApp->installEventFilter(this);
}

QList<QInputDevice::DeviceType> DesktopScrollBehavior::dragDevices() {
  return {QInputDevice::DeviceType::TouchScreen, QInputDevice::DeviceType::Mouse,
          QInputDevice::DeviceType::TouchPad, QInputDevice::DeviceType::Stylus};
}

bool DesktopScrollBehavior::dragsWith(const QPointingDevice* device) {
  if (!device) return true;  // synthesised events carry the core mouse
  // Comes before the device type, because an eraser may report the same type as the pen's tip.
  if (device->pointerType() == QPointingDevice::PointerType::Eraser) return false;
  const auto type = device->type();
  // An airbrush is a pen too.
  if (type == QInputDevice::DeviceType::Airbrush) return true;
  return dragDevices().contains(type);
}

// Climbs from the pressed widget to the nearest viewport, so the innermost of nested lists wins. A
// text editor or an unwatched area ends the search; an outer list is not tried instead.
QAbstractScrollArea* DesktopScrollBehavior::areaFor(QWidget* widget) const {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (keepsOwnDrag(w)) return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
    if (area && area->viewport() == w) {
      if (isTextEditor(area)) return nullptr;
      if (!_applicationWide && !_areas.contains(area)) return nullptr;
      return area;
    }
    // A dialog may have a widget of another window as its parent; stopping here keeps a drag in
    // the dialog from scrolling the list behind it.
    if (w->isWindow()) break;
  }
  return nullptr;
}

bool DesktopScrollBehavior::eventFilter(QObject* watched, QEvent* event) {
  // The release sent by cancelPress passes through this filter too. Without the _sending test,
  // onRelease would clear _area while onMove is still about to use it. The widget test is what
  // makes the casts below valid.
  if (_sending || !watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      return onPress(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
      return onMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      return onRelease(static_cast<QMouseEvent*>(event));
    default:
      return false;
  }
}

bool DesktopScrollBehavior::onPress(QWidget* target, QMouseEvent* event) {
  // A press nobody accepted travels on to the parents: still the same press, decided once.
  const QPoint global = event->globalPosition().toPoint();
  // Deciding again for a parent would make the parent the press target, and cancelPress would then
  // send its release to the wrong widget.
  if (_pressSeen && event->timestamp() == _pressTimestamp && global == _pressGlobal) return false;
  _pressSeen = true;
  _pressTimestamp = event->timestamp();
  _pressGlobal = global;
  _dragging = false;
  _area = nullptr;
  if (event->button() != Qt::LeftButton || !dragsWith(event->pointingDevice())) return false;
  QAbstractScrollArea* area = areaFor(target);
  if (!area || !canScroll(area)) return false;
  _area = area;
  _pressTarget = target;
  _pressTakesHorizontal = takesHorizontalDrag(target, area);
  _hAtPress = area->horizontalScrollBar()->value();
  _vAtPress = area->verticalScrollBar()->value();
  return false;  // the row still sees its press
}

bool DesktopScrollBehavior::onMove(QMouseEvent* event) {
  if (!_area || !(event->buttons() & Qt::LeftButton)) return false;
  const QPoint delta = event->globalPosition().toPoint() - _pressGlobal;
  if (!_dragging) {
    // The length is |x| + |y|: with a drag distance of 10, a move of (6, -5) counts as 11 and
    // starts the decision, here as a sideways one. An exact diagonal counts as vertical.
    if (delta.manhattanLength() < QApplication::startDragDistance()) return false;
    // A drag mainly along an axis the list cannot scroll, or sideways on a row that swipes,
    // belongs to what lies below: the row, or the pager around the list.
    const bool sideways = std::abs(delta.x()) > std::abs(delta.y());
    const QScrollBar* bar =
        sideways ? _area->horizontalScrollBar() : _area->verticalScrollBar();
    if ((sideways && _pressTakesHorizontal) || bar->maximum() <= bar->minimum()) {
      // Gives up for the rest of this press: later moves stop at the first test, even if the
      // pointer changes direction.
      _area = nullptr;
      _pressTarget = nullptr;
      return false;
    }
    _dragging = true;
    cancelPress(event);
  }
  // Offsets count from the press, not from the last move: pressed at value 200 and moved 30 pixels
  // up, the bar goes to 230. Values beyond the range are clamped by the bar, and no error builds
  // up.
  _area->horizontalScrollBar()->setValue(_hAtPress - delta.x());
  _area->verticalScrollBar()->setValue(_vAtPress - delta.y());
  return true;
}

bool DesktopScrollBehavior::onRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  const bool wasDragging = _dragging;
  _dragging = false;
  _area = nullptr;
  _pressTarget = nullptr;
  // After a drag the pressed widget has already had its release from cancelPress, so the real one
  // is withheld.
  return wasDragging;
}

void DesktopScrollBehavior::cancelPress(QMouseEvent* event) {
  if (!_pressTarget) return;
  // A release far outside the pressed widget: buttons and rows treat it as a cancelled press.
  const QPointF outside(-100000.0, -100000.0);
  QMouseEvent release(QEvent::MouseButtonRelease, outside, _pressTarget->mapToGlobal(outside),
                      Qt::LeftButton, Qt::NoButton, event->modifiers());
  _sending = true;
  QCoreApplication::sendEvent(_pressTarget, &release);
  _sending = false;
}

}  // namespace tellumo::app

#include "moc_desktop_scroll_behavior.cpp"
