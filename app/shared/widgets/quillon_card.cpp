/*
 * Builds a flat rounded container around one child widget and, when given an action, makes it
 * clickable by mouse and keyboard. The constructor turns the options into layout margins, size
 * policy, cursor, focus and hover tint, and there is no setter to change them later. boxRect and
 * radius define the visible box, which the fill and the focus ring share and the tint's insets
 * repeat. The margin lies outside that box but inside the widget.
 */
#include "shared/widgets/quillon_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "shared/widgets/quillon_focus_ring.h"
#include "shared/widgets/quillon_hover_tint.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

QuillonCard::QuillonCard(QWidget* child, QuillonCardOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _child(child) {
  const QMargins pad = _options.padding.value_or(QMargins(16, 16, 16, 16));
  const QMargins m = _options.margin;
  auto* layout = new QVBoxLayout(this);
  // Margin, padding and tap inset add up to the child's distance from the widget's edge. A
  // tappable card with default padding and no margin has 22 at the sides and 16 above and below.
  // Adding the child to the layout also makes it a child of the card, which then owns it.
  layout->setContentsMargins(m.left() + pad.left() + tapInset(), m.top() + pad.top(),
                             m.right() + pad.right() + tapInset(), m.bottom() + pad.bottom());
  if (_child) layout->addWidget(_child);
  if (_options.width) {
    if (std::isinf(*_options.width)) {
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
      setFixedWidth(static_cast<int>(std::ceil(*_options.width)));
    }
  }
  if (_options.onTap) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _tint = new QuillonHoverTint(this, radius(), [](const QWidget* w) {
      return QuillonTheme::withAlpha(QuillonTheme::textColor(w), 0.04);
    });
    // These must match the insets in boxRect, or the tint would not cover the painted box.
    _tint->setInsets(m.left() + tapInset(), m.right() + tapInset(), m.top(), m.bottom());
  }
}

QuillonCard* QuillonCard::elevated(QWidget* child, std::optional<double> borderRadius,
                                   QWidget* parent) {
  return new QuillonCard(child, {.padding = QMargins(14, 14, 14, 14), .borderRadius = borderRadius},
                         parent);
}

// The bottom margin of 12 is part of the card's own height, so cards stacked in a layout stand
// apart without extra spacing.
QuillonCard* QuillonCard::outlined(QWidget* child, QWidget* parent) {
  return new QuillonCard(
      child, {.padding = QMargins(16, 16, 16, 16), .margin = QMargins(0, 0, 0, 12)}, parent);
}

QuillonCard* QuillonCard::transparent(QWidget* child, std::optional<double> borderRadius,
                                      std::function<void()> onTap, QWidget* parent) {
  return new QuillonCard(child,
                         {.padding = QMargins(0, 8, 0, 8),
                          .color = QColor(Qt::transparent),
                          .borderRadius = borderRadius,
                          .onTap = std::move(onTap)},
                         parent);
}

double QuillonCard::radius() const {
  return _options.borderRadius.value_or(QuillonTheme::borderRadiusLarge);
}

// Takes off margin and tap inset but not padding, because the fill reaches under the padding.
QRectF QuillonCard::boxRect() const {
  const QMargins m = _options.margin;
  return QRectF(rect()).adjusted(m.left() + tapInset(), m.top(), -m.right() - tapInset(),
                                 -m.bottom());
}

// With a layout installed, the base hint is the layout's, so it already includes margin, padding
// and tap inset.
QSize QuillonCard::sizeHint() const { return QWidget::sizeHint(); }

void QuillonCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = boxRect();
  const QColor fill = _options.color.value_or(Qt::transparent);
  if (fill.alpha() > 0) {
    QPainterPath shape;
    shape.addRoundedRect(box, radius(), radius());
    p.fillPath(shape, fill);
  }
  if (_keyboardFocus && hasFocus()) paintQuillonFocusRing(p, this, box, radius());
}

void QuillonCard::mousePressEvent(QMouseEvent* event) {
  // Opaque: a press anywhere on the card is the card's, even over transparent content.
  if (_options.onTap && event->button() == Qt::LeftButton) return event->accept();
  QWidget::mousePressEvent(event);
}

void QuillonCard::mouseReleaseEvent(QMouseEvent* event) {
  if (_options.onTap && event->button() == Qt::LeftButton &&
      rect().contains(event->position().toPoint())) {
    // The copy keeps the function alive if the action deletes the card. Nothing of the card is
    // touched after the call.
    const auto action = _options.onTap;
    action();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void QuillonCard::keyPressEvent(QKeyEvent* event) {
  // Acts on the key press, unlike QuillonButton, which waits for the release.
  if (_options.onTap && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                         event->key() == Qt::Key_Enter)) {
    const auto action = _options.onTap;
    action();
    return;
  }
  QWidget::keyPressEvent(event);
}

void QuillonCard::focusInEvent(QFocusEvent* event) {
  // Focus from a click shows no ring; only Tab and Backtab set the flag.
  _keyboardFocus =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
  QWidget::focusInEvent(event);
}

void QuillonCard::focusOutEvent(QFocusEvent* event) {
  _keyboardFocus = false;
  update();
  QWidget::focusOutEvent(event);
}

}  // namespace tellumo::app

#include "moc_quillon_card.cpp"
