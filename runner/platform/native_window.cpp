/*
 * Turns the Qt events of a top-level widget into window messages for one procedure. event() is the
 * way in: it lets QWidget process most events first and then calls sendMessage(), while a close
 * request goes to the procedure alone. destroyWindow() and the destructor share the _destroyed
 * flag, so the procedure receives Destroy once whichever runs first. Callers exchange geometry in
 * device pixels, whereas Qt keeps it in logical ones.
 */
#include "platform/native_window.h"

#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace tellumo::runner::platform {

using Kind = engine::WindowMessage::Kind;

NativeWindow::NativeWindow(QString className, WindowProcedure procedure)
    : QWidget(nullptr), _className(std::move(className)), _procedure(std::move(procedure)) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setObjectName("runner_window");
}

NativeWindow::~NativeWindow() {
  // A window deleted by its owner still tells its procedure it is gone.
  if (!_destroyed) {
    // Set before the call, so a destroyWindow() made from within the procedure returns at once.
    _destroyed = true;
    engine::WindowMessage destroy{Kind::Destroy};
    if (_procedure) _procedure(this, destroy);
  }
}

QRect NativeWindow::physicalGeometry() const {
  const qreal r = devicePixelRatioF();
  const QRect g = geometry();
  return QRect(qRound(g.x() * r), qRound(g.y() * r), qRound(g.width() * r), qRound(g.height() * r));
}

// Each value is rounded by itself, so a round trip can shift by a pixel: at ratio 1.5 a width of
// 100 becomes 67 logical, which converts back to 101.
QRect NativeWindow::toLogical(const QRect& p) const {
  const qreal r = devicePixelRatioF();
  return QRect(qRound(p.x() / r), qRound(p.y() / r), qRound(p.width() / r), qRound(p.height() / r));
}

void NativeWindow::setPhysicalGeometry(const QRect& rect) { setGeometry(toLogical(rect)); }

QRect NativeWindow::physicalClientRect() const {
  const qreal r = devicePixelRatioF();
  return QRect(0, 0, qRound(width() * r), qRound(height() * r));
}

MessageResult NativeWindow::sendMessage(engine::WindowMessage& message) {
  if (_procedure) return _procedure(this, message);
  return defaultProcedure(message);
}

MessageResult NativeWindow::defaultProcedure(engine::WindowMessage& message) {
  switch (message.kind) {
    case Kind::Close:
      destroyWindow();
      return 0;
    default:
      return 0;
  }
}

void NativeWindow::destroyWindow() {
  if (_destroyed) return;
  // The flag goes first because hide() and the procedure can lead back here, and event() stops
  // translating once it is set. Deletion waits for the event loop, since a close request reaches
  // this point from inside the widget's own event().
  _destroyed = true;
  hide();
  engine::WindowMessage destroy{Kind::Destroy};
  if (_procedure) _procedure(this, destroy);
  _procedure = nullptr;
  deleteLater();
}

void NativeWindow::watchScreen() {
  QWindow* handle = windowHandle();
  // Show and WinIdChange can both arrive for the same native window; the property on the handle
  // prevents a second connection. A newly created handle lacks it and is connected afresh.
  if (!handle || handle->property("tellumo_watched").toBool()) return;
  handle->setProperty("tellumo_watched", true);
  _lastRatio = devicePixelRatioF();
  connect(handle, &QWindow::screenChanged, this, [this](QScreen*) {
    const qreal ratio = devicePixelRatioF();
    // Moving between screens of equal ratio sends no message.
    if (qFuzzyCompare(ratio, _lastRatio)) return;
    _lastRatio = ratio;
    // The suggested rectangle keeps the window's logical size on the new monitor.
    engine::WindowMessage dpi{Kind::DpiChanged};
    dpi.suggestedRect = physicalGeometry();
    sendMessage(dpi);
  });
}

bool NativeWindow::event(QEvent* event) {
  if (_destroyed) return QWidget::event(event);
  engine::WindowMessage message;
  message.event = event;
  switch (event->type()) {
    case QEvent::Close:
      // Closing never hides the widget behind the procedure's back: the
      // procedure decides, and by default the window is destroyed.
      event->ignore();
      message.kind = Kind::Close;
      sendMessage(message);
      return true;
    case QEvent::Resize:
      QWidget::event(event);
      message.kind = Kind::Size;
      sendMessage(message);
      return true;
    case QEvent::WindowActivate:
      QWidget::event(event);
      message.kind = Kind::Activate;
      sendMessage(message);
      return true;
    case QEvent::ThemeChange:
    case QEvent::ApplicationPaletteChange:
      QWidget::event(event);
      message.kind = Kind::ColorizationChanged;
      sendMessage(message);
      return true;
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
      QWidget::event(event);
      message.kind = Kind::FontChange;
      sendMessage(message);
      return true;
    case QEvent::WinIdChange:
    case QEvent::Show: {
      const bool handled = QWidget::event(event);
      watchScreen();
      return handled;
    }
    default:
      return QWidget::event(event);
  }
}

}  // namespace tellumo::runner::platform

#include "moc_native_window.cpp"
