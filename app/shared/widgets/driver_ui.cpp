/*
 * Builds labels, panels, glyphs and wrapping rows as plain widgets, mostly painted by hand. Panel
 * and Glyph keep their style and read it at each paint, so their setters store the new value and
 * ask for a repaint. Text takes its scale from the widget tree and sets its font again when its
 * parent changes. WrapRow has no QLayout: place both measures it and moves its children, so the
 * height it reports matches the rows it lays out.
 */
#include "shared/widgets/driver_ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "shared/theme/theme_context.h"
#include "shared/utils/shown_text.h"

namespace tellumo::app::driverui {

namespace {

// Rounds down to the nearest step, so 650 becomes DemiBold; anything below 500 is Normal.
QFont::Weight driverWeight(int weight) {
  if (weight >= 800) return QFont::ExtraBold;
  if (weight >= 700) return QFont::Bold;
  if (weight >= 600) return QFont::DemiBold;
  if (weight >= 500) return QFont::Medium;
  return QFont::Normal;
}

// A label on one line keeps no more than any window shows of it.
void boundToOneLine(QLabel* label) {
  if (label->text().size() > shown_text::kLine) {
    label->setText(shown_text::bounded(label->text(), shown_text::kLine));
  }
}

}  // namespace

Text::Text(const QString& text, double pixelSize, int weight, const QColor& color, QWidget* parent)
    : QLabel(parent), _pixelSize(pixelSize), _weight(weight) {
  setTextFormat(Qt::PlainText);
  // Wrapping is chosen only after construction, so the text gets the page bound here and the line
  // bound later, in setElided or on Polish.
  setText(shown_text::bounded(text, shown_text::kPage));
  setColor(color);
  applyFont();
}

void Text::setColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

void Text::setElided(bool elided) {
  _elided = elided;
  setWordWrap(false);
  boundToOneLine(this);
  setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
  updateGeometry();
}

QSize Text::minimumSizeHint() const {
  if (!_elided) return QLabel::minimumSizeHint();
  // Room for the ellipsis plus 2 pixels, so a layout may squeeze an elided label far below its
  // text width; the height stays the one QLabel asks for.
  return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2,
          QLabel::minimumSizeHint().height()};
}

bool Text::event(QEvent* event) {
  // The text scale comes from the tree the label sits in, so a new parent can change the font
  // size.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish) applyFont();
  // By the time the text is first laid out its wrapping is settled: on one line it stays short.
  if (event->type() == QEvent::Polish && !wordWrap()) boundToOneLine(this);
  return QLabel::event(event);
}

void Text::paintEvent(QPaintEvent* event) {
  if (!_elided) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  const QRect area = contentsRect();
  p.drawText(area, alignment().toInt() | Qt::TextSingleLine,
             fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

void Text::applyFont() {
  QFont f = font();
  const double scaled = _pixelSize * ThemeContext::textScaleOf(this);
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(scaled))));
  f.setWeight(driverWeight(_weight));
  if (f != font()) setFont(f);
}

Panel::Panel(PanelStyle style, QWidget* parent) : QWidget(parent), _style(std::move(style)) {
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(_style.padding);
  _column->setSpacing(0);
}

void Panel::setFill(const QColor& fill) {
  _style.fill = fill;
  update();
}

void Panel::paintEvent(QPaintEvent*) {
  if (_style.fill.alpha() == 0 && !_style.border) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen straddles the outline, so half its width is taken off each side to keep the stroke
  // inside the widget: a 1 pixel border insets the box by 0.5.
  const double inset = _style.border ? _style.borderWidth / 2 : 0;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  p.setBrush(_style.fill);
  p.setPen(_style.border ? QPen(*_style.border, _style.borderWidth) : QPen(Qt::NoPen));
  p.drawRoundedRect(box, _style.radius, _style.radius);
}

Glyph::Glyph(GlyphStyle style, QWidget* parent) : QWidget(parent), _style(std::move(style)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Glyph::setStyle(GlyphStyle style) {
  _style = std::move(style);
  updateGeometry();
  update();
}

QSize Glyph::sizeHint() const {
  const double side = std::max(_style.size, _style.tileSize);
  const int s = static_cast<int>(std::ceil(side));
  return {s, s};
}

void Glyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area(rect());
  if (_style.tileSize > 0) {
    const QRectF tile(area.center().x() - _style.tileSize / 2,
                      area.center().y() - _style.tileSize / 2, _style.tileSize, _style.tileSize);
    p.setPen(Qt::NoPen);
    if (_style.gradient) {
      QLinearGradient g(tile.topLeft(), tile.bottomRight());
      g.setColorAt(0, _style.gradient->first);
      g.setColorAt(1, _style.gradient->second);
      p.setBrush(g);
    } else {
      p.setBrush(_style.tile.value_or(Qt::transparent));
    }
    p.drawRoundedRect(tile, _style.tileRadius, _style.tileRadius);
  }
  const QRectF glyph(area.center().x() - _style.size / 2, area.center().y() - _style.size / 2,
                     _style.size, _style.size);
  paintQuillonGlyph(p, _style.glyph, glyph, _style.color, _style.stroke);
}

