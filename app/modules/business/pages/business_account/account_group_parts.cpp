/*
 * Supplies the shared building blocks of the group sheets: painted symbols, text, panels, buttons
 * and ways to close a sheet. A sheet usually starts with sheetColumn, which lays out the handle
 * and title row and returns the column for the caller to fill. Symbols and text lines receive
 * their colour as a function of the widget, called when it is needed, whereas paragraphs and
 * panels hold colours settled at construction. Buttons run the caller's action, which often ends
 * in one of the two close helpers; these look up the sheet's scope from any widget inside it.
 */
#include "modules/business/pages/business_account/account_group_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QFontMetrics>
#include <QVBoxLayout>
#include <limits>

#include "shared/utils/shown_text.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app::group_parts {

namespace {

// The extra symbols on the kit's 24-unit grid.
void paintExtra(QPainter& p, Extra extra, const QRectF& box, const QColor& ink) {
  // Save and restore keep the shift, scale, pen and brush from reaching the caller's later
  // drawing. The scale also applies to the pen: in a box of 48 units the factor is 2, so the
  // 2-unit stroke comes out 4 wide.
  p.save();
  p.translate(box.topLeft());
  p.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (extra) {
    case Extra::Compass: {
      p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
      QPainterPath needle;
      needle.moveTo(15.5, 8.5);
      needle.lineTo(13.2, 13.2);
      needle.lineTo(8.5, 15.5);
      needle.lineTo(10.8, 10.8);
      needle.closeSubpath();
      p.setBrush(ink);
      p.drawPath(needle);
      break;
    }
    case Extra::Camera:
      p.drawRoundedRect(QRectF(2.5, 7, 19, 13), 2.5, 2.5);
      p.drawEllipse(QPointF(12, 13.5), 3.6, 3.6);
      p.drawPolyline(QPolygonF({QPointF(8, 7), QPointF(9.5, 4.5), QPointF(14.5, 4.5),
                                QPointF(16, 7)}));
      break;
    case Extra::Exit:
      p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(5, 4), QPointF(5, 20), QPointF(10, 20)}));
      p.drawLine(QPointF(10, 12), QPointF(20, 12));
      p.drawPolyline(QPolygonF({QPointF(16.5, 8.5), QPointF(20, 12), QPointF(16.5, 15.5)}));
      break;
    case Extra::Dots:
      // The outline is switched off so that each dot keeps its radius of 1.9; the 2-unit pen would
      // make it larger.
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      for (double y : {5.5, 12.0, 18.5}) p.drawEllipse(QPointF(12, y), 1.9, 1.9);
      break;
    case Extra::PersonMinus:
      p.drawEllipse(QPointF(9.5, 8), 3.8, 3.8);
      // Qt counts arc angles in sixteenths of a degree from three o'clock, counter-clockwise. Half
      // a turn draws the upper half of the ellipse, peaking at y 14 and ending at y 20, inside the
      // grid.
      p.drawArc(QRectF(2.5, 14, 14, 12), 0, 180 * 16);
      p.drawLine(QPointF(16, 11), QPointF(22, 11));
      break;
    case Extra::None:
      break;
  }
  p.restore();
}

// Asks for its content's height instead of the scroll area's few lines.
class ContentHighScroll final : public QScrollArea {
 public:
  // Follows the body's own hint plus 2 in height: a body of 300 by 400 asks for 300 by 402. Until
  // a body is set, the scroll area's usual hint applies.
  [[nodiscard]] QSize sizeHint() const override {
    const QWidget* body = widget();
    return body ? QSize(body->sizeHint().width(), body->sizeHint().height() + 2)
                : QScrollArea::sizeHint();
  }
};

}  // namespace

QWidget* scrolling(QWidget* body) {
  auto* scroll = new ContentHighScroll();
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setAutoFillBackground(false);
  // The scroll area and its viewport each have their own background switch; both are off so that
  // the sheet shows through.
  scroll->viewport()->setAutoFillBackground(false);
  applyQuillonScrollBars(scroll);
  // The scroll area takes ownership of the body, so callers must not delete it themselves.
  scroll->setWidget(body);
  return scroll;
}

