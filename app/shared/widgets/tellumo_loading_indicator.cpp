/*
 * Draws a spinner that may be larger than the box it belongs to. The box owns the position and a
 * separate face does the painting, placed on the box itself or on an ancestor with enough room.
 * Changes of geometry, visibility or parent, on the box or on the widgets between it and that
 * ancestor, lead back to one placement routine. A flag keeps placement from starting again inside
 * itself.
 */
#include "shared/widgets/tellumo_loading_indicator.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "shared/theme/theme_context.h"

namespace tellumo::app {

// The ticks of an iOS-style activity indicator: eight spokes whose opacity trails the
// leading one, advanced once per step.
class SpinnerFace final : public QWidget {
 public:
  static constexpr int kTicks = 8;

  explicit SpinnerFace(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    const int side = int(std::ceil(2 * TellumoLoadingIndicator::kRadius));
    setFixedSize(side, side);
    _timer.setInterval(1000 / kTicks);
    connect(&_timer, &QTimer::timeout, this, [this] {
      _step = (_step + 1) % kTicks;
      update();
    });
  }

 protected:
  // The timer runs only while the face is shown, so a hidden spinner causes no repaints.
  void showEvent(QShowEvent*) override { _timer.start(); }
  void hideEvent(QHideEvent*) override { _timer.stop(); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = TellumoLoadingIndicator::kRadius;
    const QColor base = ThemeContext::isDark(this) ? QColor(0xEB, 0xEB, 0xF5) : QColor(0x99, 0x99, 0x99);
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(base);
    pen.setWidthF(radius / 5.0);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kTicks; ++i) {
      // Steps since this spoke led. With _step 2, spoke 1 has age 1 and spoke 3 has (2 - 3 + 8) %
      // 8 = 7; adding kTicks keeps the remainder from going negative. Age 0 is opaque, age 7 has
      // alpha 0.15.
      const int age = (_step - i + kTicks) % kTicks;
      QColor color = base;
      color.setAlphaF(float(1.0 - 0.85 * age / (kTicks - 1)));
      pen.setColor(color);
      painter.setPen(pen);
      painter.save();
      painter.rotate(360.0 * i / kTicks);
      // The round cap adds half the pen width, so the line stops short by that much: 12.6 plus 1.4
      // gives the radius of 14.
      painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius + pen.widthF() / 2));
      painter.restore();
    }
  }

 private:
  QTimer _timer;
  int _step = 0;
};

TellumoLoadingIndicator::TellumoLoadingIndicator(double size, QWidget* parent)
    : QWidget(parent), _size(size) {
  const int side = int(std::round(size));
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  placeFace();
}

TellumoLoadingIndicator::~TellumoLoadingIndicator() {
  // A face on the parent outlives this box otherwise.
  if (_face && _face->parentWidget() != this) delete _face.data();
}

QSize TellumoLoadingIndicator::sizeHint() const { return size(); }

void TellumoLoadingIndicator::setVisible(bool visible) {
  QWidget::setVisible(visible);
  if (_placing) return;
  _placing = true;
  placeFace();
  _placing = false;
}

QRectF TellumoLoadingIndicator::spinnerRect() const {
  const double side = 2 * kRadius;
  return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
}

QWidget* TellumoLoadingIndicator::face() const { return _face; }

void TellumoLoadingIndicator::placeFace() {
  const QRect local = spinnerRect().toAlignedRect();
  // The nearest ancestor that holds the whole spinner draws it, since a widget cannot paint
  // beyond its own rectangle.
  QWidget* host = this;
  // A box of 20 gives a spinner rectangle from -4 to 24, which does not fit; a box of 28 or more
  // hosts its own face.
  if (!rect().contains(local)) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      host = w;
      // The search ends at the window even if the spinner does not fit there, as nothing further
      // out can draw it.
      if (w->isWindow() || w->rect().contains(QRect(mapTo(w, local.topLeft()), local.size()))) {
        break;
      }
    }
  }
  watchAncestorsUpTo(host);
  // The pointer is also null after a host was destroyed together with the face, and a new face is
  // made then.
  if (!_face) _face = new SpinnerFace(host);
  if (_face->parentWidget() != host) _face->setParent(host);
  _face->move(host == this ? local.topLeft() : mapTo(host, local.topLeft()));
  // Must follow setParent(), which hides a widget. isVisibleTo() ignores whether the host itself
  // is shown, so placement before the window opens works too.
  _face->setVisible(host == this || isVisibleTo(host));
  if (host != this) _face->raise();
}

// Old filters go first, because the host may have changed since the last placement. The host needs
// no filter for its own moves: it carries the face along.
void TellumoLoadingIndicator::watchAncestorsUpTo(QWidget* host) {
  for (const auto& w : std::as_const(_watched)) {
    if (w) w->removeEventFilter(this);
  }
  _watched.clear();
  if (host == this) return;
  // Moves and visibility changes of the boxes in between shift or hide the spinner.
  for (QWidget* w = parentWidget(); w && w != host; w = w->parentWidget()) {
    w->installEventFilter(this);
    _watched.append(w);
  }
}

void TellumoLoadingIndicator::followGeometry(const QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
      if (!_placing) {
        _placing = true;
        placeFace();
        _placing = false;
      }
      break;
    default:
      break;
  }
}

bool TellumoLoadingIndicator::eventFilter(QObject* watched, QEvent* event) {
  followGeometry(event);
  return QWidget::eventFilter(watched, event);
}

bool TellumoLoadingIndicator::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  followGeometry(event);
  return handled;
}

}  // namespace tellumo::app

#include "moc_tellumo_loading_indicator.cpp"
