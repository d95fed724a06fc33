#include "shared/widgets/quillon_bottom_sheet_side.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>

#include "shared/theme/theme_context.h"
#include "shared/widgets/quillon_bottom_sheet_chrome.h"
#include "shared/widgets/quillon_bottom_sheet_easing.h"
#include "shared/widgets/quillon_bottom_sheet_geometry.h"
#include "shared/widgets/quillon_bottom_sheet_result.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/window_buttons_corner.h"

namespace tellumo::app {

namespace {

constexpr double kBarrierAlpha = 0.38;
constexpr double kShadowAlpha = 0.12;
constexpr double kShadowBlur = 24;
constexpr double kShadowOffsetX = -6;
constexpr double kCornerRadius = 20;

double gAnimationScale = 1.0;
QList<QPointer<SideSheetRoute>> gOpen;

int sideSheetScaled(int ms) { return static_cast<int>(ms * gAnimationScale); }

QColor sideSheetColor(const SideSheetRoute::Options& options, bool dark) {
  return options.backgroundColor.value_or(dark ? QColor(0xFF080808u) : QColor(Qt::white));
}

void dropClosed() {
  gOpen.erase(std::remove_if(gOpen.begin(), gOpen.end(), [](const auto& r) { return !r; }),
              gOpen.end());
}

}  // namespace

QList<SideSheetRoute*> SideSheetRoute::openSheets() {
  dropClosed();
  QList<SideSheetRoute*> list;
  for (const auto& r : gOpen) list.append(r.data());
  return list;
}

void SideSheetRoute::setAnimationScaleForTesting(double scale) {
  gAnimationScale = std::max(0.0, scale);
}

SideSheetRoute::SideSheetRoute(QWidget* window, QWidget* content, const Options& options,
                               std::shared_ptr<SheetResult> result)
    : QWidget(window), _window(window), _options(options), _result(std::move(result)) {
  setObjectName(QStringLiteral("sideSheetRoute"));
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(window->rect());
  // The sheet lies over the root view, not inside it: without this its content would take the
  // window's font, size and colours instead of the application's.
  ThemeContext::adoptRootTheme(this, options.themeSource);

  const bool dark = ThemeContext::isDark(this);
  DesktopSheetContent::Config config;
  config.content = content;
  config.embedded = false;
  config.dismissible = options.dismissible;
  config.color = sideSheetColor(options, dark);
  config.cornerRadius = kCornerRadius;
  config.contentInsets = QMargins(20, 6, 20, 20);
  config.light = !dark;
  _chrome = new DesktopSheetContent(config);
  QPointer<SideSheetRoute> self(this);
  _scope = new QuillonBottomSheetScope(
      dark, _chrome,
      [self](Json value) {
        if (self) self->closeWith(std::move(value));
      },
      this);
  _scope->setObjectName(QStringLiteral("sideSheetPanel"));
  applyLook();
  // The content was built, and measured, before it lay in this sheet.
  ThemeContext::refreshScaledFonts(_scope);
  _scope->setGraphicsEffect(new QGraphicsOpacityEffect(_scope));

  connect(_chrome, &DesktopSheetContent::maximizedChanged, this, [this] { relayout(true); });
  connect(_chrome, &DesktopSheetContent::contentResized, this, [this] { relayout(true); });

  _slide.setStartValue(0.0);
  _slide.setEndValue(1.0);
  connect(&_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _progress = v.toDouble();
    applyGeometry();
  });
  connect(&_slide, &QVariantAnimation::finished, this, [this] {
    if (_closing) {
      finishClose();
    } else {
      // Rendering through the effect costs a pixmap per frame; once in place it is not needed.
      _scope->setGraphicsEffect(nullptr);
    }
  });
  _resize.setEasingCurve(sheet_easing::easeOutCubic());
  connect(&_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _panelRect = v.toRectF();
    applyGeometry();
  });

  window->installEventFilter(this);
  gOpen.append(this);
  relayout(false);
  show();
  raise();
  TopNotification::keepOnTop();

  const int enterMs = sideSheetScaled(kEnterMs);
  if (enterMs > 0) {
    _slide.setDuration(enterMs);
    _slide.start();
  } else {
    _progress = 1;
    _scope->setGraphicsEffect(nullptr);
    applyGeometry();
  }
  _chrome->setFocus(Qt::OtherFocusReason);
}

SideSheetRoute::~SideSheetRoute() {
  // The window went away under the sheet: the opener still gets its answer.
  if (_result) _result->complete(nullptr);
  if (_window) _window->removeEventFilter(this);
}

QWidget* SideSheetRoute::panel() const { return _scope; }

QRectF SideSheetRoute::targetPanelRect() const {
  const QSizeF window = size();
  const double width = _chrome->isMaximized() ? sheet_geometry::maximizedWidth(window.width())
                                              : sheet_geometry::normalWidth(window.width());
  sheet_geometry::PanelInput input;
  input.window = window;
  input.maximized = _chrome->isMaximized();
  input.naturalHeight = _chrome->naturalHeight(static_cast<int>(width));
  input.maxHeight = _options.maxHeight;
  return sheet_geometry::panelRect(input);
}

