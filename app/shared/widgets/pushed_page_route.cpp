#include "shared/widgets/pushed_page_route.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>

#include <qcoro/qcorosignal.h>

#include "shared/theme/theme_context.h"
#include "shared/widgets/window_buttons_corner.h"

namespace tellumo::app {

namespace {

double gPushedRouteAnimationScale = 1.0;
QList<QPointer<PushedPageRoute>>& pushedRoutes() {
  static QList<QPointer<PushedPageRoute>> routes;
  return routes;
}

// The waiters of closed() are woken by a call queued on the route: the route goes only after
// that call, since a flush of deferred deletes (a nested loop, a test's wait) would drop it.
void finishClosing(PushedPageRoute* route) {
  emit route->closed();
  QMetaObject::invokeMethod(route, &QObject::deleteLater, Qt::QueuedConnection);
}

}  // namespace

PushedPageRoute* PushedPageRoute::push(QWidget* page, QWidget* context) {
  QWidget* window = context ? context->window() : nullptr;
  if (!window) {
    delete page;
    return nullptr;
  }
  return new PushedPageRoute(window, page, context);
}

QCoro::Task<void> PushedPageRoute::waitClosed(QPointer<PushedPageRoute> route) {
  if (!route || route->_closing) co_return;
  co_await qCoro(route.data(), &PushedPageRoute::closed);
}

bool PushedPageRoute::covers(const QWidget* widget) { return of(widget) != nullptr; }

PushedPageRoute* PushedPageRoute::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* route = qobject_cast<PushedPageRoute*>(const_cast<QWidget*>(w))) return route;
  }
  return nullptr;
}

QList<PushedPageRoute*> PushedPageRoute::openRoutes() {
  QList<PushedPageRoute*> open;
  for (const auto& route : pushedRoutes()) {
    if (route && !route->_closing) open << route.data();
  }
  return open;
}

void PushedPageRoute::setAnimationScaleForTesting(double scale) {
  gPushedRouteAnimationScale = scale;
}

PushedPageRoute::PushedPageRoute(QWidget* window, QWidget* page, const QWidget* context)
    : QWidget(window), _window(window), _page(page) {
  setObjectName(QStringLiteral("pushedPageRoute"));
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  // The theme is the root view's that `context` lies in: the window around that view keeps the
  // platform's palette and font, which would leave a dark page's controls dark on dark.
  ThemeContext::adoptRootTheme(this, context);
  _page->setParent(this);
  WindowButtonsCorner::setRestingPos(_page, QPoint(0, 0));
  ThemeContext::refreshScaledFonts(_page);
  pushedRoutes().removeAll(nullptr);
  pushedRoutes() << this;
  window->installEventFilter(this);

  _slide.setStartValue(0.0);
  _slide.setEndValue(1.0);
  _slide.setEasingCurve(QEasingCurve::OutCubic);
  connect(&_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _progress = v.toDouble();
    place();
  });
  connect(&_slide, &QVariantAnimation::finished, this, [this] {
    if (!_closing) return;
    finishClosing(this);
  });
  setGeometry(window->rect());
  const int enter = int(kEnterMs * gPushedRouteAnimationScale);
  _progress = enter > 0 ? 0.0 : 1.0;
  place();
  show();
  raise();
  _page->show();
  setFocus(Qt::OtherFocusReason);
  if (enter > 0) {
    _slide.setDuration(enter);
    _slide.start();
  }
}

void PushedPageRoute::pop() {
  if (_closing) return;
  _closing = true;
  const int exit = int(kExitMs * gPushedRouteAnimationScale);
  if (exit <= 0) {
    hide();
    finishClosing(this);
    return;
  }
  _slide.stop();
  _slide.setStartValue(_progress);
  _slide.setEndValue(0.0);
  _slide.setEasingCurve(QEasingCurve::InCubic);
  _slide.setDuration(exit);
  _slide.start();
}

void PushedPageRoute::place() {
  const int shift = int((1.0 - _progress) * width());
  _page->setGeometry(shift, 0, width(), height());
  update();
}

void PushedPageRoute::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    pop();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool PushedPageRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Resize) {
    setGeometry(_window->rect());
    place();
  }
  return QWidget::eventFilter(watched, event);
}

void PushedPageRoute::paintEvent(QPaintEvent*) {
  // The frame below dims while the page slides over it.
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, int(60 * _progress)));
}

}  // namespace tellumo::app

#include "moc_pushed_page_route.cpp"