// Renders the symbol at two sizes so that QIcon can pick the better fit instead of enlarging the
// small one. The colour is baked in, so a theme change needs a new icon.
QIcon extraIcon(Extra extra, const QColor& colour) {
  QIcon icon;
  for (int side : {24, 48}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintExtra(p, extra, QRectF(0, 0, side, side), colour);
    // Painting has to end before the pixmap is handed to the icon, because a pixmap should not be
    // copied while a painter is active on it.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

SymbolBox::SymbolBox(Symbol symbol, int box, int glyph, Ink ink, std::optional<QColor> ground,
                     double radius)
    : _symbol(symbol), _glyph(glyph), _ink(std::move(ink)), _ground(ground), _radius(radius) {
  setFixedSize(box, box);
}

void SymbolBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (_ground) {
    p.setPen(Qt::NoPen);
    p.setBrush(*_ground);
    p.drawRoundedRect(QRectF(rect()), _radius, _radius);
  }
  // Centres the glyph in the box: a box of 80 with a glyph of 64 leaves 8 on each side.
  const QRectF box((width() - _glyph) / 2.0, (height() - _glyph) / 2.0, _glyph, _glyph);
  // The ink is asked for on every paint, so a theme colour is current whenever the box is redrawn.
  const QColor ink = _ink(this);
  // An extra symbol takes precedence; the kit's glyph is painted only when extra is None.
  if (_symbol.extra != Extra::None) {
    paintExtra(p, _symbol.extra, box, ink);
  } else {
    paintQuillonGlyph(p, _symbol.glyph, box, ink);
  }
}

SymbolBox::Ink mutedInk(double opacity) {
  return [opacity](const QWidget* w) {
    return QuillonTheme::withAlpha(QuillonTheme::textColor(w), opacity);
  };
}

SymbolBox::Ink fixedInk(QColor colour) {
  return [colour](const QWidget*) { return colour; };
}

// With no colour given, the text uses the theme's colour for the widget being styled. Opacity
// multiplies the alpha the colour already has: alpha 0.5 with opacity 0.7 gives 0.35.
QuillonTextLine* line(const QString& text, double size, int weight, double opacity,
                      std::optional<QColor> colour) {
  return new QuillonTextLine(text, [size, weight, opacity, colour](const QWidget* w) {
    const QColor ink = colour ? *colour : QuillonTheme::textColor(w);
    return QuillonTextStyle{size, weight, std::nullopt,
                            QuillonTheme::withAlpha(ink, ink.alphaF() * opacity)};
  });
}

// The new label has no parent yet, so its colour is taken from context, once. The size is cut to
// whole pixels, so 13.5 becomes 13.
QWidget* paragraph(const QString& text, double size, double opacity, bool centred,
                   const QWidget* context) {
  auto* label = new QLabel(shown_text::bounded(text, shown_text::kBlock));
  // Plain text keeps Qt from reading markup in the string, so tags would appear as typed.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (centred) label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setPixelSize(int(size));
  font.setWeight(QFont::Medium);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText,
                   QuillonTheme::withAlpha(QuillonTheme::textColor(context), opacity));
  label->setPalette(palette);
  return label;
}

Pill::Pill(QString text, QColor ground, QColor ink)
    : _text(std::move(text)), _ground(ground), _ink(ink) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Adds 20 to the measured width. The measure does not include the letter spacing used in painting,
// which comes out of that 20: five letters at 0.4 use 2 of it. Size and weight must stay the same
// here and in paintEvent.
QSize Pill::sizeHint() const {
  QFont f = font();
  f.setPixelSize(11);
  f.setWeight(QFont::Bold);
  const QFontMetrics metrics(f);
  return {metrics.horizontalAdvance(_text) + 20, 22};
}

