/*
 * Provides the small text, glyph, dot and pill widgets and the layout helpers from which order
 * views are put together. The widgets paint themselves at a size fixed by the constructor or
 * derived from their text. Theme colours are not stored: they are asked for through the widget
 * when it is drawn or styled, while a fixed colour, where given, takes precedence. The factory
 * functions return objects without a parent, so the caller must place them in a layout or give
 * them one, whereas the layout helpers attach to their host at once.
 */
#pragma once

// Small painted pieces the Orders tab's views share.
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

// A line of text in the foreground at `opacity`, or in a fixed colour.
inline QuillonTextLine* ordersText(const QString& text, double size, int weight, double opacity,
                                   std::optional<QColor> color = std::nullopt) {
  // The values are captured by copy because the callback outlives this call. With a fixed colour
  // `opacity` has no effect.
  return new QuillonTextLine(text, [size, weight, opacity, color](const QWidget* w) {
    return QuillonTextStyle{
        size, weight, std::nullopt,
        color ? *color : QuillonTheme::withAlpha(QuillonTheme::textColor(w), opacity)};
  });
}

// One glyph in a square box, turned by `rotation` radians.
class OrdersGlyph final : public QWidget {
 public:
  OrdersGlyph(QuillonGlyph glyph, double size, double opacity,
              std::optional<QColor> color = std::nullopt, double rotation = 0)
      : _glyph(glyph), _opacity(opacity), _color(color), _rotation(rotation) {
    // Rounded up so a fractional size is not cut off: 14.5 gives a box of 15 by 15.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre, turns, and moves back, so the glyph spins in place. Without
    // the two shifts it would swing around the top left corner. QPainter takes degrees, hence the
    // conversion from radians.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(_rotation * 180.0 / M_PI);
    p.translate(-width() / 2.0, -height() / 2.0);
    const QColor color =
        _color ? *_color : QuillonTheme::withAlpha(QuillonTheme::textColor(this), _opacity);
    paintQuillonGlyph(p, _glyph, QRectF(rect()), color);
  }

 private:
  QuillonGlyph _glyph;
  double _opacity;
  std::optional<QColor> _color;
  double _rotation;
};

class OrdersDot final : public QWidget {
 public:
  OrdersDot(QColor color, int size) : _color(color) { setFixedSize(size, size); }
  void setColor(QColor color) {
    // An equal colour returns early, so repeated refreshes with the same state cause no repaint.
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

// A small rounded label: text on a filled pill.
class OrdersPill final : public QWidget {
 public:
  using Colors = std::function<std::pair<QColor, QColor>(const QWidget*)>;  // ink, ground
  OrdersPill(QString text, double size, int weight, Colors colors, QMargins padding)
      : _text(std::move(text)),
        _size(size),
        _weight(weight),
        _colors(std::move(colors)),
        _padding(padding) {
    // Fixed in both directions, so a layout gives the pill exactly its sizeHint and does not
    // stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(int(std::round(_size)));
    f.setWeight(QFont::Weight(_weight));
    // The font is stored on the widget so that sizeHint measures the same font paintEvent draws
    // with. If they differed, the text could overrun the pill.
    setFont(f);
  }
  [[nodiscard]] const QString& text() const { return _text; }
  [[nodiscard]] QSize sizeHint() const override {
    const QFontMetricsF metrics(font());
    // The text size is rounded up before the padding is added: a text 30.2 wide with 8 on each
    // side gives 31 + 16 = 47.
    return QSize(
        int(std::ceil(metrics.horizontalAdvance(_text))) + _padding.left() + _padding.right(),
        int(std::ceil(metrics.height())) + _padding.top() + _padding.bottom());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Asked at each paint and given this widget, so the colours can follow its current theme. The
    // callback must not be empty.
    const auto [ink, ground] = _colors(this);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    // A radius of half the height makes the short ends full half circles.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, _text);
  }

 private:
  QString _text;
  double _size;
  int _weight;
  Colors _colors;
  QMargins _padding;
};

inline OrdersPill* ordersPill(const QString& text, double size, int weight,
                              OrdersPill::Colors colors, QMargins padding) {
  return new OrdersPill(text, size, weight, std::move(colors), padding);
}

// Before a part of the page is taken away: hiding the widget with the focus hands the focus to
// the next one as a Tab press would, with its keyboard ring; a rebuild must not do that.
inline void ordersReleaseFocus(QWidget* leaving) {
  // Must run while `leaving` is still shown, before it is hidden or deleted. The focus is cleared
  // only if it lies on that widget or inside it, so focus elsewhere on the page stays put.
  QWidget* focused = leaving->focusWidget();
  if (focused && (focused == leaving || leaving->isAncestorOf(focused))) focused->clearFocus();
}

// The host owns the layout and must not have one already, since Qt refuses a second. The default
// margins are zero and replace the style's own.
inline QVBoxLayout* ordersColumn(QWidget* host, int spacing, QMargins margins = {}) {
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  return column;
}

inline QHBoxLayout* ordersRow(QWidget* host, int spacing, QMargins margins = {}) {
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(margins);
  row->setSpacing(spacing);
  return row;
}

}  // namespace tellumo::app
