/*
 * Draws and drives a push button in two shapes: a label button with an optional leading icon and
 * spinner, and a round icon button, told apart by whether _iconDiameter is set. New options,
 * palette changes and enable changes go through applyOptions, which sets size, focus, cursor and
 * spinner and ends in refreshColors. Pointer and key events change _pressed and _hovered through
 * deferred calls that also end in refreshColors. That method picks the target colours and starts a
 * blend, and paintEvent mixes the from and to colours by its progress. The action itself runs on
 * release, through activate.
 */
#include "shared/widgets/quillon_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <limits>

#include "shared/widgets/quillon_activity_spinner.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_focus_ring.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/schedule_after_pointer_update.h"

namespace tellumo::app {

namespace {

// Key_Return is the main key and Key_Enter the one on the keypad, so both have to be tested.
bool isKeyActivation(const QKeyEvent* event) {
  return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter;
}

// The colour is left invalid on purpose: paintEvent sets the pen to the blended foreground, and
// sizeHint needs the metrics alone.
QuillonTextStyle labelStyle(const QuillonButtonStyle& s) {
  return {s.labelSize, s.labelWeight, s.labelSpacing, QColor()};
}

}  // namespace

QFont QuillonButton::labelFont() const { return labelStyle(_style).font(this); }

// Maps a requested height to the one drawn: 56 gives 48 and the default 48 gives 40, while a value
// such as 44 passes through. Apply it once per request, since feeding 56 through twice would end
// at 40.
double QuillonButton::resolveLabelButtonHeight(double height) {
  if (height == 56) return 48;
  if (height == 48) return 40;
  return height;
}

double QuillonButton::resolveIconButtonDiameter(double size) {
  if (size == 44) return 40;
  if (size == 40) return 38;
  return size;
}

// Both animated values run linearly. For the press this matters, because currentScale applies
// pressCurve itself and a second easing here would distort it.
QuillonButton::QuillonButton(QuillonButtonOptions options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _press(new QuillonAnimatedValue(0, _style.pressDurationMs, QEasingCurve::Linear, this)),
      _blend(new QuillonAnimatedValue(1, _style.colorDurationMs, QEasingCurve::Linear, this)),
      _spin(new QVariantAnimation(this)) {
  _press->setProportional(true);
  connect(_press, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
  connect(_blend, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
  _spin->setStartValue(0.0);
  _spin->setEndValue(1.0);
  _spin->setDuration(1000);
  // A loop count of -1 repeats until stop is called, so applyOptions has to stop the spinner when
  // loading ends, or it would keep asking for repaints.
  _spin->setLoopCount(-1);
  connect(_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  setAttribute(Qt::WA_Hover);
  applyOptions();
  _fromBg = _toBg;
  _fromFg = _toFg;
}

// The constructor has already laid the button out as a label button, so applyOptions must run
// again once _iconDiameter is set; that second pass makes it square. The default size 40 becomes a
// diameter of 38.
QuillonButton* QuillonButton::icon(QuillonIcon icon, std::function<void()> onPressed,
                                   QuillonIconButtonOptions options, QWidget* parent) {
  QuillonButtonOptions base;
  base.onPressed = std::move(onPressed);
  base.backgroundColor = options.backgroundColor;
  base.foregroundColor = options.foregroundColor;
  base.isSecondary = options.isSecondary;
  auto* button = new QuillonButton(std::move(base), parent);
  button->_iconDiameter = resolveIconButtonDiameter(options.size);
  button->_icon = std::move(icon);
  button->_style.pressedScale = 0.92;
  button->applyOptions();
  button->_fromBg = button->_toBg;
  button->_fromFg = button->_toFg;
  return button;
}

// An icon button keeps its diameter and icon, which live outside _options. Label, width, height,
// padding and corner radius in the new set have no effect on it.
void QuillonButton::setOptions(QuillonButtonOptions options) {
  _options = std::move(options);
  applyOptions();
}

void QuillonButton::setIcon(QuillonIcon icon) {
  _icon = std::move(icon);
  update();
}

// A label button goes inactive while loading, which blocks a second activation. An icon button
// ignores isLoading here, as it does in painting.
bool QuillonButton::isActive() const {
  if (!_options.onPressed || !isEnabled()) return false;
  return isIconButton() || !_options.isLoading;
}

// An explicit width rules this out, even with an empty label, because such a button must keep the
// width it was given instead of becoming square.
bool QuillonButton::iconOnly() const {
  return _options.label.isEmpty() && !_options.leadingIcon.isNull() && !_options.width;
}

// Destructive label buttons share the secondary surface and differ in text colour. Icon buttons
// have no destructive look, so that flag is ignored for them.
bool QuillonButton::secondaryLook() const {
  if (isIconButton()) return _options.isSecondary;
  return _options.isSecondary || _options.isDestructive;
}

double QuillonButton::resolvedHeight() const {
  if (_iconDiameter) return *_iconDiameter;
  return resolveLabelButtonHeight(_options.height);
}

// An explicit radius beats the round shape of an icon-only label button, but not that of a real
// icon button. paintEvent still limits the result to half the shorter side.
double QuillonButton::cornerRadius() const {
  if (_iconDiameter) return *_iconDiameter / 2;
  if (_options.borderRadius) return *_options.borderRadius;
  return iconOnly() ? resolvedHeight() / 2 : _style.cornerRadius;
}

QMargins QuillonButton::resolvedPadding() const {
  if (_iconDiameter) return {};
  if (_options.padding) return *_options.padding;
  if (iconOnly()) return {};
  return {_style.sidePadding, 0, _style.sidePadding, 0};
}

// Goes from 1 at rest to pressedScale when fully pressed. Halfway through, with 0.97 and the
// symmetric cubic curve, it gives 1 - 0.03 * 0.5 = 0.985.
double QuillonButton::currentScale() const {
  const double t = _style.pressCurve.valueForProgress(_press->value());
  return 1.0 + (_style.pressedScale - 1.0) * t;
}

// The order of the tests is the priority: pressed beats hovered, and both count only while the
// button is active. A button that turns inactive under the mouse thus falls through to the faded
// colour, though _pressed and _hovered may still be set.
QColor QuillonButton::targetBackground() const {
  const bool light = QuillonTheme::isLight(this);
  const bool secondary = secondaryLook();
  QColor bg;
  if (secondary) {
    bg = light ? QuillonTheme::withAlpha(Qt::black, 0.05)
               : QuillonTheme::withAlpha(Qt::white, _style.darkSecondaryAlpha);
  } else {
    bg = light ? QColor(Qt::black) : QColor(Qt::white);
  }
  if (_options.backgroundColor) bg = *_options.backgroundColor;
  const bool active = isActive();
  if (_pressed && active) {
    return secondary
               ? (light ? QuillonTheme::withAlpha(Qt::black, 0.12)
                        : QuillonTheme::withAlpha(Qt::white, _style.darkSecondaryPressedAlpha))
               : QuillonTheme::withAlpha(bg, 0.82);
  }
  if (_hovered && active) {
    return secondary ? (light ? QuillonTheme::withAlpha(Qt::black, 0.09)
                              : QuillonTheme::withAlpha(Qt::white, _style.darkSecondaryHoverAlpha))
                     : QuillonTheme::withAlpha(bg, 0.9);
  }
  if (!active) return QuillonTheme::withAlpha(bg, 0.45);
  return bg;
}

QColor QuillonButton::targetForeground() const {
  const bool light = QuillonTheme::isLight(this);
  QColor fg;
  if (_options.isDestructive && !isIconButton()) {
    fg = light ? _style.destructiveLight : _style.destructiveDark;
  } else if (secondaryLook()) {
    fg = light ? QColor(Qt::black) : QColor(Qt::white);
  } else {
    fg = light ? QColor(Qt::white) : QColor(Qt::black);
  }
  if (_options.foregroundColor) fg = *_options.foregroundColor;
  if (!isActive()) return QuillonTheme::withAlpha(fg, 0.55);
  return fg;
}

// Brings everything derived from _options, _iconDiameter and the enabled state up to date. It may
// be run again at any time, so each branch must also undo what an earlier set of options left
// behind.
void QuillonButton::applyOptions() {
  const double h = resolvedHeight();
  setFixedHeight(static_cast<int>(std::ceil(h)));
  const bool square = _iconDiameter || iconOnly();
  const bool fill = _options.width && std::isinf(*_options.width);
  if (square) {
    setFixedWidth(static_cast<int>(std::ceil(h)));
  } else if (_options.width && !fill) {
    setFixedWidth(static_cast<int>(std::ceil(*_options.width)));
  } else {
    // Lifts the limits a former setFixedWidth may have set; without this a button that once had a
    // fixed width could not stretch or shrink again.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setSizePolicy(fill ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  setFocusPolicy(isActive() ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // An inactive button must not stay shrunk, for example when its own action switches it to
  // loading while the press animation is still under way.
  if (!isActive() && _press->target() != 0) _press->setTarget(0);
  if (_options.isLoading && !isIconButton()) {
    // Starting an animation that is already running does nothing, so new options during loading do
    // not make the spinner jump back.
    _spin->start();
  } else {
    _spin->stop();
  }
  updateGeometry();
  refreshColors();
  // Label, icon, corners or spinner may have changed while the colours stayed: what is drawn
  // follows every new set of options, not only new colours.
  update();
}

// Moves the button to the colours of its present state, with a blend if it is visible. Call it
// after any change to _pressed, _hovered, the options or the theme.
void QuillonButton::refreshColors() {
  const QColor bg = targetBackground();
  const QColor fg = targetForeground();
  // Unchanged targets leave a running blend alone; restarting it here would stretch the fade with
  // each repeated call.
  if (bg == _toBg && fg == _toFg) return;
  if (!isVisible()) {
    // Nothing has been seen yet (a button built before it joins a themed sheet): no blend.
    _fromBg = _toBg = bg;
    _fromFg = _toFg = fg;
    _blend->setValue(1);
    update();
    return;
  }
  // A blend may be cut short, so the new one starts from the mix now on screen. If the old one
  // stood at 0.4, the new start is 40 percent of the way from the old start to the old target.
  // This must be worked out before the targets are overwritten and the progress goes back to 0.
  const double t = _blend->value();
  _fromBg = lerpColor(_fromBg, _toBg, t);
  _fromFg = lerpColor(_fromFg, _toFg, t);
  _toBg = bg;
  _toFg = fg;
  _blend->setValue(0);
  _blend->setTarget(1);
  update();
}

// Asks for the full content plus side padding. With the default style, an 18 icon, a gap of 6 and
// a label 50 wide give 74, and padding of 20 on each side makes 114. While loading, the spinner
// box stands in for icon and label, which gives 58.
QSize QuillonButton::sizeHint() const {
  const int h = static_cast<int>(std::ceil(resolvedHeight()));
  if (_iconDiameter || iconOnly()) return {h, h};
  if (_options.width && !std::isinf(*_options.width)) {
    return {static_cast<int>(std::ceil(*_options.width)), h};
  }
  const QMargins pad = resolvedPadding();
  double content = 0;
  if (_options.isLoading) {
    content = _style.spinnerBox;
  } else {
    if (!_options.leadingIcon.isNull())
      content += _options.leadingIcon.size.value_or(_style.iconSize);
    if (!_options.label.isEmpty()) {
      if (content > 0) content += _style.iconGap;
      content += QFontMetricsF(labelStyle(_style).font(this)).horizontalAdvance(_options.label);
    }
  }
  return {static_cast<int>(std::ceil(content)) + pad.left() + pad.right(), h};
}

QSize QuillonButton::minimumSizeHint() const {
  // These forms have a size that must not be squeezed, so the minimum equals the hint. Other label
  // buttons can go down to padding plus 24, which is 64 with the default padding.
  if (_iconDiameter || iconOnly() || _options.width || _options.keepLabelWhole) return sizeHint();
  // The label may shrink down to its ellipsis.
  return {resolvedPadding().left() + resolvedPadding().right() + 24,
          static_cast<int>(std::ceil(resolvedHeight()))};
}

void QuillonButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double blend = _blend->value();
  const QColor bg = lerpColor(_fromBg, _toBg, blend);
  const QColor fg = lerpColor(_fromFg, _toFg, blend);
  const QRectF box(0, 0, width(), height());
  const double scale = currentScale();
  // Moving the centre to the origin before scaling, and back afterwards, makes the button shrink
  // towards its middle and not towards the top left corner.
  p.translate(box.center());
  p.scale(scale, scale);
  p.translate(-box.center());
  const double radius = std::min(cornerRadius(), std::min(box.width(), box.height()) / 2);
  QPainterPath shape;
  shape.addRoundedRect(box, radius, radius);
  p.fillPath(shape, bg);

  if (_iconDiameter) {
    paintQuillonIcon(p, _icon, box.center(), _style.iconSize, fg);
  } else if (_options.isLoading) {
    const double phase = _spin->currentValue().toDouble();
    paintQuillonSpinner(p, box.center(), phase);
  } else {
    const QMargins pad = resolvedPadding();
    const QRectF inner = box.adjusted(pad.left(), pad.top(), -pad.right(), -pad.bottom());
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const bool hasIcon = !_options.leadingIcon.isNull();
    const double iconW = hasIcon ? _options.leadingIcon.size.value_or(_style.iconSize) : 0;
    const double gap = hasIcon && !_options.label.isEmpty() ? _style.iconGap : 0;
    // What is left for the text after icon and gap, never below zero. In a button 200 wide with
    // padding 20, an 18 icon and a gap of 6, that is 160 - 24 = 136.
    const double room = std::max(0.0, inner.width() - iconW - gap);
    const QString text = fm.elidedText(_options.label, Qt::ElideRight, room);
    const double textW = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
    // Icon, gap and text are centred as one group. With the numbers above and a text 56 wide, the
    // group is 80 wide and starts at 100 - 40 = 60, so the text starts at 84.
    double x = inner.center().x() - (iconW + gap + textW) / 2;
    if (hasIcon) {
      paintQuillonIcon(p, _options.leadingIcon, QPointF(x + iconW / 2, inner.center().y()),
                       _style.iconSize, fg);
      x += iconW + gap;
    }
    if (!text.isEmpty()) {
      p.setFont(font);
      p.setPen(fg);
      // The extra unit of width keeps rounding in the text metrics from clipping the last glyph.
      p.drawText(QRectF(x, inner.top(), textW + 1, inner.height()),
                 Qt::AlignVCenter | Qt::AlignLeft, text);
    }
  }
  if (_keyboardFocus && hasFocus()) paintQuillonFocusRing(p, this, box, radius);
}

// The timer is bound to this button, so a pending change is dropped if the button is deleted
// first.
void QuillonButton::setPressedDeferred(bool pressed) {
  // The state changes after the pointer event has been delivered, never inside it.
  QTimer::singleShot(0, this, [this, pressed] {
    _pressed = pressed;
    _press->setTarget(pressed ? 1 : 0);
    refreshColors();
  });
}

void QuillonButton::setHoveredDeferred(bool hovered) {
  scheduleAfterPointerUpdate(this, [this, hovered] {
    _hovered = hovered;
    refreshColors();
  });
}

// Shared end of mouse and keyboard activation. The check is made here because mouseReleaseEvent
// calls it without testing isActive.
void QuillonButton::activate() {
  if (!isActive()) return;
  emit pressed();
  // The action may delete this button: copy it first and touch nothing afterwards.
  const auto action = _options.onPressed;
  if (action) action();
}

void QuillonButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (isActive()) setPressedDeferred(true);
  event->accept();
}

void QuillonButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // Clears the press even when the pointer has left the button, where release means cancel. It
  // comes before activate, since the action may delete the button.
  setPressedDeferred(false);
  if (rect().contains(event->position().toPoint())) activate();
}

void QuillonButton::keyPressEvent(QKeyEvent* event) {
  if (isKeyActivation(event) && isActive()) {
    // Auto-repeat of a held key is accepted but not acted on, so the press animation starts once
    // and the repeats do not reach the parent.
    if (!event->isAutoRepeat()) setPressedDeferred(true);
    return event->accept();
  }
  QWidget::keyPressEvent(event);
}

void QuillonButton::keyReleaseEvent(QKeyEvent* event) {
  // Some platforms send a release with each auto-repeat; skipping those makes a held key activate
  // once, when it is let go.
  if (isKeyActivation(event) && !event->isAutoRepeat() && isActive()) {
    setPressedDeferred(false);
    activate();
    // Safe to do after activate, because the event belongs to the caller and no member is read
    // here.
    return event->accept();
  }
  QWidget::keyReleaseEvent(event);
}

void QuillonButton::enterEvent(QEnterEvent* event) {
  setHoveredDeferred(true);
  QWidget::enterEvent(event);
}

void QuillonButton::leaveEvent(QEvent* event) {
  setHoveredDeferred(false);
  QWidget::leaveEvent(event);
}

void QuillonButton::focusInEvent(QFocusEvent* event) {
  // The ring is for users who move by keyboard; focus gained by a click leaves the flag false.
  _keyboardFocus = event->reason() == Qt::TabFocusReason ||
                   event->reason() == Qt::BacktabFocusReason ||
                   event->reason() == Qt::ShortcutFocusReason;
  update();
  QWidget::focusInEvent(event);
}

void QuillonButton::focusOutEvent(QFocusEvent* event) {
  _keyboardFocus = false;
  update();
  QWidget::focusOutEvent(event);
}

void QuillonButton::changeEvent(QEvent* event) {
  // A theme switch or an enable change alters the colours to settle on.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) {
    // refreshColors alone would not do: enabling also decides focus policy, cursor and whether the
    // press animation is reset.
    applyOptions();
  }
  QWidget::changeEvent(event);
}

}  // namespace tellumo::app

#include "moc_quillon_button.cpp"
