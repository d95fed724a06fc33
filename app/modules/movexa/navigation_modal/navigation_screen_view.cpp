/*
 * Turns a NavigationModalState into the navigation screen and keeps the two in step. buildChrome
 * makes the widget tree for the current theme, and refresh() then walks top bar, map, panel and
 * last-mile card in turn, reading the state afresh and ending with placeOverlays, which positions
 * what lies over the map by hand. Several stages remember a key or the last shown value and stop
 * early when nothing they draw has changed, so frequent refreshes stay cheap. User input travels
 * the other way: the buttons call methods on the state through guarded pointers. The refresh
 * stages use the widgets without checking them, so buildChrome has to run before them.
 */
#include "modules/movexa/navigation_modal/navigation_screen_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "modules/movexa/navigation_modal/last_mile_card.h"
#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_painters.h"
#include "modules/movexa/navigation_modal/navigation_screen_rules.h"
#include "modules/movexa/navigation_modal/navigation_screen_widgets.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/map/keyed_map_host.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/tile_layer_options.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_blur.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_transform_effect.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

const NavigationScreenStyle kViewStyle;
// Serves the progress bar and the arrival button when it resumes a scan. The driver markers below
// spell out the same value themselves, so a new shade has to be set there too.
const QColor kViewBlue{0x00, 0x7A, 0xFF};
const QColor kViewArrivedGreen{0x22, 0xC5, 0x5E};
const QColor kViewAmber{0xFF, 0xB3, 0x00};

// A lookup that hands back the key itself is taken as "no translation", and the fallback is shown
// instead. A translation that happens to equal its key is therefore replaced as well.
QString viewText(const AppLocalizations& l10n, const QString& key, const QString& fallback) {
  const QString text = l10n.tr(key);
  return text == key ? fallback : text;
}

// The panel's opaque body: what is painted inside it never repaints the map below.
class PanelBody final : public QWidget {
 public:
  // autoFillBackground paints with the Window role, so the ground colour goes into the palette
  // before anything is drawn. An opaque ground is what lets Qt leave the widgets beneath alone.
  PanelBody(const QColor& ground, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, ground);
    setPalette(p);
  }
};

// The panel's top edge: rounded corners of 24 with a shadow above them. It lies over the map
// beside the opaque body, so it is drawn whenever the map is: its picture is kept per size.
class PanelTop final : public QWidget {
 public:
  PanelTop(const QColor& ground, QWidget* parent) : QWidget(parent), _ground(ground) {
    // Twelve rows above the rounded edge are kept for the shadow: a radius of 24 gives a height of
    // 36. placeOverlays reads this height to set the widget directly above the panel.
    setFixedHeight(int(kViewStyle.panelRadius) + 12);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal dpr = devicePixelRatioF();
    if (_picture.isNull() || _picture.deviceIndependentSize() != QSizeF(size()) ||
        _picture.devicePixelRatio() != dpr) {
      // The image is allocated in device pixels and then tagged with the ratio, so the painting
      // below can go on in widget units. A widget of 400 by 36 at ratio 2 gets 800 by 72 pixels.
      _picture = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
      _picture.setDevicePixelRatio(dpr);
      _picture.fill(Qt::transparent);
      QPainter p(&_picture);
      p.setRenderHint(QPainter::Antialiasing);
      const double r = kViewStyle.panelRadius;
      QPainterPath path;
      // The box starts below the shadow rows and runs past the bottom of the picture by more than
      // the radius. Its lower round corners fall outside, leaving straight sides that meet the
      // panel body.
      const QRectF box(0, 12, width(), height() + r);
      path.addRoundedRect(box, r, r);
      // The shadow goes first so that the solid shape drawn next covers its inner part and only
      // the outer rim shows.
      paintBlurred(p, path, QColor(0, 0, 0, 40), 8);
      p.setPen(Qt::NoPen);
      p.setBrush(_ground);
      p.drawPath(path);
    }
    QPainter(this).drawImage(QPointF(0, 0), _picture);
  }

 private:
  QColor _ground;
  QImage _picture;
};

// The top bar's phase dot.
class PhaseDot final : public QWidget {
 public:
  explicit PhaseDot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(6, 6); }
  // refreshTopBar calls this on every refresh; the early return spares a repaint while the phase
  // colour stays the same.
  void setColor(const QColor& color) {
    if (color == _color) return;
    _color = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    p.drawEllipse(QRectF(rect()));
  }

 private:
  QColor _color;
};