QWidget* pill(const QString& text, const QColor& textColor, const QColor& fill, double pixelSize,
              int weight, QuillonGlyph glyph, QWidget* parent) {
  auto* panel = new Panel(PanelStyle{fill, 999, std::nullopt, 1, QMargins(10, 4, 10, 4)}, parent);
  panel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  auto* line = row(4);
  if (glyph != QuillonGlyph::None) {
    line->addWidget(new Glyph(GlyphStyle{glyph, textColor, pixelSize}));
  }
  line->addWidget(new Text(text, pixelSize, weight, textColor));
  // Only here do the glyph and the text get the panel as parent, which makes Text compute its font
  // again for that tree.
  panel->column()->addLayout(line);
  return panel;
}

QHBoxLayout* row(int spacing) {
  auto* layout = new QHBoxLayout();
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

QVBoxLayout* column(int spacing) {
  auto* layout = new QVBoxLayout();
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

QWidget* box(QBoxLayout* layout, QWidget* parent) {
  auto* widget = new QWidget(parent);
  widget->setLayout(layout);
  return widget;
}

QWidget* verticalRule(const QColor& color, int height) {
  auto* line = new Panel(PanelStyle{color, 0.5, std::nullopt, 1, QMargins()});
  line->setFixedSize(1, height);
  return line;
}

WrapRow::WrapRow(int spacing, QWidget* parent, bool fill)
    : QWidget(parent), _spacing(spacing), _fill(fill) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WrapRow::addWidget(QWidget* child) {
  child->setParent(this);
  // Changing the parent hides a widget, and place skips hidden children, so it has to be shown
  // again.
  child->show();
  updateGeometry();
}

// Fills rows greedily, then sizes each row; with `apply` false it only measures. At width 200 and
// spacing 8, children of 90, 80 and 60 break before the third, as 186 + 60 is over 200. The first
// row uses 90 + 8 + 80 = 178, so with filling its two children get (200 - 178) / 2 = 11 more each,
// 101 and 91. A remainder of that division stays free at the right.
int WrapRow::place(int width, bool apply) const {
  struct Item {
    QWidget* widget;
    QSize size;
  };
  QList<QList<Item>> rows(1);
  int x = 0;
  for (QObject* object : children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || child->isHidden()) continue;
    // Filling children are placed by the least width they need; the rest get their own.
    QSize size = _fill ? child->minimumSizeHint().expandedTo({0, child->sizeHint().height()})
                       : child->sizeHint().expandedTo(child->minimumSizeHint());
    size.setWidth(std::min(size.width(), std::max(1, width)));
    // At x 0 nothing wraps, so a child that takes the full width leaves no empty row before it.
    if (x > 0 && x + size.width() > width) {
      rows.append(QList<Item>());
      x = 0;
    }
    rows.last().append({child, size});
    x += size.width() + _spacing;
  }
  int y = 0;
  for (const QList<Item>& row : rows) {
    if (row.isEmpty()) continue;
    int used = -_spacing;
    for (const Item& item : row) used += item.size.width() + _spacing;
    const int extra = _fill ? std::max(0, width - used) / int(row.size()) : 0;
    int rowHeight = 0;
    for (const Item& item : row) {
      const int w = item.size.width() + extra;
      // The height is asked for at the final width, extra included, because wrapped text may need
      // fewer lines when wider. The tallest child sets the height of the whole row.
      const int h = item.widget->hasHeightForWidth() ? item.widget->heightForWidth(w)
                                                     : item.size.height();
      rowHeight = std::max(rowHeight, h);
    }
    int left = 0;
    for (const Item& item : row) {
      const int w = item.size.width() + extra;
      if (apply) item.widget->setGeometry(left, y, w, rowHeight);
      left += w + _spacing;
    }
    y += rowHeight + _spacing;
  }
  // Each row added spacing below itself, and the last one is taken back: two rows of 30 with
  // spacing 8 give 76 - 8 = 68.
  return y == 0 ? 0 : y - _spacing;
}

int WrapRow::heightForWidth(int width) const { return place(width, false); }

QSize WrapRow::sizeHint() const {
  int widest = 0;
  for (QObject* object : children()) {
    if (auto* child = qobject_cast<QWidget*>(object)) {
      widest = std::max(widest, child->sizeHint().width());
    }
  }
  const int w = width() > 0 ? width() : widest;
  return {w, heightForWidth(std::max(1, w))};
}

QSize WrapRow::minimumSizeHint() const { return {0, 0}; }

void WrapRow::resizeEvent(QResizeEvent*) { place(width(), true); }

bool WrapRow::event(QEvent* event) {
  // Arrives when a child's size hint changes. The children are placed at the current width, then
  // updateGeometry tells the parent that the needed height may differ.
  if (event->type() == QEvent::LayoutRequest) {
    place(width(), true);
    updateGeometry();
  }
  return QWidget::event(event);
}

}  // namespace tellumo::app::driverui

#include "moc_driver_ui.cpp"
