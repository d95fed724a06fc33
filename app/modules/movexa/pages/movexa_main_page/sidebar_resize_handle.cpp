/*
 * Builds the draggable strip that resizes the sidebar and turns its gestures into the caller's
 * actions. One hover amount from 0 to 1 drives the look: entering or leaving starts the animation,
 * each animated value sets the handle's width and repaints the strip, and the strip derives its
 * bar and opacities from that amount.
 */
#include "modules/movexa/pages/movexa_main_page/sidebar_resize_handle.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

// Paints from its owner's `_hover` and `_light` and holds no copy, so whoever changes either must
// call update() on it.
class SidebarResizeHandle::Strip final : public QWidget {
 public:
  explicit Strip(SidebarResizeHandle* owner) : QWidget(owner), _owner(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = _owner->_hover;
    const QColor ink = _owner->_light ? QColor(Qt::black) : QColor(Qt::white);
    QColor strip = ink;
    strip.setAlphaF(static_cast<float>(0.03 * t));
    p.fillRect(rect(), strip);
    // At rest the bar is 3 by 36 with opacity 0.14; fully hovered it is 5 by 48 with 0.40.
    const double barWidth = 3 + 2 * t;
    const double barHeight = 36 + 12 * t;
    QColor bar = ink;
    bar.setAlphaF(static_cast<float>(0.14 + 0.26 * t));
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    p.drawRoundedRect(
        QRectF((width() - barWidth) / 2, (height() - barHeight) / 2, barWidth, barHeight),
        barWidth / 2, barWidth / 2);
  }

 private:
  SidebarResizeHandle* _owner;
};

SidebarResizeHandle::SidebarResizeHandle(Actions actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("sidebar_resize_handle"));
  setCursor(Qt::SplitHCursor);
  _hoverAnimation = new QVariantAnimation(this);
  _hoverAnimation->setDuration(150);
  connect(_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _hover = v.toDouble();
    // Grows from 8 to 12 in whole pixels, cut down: a hover of 0.3 gives 9.2, hence 9.
    setFixedWidth(static_cast<int>(8 + 4 * _hover));
    _strip->update();
  });
  // The animation's handler uses this pointer, so it must be set before the first hover starts the
  // animation.
  _strip = new Strip(this);
  QuillonTapOptions options;
  options.onTap = [this] {
    // Calling an empty std::function throws, so each action is tested first and a caller may leave
    // any unset.
    if (_actions.onTap) _actions.onTap();
  };
  // The strip does not shrink under the press: only taps and drags matter here.
  options.style.pressedScale = 1.0;
  options.gestures.onHorizontalDragUpdate = [this](double dx) {
    if (_actions.onDragUpdate) _actions.onDragUpdate(dx);
  };
  options.gestures.onHorizontalDragEnd = [this](double) {
    if (_actions.onDragEnd) _actions.onDragEnd();
  };
  auto hover = [this](bool on) {
    _hoverAnimation->stop();
    // Starting from the current amount lets a pointer that leaves halfway reverse the effect
    // without a jump.
    _hoverAnimation->setStartValue(_hover);
    _hoverAnimation->setEndValue(on ? 1.0 : 0.0);
    _hoverAnimation->start();
    // Reported at once, not when the animation ends.
    if (_actions.onHover) _actions.onHover(on);
  };
  options.gestures.onEnter = [hover] { hover(true); };
  options.gestures.onExit = [hover] { hover(false); };
  _tap = new QuillonTap(_strip, std::move(options), this);
  _tap->setCursor(Qt::SplitHCursor);
  // The pager and the scroll areas must leave this strip's drags alone.
  _tap->setProperty("tellumoNoDragScroll", true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_tap);
  setFixedWidth(8);
}

void SidebarResizeHandle::setLight(bool light) {
  if (light == _light) return;
  _light = light;
  _strip->update();
}

}  // namespace tellumo::app

#include "moc_sidebar_resize_handle.cpp"