// The driver before the start: a 16-point blue dot with a soft glow, breathing with the pulse.
class PulsingDriverDot final : public QWidget {
 public:
  PulsingDriverDot(QVariantAnimation* pulse, QWidget* parent = nullptr)
      : QWidget(parent), _pulse(pulse) {
    setFixedSize(30, 30);
    // Mouse events pass through to the widget underneath, so the dot does not catch a drag that
    // begins on it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Passing this as the context ends the connection when either the dot or the animation is
    // destroyed.
    if (pulse) connect(pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One scale drives both circles. At 1 the glow is 24 across and the dot 16 in a widget of 30;
    // the glow reaches the edge at 1.25, since 12 * 1.25 = 15, and anything larger would be
    // clipped.
    const double s =
        NavigationModalState::_pulseAnimation.at(NavigationModalState::progressOf(_pulse));
    const QPointF c(15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x7A, 0xFF, 60));
    p.drawEllipse(c, 12 * s, 12 * s);
    QLinearGradient fill(c - QPointF(8, 8), c + QPointF(8, 8));
    fill.setColorAt(0, QColor(0x00, 0x7A, 0xFF));
    fill.setColorAt(1, QColor(0x00, 0x51, 0xD5));
    p.setBrush(fill);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(c, 8 * s, 8 * s);
  }

 private:
  // Guarded because the animation belongs to someone else: the pointer turns null if the animation
  // goes before the dot does.
  QPointer<QVariantAnimation> _pulse;
};

// The driver while guiding: a white-rimmed blue disc over its own blur, inset by 3 so that rim and
// blur have room. In a box of 30 the disc is 24 across. No bearing enters here; the arrow is drawn
// upright, and refreshMap turns the camera instead.
void paintNavigatingDriver(QPainter& p, const QRectF& box) {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath disc;
  disc.addEllipse(box.adjusted(3, 3, -3, -3));
  paintBlurred(p, disc, QColor(0x00, 0x7A, 0xFF, 120), 4);
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(QColor(0x00, 0x7A, 0xFF));
  p.drawPath(disc);
  const QPointF c = box.center();
  paintQuillonGlyph(p, QuillonGlyph::NorthArrowFilled, QRectF(c.x() - 9, c.y() - 9, 18, 18),
                    Qt::white);
}

// A pickup is a triangle with the count in a corner badge, any other stop a rounded square with
// the count in its middle. A count of 1 or less shows no number. Whatever this reads from the spec
// must also be named in the marker's look in refreshMarkers.
void paintStop(QPainter& p, const QRectF& box, const navscreen::StopMarkerSpec& spec) {
  p.setRenderHint(QPainter::Antialiasing);
  if (spec.pickup) {
    NavSolidTrianglePainter(spec.color).paint(p, box.size());
    if (spec.count > 1) {
      // The badge sits 2 in from the top and right edges: in a marker 40 wide it spans 22 to 38.
      const QRectF badge(box.width() - 16 - 2, 2, 16, 16);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 191));
      p.drawEllipse(badge);
      QFont font = p.font();
      font.setPixelSize(10);
      font.setBold(true);
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(badge, Qt::AlignCenter, QString::number(spec.count));
    }
    return;
  }
  QPainterPath square;
  square.addRoundedRect(box.adjusted(2, 2, -2, -2), 4, 4);
  paintBlurred(p, square, QColor(0, 0, 0, 70), 3);
  p.setPen(Qt::NoPen);
  p.setBrush(spec.color);
  p.drawPath(square);
  if (spec.count > 1) {
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QString::number(spec.count));
  }
}

// Positions enter the line and marker keys as this text, so a move counts as a change only when
// the text differs.
QString viewPositionKey(LatLng p) { return navscreen::stopKey(p); }

}  // namespace

// No child widgets are made here. The first refresh() builds them, once the state is mounted and
// the theme can be read.
NavigationScreenView::NavigationScreenView(NavigationModalState* state, QWidget* parent)
    : QWidget(parent), _state(state) {
  setObjectName(QStringLiteral("navigation_screen"));
  setAutoFillBackground(true);
}

NavigationScreenView::~NavigationScreenView() = default;

// Null until buildChrome has made the host, so callers have to check the result.
TileMapView* NavigationScreenView::mapView() const { return _mapHost ? _mapHost->view() : nullptr; }

