#include "shared/widgets/chat_page_frame.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>

#include "shared/utils/shown_text.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app::chat_frame {

QLabel* label(const QString& text, double size, int weight, const QColor& color, QWidget* parent,
              bool wrap) {
  // A partner's message of any length: the bubble shows its first part, as its label would lay
  // out (and measure, below) all of it.
  const QString shown = shown_text::bounded(text, wrap ? shown_text::kPage : shown_text::kLine);
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(shown);
  label->setWordWrap(wrap);
  QuillonTextStyle{size, weight, std::nullopt, color}.applyTo(label);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  if (wrap) {
    // Only as much as could stand on the widest line is measured.
    label->setMinimumWidth(
        std::min(label->fontMetrics().horizontalAdvance(shown.left(200)) + 4, 440));
  }
  return label;
}

Glyph::Glyph(QuillonGlyph glyph, int size, QColor color, QWidget* parent)
    : QWidget(parent), _glyph(glyph), _color(color) {
  setFixedSize(size, size);
}

void Glyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintQuillonGlyph(p, _glyph, QRectF(rect()), _color);
}

void glideToEnd(QScrollBar* bar) {
  auto* animation = new QVariantAnimation(bar);
  animation->setStartValue(bar->value());
  animation->setEndValue(bar->maximum());
  animation->setDuration(300);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(animation, &QVariantAnimation::valueChanged, bar,
                   [bar](const QVariant& v) { bar->setValue(v.toInt()); });
  QObject::connect(animation, &QVariantAnimation::finished, bar,
                   [bar] { bar->setValue(bar->maximum()); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace tellumo::app::chat_frame
