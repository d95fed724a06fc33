/*
 * Builds the small widgets that security sheets are put together from: title rows, group labels, a
 * scroll area and a box that sizes itself by the window. The builder functions keep no state and
 * return widgets without a parent, which the caller must place or own. Text lines and icons come
 * from the payment parts, so both kinds of sheet share one look. An optional colour replaces the
 * default tone of a text or icon.
 */
#include "modules/business/pages/business_account/security_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/business/pages/business_account/payment_parts.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app::security_parts {

namespace pp = payment_parts;

QWidget* sheetTitle(QuillonGlyph glyph, const QString& title, std::optional<QColor> colour) {
  auto* host = new QWidget();
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(pp::icon(glyph, colour.value_or(QColor(0x64, 0x74, 0x8B)), 26));
  QuillonTextLine* text = pp::line(title, 22, 700, 1.0, colour);
  text->setObjectName(QStringLiteral("sheet_title"));
  row->addWidget(text, 1);
  return host;
}

QWidget* sheetHeading(QuillonGlyph glyph, const QString& title, const QString& subtitle) {
  return pp::heading(glyph, title, subtitle);
}

QLabel* wrappedTitle(const QString& text, double size, int weight, std::optional<QColor> colour) {
  // The text is cut to a bounded length first, as a wrapping label would otherwise grow with
  // whatever it is given.
  auto* label = new QLabel(shown_text::bounded(text, shown_text::kBlock));
  // QLabel guesses the format by default, so a title containing tags would be rendered as rich
  // text; this shows it literally.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QuillonTextStyle{size, weight, std::nullopt, QColor()}.applyTo(label);
  if (colour) {
    // Applied after the text style so that the given colour is the last one written.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, *colour);
    label->setPalette(palette);
  }
  return label;
}

QWidget* groupLabel(const QString& text, std::optional<QColor> colour) {
  // The default label is dimmed to half strength, but a given colour is drawn at full strength.
  QuillonTextLine* label = pp::line(text.toUpper(), 12, 700, colour ? 1.0 : 0.5, colour);
  label->setObjectName(QStringLiteral("security_group_label"));
  label->setContentsMargins(4, 14, 4, 4);
  return label;
}

QScrollArea* scrolling(QWidget* body) {
  auto* scroll = new QScrollArea();
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  // The body follows the width of the viewport, which is why the horizontal bar can stay off.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // From here the scroll area owns the body and deletes it with itself.
  scroll->setWidget(body);
  // setWidget gives the body a ground of its own; the sheet's shows through instead.
  body->setAutoFillBackground(false);
  return scroll;
}

SheetBox::SheetBox(const QWidget* context, double heightShare, int width)
    : _context(context), _share(heightShare), _width(width) {}

QSize SheetBox::sizeHint() const {
  // The context is a guarded pointer, so a box that outlives it falls back to a height of 900.
  // With a share of 0.5, a window 1000 high gives 500 and the fallback gives 450.
  const QWidget* window = _context ? _context->window() : nullptr;
  return {_width, int((window ? window->height() : 900) * _share)};
}

}  // namespace tellumo::app::security_parts