// Makes the whole widget tree for the theme in _light and leaves it empty of live data: texts,
// markers, lines and button visibility come from the refresh stages that follow. It runs for the
// first refresh and again whenever the theme differs, so every remembered value must be reset here
// along with the widgets it describes.
void NavigationScreenView::buildChrome() {
  // A change of theme draws everything anew; the map comes again from its keyed host.
  for (QObject* child : children()) {
    if (child->isWidgetType()) delete child;
  }
  // Qt refuses a second layout on a widget that already has one, so the old one has to go before
  // the new root layout is made. On the first build there is none, and deleting null does nothing.
  delete layout();
  // Empty keys force the next refresh to fill the new widgets. A key left over from the old tree
  // would match the unchanged state, and the markers, lines or buttons would stay unset.
  _markersKey.clear();
  _linesKey.clear();
  _buttonsKey.clear();
  _codeShown = false;
  _lastMileCard = nullptr;
  // With nothing recorded as shown, refreshLastMile builds the card again in the new theme if the
  // suggestion still stands.
  _lastMileShown = nullptr;
  _appliedRotation = 0;
  // An empty rectangle differs from any real content area, so placeOverlays gives the new map host
  // its geometry and mask.
  _maskedArea = QRect();
  const bool light = _light;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, light ? kViewStyle.lightGround : kViewStyle.darkGround);
  setPalette(pal);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QColor fg = driverui::foreground(light);
  const QColor ground = light ? Qt::white : kViewStyle.darkPanel;

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  _topBar = new QWidget;
  _topBar->setObjectName(QStringLiteral("navigation_top_bar"));
  auto* bar = new QHBoxLayout(_topBar);
  // Clear of the window's own buttons at the top right, which the screen lies under.
  bar->setContentsMargins(16, 10, kViewStyle.windowButtonsWidth + 16, 10);
  bar->setSpacing(12);
  // Button handlers take this guarded copy and test it, since the state can be destroyed while the
  // buttons still exist.
  QPointer<NavigationModalState> state = _state;
  // The raw this is fine to capture because the button is a descendant of the view and cannot
  // outlive it. The state gets a guarded pointer to the view.
  auto* close = new NavCloseButton([state, this] {
    if (state) (void)state->_closeNavigation(QPointer<QWidget>(this));
  });
  close->setObjectName(QStringLiteral("navigation_close"));
  bar->addWidget(close);
  auto* titles = driverui::column(2);
  _title = new driverui::Text(QString(), 17, 600, fg);
  _title->setObjectName(QStringLiteral("navigation_title"));
  QFont titleFont = _title->font();
  titleFont.setFamily(QStringLiteral("Poppins"));
  _title->setFont(titleFont);
  _title->setElided(true);
  titles->addWidget(_title);
  auto* idRow = driverui::row(6);
  _phaseDot = new PhaseDot;
  idRow->addWidget(_phaseDot, 0, Qt::AlignVCenter);
  _orderNumber = new driverui::Text(QString(), 12, 500, driverui::tint(light, 0.38));
  _orderNumber->setObjectName(QStringLiteral("navigation_order_number"));
  idRow->addWidget(_orderNumber, 1);
  titles->addLayout(idRow);
  // The titles take all spare width, which pushes the location and map buttons to the right; a
  // title too long for that width is elided.
  bar->addLayout(titles, 1);
  _locationButton = new TopNavButton(QuillonGlyph::Pin, [state] {
    if (state) state->_centerOnMyLocation();
  }, light);
  _locationButton->setObjectName(QStringLiteral("navigation_location_button"));
  bar->addWidget(_locationButton);
  _mapAppButton = new TopNavButton(QuillonGlyph::Map, [state] {
    if (state) (void)state->_showMapAppSheet();
  }, light);
  _mapAppButton->setObjectName(QStringLiteral("navigation_map_app_button"));
  bar->addWidget(_mapAppButton);
  root->addWidget(_topBar);
  auto* divider = new QWidget;
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette dp = divider->palette();
  dp.setColor(QPalette::Window, driverui::tint(light, 0.08));
  divider->setPalette(dp);
  root->addWidget(divider);

  _content = new QWidget;
  _content->setObjectName(QStringLiteral("navigation_content"));
  // The children of _content are not in a layout, so its resizes are watched in eventFilter and
  // answered with placeOverlays.
  _content->installEventFilter(this);
  root->addWidget(_content, 1);

  // From here on the order of creation is the stacking order within _content: map, attribution,
  // panel top, panel, progress bar. A last-mile card is added later and so comes out above them
  // all.
  _mapHost = new KeyedMapHost(_content);
  // The view shares the state's controller, so code in the state can move the map without knowing
  // this widget.
  _mapHost->setController(_state->_mapController);
  auto* attribution = new driverui::Text(QStringLiteral("© CartoDB © OpenStreetMap contributors"),
                                         10, 500, QColor(0, 0, 0, 150), _content);
  attribution->setAttribute(Qt::WA_TransparentForMouseEvents);
  _attribution = attribution;

  // The panel's body is opaque and a sibling of the map: a change inside it (a second of
  // waiting) repaints none of the map beneath. Its rounded top edge lies just above it.
  _panelTop = new PanelTop(ground, _content);
  _panel = new PanelBody(ground, _content);
  _panel->setObjectName(QStringLiteral("navigation_panel"));
  // No parent layout sizes the panel. When its contents ask for a new layout, eventFilter catches
  // the request and the panel is given its new height.
  _panel->installEventFilter(this);
  _panelColumn = new QVBoxLayout(_panel);
  _panelColumn->setContentsMargins(16, 0, 16, 16);
  _panelColumn->setSpacing(12);

  _instruction = new InstructionCard(light);
  _panelColumn->addWidget(_instruction);
  // The pills are children of the wrap row rather than of a layout here, so refreshPanel calls
  // relayout() when one of them appears or goes.
  _pills = new NavigationWrapRow;
  _distancePill = new MetricPill(QString(), Qt::black, false, QuillonGlyph::None, _pills);
  _distancePill->setObjectName(QStringLiteral("navigation_distance_pill"));
  _arrivalPill = new MetricPill(QString(), fg, true, QuillonGlyph::None, _pills);
  _arrivalPill->setObjectName(QStringLiteral("navigation_arrival_pill"));
  _waitingPill = new MetricPill(QString(), kViewAmber, false, QuillonGlyph::Clock, _pills);
  _waitingPill->setObjectName(QStringLiteral("navigation_waiting_pill"));
  _panelColumn->addWidget(_pills);

  // The security-code panel, grown and faded in each time it shows.
  _codePanel = new driverui::Panel({.fill = light ? Qt::white : QColor(Qt::transparent),
                                    .radius = 18,
                                    .padding = {16, 14, 16, 14}});
  _codePanel->setObjectName(QStringLiteral("navigation_code_panel"));
  auto* codeColumn = static_cast<driverui::Panel*>(_codePanel)->column();
  codeColumn->setSpacing(10);
  _code = new driverui::Text(QString(), 48, 900, fg);
  _code->setObjectName(QStringLiteral("navigation_code"));
  QFont codeFont = _code->font();
  codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
  codeFont.setStyleHint(QFont::Monospace);
  _code->setFont(codeFont);
  _code->setAlignment(Qt::AlignCenter);
  codeColumn->addWidget(_code);
  auto* opens = driverui::row(8);
  opens->addStretch(1);
  opens->addWidget(new TellumoLoadingIndicator(14));
  opens->addWidget(new driverui::Text(
      viewText(l10n, QStringLiteral("scannerOpensIn"), QStringLiteral("Opens in")) +
          QStringLiteral(" 3"),
      13, 500, driverui::tint(light, 0.45)));
  opens->addStretch(1);
  codeColumn->addLayout(opens);
  auto* scan = new QuillonButton(
      {.label = viewText(l10n, QStringLiteral("openQrScanner"), QStringLiteral("Open QR Scanner")),
       .onPressed = [state] {
         if (state) (void)state->_showQRCodeScanner();
       },
       .leadingIcon = {.glyph = QuillonGlyph::Grid},
       .height = 48});
  scan->setObjectName(QStringLiteral("navigation_open_scanner"));
  codeColumn->addWidget(scan);
  // The panel owns the effect once it is set, so the two are destroyed together. The handler below
  // tests both pointers before using them.
  _codeEffect = new QuillonTransformEffect(_codePanel);
  _codePanel->setGraphicsEffect(_codeEffect);
  connect(_state->_securityCodePanelController, &QVariantAnimation::valueChanged, this, [this] {
    if (!_codeEffect || !_codePanel) return;
    // Opacity and scale follow from the same progress value, so they cannot drift apart. Scaling
    // about the panel's centre keeps it in place while its size changes.
    const double t = NavigationModalState::progressOf(_state->_securityCodePanelController);
    _codeEffect->setOpacity(NavigationModalState::_securityCodeFadeAnimation.at(t));
    _codeEffect->setTransform(QuillonTransformEffect::scaledAbout(
        NavigationModalState::_securityCodeScaleAnimation.at(t),
        QRectF(_codePanel->rect()).center()));
  });
  // Matches _codeShown being false; refreshCodePanel compares against that flag to notice when the
  // panel opens.
  _codePanel->hide();
  _panelColumn->addWidget(_codePanel);

  // Adds a button to the panel, hidden until refreshButtons decides otherwise. The order of the
  // calls below is the order from top to bottom.
  const auto button = [this](const char* name, QuillonButtonOptions options) {
    auto* b = new QuillonButton(std::move(options));
    b->setObjectName(QString::fromLatin1(name));
    b->hide();
    _panelColumn->addWidget(b);
    return b;
  };
  // Made without a label or an action because one button plays several parts; refreshButtons gives
  // it a full set of options before showing it.
  _arrivalButton = button("navigation_arrival_button", {.height = 48});
  _resumeButton = button(
      "navigation_resume_scan",
      {.label = viewText(l10n, QStringLiteral("resumeScan"), QStringLiteral("Resume Scan")),
       .onPressed = [state] {
         if (state) state->_reopenActiveScanBottomSheet();
       },
       .leadingIcon = {.glyph = QuillonGlyph::ArrowUpRight},
       .height = 48});
  _deliverySheetButton = button(
      "navigation_open_delivery_sheet",
      {.label = l10n.tr(QStringLiteral("Open delivery sheet")),
       .onPressed = [state] {
         if (state) (void)state->_showDeliveryBottomSheet();
       },
       .leadingIcon = {.glyph = QuillonGlyph::Persons},
       .isSecondary = true,
       .height = 48});
  _goButton = button(
      "navigation_go",
      {.label = viewText(l10n, QStringLiteral("goExclamation"), QStringLiteral("Go!")),
       .onPressed = [state] {
         if (state) (void)state->_startNavigation();
       },
       // The primary button's own label colour: white on the light theme's dark button, dark
       // on the dark theme's white one.
       .leadingIcon = {.glyph = QuillonGlyph::NavigationArrow},
       .height = 48});
  // Has no press handler: it only reports that guiding is under way.
  _navigatingButton = button(
      "navigation_navigating",
      {.label = viewText(l10n, QStringLiteral("navigating"), QStringLiteral("Navigating...")),
       .leadingIcon = {.glyph = QuillonGlyph::NavigationArrow, .color = driverui::tint(light, 0.45)},
       .isSecondary = true,
       .height = 48});
  _completion = new CompletionOverlay(_state);
  // The same 320 is the least height of the backdrop taken in refreshPanel; change them together.
  _completion->setMinimumHeight(320);
  _completion->hide();
  _panelColumn->addWidget(_completion);

  // A child of _content and not of the panel, so placeOverlays can set it along the top of the
  // map.
  _progress = new NavigationProgressBar(_content);
  _progress->hide();
  _built = true;
}