double SideSheetRoute::eased() const {
  const bool entering = !_closing;
  return entering ? sheet_easing::easeOutCubic().valueForProgress(_progress)
                  : sheet_easing::easeInCubic().valueForProgress(_progress);
}

void SideSheetRoute::relayout(bool animate) {
  const QRectF target = targetPanelRect();
  WindowButtonsCorner::setRestingPos(_scope, target.toAlignedRect().topLeft());
  const int ms = sideSheetScaled(kResizeMs);
  if (!animate || ms <= 0 || _panelRect.isNull()) {
    _resize.stop();
    _panelRect = target;
    applyGeometry();
    return;
  }
  if (_resize.state() == QAbstractAnimation::Running && _resize.endValue().toRectF() == target) {
    return;
  }
  if (target == _panelRect) return;
  _resize.stop();
  _resize.setDuration(ms);
  _resize.setStartValue(_panelRect);
  _resize.setEndValue(target);
  _resize.start();
}

void SideSheetRoute::applyGeometry() {
  const double t = eased();
  // The whole page slides, so the panel starts one window width to the right of its place.
  QRectF r = _panelRect;
  r.translate((1.0 - t) * width(), 0);
  _scope->setGeometry(r.toAlignedRect());
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(_scope->graphicsEffect())) {
    effect->setOpacity(t);
  }
  update();
}

void SideSheetRoute::closeWith(Json value) {
  if (_closing) return;
  _closing = true;
  _closeValue = std::move(value);
  _resize.stop();
  const int ms = sideSheetScaled(kExitMs);
  if (ms <= 0) {
    finishClose();
    return;
  }
  if (!_scope->graphicsEffect()) _scope->setGraphicsEffect(new QGraphicsOpacityEffect(_scope));
  _slide.stop();
  _slide.setDuration(ms);
  _slide.setStartValue(_progress);
  _slide.setEndValue(0.0);
  _slide.start();
}

void SideSheetRoute::finishClose() {
  hide();
  if (auto result = std::exchange(_result, nullptr)) result->complete(std::move(_closeValue));
  gOpen.removeAll(QPointer<SideSheetRoute>(this));
  dropClosed();
  // The sheet below takes the keyboard back.
  if (!gOpen.isEmpty() && gOpen.last() && !gOpen.last()->isClosing()) {
    gOpen.last()->chrome()->setFocus(Qt::OtherFocusReason);
  }
  deleteLater();
}

void SideSheetRoute::mousePressEvent(QMouseEvent* event) {
  _pressOnBarrier = event->button() == Qt::LeftButton;
  event->accept();
}

void SideSheetRoute::mouseReleaseEvent(QMouseEvent* event) {
  const bool tapped = std::exchange(_pressOnBarrier, false) && rect().contains(event->pos());
  event->accept();
  if (tapped && _options.dismissible) closeWith(nullptr);
}

bool SideSheetRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Resize) {
    setGeometry(_window->rect());
    relayout(true);
  }
  return QWidget::eventFilter(watched, event);
}

bool SideSheetRoute::focusNextPrevChild(bool next) {
  QWidget* start = QApplication::focusWidget();
  if (!start || !isAncestorOf(start)) start = _chrome;
  QWidget* w = start;
  // The focus chain is the window's; walk it and keep to the widgets inside this sheet.
  for (int steps = 0; steps < 10000; ++steps) {
    w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == start) break;
    if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

void SideSheetRoute::applyLook() {
  if (!_chrome || !_scope) return;
  const bool dark = ThemeContext::isDark(this);
  const QColor color = sideSheetColor(_options, dark);
  _chrome->setLook(color, !dark);
  _scope->setDark(dark);
  // Content that fills its own background (a scroll area fills the page it scrolls) takes the
  // window colour of its palette: that is the sheet's colour, not a box of the page's colour.
  // Only the one role is set, so the rest keeps following the theme; a colour that would read
  // as the other theme is left out.
  QPalette ground;
  const bool sameSide = (color.lightness() < 128) == dark;
  if (color.alpha() == 255 && sameSide) ground.setColor(QPalette::Window, color);
  _scope->setPalette(ground);
}

void SideSheetRoute::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyLook();
}

void SideSheetRoute::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double t = eased();
  p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * kBarrierAlpha * t)));

  // A soft shadow to the left of the panel, built from widening translucent outlines.
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF panelRect = QRectF(_scope->geometry()).translated(kShadowOffsetX, 0);
  constexpr int kSteps = 8;
  for (int i = kSteps; i >= 1; --i) {
    const double grow = kShadowBlur / 2.0 * i / kSteps;
    const double alpha = kShadowAlpha * t * (1.0 - double(i) / (kSteps + 1)) / 3.0;
    QPainterPath path;
    path.addRoundedRect(panelRect.adjusted(-grow, -grow, grow, grow), kCornerRadius + grow,
                        kCornerRadius + grow);
    p.fillPath(path, QColor(0, 0, 0, static_cast<int>(255 * alpha)));
  }
}

}  // namespace tellumo::app

#include "moc_quillon_bottom_sheet_side.cpp"
