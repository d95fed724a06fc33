/*
 * Builds one list row from child widgets and turns clicks and keys on it into a single action. The
 * public constructor and the three factories fill an options struct and end in one private
 * constructor, which calls build() once to lay everything out. What the row does then follows from
 * _kind and _options.onTap, combined in isTappable(), which the layout, mouse and key code
 * consult. Mouse release and keys meet in tap(), while a toggle row leaves input to its switch.
 * Colours are looked up through callbacks that take the widget, not stored when the row is built.
 */
#include "shared/widgets/quillon_list_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "shared/widgets/quillon_focus_ring.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_hover_tint.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

constexpr int kHoverInset = 6;
constexpr double kRowRadius = 12;

// A glyph at a fixed size whose colour is asked for at paint time.
class GlyphView final : public QWidget {
 public:
  GlyphView(QuillonIcon icon, double size, std::function<QColor(const QWidget*)> color,
            QWidget* parent = nullptr)
      : QWidget(parent), _icon(std::move(icon)), _size(size), _color(std::move(color)) {
    // Rounded up so that a fractional size is not cut off: 17.5 gives an 18 by 18 widget, and the
    // glyph is still drawn at 17.5 around its centre.
    setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
    // Lets clicks fall through to the row, which handles them as a whole.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintQuillonIcon(p, _icon, QRectF(rect()).center(), _size, _color(this));
  }

 private:
  QuillonIcon _icon;
  double _size;
  std::function<QColor(const QWidget*)> _color;
};