// Factory for the map host. The tile template depends on _light, which is why refreshMap keeps
// views under separate light and dark keys.
TileMapView* NavigationScreenView::makeMap(QWidget* parent) {
  NavigationModalState& s = *_state;
  MapViewOptions options;
  // Without a position fix yet, the map opens on the pickup.
  options.initialCentre = s._currentLocation.value_or(s._pickupLocation);
  options.initialZoom = 12;
  // The bearing is negated and rounded to whole degrees: 87.6 gives -88. refreshMap uses the same
  // formula, and the two must agree.
  options.initialRotation = s._navigationStarted ? -std::round(s._currentBearing) : 0;
  options.minZoom = 8;
  options.maxZoom = 18;
  options.background = QColor(0xE0, 0xE0, 0xE0);
  auto* view = new TileMapView(options, parent);
  view->setObjectName(QStringLiteral("navigation_map"));
  TileLayerOptions tiles = rasterTileLayer(configuredTileTemplate(!_light, false), true);
  tiles.panBuffer = 2;
  tiles.keepBuffer = 4;
  view->setTileLayer(tiles);
  // refreshMap does not turn a view that is not ready, so everything is refreshed once it is.
  // Recording 0 first makes that refresh send any other rotation to the view.
  connect(view, &TileMapView::ready, this, [this] {
    _appliedRotation = 0;
    refresh();
  });
  return view;
}

