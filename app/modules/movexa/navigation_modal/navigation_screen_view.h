#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace tellumo::app {

class CompletionOverlay;
class InstructionCard;
class KeyedMapHost;
class MapMarker;
class MetricPill;
class NavCloseButton;
class NavigationModalState;
class NavigationProgressBar;
class NavigationWrapRow;
class QuillonButton;
class QuillonTransformEffect;
class TileMapView;
class TopNavButton;

namespace driverui {
class Text;
}

// What the navigation screen draws of its state: the top bar, the map with the route and the
// stops, the bottom panel, the run's progress bar, the last-mile card and the completion
// overlay. refresh() brings it up to date and touches only what changed: a second of waiting
// changes one pill and leaves the map alone; a new bearing turns the map's camera.
class NavigationScreenView final : public QWidget {
  Q_OBJECT
 public:
  NavigationScreenView(NavigationModalState* state, QWidget* parent = nullptr);
  ~NavigationScreenView() override;

  void refresh();
  // A second of waiting: the waiting pill's text, nothing else. False when the pill is not
  // up yet and the whole view wants a refresh.
  bool refreshWaiting();

  [[nodiscard]] TileMapView* mapView() const;
  [[nodiscard]] QWidget* panel() const { return _panel; }
  [[nodiscard]] QWidget* lastMileCard() const { return _lastMileCard; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildChrome();
  void refreshTopBar();
  void refreshMap();
  void refreshMarkers();
  void refreshPanel();
  void refreshCodePanel(bool shown);
  void refreshButtons();
  void refreshLastMile();
  void placeOverlays();
  TileMapView* makeMap(QWidget* parent);

  QPointer<NavigationModalState> _state;
  bool _light = true;
  bool _built = false;

  // Top bar.
  QWidget* _topBar = nullptr;
  driverui::Text* _title = nullptr;
  QWidget* _phaseDot = nullptr;
  driverui::Text* _orderNumber = nullptr;
  TopNavButton* _locationButton = nullptr;
  TopNavButton* _mapAppButton = nullptr;

  // Content.
  QWidget* _content = nullptr;
  KeyedMapHost* _mapHost = nullptr;
  QWidget* _attribution = nullptr;
  QWidget* _panelTop = nullptr;
  QWidget* _panel = nullptr;
  QVBoxLayout* _panelColumn = nullptr;
  InstructionCard* _instruction = nullptr;
  NavigationWrapRow* _pills = nullptr;
  MetricPill* _distancePill = nullptr;
  MetricPill* _arrivalPill = nullptr;
  MetricPill* _waitingPill = nullptr;
  QWidget* _codePanel = nullptr;
  QuillonTransformEffect* _codeEffect = nullptr;
  driverui::Text* _code = nullptr;
  bool _codeShown = false;
  QuillonButton* _arrivalButton = nullptr;
  QuillonButton* _resumeButton = nullptr;
  QuillonButton* _deliverySheetButton = nullptr;
  QuillonButton* _goButton = nullptr;
  QuillonButton* _navigatingButton = nullptr;
  CompletionOverlay* _completion = nullptr;
  NavigationProgressBar* _progress = nullptr;
  QWidget* _lastMileCard = nullptr;
  const void* _lastMileShown = nullptr;

  // What the map shows now, to set only what changed.
  QString _markersKey;
  QString _linesKey;
  double _appliedRotation = 0;
  QRect _maskedArea;
  bool _pulsing = false;
  QString _buttonsKey;
};

}  // namespace tellumo::app
