// The Map tab's layers above the map: the filter sheet, the map controls riding above it and
// the settings sheet they open.
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_maps_page/map_controls.h"
#include "modules/movexa/pages/movexa_maps_page/map_filter_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/map_settings_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/map_sheet_rules.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/map/keyed_map_host.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

// The two animations come first because the layout reads them. Each step of either one calls
// layoutLayers(), which does nothing until the filter sheet exists. The lambdas below copy what
// the sheet reports into the page's fields, and the page then pushes its state back to the sheet.
void MovexaMapsPage::buildOverlays() {
  _sheetAnimation = new QuillonAnimatedValue(_sheetHeight, 340, QEasingCurve::OutCubic, this);
  _mapHeightAnimation = new QuillonAnimatedValue(0, 300, QEasingCurve::OutCubic, this);
  _sheetAnimation->setProportional(false);
  _mapHeightAnimation->setProportional(false);
  connect(_sheetAnimation, &QuillonAnimatedValue::changed, this, [this] { layoutLayers(); });
  connect(_mapHeightAnimation, &QuillonAnimatedValue::changed, this, [this] { layoutLayers(); });

  _filterSheet = new MapFilterSheet(this);
  connect(_filterSheet, &MapFilterSheet::dragStarted, this, [this] { _isSheetDragging = true; });
  connect(_filterSheet, &MapFilterSheet::dragMoved, this, [this](double dy) {
    // Each move works from the height the previous move stored in _sheetHeight, so a drag builds
    // up step by step.
    const auto drag =
        movexamap::sheetDragUpdate(_sheetHeight, dy, movexamap::sheetGeometry(height(), 0));
    _sheetHeight = drag.height;
    _isSheetExpanded = drag.expanded;
    applySheetState();
  });
  connect(_filterSheet, &MapFilterSheet::dragEnded, this, [this] {
    // Cleared before applySheetState(), so the sheet glides to its resting height instead of
    // jumping there.
    _isSheetDragging = false;
    const auto drag = movexamap::sheetDragEnd(_sheetHeight, movexamap::sheetGeometry(height(), 0));
    _sheetHeight = drag.height;
    _isSheetExpanded = drag.expanded;
    applySheetState();
  });
  connect(_filterSheet, &MapFilterSheet::toggleTapped, this, [this] { toggleSheet(); });
  connect(_filterSheet, &MapFilterSheet::priceChosen, this, [this](double min, double max) {
    _minPriceFilter = min;
    _maxPriceFilter = max;
    filtersChanged();
  });
  connect(_filterSheet, &MapFilterSheet::wagonTypeChosen, this, [this](std::optional<QString> id) {
    _selectedWagonType = std::move(id);
    filtersChanged();
  });
  connect(_filterSheet, &MapFilterSheet::incotermChosen, this,
          [this](std::optional<QString> incoterm) {
            _selectedIncoterm = std::move(incoterm);
            filtersChanged();
          });

  _controls = new MapControlColumn(this);
  connect(_controls, &MapControlColumn::zoomInTapped, this, [this] { _zoomMap(1); });
  connect(_controls, &MapControlColumn::zoomOutTapped, this, [this] { _zoomMap(-1); });
  // The coroutine starts at the call and runs on after its task is dropped, so it has to check for
  // itself, after a co_await, that the page still exists.
  connect(_controls, &MapControlColumn::locateTapped, this,
          [this] { (void)_showCurrentLocation(); });
  connect(_controls, &MapControlColumn::settingsTapped, this,
          [this] { (void)_showSettingsModal(); });
  // Gives the new sheet the page's starting filters; it needs _filterSheet, so it comes after the
  // sheet is made.
  filtersChanged();
}

void MovexaMapsPage::toggleSheet() {
  const auto geometry = movexamap::sheetGeometry(height(), 0);
  _isSheetExpanded = !_isSheetExpanded;
  // With the drag flag down, applySheetState() animates to the new height, even if a drag was
  // under way.
  _isSheetDragging = false;
  _sheetHeight = _isSheetExpanded ? geometry.max : geometry.min;
  applySheetState();
}

// The page's fields hold the filters and the sheet is told their values, so change the fields
// before calling this.
void MovexaMapsPage::filtersChanged() {
  _filterSheet->setFilters({.minPrice = _minPriceFilter,
                            .maxPrice = _maxPriceFilter,
                            .wagonType = _selectedWagonType,
                            .incoterm = _selectedIncoterm});
  rebuildMarkers();
}

// _sheetHeight is where the sheet should end up, while _sheetAnimation holds the height on screen.
// During a drag the two are set equal at once so the sheet keeps up with the finger; otherwise the
// shown height moves there over 340 ms.
void MovexaMapsPage::applySheetState() {
  _filterSheet->setExpanded(_isSheetExpanded);
  if (_isSheetDragging) {
    _sheetAnimation->setValue(_sheetHeight);
  } else {
    _sheetAnimation->setTarget(_sheetHeight);
  }
  _mapHeightAnimation->setTarget(
      movexamap::mapHeightAboveSheet(height(), _sheetHeight, _isSheetExpanded, 0));
  layoutLayers();
}