// Does nothing once the state is gone or unmounted. The order matters: the chrome must exist
// before the stages fill it, and placeOverlays comes last because the panel's height depends on
// what refreshPanel showed and a new last-mile card still needs its geometry.
void NavigationScreenView::refresh() {
  if (!_state || !_state->mounted()) return;
  const bool light = AppSettings::instance().isLightMode(this);
  if (!_built || light != _light) {
    _light = light;
    buildChrome();
  }
  refreshTopBar();
  refreshMap();
  refreshPanel();
  refreshLastMile();
  placeOverlays();
}

// Short path for the waiting clock that touches one label only. False means the pill is not there
// to update: the chrome is not built, no waiting has started, or the pill is still hidden. True
// means the label was set, or there is no live state to show.
bool NavigationScreenView::refreshWaiting() {
  if (!_state || !_state->mounted()) return true;
  const NavigationModalState& s = *_state;
  // _built is tested before _waitingPill is used, since the pill does not exist until the chrome
  // does.
  if (!_built || !s._waitingStartTime || _waitingPill->isHidden()) return false;
  _waitingPill->setLabel(NavigationModalState::_formatWaitingTime(s._waitingElapsedSeconds));
  return true;
}

void NavigationScreenView::refreshTopBar() {
  const NavigationModalState& s = *_state;
  const QString title = s._getNavigationPhaseText();
  if (_title->text() != title) _title->setText(title);
  // The cast holds because buildChrome assigns nothing but a PhaseDot to this member.
  static_cast<PhaseDot*>(_phaseDot)->setColor(navscreen::phaseColor(s._currentPhase));
  // With no order or an empty id the line falls back to a dash after the number sign.
  const QString id = s.order ? navstops::idText(navstops::recordId(*s.order)) : QString();
  const QString number =
      QStringLiteral("#") + (id.isEmpty() ? AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("–")) : id);
  if (_orderNumber->text() != number) _orderNumber->setText(number);
  // The values are matched to fields by position. refreshButtons passes the same list in the same
  // order, so a change to it has to be made in both places.
  const navscreen::PanelButtons buttons = navscreen::panelButtons(
      {s._currentPhase, s._isMultiOrderMode, s._navigationStarted, s._showArrivedButton,
       s._showSecurityCode, s._showScanner, s._isPickupSheetOpen, s._isDeliverySheetOpen,
       s._waitingStartTime.has_value(), s._scanPhase});
  _locationButton->setVisible(buttons.locationButton);
  _locationButton->setGlyph(s._navigationStarted ? QuillonGlyph::NorthArrowFilled : QuillonGlyph::Pin);
  _mapAppButton->setVisible(buttons.mapAppButton);
  _mapAppButton->setGlyph(s._selectedMapApp == u"apple" ? QuillonGlyph::MapFilled : QuillonGlyph::Map);
}

