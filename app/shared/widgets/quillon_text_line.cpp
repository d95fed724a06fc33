/*
 * Shows one line of text, elided to the widget's current width. The text is bounded on its way in,
 * and measuring, eliding and painting all work on that bounded copy.
 */
#include "shared/widgets/quillon_text_line.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "shared/utils/shown_text.h"

namespace tellumo::app {

QuillonTextLine::QuillonTextLine(QString text, StyleFn style, QWidget* parent)
    : QWidget(parent),
      _text(shown_text::bounded(text, shown_text::kLine)),
      _style(std::move(style)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Clicks go through to what lies beneath, so a line on top of a clickable widget does not
  // swallow them.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QuillonTextLine::setText(const QString& text) {
  // A record's text of any length: measuring and eliding it whole at every paint would hold
  // up the window.
  const QString bounded = shown_text::bounded(text, shown_text::kLine);
  // Compared in bounded form, because that is what _text holds.
  if (bounded == _text) return;
  _text = bounded;
  updateGeometry();
  update();
}

QString QuillonTextLine::shownText() const {
  const QFontMetricsF fm(style().font(this));
  return fm.elidedText(_text, Qt::ElideRight, width());
}

QSize QuillonTextLine::sizeHint() const {
  const QFontMetricsF fm(style().font(this));
  // Rounded up with a pixel to spare, so a line given its full hint is not elided: an advance of
  // 57.2 asks for 59.
  return {static_cast<int>(std::ceil(fm.horizontalAdvance(_text))) + 1,
          static_cast<int>(std::ceil(fm.height()))};
}

// With no minimum width a layout may squeeze the line, which then elides instead of widening its
// parent.
QSize QuillonTextLine::minimumSizeHint() const { return {0, sizeHint().height()}; }

void QuillonTextLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QuillonTextStyle s = style();
  p.setFont(s.font(this));
  p.setPen(s.color);
  p.drawText(rect(), _alignment | Qt::AlignVCenter, shownText());
}

void QuillonTextLine::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

// Created without a parent, so the caller or a layout must take ownership.
QuillonTextLine* fixedTextLine(const QString& text, double size, int weight, QColor color) {
  return new QuillonTextLine(text, [size, weight, color](const QWidget*) {
    return QuillonTextStyle{size, weight, std::nullopt, color};
  });
}

}  // namespace tellumo::app

#include "moc_quillon_text_line.cpp"
