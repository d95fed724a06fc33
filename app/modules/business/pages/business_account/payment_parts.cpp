/*
 * Builds the small widgets that payment screens are put together from: text lines, icons, tinted
 * boxes, section headings and bare columns. Each function returns a new widget or layout for the
 * caller to place, and no state is shared between calls. The larger pieces are made from the
 * smaller ones, so a change to the line, icon tile or column helper also shows in the heading.
 * Colours come either from the theme, asked for through the widget, or from the isLight flag,
 * which is fixed when the widget is built.
 */
#include "modules/business/pages/business_account/payment_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "shared/services/app_localizations.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app::payment_parts {

namespace {

// Paints a glyph centred, optionally on a tinted rounded square.
class PaymentGlyphView final : public QWidget {
 public:
  PaymentGlyphView(QuillonGlyph glyph, QColor colour, int size, bool tile)
      : _glyph(glyph), _colour(colour), _tile(tile) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all = rect();
    if (_tile) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QuillonTheme::withAlpha(_colour, 0.15));
      painter.drawRoundedRect(all, all.width() * 0.28, all.width() * 0.28);
    }
    // On a tile the glyph keeps the middle half. At size 40 the inset is 10 on each side, leaving
    // a 20 by 20 glyph, and the corner radius is 11.2. Without a tile the glyph fills the widget.
    const double inset = _tile ? all.width() * 0.25 : 0.0;
    paintQuillonGlyph(painter, _glyph, all.adjusted(inset, inset, -inset, -inset), _colour);
  }

 private:
  QuillonGlyph _glyph;
  QColor _colour;
  bool _tile;
};

}  // namespace

QString localText(const QWidget* context, const char* key, const char* fallback) {
  const QString name = QString::fromLatin1(key);
  const QString text = AppLocalizations::ofOrEnglish(context).tr(name);
  // A lookup that returns the key itself counts as missing, just like an empty one. With a null
  // fallback the result is then an empty string, so the key is never shown to the seller.
  return text.isEmpty() || text == name ? QString::fromUtf8(fallback) : text;
}

QuillonTextLine* line(const QString& text, double size, int weight, double opacity,
                      std::optional<QColor> colour) {
  // The style is a function of the widget, so without a fixed colour the theme is asked each time
  // the function runs. The values are captured by copy because it outlives this call.
  return new QuillonTextLine(text, [size, weight, opacity, colour](const QWidget* w) {
    const QColor ink = colour ? *colour : QuillonTheme::textColor(w);
    return QuillonTextStyle{size, weight, std::nullopt, QuillonTheme::withAlpha(ink, opacity)};
  });
}

QWidget* wrappedText(const QString& text, double size, double opacity, bool isLight,
                     Qt::Alignment alignment) {
  auto* label = new QLabel(shown_text::bounded(text, shown_text::kBlock));
  // Stops QLabel from guessing the format, so text that looks like markup is shown as written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  QFont font = label->font();
  // The fraction is cut off, so 12.5 becomes 12. A size below 1 would give 0, which Qt does not
  // accept as a pixel size.
  font.setPixelSize(int(size));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText,
                   QuillonTheme::withAlpha(isLight ? QColor(Qt::black) : QColor(Qt::white), opacity));
  label->setPalette(palette);
  return label;
}

QWidget* iconTile(QuillonGlyph glyph, const QColor& colour, int size) {
  return new PaymentGlyphView(glyph, colour, size, true);
}

QWidget* icon(QuillonGlyph glyph, const QColor& colour, int size) {
  return new PaymentGlyphView(glyph, colour, size, false);
}

QWidget* box(QWidget* child, bool isLight, double radius, const QMargins& padding) {
  // Doubles the alpha on a dark theme, from 4% black to 8% white.
  const QColor fill = QuillonTheme::withAlpha(isLight ? QColor(Qt::black) : QColor(Qt::white),
                                              isLight ? 0.04 : 0.08);
  return new QuillonCard(child,
                         QuillonCardOptions{.padding = padding, .color = fill, .borderRadius = radius});
}

QWidget* heading(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                 QWidget* trailing) {
  auto* host = new QWidget();
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(iconTile(glyph, QColor(0x64, 0x74, 0x8B), 36), 0, Qt::AlignTop);
  auto* texts = new QWidget();
  QVBoxLayout* textColumn = column(texts, 2);
  textColumn->addWidget(line(title, 17, 700));
  // An empty subtitle adds no line, so the title does not carry a blank row and its spacing.
  if (!subtitle.isEmpty()) textColumn->addWidget(line(subtitle, 13, 500, 0.55));
  row->addWidget(texts, 1);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
  return host;
}

// The host must not have a layout yet, since Qt lets a widget hold only one. Margins are zeroed
// because the style's defaults would add up when columns are nested; callers that want some set
// them afterwards.
QVBoxLayout* column(QWidget* host, int spacing) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace tellumo::app::payment_parts

#include "moc_payment_parts.cpp"