// Brings the visible map in line with the state: gestures, rotation, route lines, then markers. If
// the host has no view to give, the rest is skipped and the keys stay as they were, so a later
// refresh still does the work.
void NavigationScreenView::refreshMap() {
  NavigationModalState& s = *_state;
  TileMapView* view = _mapHost->showView(_light ? QStringLiteral("light") : QStringLiteral("dark"),
                                         [this](QWidget* parent) { return makeMap(parent); });
  if (!view) return;
  // While guiding the driver drags, zooms and turns the map; before the start every gesture.
  const MapGestures gestures =
      s._navigationStarted ? MapGestures(MapGesture::Drag | MapGesture::PinchZoom |
                                         MapGesture::PinchMove | MapGesture::WheelZoom |
                                         MapGesture::Rotate)
                           : MapGestures(0xFFu);
  view->setGestures(gestures);
  // A new bearing turns the camera; the view and its tiles stay.
  const double rotation = s._navigationStarted ? -std::round(s._currentBearing) : 0;
  if (view->isReady() && rotation != _appliedRotation) {
    // Recorded only when the view accepted the turn, so a refused one is tried again at the next
    // refresh.
    if (view->rotate(rotation)) _appliedRotation = rotation;
  }
  // Stands for the route as last drawn. Build 3 with 120 points, progress index 14 and 5 colours
  // starts "3:120:14:5:", followed by the first colour and the first point. A later point or
  // colour that changes is noticed only if one of these parts changes with it.
  QString lines = QStringLiteral("%1:%2:%3:%4:%5")
                      .arg(s._routeBuild)
                      .arg(s._routePoints.size())
                      .arg(s._routeProgressIndex)
                      .arg(s._trafficColors.size())
                      .arg(s._trafficColors.empty() ? 0u : s._trafficColors.front().rgba());
  if (!s._routePoints.empty()) lines += viewPositionKey(s._routePoints.front());
  if (lines != _linesKey) {
    _linesKey = lines;
    view->setPolylines(s._buildTrafficAwarePolylines());
  }
  refreshMarkers();
}

// The markers are replaced as a whole list, so one key has to cover them all.
void NavigationScreenView::refreshMarkers() {
  NavigationModalState& s = *_state;
  TileMapView* view = mapView();
  if (!view) return;
  const std::vector<navscreen::StopMarkerSpec> stops = navscreen::stopMarkerSpecs(
      {s._isMultiOrderMode, s._pickupLocation, s._deliveryLocation, s._pickupLocations,
       s._deliveryLocations, s._currentPickupIndex, s._currentDeliveryIndex});
  // The prefix is needed because the start swaps the driver's marker from pulsing dot to arrow
  // even when no position has changed.
  QString key = s._navigationStarted ? QStringLiteral("nav") : QStringLiteral("pre");
  if (s._currentLocation) key += u'@' + viewPositionKey(*s._currentLocation);
  for (const navscreen::StopMarkerSpec& stop : stops) {
    key += QStringLiteral("|%1:%2:%3:%4").arg(stop.key).arg(stop.size).arg(stop.color.rgba()).arg(stop.count);
  }
  // Besides saving work, this return keeps a new PulsingDriverDot from being made on every
  // refresh.
  if (key == _markersKey) return;
  _markersKey = key;
  std::vector<MapMarker> markers;
  for (const navscreen::StopMarkerSpec& stop : stops) {
    MapMarker marker;
    marker.key = stop.key;
    marker.position = stop.position;
    marker.size = QSizeF(stop.size, stop.size);
    // Names everything paintStop draws from, so equal looks mean equal pictures.
    marker.look = QStringLiteral("stop:%1:%2:%3:%4")
                      .arg(stop.pickup)
                      .arg(stop.size)
                      .arg(stop.color.rgba())
                      .arg(stop.count);
    // The stop is captured by value because the closure outlives the local list it came from.
    marker.paint = [stop](QPainter& p, const QRectF& box) { paintStop(p, box, stop); };
    markers.push_back(std::move(marker));
  }
  if (s._currentLocation) {
    MapMarker driver;
    driver.key = QStringLiteral("driver");
    driver.position = *s._currentLocation;
    driver.size = QSizeF(30, 30);
    if (s._navigationStarted) {
      driver.look = QStringLiteral("driver:navigating");
      driver.paint = [](QPainter& p, const QRectF& box) { paintNavigatingDriver(p, box); };
    } else {
      // The breathing dot is a real widget so that it can repaint itself on each pulse; it is made
      // without a parent and handed over with the marker.
      driver.widget = new PulsingDriverDot(s._pulseController);
    }
    markers.push_back(std::move(driver));
  }
  view->setMarkers(std::move(markers));
}

