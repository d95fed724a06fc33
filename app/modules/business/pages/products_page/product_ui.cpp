/*
 * Builds the small widgets that the product screens are put together from, plus one painting
 * helper for pictures. The builders return widgets without a parent, and the layout they are added
 * to takes ownership. Larger parts nest the smaller ones: a heading or an option row is a row of
 * glyphs, text columns and boxes, and a sheet puts such rows into a scroll area. Where no explicit
 * colour is given, the ink is taken from the theme through the widget itself, so it follows the
 * place the widget ends up in.
 */
#include "modules/business/pages/products_page/product_ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "shared/utils/shown_text.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app::product_ui {

QWidget* text(const QString& text, double size, int weight, double opacity,
              std::optional<QColor> color) {
  return new QuillonTextLine(text, [size, weight, opacity, color](const QWidget* w) {
    // The opacity is applied to an explicit colour too, which is how a description on an inverted
    // option row stays dimmer than its label.
    const QColor ink = color.value_or(QuillonTheme::textColor(w));
    return QuillonTextStyle{size, weight, std::nullopt, QuillonTheme::withAlpha(ink, opacity)};
  });
}

namespace {

// Wrapping plain text whose ink follows the theme: its colour is worked out again whenever the
// palette it inherits changes (it is built before it has a place in the tree).
class ProductParagraph final : public QLabel {
 public:
  ProductParagraph(const QString& text, double opacity, std::optional<QColor> color)
      : QLabel(shown_text::bounded(text, shown_text::kBlock)), _opacity(opacity), _color(color) {
    applyInk();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    // applyInk() calls setPalette(), which raises PaletteChange again and leads back here; the
    // comparison in applyInk() ends that loop.
    if (event->type() == QEvent::PaletteChange) applyInk();
  }

 private:
  void applyInk() {
    const QColor ink =
        QuillonTheme::withAlpha(_color.value_or(QuillonTheme::textColor(this)), _opacity);
    if (palette().color(QPalette::WindowText) == ink) return;
    // Starts from the label's current palette, so that only the text role differs afterwards.
    QPalette own = palette();
    own.setColor(QPalette::WindowText, ink);
    setPalette(own);
  }

  double _opacity;
  std::optional<QColor> _color;
};

}  // namespace

QLabel* paragraph(const QString& text, double size, int weight, double opacity,
                  Qt::Alignment alignment, std::optional<QColor> color) {
  auto* label = new ProductParagraph(text, opacity, color);
  // QLabel guesses the format by default, so a product text such as "<b>Tea</b>" would be rendered
  // as markup instead of being shown as typed.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  QFont font = label->font();
  // Pixel sizes are whole numbers, so a fractional size is rounded: 14.6 becomes 15.
  font.setPixelSize(int(std::lround(size)));
  font.setWeight(QFont::Weight(weight));
  label->setFont(font);
  return label;
}

Glyph::Glyph(QuillonGlyph glyph, double size, double opacity, std::optional<QColor> color,
             QWidget* parent)
    : QWidget(parent), _glyph(glyph), _opacity(opacity), _color(color) {
  // Rounded up so that the widget is never smaller than the size asked for: 20.5 gives a 21 pixel
  // square, and the glyph is painted into that whole square.
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void Glyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = _color.value_or(QuillonTheme::textColor(this));
  paintQuillonGlyph(p, _glyph, QRectF(rect()), QuillonTheme::withAlpha(ink, _opacity), 1.8);
}

Box::Box(QWidget* child, double radius, QMargins padding, std::optional<QColor> fill,
         double fillOpacity, QWidget* parent)
    : QWidget(parent), _radius(radius), _fill(fill), _fillOpacity(fillOpacity) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  if (child) layout->addWidget(child);
}

void Box::paintEvent(QPaintEvent*) {
  QColor fill;
  // An explicit fill wins and is painted as it is, without `_fillOpacity`. Without one, a positive
  // opacity tints the box with the theme's text colour, and with neither the box paints nothing
  // and only adds padding.
  if (_fill) {
    fill = *_fill;
  } else if (_fillOpacity > 0) {
    fill = QuillonTheme::withAlpha(QuillonTheme::textColor(this), _fillOpacity);
  } else {
    return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), _radius, _radius);
}

QWidget* row(std::initializer_list<QWidget*> children, int spacing, int stretchIndex) {
  auto* host = new QWidget();
  auto* layout = new QHBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  int i = 0;
  for (QWidget* child : children) {
    // Null children are skipped but still counted, so `stretchIndex` refers to the position in the
    // braces and callers can write an optional child inline. The default of -1 matches no child.
    if (child) layout->addWidget(child, i == stretchIndex ? 1 : 0);
    ++i;
  }
  return host;
}

QBoxLayout* column(QWidget* host, int spacing, QMargins margins) {
  // Installs itself as the layout of `host`, which therefore must not have a layout yet.
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return layout;
}

