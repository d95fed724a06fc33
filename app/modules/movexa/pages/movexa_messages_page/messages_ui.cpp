/*
 * Builds the labels, title rows, sheet bodies and small icons that the chat pages and their sheets
 * are put together from. The label helpers all show plain text and cut it to a bounded length
 * first, so text from other users is neither read as markup nor laid out at any length. A sheet
 * starts with sheetBox, is filled through the column it hands back, and ends with closeSheetOf,
 * which passes the chosen value to the sheet's scope. The functions share no state.
 */
#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "shared/utils/shown_text.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app::messages_ui {

QColor ink(bool isLight, double alpha) {
  QColor c = isLight ? QColor(Qt::black) : QColor(Qt::white);
  c.setAlphaF(alpha);
  return c;
}

QColor cardColor(bool isLight) {
  return isLight ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E);
}

// takeAt hands the item over, so it must be deleted here. Rows have to be widgets: the widgets
// inside a nested layout would stay behind.
void clearRows(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // deleteLater takes effect only back in the event loop, so without hiding it the old row
      // would stay visible among the new ones. The delay also lets a row's own handler clear the
      // list.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

QLabel* textLabel(const QString& text, double size, int weight, const QColor& color,
                  QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(shown_text::bounded(text, shown_text::kLine));
  QuillonTextStyle{size, weight, std::nullopt, color}.applyTo(label);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

PillLabel::PillLabel(QColor ground, QWidget* parent) : QLabel(parent), _ground(ground) {}

// The inner block ends the first painter before QLabel opens its own, since a widget can have only
// one active painter at a time.
void PillLabel::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_ground);
    // Low pills get fully round ends: a height of 16 gives a radius of 8, while anything from 20
    // up keeps 10.
    const qreal radius = std::min(10.0, height() / 2.0);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
  }
  QLabel::paintEvent(event);
}

QLabel* pillLabel(const QString& text, double size, const QColor& color, const QColor& textColor,
                  QWidget* parent) {
  auto* pill = new PillLabel(color, parent);
  pill->setTextFormat(Qt::PlainText);
  pill->setText(shown_text::bounded(text, shown_text::kLine));
  QuillonTextStyle{size, 600, std::nullopt, textColor}.applyTo(pill);
  QPalette palette = pill->palette();
  palette.setColor(QPalette::WindowText, textColor);
  pill->setPalette(palette);
  // A filled background would paint the corners that the rounded shape leaves open.
  pill->setAutoFillBackground(false);
  pill->setContentsMargins(8, 2, 8, 2);
  return pill;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), _full(text) {
  setTextFormat(Qt::PlainText);
  setMinimumWidth(0);
  // With the width hint ignored, a long text cannot push its row wider. The layout sets the width
  // and the text is cut to it.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QLabel::setText(shown_text::bounded(text, shown_text::kLine));
}

// New text has to come through here. A plain setText would leave `_full` at the old text, and the
// next resize would bring that back.
void ElidedLabel::setFull(const QString& text) {
  _full = text;
  elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

// Starts from the full text on each call, so a label that grows wider shows again what was cut
// before.
void ElidedLabel::elide() {
  // Eliding measures the text it is given: only what could stand on a line.
  QLabel::setText(fontMetrics().elidedText(shown_text::bounded(_full, shown_text::kLine),
                                           Qt::ElideRight, width()));
}

ElidedLabel* elidedLabel(const QString& text, double size, int weight, const QColor& color,
                         QWidget* parent) {
  auto* label = new ElidedLabel(text, parent);
  // The font is set after the constructor has put in the uncut text. The cut is measured later, on
  // resize, and so with this font.
  QuillonTextStyle{size, weight, std::nullopt, color}.applyTo(label);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// Wraps over several lines and is therefore bounded by the larger unit kBlock instead of kLine.
QLabel* sheetLabel(const QString& text, double size, int weight, const QColor& color,
                   QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(shown_text::bounded(text, shown_text::kBlock));
  label->setWordWrap(true);
  QuillonTextStyle{size, weight, std::nullopt, color}.applyTo(label);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// A title row: icon and title, with an optional line below.
QWidget* sheetTitle(QuillonGlyph glyph, const QColor& color, const QString& title,
                    const QString& subtitle, bool isLight, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  row->addWidget(new GlyphView(glyph, 24, color, box));
  auto* heading = sheetLabel(title, 22, 700, ink(isLight), box);
  heading->setObjectName(QStringLiteral("sheet_title"));
  row->addWidget(heading, 1);
  column->addLayout(row);
  if (!subtitle.isEmpty()) {
    auto* line = sheetLabel(subtitle, 15, 400, ink(isLight, 0.5), box);
    line->setObjectName(QStringLiteral("sheet_subtitle"));
    column->addWidget(line);
  }
  return box;
}

// The content of a sheet: a padded column.
QWidget* sheetBox(const QString& name, QVBoxLayout** column) {
  // The box has no parent yet. The caller owns it until it is handed to a sheet or another widget,
  // and `column` must not be null.
  auto* box = new QWidget();
  box->setObjectName(name);
  *column = new QVBoxLayout(box);
  (*column)->setContentsMargins(24, 24, 24, 24);
  (*column)->setSpacing(14);
  return box;
}

// Finds the scope from any widget inside the sheet. Outside a sheet nothing happens and the value
// is dropped.
void closeSheetOf(QWidget* inside, Json value) {
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(inside)) {
    scope->closeSheet(std::move(value));
  }
}

// The height is worked out once from the current window: a share of 0.5 in a window 800 high gives
// 400. Without a context the default limit stays.
QuillonSheetOptions heightShare(const QWidget* context, double share) {
  QuillonSheetOptions options;
  const QWidget* window = context ? context->window() : nullptr;
  if (window) options.maxHeight = window->height() * share;
  return options;
}

QIcon dotsIcon(const QColor& color) {
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // The centres lie at 10, 24 and 38, which puts the row in the middle of the 48 pixel square.
  for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(10 + 14 * i, 24), 4, 4);
  // The painter has to let go of the pixmap before the icon takes its copy.
  p.end();
  return QIcon(pixmap);
}

QIcon tagIcon(const QColor& color) {
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Without a brush, both the tag and its hole are drawn as outlines, so the background shows
  // through.
  p.setBrush(Qt::NoBrush);
  QPainterPath tag;
  tag.moveTo(8, 8);
  tag.lineTo(24, 8);
  tag.lineTo(42, 26);
  tag.lineTo(26, 42);
  tag.lineTo(8, 24);
  tag.closeSubpath();
  p.drawPath(tag);
  p.drawEllipse(QPointF(17, 17), 3.5, 3.5);
  p.end();
  return QIcon(pixmap);
}

GlyphView::GlyphView(QuillonGlyph glyph, int size, QColor color, QWidget* parent)
    : QWidget(parent), _glyph(glyph), _color(color) {
  setFixedSize(size, size);
}

void GlyphView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintQuillonGlyph(p, _glyph, QRectF(rect()), _color);
}

}  // namespace tellumo::app::messages_ui

#include "moc_messages_ui.cpp"
