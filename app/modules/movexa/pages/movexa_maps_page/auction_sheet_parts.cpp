/*
 * Paints the auction sheet's building blocks by hand with QPainter: detail rows, header, summary,
 * badge and two cards. Their contents are given at construction, except for the header, which
 * takes a new state on demand and repaints. Long texts are mostly cut to a bounded length when
 * stored, and many are elided to the available width when painted. Heights are worked out
 * separately from the painting, so the offsets in a paintEvent and the numbers in the matching
 * size method must change together. Small helpers supply the ink, surface and font for the light
 * or dark look.
 */
#include "modules/movexa/pages/movexa_maps_page/auction_sheet_parts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "shared/utils/shown_text.h"

namespace tellumo::app {

namespace {

const QColor kPartsGreen(0x34, 0xC7, 0x59);
const QColor kPartsOrange(0xFF, 0x95, 0x00);
const QColor kPartsRed(0xFF, 0x3B, 0x30);

// Black on light and white on dark. Low alphas of the same ink also serve as chip grounds, tiles
// and hairlines, so those follow the mode too.
QColor partsInk(bool light, double alpha = 1) {
  QColor c = light ? QColor(Qt::black) : QColor(Qt::white);
  c.setAlphaF(alpha);
  return c;
}

QColor partsSurface(bool light) {
  return light ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E);
}

// Starts from the widget's own font to keep its family and other settings. Pixel sizes are whole
// numbers in QFont, so a size of 12.6 becomes 13.
QFont partsFont(const QWidget* w, double pixels, int weight) {
  QFont font = w->font();
  font.setPixelSize(qRound(pixels));
  font.setWeight(QFont::Weight(weight));
  return font;
}

}  // namespace

// The value is cut here once, so measuring and eliding in later paints work on a short text. The
// vertical policy is fixed, which makes sizeHint decide the row's height.
SheetDetailRow::SheetDetailRow(QuillonGlyph glyph, bool light, QString label, QString value,
                               Style style, QWidget* parent)
    : QWidget(parent),
      _glyph(glyph),
      _light(light),
      _label(std::move(label)),
      _value(shown_text::bounded(value, shown_text::kLine)),
      _style(style) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SheetDetailRow::sizeHint() const {
  // The taller of icon and text line sets the height, with padding above and below. An icon of 20,
  // a value size of 20 and a padding of 8 give max(20, 28) + 16 = 44.
  return {320, int(std::ceil(std::max(_style.iconSize, _style.valueSize * 1.4) + 2 * _style.padding))};
}

void SheetDetailRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double mid = height() / 2.0;
  const QRectF icon(0, mid - _style.iconSize / 2, _style.iconSize, _style.iconSize);
  paintQuillonGlyph(painter, _glyph, icon, partsInk(_light, 0.6), kQuillonIconStroke);
  const double x = icon.right() + _style.gap;
  const QFont labelFont = partsFont(this, _style.labelSize, 400);
  const QFont valueFont = partsFont(this, _style.valueSize, 600);
  // The label is measured first and keeps its natural width; the value gets what is left and is
  // the part that shrinks.
  const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(_label);
  painter.setFont(labelFont);
  painter.setPen(partsInk(_light, 0.6));
  painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
  const double valueLeft = x + labelWidth + 16;
  // At a width of 320, with x at 30 and a label of 80, the value starts at 126 and has 194 left.
  // In a very narrow row the difference would be negative, so it stops at 0.
  const double room = std::max(0.0, width() - valueLeft);
  painter.setFont(valueFont);
  painter.setPen(partsInk(_light));
  const QString shown = QFontMetricsF(valueFont).elidedText(_value, Qt::ElideRight, room);
  painter.drawText(QRectF(valueLeft, 0, room, height()), Qt::AlignRight | Qt::AlignVCenter, shown);
}