void NavigationScreenView::refreshPanel() {
  NavigationModalState& s = *_state;
  const QColor phase = navscreen::phaseColor(s._currentPhase);
  const navscreen::Headline headline =
      navscreen::instructionHeadline(s._showScanner, s._navigationStarted, s._scanPhase);
  const QString instruction = s._getCurrentInstruction();
  const auto [distance, text] = NavigationModalState::_parseInstructionDistance(instruction);
  _instruction->setContent({phase, s._isLoadingRoute, s._getNavigationIcon(), headline.headline,
                            headline.subline, distance, text});

  const bool distanceShown = navscreen::showsMetric(s._totalDistance);
  const bool arrivalShown = navscreen::showsMetric(s._estimatedArrival);
  const bool waitingShown = s._waitingStartTime.has_value();
  if (distanceShown) _distancePill->setLabel(s._totalDistance);
  if (arrivalShown) _arrivalPill->setLabel(s._estimatedArrival);
  if (waitingShown) _waitingPill->setLabel(NavigationModalState::_formatWaitingTime(s._waitingElapsedSeconds));
  // isHidden() equals the wanted visibility exactly when the two disagree: a hidden pill (true)
  // that should show (true) has to flip. This must be worked out before the setVisible calls
  // below, which would make the test come out false.
  const bool pillsChanged = _distancePill->isHidden() == distanceShown ||
                            _arrivalPill->isHidden() == arrivalShown ||
                            _waitingPill->isHidden() == waitingShown;
  _distancePill->setVisible(distanceShown);
  _arrivalPill->setVisible(arrivalShown);
  _waitingPill->setVisible(waitingShown);
  _distancePill->setColor(phase, false);
  if (pillsChanged) _pills->relayout();
  _pills->setVisible(distanceShown || arrivalShown || waitingShown);

  refreshCodePanel(s._showSecurityCode);
  refreshButtons();

  const bool completed = s._currentPhase == NavigationPhase::completed;
  // isHidden() reports the card's own flag, not whether the window is on screen, so the branch
  // runs once per completion. The backdrop is a still picture taken at that moment.
  if (completed && _completion->isHidden()) {
    _completion->show();
    if (TileMapView* map = mapView()) {
      // The card blurs what lies behind it: the map under the panel.
      const QPoint at = _completion->mapTo(_content, QPoint(0, 0));
      // A card that was only just shown may not have its final size, so at least 360 by 320 is
      // taken: 100 by 30 becomes 360 by 320. The area is then cut to the map, whose host starts at
      // the origin of _content.
      const QRect area(at, _completion->size().expandedTo(QSize(360, 320)));
      _completion->setBackdrop(map->grab(area.intersected(map->rect())).toImage());
    }
  } else if (!completed) {
    _completion->hide();
  }

  if (s._isMultiOrderMode) {
    const double value = navscreen::progressValue(
        s._currentPhase, int(s._pickupLocations.size()), s._currentPickupIndex,
        s._currentDeliveryIndex, int(s._allOrders.size()));
    _progress->setProgress(value, completed ? QColor(0x19, 0xC9, 0x5C) : kViewBlue);
    _progress->show();
  } else {
    _progress->hide();
  }
}

// The text is updated on every call while the panel is open, so a code that arrives late appears
// without replaying the entrance. The animation runs only on the change from closed to open;
// closing hides the panel at once.
void NavigationScreenView::refreshCodePanel(bool shown) {
  if (shown) {
    const QString code = _state->_securityCode;
    // "Loading..." is a placeholder the state may hold in place of a code; it is shown as blank.
    const bool usable = !code.isEmpty() && code != u"Loading...";
    const QString text = usable ? code : QString();
    if (_code->text() != text) _code->setText(text);
  }
  if (shown == _codeShown) return;
  _codeShown = shown;
  _codePanel->setVisible(shown);
  if (shown) {
    QVariantAnimation* controller = _state->_securityCodePanelController;
    // The controller may still stand at the end of its last run. Rewinding it and setting the
    // opacity to 0 before the start keeps the panel from flashing up fully drawn.
    controller->stop();
    controller->setCurrentTime(0);
    _codeEffect->setOpacity(0);
    controller->start();
  }
}

void NavigationScreenView::refreshButtons() {
  const NavigationModalState& s = *_state;
  const navscreen::PanelButtons b = navscreen::panelButtons(
      {s._currentPhase, s._isMultiOrderMode, s._navigationStarted, s._showArrivedButton,
       s._showSecurityCode, s._showScanner, s._isPickupSheetOpen, s._isDeliverySheetOpen,
       s._waitingStartTime.has_value(), s._scanPhase});
  // One digit per flag. On the light theme with only the go button showing this reads "00000101".
  const QString key = QStringLiteral("%1%2%3%4%5%6%7%8")
                          .arg(b.arrival)
                          .arg(b.arrivalResumes)
                          .arg(b.arrivalAtDelivery)
                          .arg(b.resumeScan)
                          .arg(b.openDeliverySheet)
                          .arg(b.go)
                          .arg(b.navigating)
                          .arg(_light);
  if (key == _buttonsKey) return;
  _buttonsKey = key;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QPointer<NavigationModalState> state = _state;
  // Copied out because b is local, while the press handler runs much later.
  const bool atDelivery = b.arrivalAtDelivery;
  QuillonButtonOptions arrival;
  // Label, colour and icon follow arrivalResumes, but the handler below looks at arrivalAtDelivery
  // alone.
  arrival.label = b.arrivalResumes
                      ? viewText(l10n, QStringLiteral("resumeScan"), QStringLiteral("Resume Scan"))
                      // The instruction card's arrival line keeps the longer text of
                      // arrivedAtDestination; the button says it short.
                      : viewText(l10n, QStringLiteral("youHaveArrived"),
                                 QStringLiteral("You have arrived!"));
  arrival.onPressed = [state, atDelivery] {
    if (!state) return;
    if (atDelivery) {
      (void)state->_markArrivedAtDelivery();
    } else {
      (void)state->_markAsArrived();
    }
  };
  arrival.backgroundColor = b.arrivalResumes ? kViewBlue : kViewArrivedGreen;
  arrival.foregroundColor = QColor(Qt::white);
  arrival.leadingIcon = {.glyph = b.arrivalResumes ? QuillonGlyph::Grid : QuillonGlyph::Pin,
                         .color = QColor(Qt::white)};
  arrival.height = 48;
  _arrivalButton->setOptions(std::move(arrival));
  _arrivalButton->setVisible(b.arrival);
  _resumeButton->setVisible(b.resumeScan);
  _deliverySheetButton->setVisible(b.openDeliverySheet);
  _goButton->setVisible(b.go);
  _navigatingButton->setVisible(b.navigating);
}