// Places all layers from the current animation values, so it can run at any moment of a movement
// and on a resize.
void MovexaMapsPage::layoutLayers() {
  if (!_filterSheet) return;
  const int w = width();
  const int h = height();
  _mapHost->setGeometry(0, 0, w, int(std::lround(_mapHeightAnimation->value())));
  placeSelectRouteButton();
  placeRouteCard();
  // Both are needed: a preview whose points have not arrived yet leaves the filter sheet in view.
  const bool previewing = _isRouteVisible && !_routePoints.empty();
  _filterSheet->setVisible(!previewing);
  const double shown = _sheetAnimation->value();
  const auto geometry = movexamap::sheetGeometry(h, 0);
  _filterSheet->setContentHeight(int(geometry.max));
  // Top and height round the same value, so the sheet's lower edge stays on the page's: with h 800
  // and 110 shown, it starts at 690 and is 110 high.
  _filterSheet->setGeometry(0, h - int(std::lround(shown)), w, int(std::lround(shown)));
  // The column rides with the sheet, and keeps its place while a preview hides the sheet.
  const QSize size = _controls->sizeHint();
  const double bottom = previewing ? _sheetHeight : shown;
  // The + 4 cuts the 16 px margin to 12 on both sides. With w 400, h 800 and a bottom of 110, the
  // column's right edge is at 388 and its lower edge at 678, 12 px above the sheet.
  _controls->setGeometry(w - 16 - size.width() + 4,
                         h - int(std::lround(bottom)) - 16 - size.height() + 4, size.width(),
                         size.height());
  _filterSheet->raise();
  // Raised after the sheet, so the buttons stay on top where the two overlap.
  _controls->raise();
}

void MovexaMapsPage::sizeChanged() {
  const auto geometry = movexamap::sheetGeometry(height(), 0);
  // Set directly rather than as a target, so the map fills the new size without a 300 ms lag.
  _mapHeightAnimation->setValue(
      movexamap::mapHeightAboveSheet(height(), _sheetHeight, _isSheetExpanded, 0));
  layoutLayers();
  if (_sheetHeight >= geometry.min && _sheetHeight <= geometry.max) return;
  // Out of range (the first build, a smaller window): clamp after this frame.
  QTimer::singleShot(0, this, [this] {
    // Measured again here, since the page or the sheet may have changed between the resize and
    // this call. The timer is tied to the page and does not fire once it is destroyed.
    const double clamped =
        movexamap::clampSheetHeight(_sheetHeight, movexamap::sheetGeometry(height(), 0));
    if (clamped == _sheetHeight) return;
    _sheetHeight = clamped;
    applySheetState();
  });
}

void MovexaMapsPage::updateSheetCounts(const Json& orders) {
  if (!_filterSheet) return;
  int available = 0;
  int active = 0;
  for (const Json& order : orders) {
    // An order without a status yields null and counts as neither. One available, one accepted and
    // one picked_up order give 1 available and 2 active.
    const Json status = order.value("acceptance_status", Json());
    if (status == Json("available")) ++available;
    if (status == Json("accepted") || status == Json("picked_up")) ++active;
  }
  _filterSheet->setCounts(available, active);
}

// Keeps the centre and changes the zoom by step, so 13 becomes 14 for a step of 1. Taps are
// ignored until the view has reported a camera change.
void MovexaMapsPage::_zoomMap(int step) {
  TileMapView* view = _mapHost->view();
  if (!view || !_isMapReady) return;
  const std::optional<double> zoom = view->zoom();
  if (!zoom) return;
  (void)view->move(view->camera().centre, std::clamp(*zoom + step, 1.0, 22.0));
}

QCoro::Task<void> MovexaMapsPage::_showCurrentLocation() {
  // The page can be destroyed while the coroutine waits, so self is tested before any member is
  // touched again.
  QPointer self(this);
  // A known position is used as it is; the wait happens just when there is none.
  if (!_currentPosition) {
    co_await _getCurrentLocation();
    if (!self) co_return;
  }
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (!_currentPosition) {
    TopNotification::warning(this, l10n.tr("couldNotGetLocation"));
    co_return;
  }
  QTimer::singleShot(100, this, [this] {
    // Checked again because the user may have left the tab during the 100 ms.
    if (!isVisible() || !_currentPosition) return;
    if (TileMapView* view = _mapHost->view()) (void)view->move(*_currentPosition, 15);
    TopNotification::success(this,
                             AppLocalizations::ofOrEnglish(this).tr("centeredOnYourLocation"));
  });
}

QCoro::Task<void> MovexaMapsPage::_showSettingsModal() {
  QPointer self(this);
  auto* sheet = new MapSettingsSheet(_searchRadiusKm, this);
  const Json result = co_await QuillonBottomSheet::show(sheet, this);
  // Anything but an object means no choice was made, and the radius stays as it was.
  if (!self || !result.is_object()) co_return;
  const bool all = result.value("all", false);
  const double radius = result.value("radius", 75.0);
  // Infinity stands for no limit, and all wins over a radius sent with it. _saveMapSettings()
  // recognises it with std::isinf, so keep the two in step.
  _searchRadiusKm = all ? std::numeric_limits<double>::infinity() : radius;
  rebuildMarkers();
  _saveMapSettings();
  const QString shown =
      all ? QStringLiteral("All") : AppSettings::instance().formatDistance(_searchRadiusKm);
  QTimer::singleShot(100, this, [this, shown] {
    TopNotification::success(this, QStringLiteral("Search radius updated to ") + shown);
  });
}

void MovexaMapsPage::_saveMapSettings() {
  PreferenceStore& prefs = PreferenceStore::instance();
  const bool all = std::isinf(_searchRadiusKm);
  bool saved = prefs.setBool(QStringLiteral("movexa_search_radius_all"), all);
  // With no limit the radius key is left alone, so the last finite radius stays stored.
  // setDouble() stands before && so that it runs even when the flag could not be written.
  if (!all)
    saved = prefs.setDouble(QStringLiteral("movexa_search_radius"), _searchRadiusKm) && saved;
  if (!saved)
    consoleLine(QStringLiteral("Error saving map settings: the preference store refused"));
}

}  // namespace tellumo::app
