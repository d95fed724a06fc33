#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"

#include <QLabel>
#include <QPainter>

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

QLabel* textLabel(const QString& text, double size, int weight, const QColor& color,
                  QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  QuillonTextStyle{size, weight, std::nullopt, color}.applyTo(label);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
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