void Pill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(_ground);
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  QFont f = font();
  f.setPixelSize(11);
  f.setWeight(QFont::Bold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  p.setFont(f);
  p.setPen(_ink);
  p.drawText(rect(), Qt::AlignCenter, _text);
}

FrostPanel::FrostPanel(bool isLight, double radius) : _isLight(isLight), _radius(radius) {}

void FrostPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1-pixel outline on the pixel row, so it is crisp and not cut
  // off at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, _radius, _radius);
  QLinearGradient ground(box.topLeft(), box.bottomRight());
  if (_isLight) {
    ground.setColorAt(0, QColor(0xF7, 0xF7, 0xF9));
    ground.setColorAt(1, QColor(0xEC, 0xEC, 0xF0));
  } else {
    ground.setColorAt(0, QColor(0x1E, 0x1E, 0x22));
    ground.setColorAt(1, QColor(0x13, 0x13, 0x16));
  }
  p.fillPath(shape, ground);
  // The frost's soft light from the upper left.
  p.save();
  // The glow is filled as a plain rectangle, so the clip is what keeps it out of the rounded
  // corners. On a panel 300 wide it is centred 60 from the left and fades out over 180.
  p.setClipPath(shape);
  QRadialGradient glow(box.topLeft() + QPointF(box.width() * 0.2, 0), box.width() * 0.6);
  glow.setColorAt(0, QColor(255, 255, 255, _isLight ? 150 : 22));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(box, glow);
  p.restore();
  p.setPen(QPen(_isLight ? QColor(0, 0, 0, 18) : QColor(255, 255, 255, 26), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape);
}

FilledPanel::FilledPanel(QColor fill, double radius, std::optional<QColor> edge)
    : _fill(fill), _radius(radius), _edge(edge) {}

void FilledPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Without an edge colour the panel is fill only; the inset below stays the same either way.
  p.setPen(_edge ? QPen(*_edge, 1) : Qt::NoPen);
  p.setBrush(_fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
}

// Installs the layout on the sheet, so the sheet must not have one already. The returned column
// belongs to the sheet.
QVBoxLayout* sheetColumn(QWidget* sheet, Symbol symbol, const QString& title,
                         const char* titleName) {
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(12);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(10);
  titleRow->addWidget(new SymbolBox(symbol, 28, 22, mutedInk(0.9)));
  QuillonTextLine* heading = line(title, 20, 700, 1.0);
  if (titleName) heading->setObjectName(QString::fromLatin1(titleName));
  titleRow->addWidget(heading, 1);
  column->addLayout(titleRow);
  return column;
}

QuillonButton* button(const QString& label, std::function<void()> action, bool secondary,
                      const char* name, bool heavy) {
  auto* made = new QuillonButton(QuillonButtonOptions{
      .label = label,
      .onPressed =
          [action = std::move(action), heavy] {
            if (heavy) {
              QuillonHaptics::heavyImpact();
            } else {
              QuillonHaptics::lightImpact();
            }
            // Calling an empty std::function would throw, so a button without an action gives only
            // its haptic tap.
            if (action) action();
          },
      .isSecondary = secondary,
      .width = std::numeric_limits<double>::infinity()});
  if (name) made->setObjectName(QString::fromLatin1(name));
  return made;
}

// A null widget, or one with no sheet scope around it, is ignored. Callbacks rely on this when
// they pass a QPointer that may have expired.
void closeSheetOf(QWidget* widget) {
  if (auto* scope = widget ? QuillonBottomSheetScope::of(widget) : nullptr) scope->closeSheet();
}

// Closes with a JSON boolean as the sheet's result, which is what _confirmLeavingForOtherGroup
// compares with true.
void closeSheetWith(QWidget* widget, bool value) {
  if (auto* scope = widget ? QuillonBottomSheetScope::of(widget) : nullptr) {
    scope->closeSheet(Json(value));
  }
}

}  // namespace tellumo::app::group_parts