// The suggestion is recognised by its address, which is kept for comparison and not read through.
// The same object leaves the card as it is, even if its fields have changed; a different one, or
// none, removes the old card first.
void NavigationScreenView::refreshLastMile() {
  NavigationModalState& s = *_state;
  const bool wanted = s._showLastMileSuggestion && s._lastMileSuggestion;
  const void* shown = wanted ? s._lastMileSuggestion.get() : nullptr;
  if (shown == _lastMileShown) return;
  _lastMileShown = shown;
  delete _lastMileCard;
  _lastMileCard = nullptr;
  if (!wanted) return;
  QPointer<NavigationModalState> state = _state;
  _lastMileCard = buildLastMileOrderCard(
      *s._lastMileSuggestion, _light, AppSettings::instance(),
      {.onSkip = [state] { if (state) state->_declineLastMileOrder(); },
       .onPlaceBid = [state] { if (state) (void)state->_showBidBottomSheet(); }});
  _lastMileCard->setObjectName(QStringLiteral("navigation_last_mile_card"));
  _lastMileCard->setParent(_content);
  // Qt hides a widget when its parent is set, so it has to be shown explicitly. Its geometry
  // follows from placeOverlays at the end of refresh().
  _lastMileCard->show();
}

// Stacks the overlays from the bottom up, each measured from the one before. In a content area of
// 400 by 700 with a panel of 220, the panel starts at 480, its 36-high top at 444, and an
// attribution 12 high at 430.
void NavigationScreenView::placeOverlays() {
  if (!_content) return;
  // Called on every refresh: only what moved is set, and the stacking order is the order the
  // overlays were made in (a raise repaints what lies under the raised widget: the map).
  const QRect area = _content->rect();
  if (_maskedArea != area) {
    _maskedArea = area;
    _mapHost->setGeometry(area);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(area), 25, 25);
    _mapHost->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
  }
  const int forWidth = _panel->layout()->heightForWidth(area.width());
  // heightForWidth gives a negative value when the layout has no such rule, in which case the size
  // hint decides.
  const int panelHeight = forWidth > 0 ? forWidth : _panel->sizeHint().height();
  _panel->setGeometry(0, area.height() - panelHeight, area.width(), panelHeight);
  _panelTop->setGeometry(0, _panel->y() - _panelTop->height(), area.width(), _panelTop->height());
  const QSize att = _attribution->sizeHint();
  _attribution->setGeometry(area.width() - att.width() - 16, _panelTop->y() - att.height() - 2,
                            att.width(), att.height());
  // Clamped so that an area narrower than 48 gives a width of 0 and not a negative one.
  _progress->setGeometry(24, 10, std::max(0, area.width() - 48), 3);
  if (_lastMileCard) {
    const int height = _lastMileCard->hasHeightForWidth()
                           ? _lastMileCard->heightForWidth(area.width() - 40)
                           : _lastMileCard->sizeHint().height();
    // The rectangle is worked out in the view's coordinates, but the card is a child of _content,
    // so the offset of _content is taken off: with _content at 61, a top of 300 becomes 239.
    QRect box = lastMileCardGeometry(size(), height);
    box.moveTop(box.top() - _content->y());
    // A short window: the card ends above the panel rather than over its controls.
    if (box.bottom() > _panelTop->y() - 8) box.moveBottom(std::max(height, _panelTop->y() - 8));
    _lastMileCard->setGeometry(box);
  }
}

// The last-mile card is placed from the size of the whole view, so a resize of the view itself
// also needs a new placement.
void NavigationScreenView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
}

// Only observes: both events still go on to their widgets. placeOverlays changes neither the size
// of _content nor anything else watched for a Resize here, so it does not set itself off again
// that way.
bool NavigationScreenView::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == _content && event->type() == QEvent::Resize) ||
      (watched == _panel && event->type() == QEvent::LayoutRequest)) {
    placeOverlays();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tellumo::app

#include "moc_navigation_screen_view.cpp"