AuctionSheetHeader::AuctionSheetHeader(bool light, QWidget* parent)
    : QWidget(parent), _light(light) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The painted content ends at 22 + 42 + 30 = 94, so this minimum leaves 10 below the chips.
  setMinimumHeight(104);
}

// Only asks for a repaint, not for a new layout: the header's minimum height has room for the live
// line and chips whether or not they are present.
void AuctionSheetHeader::setState(AuctionHeaderState state) {
  _state = std::move(state);
  _state.title = shown_text::bounded(_state.title, shown_text::kLine);
  update();
}

void AuctionSheetHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double cx = width() / 2.0;
  double y = 0;
  if (_state.live) {
    QFont font = partsFont(this, 12, 700);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(_state.liveText);
    // The 14 is the dot's width of 8 and a gap of 6, so dot and text are centred as one group.
    const double left = cx - (textWidth + 14) / 2;
    QColor glow = kPartsRed;
    glow.setAlphaF(0.3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    // The glow goes first, as the smaller solid dot is painted over its middle.
    painter.drawEllipse(QPointF(left + 4, y + 9), 6, 6);
    painter.setBrush(kPartsRed);
    painter.drawEllipse(QPointF(left + 4, y + 9), 4, 4);
    painter.setFont(font);
    painter.setPen(kPartsRed);
    painter.drawText(QRectF(left + 14, y, textWidth + 4, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     _state.liveText);
  }
  // Added even when the live line is missing, so the title does not jump when the auction ends.
  y += 22;
  painter.setFont(partsFont(this, 26, 700));
  painter.setPen(partsInk(_light));
  painter.drawText(QRectF(0, y, width(), 34), Qt::AlignCenter, _state.title);
  y += 42;
  // The chips side by side, centred.
  struct Chip {
    QString text;
    QColor ink;
    QColor ground;
  };
  std::vector<Chip> chips;
  if (!_state.chip.isEmpty()) {
    QColor ground = _state.chipExpired ? kPartsRed : partsInk(_light);
    ground.setAlphaF(_state.chipExpired ? 0.12 : 0.08);
    chips.push_back({_state.chip, _state.chipExpired ? kPartsRed : partsInk(_light), ground});
  }
  if (!_state.bids.isEmpty()) {
    chips.push_back({_state.bids, partsInk(_light, 0.7), partsInk(_light, 0.08)});
  }
  const QFont chipFont = partsFont(this, 14, 600);
  const QFontMetricsF metrics(chipFont);
  // Tabular figures: every digit takes the widest digit's advance, so the ticking countdown
  // does not wobble.
  double digit = 0;
  for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, metrics.horizontalAdvance(QChar(c)));
  // Measures character by character, exactly as the drawing loop below places them. If the two
  // differed, the text would no longer fill its chip evenly.
  const auto advance = [&](const QString& text) {
    double w = 0;
    for (const QChar c : text) w += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    return w;
  };
  // Each chip is its text plus 12 on either side, with 8 between chips. Texts of 60 and 40 give 84
  // + 64 + 8 = 156, so the first chip starts 78 left of the centre.
  double total = 0;
  for (const Chip& chip : chips) total += advance(chip.text) + 24;
  // The empty case is handled apart because size() is unsigned: size() - 1 would wrap to a huge
  // number.
  total += chips.empty() ? 0 : 8.0 * double(chips.size() - 1);
  double x = cx - total / 2;
  painter.setFont(chipFont);
  for (const Chip& chip : chips) {
    const double w = advance(chip.text) + 24;
    const QRectF box(x, y, w, 30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(chip.ground);
    painter.drawRoundedRect(box, 15, 15);
    painter.setPen(chip.ink);
    double cx2 = box.left() + 12;
    // Every character is centred in a cell of its own, which keeps a narrow digit in the same
    // place as a wide one.
    for (const QChar c : chip.text) {
      const double cw = c.isDigit() ? digit : metrics.horizontalAdvance(c);
      painter.drawText(QRectF(cx2, box.top(), cw, box.height()), Qt::AlignCenter, QString(c));
      cx2 += cw;
    }
    x += w + 8;
  }
}

AuctionSummaryCard::AuctionSummaryCard(bool light, std::vector<SummaryField> fields, QWidget* parent)
    : QWidget(parent), _light(light), _fields(std::move(fields)) {
  // Painted on one line each: a record's value is kept to what a line shows.
  for (SummaryField& field : _fields) {
    field.value = shown_text::bounded(field.value, shown_text::kLine);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Half of 132 is 66, and a field's label and value end 60 below the top of its half, so both
  // rows fit.
  setMinimumHeight(132);
}

void AuctionSummaryCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(partsSurface(_light));
  painter.drawRoundedRect(QRectF(rect()), 18, 18);
  const double half = height() / 2.0;
  painter.setPen(QPen(partsInk(_light, 0.1), 1));
  painter.drawLine(QPointF(16, half), QPointF(width() - 16, half));
  // Fills a grid of two columns row by row: i % 2 picks the column and the whole-number division i
  // / 2 the row. Field 3 thus lands at the lower right. Fields past the fourth are not painted.
  for (std::size_t i = 0; i < _fields.size() && i < 4; ++i) {
    const double x = 18 + (i % 2) * (width() / 2.0);
    const double y = (i / 2) * half + 14;
    // Starting 18 in and being 28 narrower than half the card, a field ends 10 before the middle
    // or the right edge.
    const double w = width() / 2.0 - 28;
    painter.setFont(partsFont(this, 12, 500));
    painter.setPen(partsInk(_light, 0.6));
    painter.drawText(QRectF(x, y, w, 16), Qt::AlignLeft | Qt::AlignVCenter, _fields[i].label);
    const QFont valueFont = partsFont(this, 20, 700);
    painter.setFont(valueFont);
    painter.setPen(_fields[i].color);
    painter.drawText(QRectF(x, y + 18, w, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(valueFont).elidedText(_fields[i].value, Qt::ElideRight, w));
  }
}

SheetBadge::SheetBadge(QString text, QColor color, QWidget* parent)
    : QWidget(parent), _text(std::move(text)), _color(color) {}

QSize SheetBadge::sizeHint() const {
  // Of the 52, 34 lie outside the pill, matching the box in paintEvent, and the other 18 are the
  // room beside the text. The width has to come from the same font that paintEvent sets.
  return {int(QFontMetricsF(partsFont(this, 12, 700)).horizontalAdvance(_text)) + 52, 26};
}

void SheetBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor ground = _color;
  ground.setAlphaF(0.14);
  // The left indent of 32 lines the pill up with the cards below it, which are indented equally.
  const QRectF box(32, 2, width() - 34, height() - 4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ground);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.setFont(partsFont(this, 12, 700));
  painter.setPen(_color);
  painter.drawText(box, Qt::AlignCenter, _text);
}

// The title may wrap and so gets the larger block limit, while names stay on one line. An empty
// list of lines is allowed and means a warning.
MatchingVehiclesCard::MatchingVehiclesCard(bool light, QString title,
                                           std::vector<MatchingVehicleLine> lines, QWidget* parent)
    : QWidget(parent),
      _light(light),
      _title(shown_text::bounded(title, shown_text::kBlock)),
      _lines(std::move(lines)) {
  for (MatchingVehicleLine& line : _lines) {
    line.name = shown_text::bounded(line.name, shown_text::kLine);
  }
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The height follows the width it was given: the layouts around it do not ask for it.
QSize MatchingVehiclesCard::sizeHint() const {
  // A width of 0 would give a meaningless wrap, so 320 is assumed in that case.
  return {320, heightForWidth(width() > 0 ? width() : 320)};
}

void MatchingVehiclesCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width can wrap the title differently and so change the height needed. Asking for a new
  // layout only on a mismatch lets this settle: once the height fits, the resize triggers nothing
  // more.
  if (height() != heightForWidth(width())) updateGeometry();
}

QFont MatchingVehiclesCard::titleFont() const { return partsFont(this, 13, 600); }

// The title wraps: the long no-match warning stays readable in a narrow sheet.
double MatchingVehiclesCard::titleHeight(int width) const {
  // Must stay the same width as titleRect, or the title would wrap differently from what was
  // measured. A card of 320 leaves 238, and the lower limit of 1 keeps the rectangle valid in a
  // tiny one.
  const double room = std::max(1.0, width - 32.0 - 50.0);
  const QRectF needed = QFontMetricsF(titleFont())
                            .boundingRect(QRectF(0, 0, room, 10000), Qt::TextWordWrap, _title);
  // One line is given at least 22, the height on which the other offsets of the card are based.
  return std::max(22.0, std::ceil(needed.height()));
}

int MatchingVehiclesCard::heightForWidth(int width) const {
  // A title of one line with two vehicles needs 22 + 24 + 2 * 46 = 138; a warning of one line
  // needs 46. The 46 has to equal the step between tiles in paintEvent.
  return int(titleHeight(width)) + 24 + int(_lines.size()) * 46;
}

QRectF MatchingVehiclesCard::titleRect() const {
  // The left edge at 70 clears the icon, which spans 44 to 62; the right edge stays 12 inside the
  // card.
  return QRectF(32 + 38, 10, width() - 32 - 50, titleHeight(width()));
}

void MatchingVehiclesCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // There is no separate flag: the absence of vehicles alone selects the orange colour and the
  // warning glyph.
  const bool warning = _lines.empty();
  const QColor accent = warning ? kPartsOrange : kPartsGreen;
  QColor ground = accent;
  ground.setAlphaF(0.08);
  // Indented under the row's text.
  const QRectF card(32, 0, width() - 32, height() - 4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ground);
  painter.drawRoundedRect(card, 14, 14);
  paintQuillonGlyph(painter, warning ? QuillonGlyph::Warning : QuillonGlyph::CheckCircle,
                    QRectF(card.left() + 12, 12, 18, 18), accent, kQuillonIconStroke);
  painter.setFont(titleFont());
  painter.setPen(warning ? accent : partsInk(_light, 0.8));
  const QRectF title = titleRect();
  painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, _title);
  // Tiles start at 40 under a title 22 high and move down by what a wrapped title adds: at a
  // height of 36 they start at 54.
  double y = 40 + (title.height() - 22);
  for (const MatchingVehicleLine& line : _lines) {
    const QRectF tile(card.left() + 12, y, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(partsInk(_light, 0.07));
    painter.drawRoundedRect(tile, 10, 10);
    paintQuillonGlyph(painter, line.glyph, tile.adjusted(8, 8, -8, -8), partsInk(_light, 0.8),
                      kQuillonIconStroke);
    const double x = tile.right() + 10;
    painter.setFont(partsFont(this, 14, 600));
    painter.setPen(partsInk(_light));
    // Without a plate the name, 20 high, is centred against the tile of 36; with one it moves up
    // to leave room for the second line.
    const double textTop = line.plate.isEmpty() ? y + 8 : y;
    const double room = card.right() - x - 8;
    painter.drawText(QRectF(x, textTop, room, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(painter.font()).elidedText(line.name, Qt::ElideRight, room));
    if (!line.plate.isEmpty()) {
      painter.setFont(partsFont(this, 12, 400));
      painter.setPen(QColor(0x8E, 0x8E, 0x93));
      painter.drawText(QRectF(x, y + 19, card.right() - x - 8, 16),
                       Qt::AlignLeft | Qt::AlignVCenter, line.plate);
    }
    y += 46;
  }
}

OwnBidCard::OwnBidCard(bool light, QString title, QString status, std::vector<OwnBidRow> rows,
                       QWidget* parent)
    : QWidget(parent),
      _light(light),
      _title(shown_text::bounded(title, shown_text::kLine)),
      _status(std::move(status)),
      _rows(std::move(rows)) {
  for (OwnBidRow& row : _rows) row.value = shown_text::bounded(row.value, shown_text::kLine);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // sizeHint counts _rows, so this has to follow their initialisation. The rows are set once here,
  // which keeps the minimum valid.
  setMinimumHeight(sizeHint().height());
}

// Three rows give 52 + 102 + 10 = 164. Painting starts them at 56 and ends at 158, so the last row
// stays clear of the border.
QSize OwnBidCard::sizeHint() const { return {320, 52 + int(_rows.size()) * 34 + 10}; }

void OwnBidCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The inset of half a pixel puts the middle of the 1-pixel border on pixel centres, so it is
  // drawn sharp and not cut off at the widget's edge.
  const QRectF card(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  QPainterPath outline;
  outline.addRoundedRect(card, 16, 16);
  painter.setPen(QPen(partsInk(_light, 0.12), 1));
  painter.setBrush(partsSurface(_light));
  painter.drawPath(outline);
  painter.save();
  // The band is a plain rectangle; clipping it to the outline rounds its upper corners. The
  // restore lifts the clip again before the texts and rows are drawn.
  painter.setClipPath(outline);
  const QRectF band(card.left(), card.top(), card.width(), 48);
  painter.fillRect(band, partsInk(_light));
  painter.restore();
  const QColor inverse = _light ? QColor(Qt::white) : QColor(Qt::black);
  paintQuillonGlyph(painter, QuillonGlyph::CheckCircle, QRectF(band.left() + 14, 14, 20, 20),
                    inverse, kQuillonIconStroke);
  painter.setFont(partsFont(this, 15, 700));
  painter.setPen(inverse);
  painter.drawText(QRectF(band.left() + 42, 0, band.width() / 2, 48), Qt::AlignLeft | Qt::AlignVCenter,
                   _title);
  const QFont pillFont = partsFont(this, 11, 700);
  const double pillWidth = QFontMetricsF(pillFont).horizontalAdvance(_status) + 20;
  // Placed from the right edge, so a longer status grows to the left. The width includes 10 on
  // both sides of the text.
  const QRectF pill(band.right() - 14 - pillWidth, 13, pillWidth, 22);
  QColor pillGround = inverse;
  pillGround.setAlphaF(0.2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(pillGround);
  painter.drawRoundedRect(pill, 11, 11);
  painter.setFont(pillFont);
  painter.setPen(inverse);
  painter.drawText(pill, Qt::AlignCenter, _status);
  const SheetDetailRow::Style style = SheetDetailRow::bidStyle();
  double y = 56;
  for (const OwnBidRow& row : _rows) {
    const QRectF icon(card.left() + 14, y + 8, style.iconSize, style.iconSize);
    paintQuillonGlyph(painter, row.glyph, icon, partsInk(_light, 0.6), kQuillonIconStroke);
    const double x = icon.right() + style.gap;
    const QFont labelFont = partsFont(this, style.labelSize, 400);
    const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(row.label);
    painter.setFont(labelFont);
    painter.setPen(partsInk(_light, 0.6));
    painter.drawText(QRectF(x, y, labelWidth + 1, 34), Qt::AlignLeft | Qt::AlignVCenter, row.label);
    const QFont valueFont = partsFont(this, style.valueSize, 600);
    const double left = x + labelWidth + 12;
    // The same split as in a detail row: the label keeps its width, and the value is elided into
    // what remains before the right margin, never less than 0.
    const double room = std::max(0.0, card.right() - 14 - left);
    painter.setFont(valueFont);
    painter.setPen(partsInk(_light));
    painter.drawText(QRectF(left, y, room, 34), Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetricsF(valueFont).elidedText(row.value, Qt::ElideRight, room));
    // This step has to equal the height per row in sizeHint.
    y += 34;
  }
}

}  // namespace tellumo::app