// The 40 by 40 rounded box the leading view sits in.
class LeadingBox final : public QWidget {
 public:
  explicit LeadingBox(QWidget* content) {
    setFixedSize(40, 40);
    // This also keeps mouse events from the content, so a custom leading view cannot be clicked by
    // itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the content a child of this box, which then owns it.
    layout->addWidget(content, 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // In the dark theme nothing is painted, but the box keeps its 40 by 40 space so titles stay
    // aligned.
    if (!QuillonTheme::isLight(this)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
    p.fillPath(box, QuillonTheme::withAlpha(Qt::black, 0.1));
  }
};

}  // namespace

// The false and the empty callback are placeholders: build() uses them only for a toggle row.
QuillonListTile::QuillonListTile(QuillonListTileOptions options, QWidget* parent)
    : QuillonListTile(std::move(options), Kind::Plain, false, {}, parent) {}

QuillonListTile::QuillonListTile(QuillonListTileOptions options, Kind kind, bool value,
                                 std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _kind(kind) {
  // build() reads _options and _kind, so it has to run after both are initialised.
  build(value, std::move(onChanged));
}

QuillonListTile* QuillonListTile::navigation(QuillonIcon icon, const QString& title,
                                             std::function<void()> onTap, const QString& subtitle,
                                             QMargins padding, QWidget* parent) {
  QuillonListTileOptions o;
  o.title = title;
  o.subtitle = subtitle;
  o.leadingIcon = std::move(icon);
  o.onTap = std::move(onTap);
  o.padding = padding;
  // A navigation row counts as tappable even when onTap is empty; it then gives the haptic tick
  // and does nothing more.
  return new QuillonListTile(std::move(o), Kind::Navigation, false, {}, parent);
}

QuillonListTile* QuillonListTile::destructive(QuillonIcon icon, const QString& title,
                                              std::function<void()> onTap, const QString& subtitle,
                                              QMargins padding, QWidget* parent) {
  QuillonListTileOptions o;
  o.title = title;
  o.subtitle = subtitle;
  o.leadingIcon = std::move(icon);
  o.onTap = std::move(onTap);
  o.padding = padding;
  o.isDestructive = true;
  // Stays a plain row, so it shows no chevron and reacts to taps only if onTap is set.
  return new QuillonListTile(std::move(o), Kind::Plain, false, {}, parent);
}

QuillonListTile* QuillonListTile::toggle(QuillonIcon icon, const QString& title,
                                         const QString& subtitle, bool value,
                                         std::function<void(bool)> onChanged, QWidget* parent) {
  QuillonListTileOptions o;
  o.title = title;
  o.subtitle = subtitle;
  o.leadingIcon = std::move(icon);
  // With the 40-high leading box as the tallest part, this makes the row 56 high instead of the 64
  // that the default padding of 12 gives.
  o.padding = QMargins(12, 8, 12, 8);
  return new QuillonListTile(std::move(o), Kind::Toggle, value, std::move(onChanged), parent);
}

// Toggle rows are not tappable even if onTap is set, because their switch takes the input.
bool QuillonListTile::isTappable() const {
  return _kind == Kind::Navigation || (_kind == Kind::Plain && _options.onTap);
}

// Only plain rows can have a special title colour, and there isDestructive wins over a given
// titleColor.
QColor QuillonListTile::titleColor() const {
  if (_kind != Kind::Plain) return QuillonTheme::textColor(this);
  if (_options.isDestructive) return QuillonTheme::destructiveColor(this);
  return _options.titleColor.value_or(QuillonTheme::textColor(this));
}

double QuillonListTile::titleLetterSpacing() const { return _kind == Kind::Plain ? -0.25 : -0.2; }

void QuillonListTile::build(bool value, std::function<void(bool)> onChanged) {
  // Moves the content in so that the focus ring has room around it: with a left padding of 12 the
  // content starts at 18, which is 12 inside the ring's edge at 6.
  const int inset = isTappable() ? kHoverInset : 0;
  auto* row = new QHBoxLayout(this);
  const QMargins pad = _options.padding;
  row->setContentsMargins(pad.left() + inset, pad.top(), pad.right() + inset, pad.bottom());
  row->setSpacing(0);

  QWidget* leading = _options.leading;
  // A given leading view wins over leadingIcon. With neither, the box and its gap are left out and
  // the text starts at the padding.
  if (!leading && !_options.leadingIcon.isNull()) {
    leading = new GlyphView(_options.leadingIcon, _options.leadingIcon.size.value_or(20),
                            [icon = _options.leadingIcon](const QWidget* w) {
                              return icon.color.value_or(QuillonTheme::textColor(w));
                            });
  }
  if (leading) {
    row->addWidget(new LeadingBox(leading), 0, Qt::AlignVCenter);
    row->addSpacing(14);
  }

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The style is a callback, so a title colour that depends on the theme is worked out when the
  // line asks for it.
  _title = new QuillonTextLine(_options.title, [this](const QWidget*) {
    return QuillonTextStyle{16, 700, titleLetterSpacing(), titleColor()};
  });
  column->addWidget(_title);
  if (!_options.subtitle.isEmpty()) {
    column->addSpacing(2);
    _subtitle = new QuillonTextLine(_options.subtitle, &QuillonTheme::bodySmall);
    column->addWidget(_subtitle);
  }
  // The stretch of 1 hands spare width to the text, which pushes the end view to the right edge.
  row->addLayout(column, 1);

  switch (_kind) {
    case Kind::Plain:
      if (_options.trailing) {
        row->addSpacing(12);
        // Adding the trailing view to the layout makes it a child of the row, so the row deletes
        // it.
        row->addWidget(_options.trailing, 0, Qt::AlignVCenter);
      }
      break;
    case Kind::Navigation:
      row->addWidget(
          new GlyphView({QuillonGlyph::ChevronRight}, 17,
                        [](const QWidget* w) { return QuillonTheme::iconColor(w, 0.3); }),
          0, Qt::AlignVCenter);
      break;
    case Kind::Toggle:
      row->addSpacing(12);
      _switch = new QuillonSwitch(value, std::move(onChanged), 44);
      row->addWidget(_switch, 0, Qt::AlignVCenter);
      break;
  }

  // Rows without a tap action get no hand cursor, no keyboard focus and no tint, so _tint stays
  // null for them.
  if (isTappable()) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _tint = new QuillonHoverTint(this, kRowRadius, [](const QWidget* w) {
      return QuillonTheme::isLight(w) ? QuillonTheme::withAlpha(Qt::black, 0.04)
                                      : QuillonTheme::withAlpha(Qt::white, 0.05);
    });
    _tint->setInsets(kHoverInset, kHoverInset);
  }
  // Keeps the row at the height its layout asks for, so a taller parent does not stretch it.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void QuillonListTile::setToggleValue(bool value) {
  // _switch exists only in toggle rows; for other kinds the call does nothing.
  if (_switch) _switch->setValue(value);
}

void QuillonListTile::tap() {
  if (!isTappable()) return;
  QuillonHaptics::lightImpact();
  // Runs a local copy, so the callable stays alive until it returns even if the action destroys
  // this row and its _options.
  const auto action = _options.onTap;
  if (action) action();
}

void QuillonListTile::mousePressEvent(QMouseEvent* event) {
  // Accepting the press keeps it from going on to the parent and makes this widget receive the
  // matching release, where the tap happens.
  if (isTappable() && event->button() == Qt::LeftButton) return event->accept();
  QWidget::mousePressEvent(event);
}

void QuillonListTile::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the row cancels the tap.
  if (isTappable() && event->button() == Qt::LeftButton &&
      rect().contains(event->position().toPoint())) {
    return tap();
  }
  QWidget::mouseReleaseEvent(event);
}

void QuillonListTile::keyPressEvent(QKeyEvent* event) {
  if (isTappable() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter)) {
    return tap();
  }
  // The base class ignores keys it does not use, so they travel on to the parent.
  QWidget::keyPressEvent(event);
}

void QuillonListTile::focusInEvent(QFocusEvent* event) {
  // A click also gives focus under StrongFocus, but with another reason, so the ring shows only
  // for focus reached by Tab or Shift+Tab.
  _keyboardFocus =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
  QWidget::focusInEvent(event);
}

void QuillonListTile::focusOutEvent(QFocusEvent* event) {
  _keyboardFocus = false;
  update();
  QWidget::focusOutEvent(event);
}

void QuillonListTile::paintEvent(QPaintEvent*) {
  if (!_keyboardFocus || !hasFocus()) return;
  QPainter p(this);
  paintQuillonFocusRing(p, this, QRectF(rect()).adjusted(kHoverInset, 0, -kHoverInset, 0),
                        kRowRadius);
}

}  // namespace tellumo::app

#include "moc_quillon_list_tile.cpp"
