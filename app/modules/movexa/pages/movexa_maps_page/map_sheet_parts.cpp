/*
 * Gives Map sheets a transparent scroll area and gives list rows their press handling: a press
 * arms the row, and a release inside it plays the haptic and closes the enclosing sheet with the
 * row's index.
 */
#include "modules/movexa/pages/movexa_maps_page/map_sheet_parts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {

QScrollArea* mapSheetScroll(QWidget* body) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(body);
  scroll->setStyleSheet(QStringLiteral("background: transparent"));
  applyQuillonScrollBars(scroll);
  return scroll;
}

MapSheetIndexRow::MapSheetIndexRow(int index, void (*haptic)(), Press press, QWidget* parent)
    : QWidget(parent), _index(index), _haptic(haptic), _press(press) {}

void MapSheetIndexRow::mousePressEvent(QMouseEvent* event) {
  if (!_enabled || (_press == Press::leftButton && event->button() != Qt::LeftButton)) return;
  _pressed = true;
  update();
}

// Disarms before the bounds check, so dragging off the row and letting go cancels the tap and
// still repaints it unpressed.
void MapSheetIndexRow::mouseReleaseEvent(QMouseEvent* event) {
  if (!_pressed) return;
  _pressed = false;
  update();
  if (!rect().contains(event->position().toPoint())) return;
  _haptic();
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(Json{{"index", _index}});
}

// Moving the centre to the origin and back keeps it fixed while scaling. The transform stays on
// the painter afterwards.
void MapSheetIndexRow::shrinkWhilePressed(QPainter& painter, const QRectF& card) const {
  if (!_pressed) return;
  painter.translate(card.center());
  painter.scale(0.97, 0.97);
  painter.translate(-card.center());
}

}  // namespace tellumo::app
