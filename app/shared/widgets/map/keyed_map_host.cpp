/*
 * Keeps one map view in its layout and swaps it for a newly made one when the key changes, passing
 * the controller on to the current view.
 */
#include "shared/widgets/map/keyed_map_host.h"

#include <QVBoxLayout>

#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_map_view.h"

namespace tellumo::app {

KeyedMapHost::KeyedMapHost(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void KeyedMapHost::setController(MapController* controller) {
  _controller = controller;
  // The controller may come before the first view; it is then attached to null, and showView
  // attaches it again.
  if (_controller) _controller->attach(_view);
}

TileMapView* KeyedMapHost::showView(const QString& key, const Factory& make) {
  // If there is no view, because the factory returned null or the view was destroyed, the same key
  // calls the factory again.
  if (_view && key == _key) return _view;
  if (_view) {
    // The old view may be the sender of the signal that led here.
    _view->hide();
    layout()->removeWidget(_view);
    _view->deleteLater();
  }
  _key = key;
  _view = make(this);
  if (_view) layout()->addWidget(_view);
  // Attached before the signal, so its receivers find the controller already on the new view.
  if (_controller) _controller->attach(_view);
  Q_EMIT viewReplaced(_view);
  return _view;
}

}  // namespace tellumo::app

#include "moc_keyed_map_host.cpp"
