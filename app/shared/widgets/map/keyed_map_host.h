#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace tellumo::app {

class MapController;
class TileMapView;

// Holds one map view and replaces it as a whole when its key changes ("..._light"
// to "..._dark"), so a new tile style starts from a fresh view instead of
// updating the old one. The controller, when given, follows the current view.
class KeyedMapHost final : public QWidget {
  Q_OBJECT
 public:
  using Factory = std::function<TileMapView*(QWidget* parent)>;

  explicit KeyedMapHost(QWidget* parent = nullptr);

  void setController(MapController* controller);
  // The view for `key`: the current one when the key is unchanged, else a new one
  // from `make`.
  TileMapView* showView(const QString& key, const Factory& make);
  [[nodiscard]] TileMapView* view() const { return _view; }
  [[nodiscard]] QString key() const { return _key; }

 Q_SIGNALS:
  void viewReplaced(tellumo::app::TileMapView* view);

 private:
  QString _key;
  QPointer<TileMapView> _view;
  QPointer<MapController> _controller;
};

}  // namespace tellumo::app