QWidget* tappable(QWidget* child, std::function<void()> onTap, const QString& name,
                  std::optional<double> radius) {
  auto* tap =
      new QuillonTap(child, QuillonTapOptions{.onTap = std::move(onTap), .borderRadius = radius});
  // The name goes on the wrapper, not on `child`, so a lookup by name finds the widget that takes
  // the tap.
  tap->setObjectName(name);
  return tap;
}

QWidget* heading(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                 double titleSize) {
  // A 22 pixel glyph with 9 pixels of padding on each side makes a 40 pixel square.
  auto* icon = new Box(new Glyph(glyph, 22), 12, QMargins(9, 9, 9, 9), std::nullopt, 0.07);
  auto* texts = new QWidget();
  QBoxLayout* lines = column(texts, 3);
  lines->addWidget(text(title, titleSize, 700));
  if (!subtitle.isEmpty()) lines->addWidget(text(subtitle, 14, 400, 0.54));
  return row({icon, texts}, 14, 1);
}

QWidget* optionSheet(QuillonGlyph glyph, const QString& title, const std::vector<Option>& options,
                     const QString& selected, std::function<void(const QString&)> onChosen,
                     const QString& name, bool isLight) {
  auto* sheet = new QWidget();
  sheet->setObjectName(name);
  QBoxLayout* outer = column(sheet, 12, QMargins(8, 0, 8, 12));
  outer->addWidget(new DragHandle());
  outer->addWidget(row({new Glyph(glyph, 22), text(title, 22, 700)}, 10, 1));
  auto* list = new QWidget();
  QBoxLayout* rows = column(list, 8);
  QPointer<QWidget> guard(sheet);
  for (const Option& option : options) {
    const bool chosen = option.value == selected;
    auto* texts = new QWidget();
    QBoxLayout* lines = column(texts, 2);
    // The chosen row swaps ink and fill: white on black in the light theme, black on white in the
    // dark one. Other rows pass no colour and follow the theme.
    const std::optional<QColor> ink =
        chosen ? std::optional<QColor>(QColor(isLight ? Qt::white : Qt::black)) : std::nullopt;
    lines->addWidget(text(option.label, 16, chosen ? 700 : 600, 1.0, ink));
    if (!option.description.isEmpty()) {
      lines->addWidget(text(option.description, 13, 400, 0.6, ink));
    }
    // An unchosen row passes null for the check mark; the texts keep index 0 and take the spare
    // width either way.
    QWidget* line =
        row({texts, chosen ? new Glyph(QuillonGlyph::CheckCircleFilled, 20, 1.0, ink) : nullptr},
            10, 0);
    auto* box = new Box(
        line, 14, QMargins(16, 14, 16, 14),
        chosen ? std::optional<QColor>(QColor(isLight ? Qt::black : Qt::white)) : std::nullopt,
        chosen ? 0.0 : 0.05);
    // `option` refers to the caller's vector, which may be gone when the row is tapped, so the
    // handler keeps its own copy.
    const QString value = option.value;
    rows->addWidget(tappable(
        box,
        [guard, value, onChosen] {
          if (!guard) return;
          // The sheet is told to close before `onChosen` runs, so whatever the callback opens
          // comes after that.
          if (auto* scope = QuillonBottomSheetScope::of(guard)) scope->closeSheet();
          if (onChosen) onChosen(value);
        },
        name + QLatin1Char('_') + value));
  }
  rows->addStretch(1);
  auto* scroll = new QScrollArea();
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(list);
  scroll->viewport()->setAutoFillBackground(false);
  // Has to follow setWidget(), which turns this property on for the widget it receives.
  list->setAutoFillBackground(false);
  outer->addWidget(scroll, 1);
  return sheet;
}

void paintRoundedPixmap(QPainter& painter, const QRectF& box, const QPixmap& pixmap, double radius,
                        bool cover) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(box, radius, radius);
  // The clip and the render hints stay set on the painter after the return, so a caller that goes
  // on painting has to save and restore it.
  painter.setClipPath(clip);
  // Size in logical pixels: a 400x200 pixmap with a ratio of 2 counts as 200x100. A null pixmap
  // gives an empty size and leaves before the divisions below.
  const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
  if (size.isEmpty()) return;
  // For a 200x100 picture in a 100x100 box, covering takes max(0.5, 1) = 1 and the clip cuts 50
  // from the left and right; fitting takes min = 0.5 and draws 100x50 with 25 free above and
  // below.
  const double scale = cover ? std::max(box.width() / size.width(), box.height() / size.height())
                             : std::min(box.width() / size.width(), box.height() / size.height());
  const QSizeF drawn = size * scale;
  painter.drawPixmap(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
                     pixmap, QRectF(pixmap.rect()));
}

}  // namespace tellumo::app::product_ui
