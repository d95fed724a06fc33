/*
 * Draws payment cards and bank accounts as one dark card with different contents.
 * `CardShellWidget` paints the background, pattern, glow and texts, while the subclasses supply
 * the text positions in `layoutContent` and the shapes in `paintDecorations`. The positions are
 * worked out anew from the current size and data at each call of `textItems`, which serves both
 * painting and `texts()`. An item's role string selects its look through `lookOf`, for measuring
 * as well as for drawing, so the two agree.
 */
#include "shared/widgets/credit_card_widget.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "shared/widgets/credit_card_widget_painters.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// The inset of the content box. `textItems` and `paintEvent` both apply it, and they must stay
// equal for the texts to sit on their decorations.
constexpr double kPadH = 22;
constexpr double kPadV = 20;
const QString kDots = QStringLiteral("\u2022\u2022\u2022\u2022");

QColor whiteAt(double alpha) { return QuillonTheme::withAlpha(QColor(Qt::white), alpha); }

struct TextLook {
  double size;
  int weight;
  double spacing;
  QColor color;
  bool mono = false;
};

// A role not listed gets the look of a value, so a misspelt role is drawn in that style rather
// than reported. The two badge roles differ only in opacity, which lets `badgeRect` measure with
// "badge" for both.
TextLook lookOf(const QString& role) {
  if (role == QLatin1String("brand")) return {11, 800, 2, whiteAt(0.6)};
  if (role == QLatin1String("numberMask")) return {15, 300, 3.5, whiteAt(0.55), true};
  if (role == QLatin1String("number")) return {17, 600, 3.5, QColor(Qt::white), true};
  if (role == QLatin1String("badge")) return {7, 800, 1.4, whiteAt(0.75)};
  if (role == QLatin1String("badgeOutlined")) return {7, 800, 1.4, whiteAt(0.5)};
  if (role == QLatin1String("label")) return {7, 700, 1.6, whiteAt(0.38)};
  return {11.5, 500, 0.5, QColor(Qt::white)};  // value
}

QFont fontOf(const QWidget* context, const TextLook& look) {
  QFont font = QuillonTextStyle{look.size, look.weight, look.spacing, {}}.font(context);
  // Set after the style, so that size, weight and spacing stay. The style hint lets Qt pick
  // another fixed-width font where no family has this name.
  if (look.mono) {
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
  }
  return font;
}

QSizeF textSize(const QWidget* context, const QString& role, const QString& text) {
  const QFontMetricsF metrics(fontOf(context, lookOf(role)));
  // Line height 1: the font's size, not its leading.
  return {metrics.horizontalAdvance(text), std::ceil(metrics.ascent() + metrics.descent())};
}

// The shapes are drawn on a grid of 16 units, and `s` scales them to the box: a box 16 wide gives
// 1, one 32 wide gives 2. The painter's state is saved and restored, so the caller's pen and brush
// survive.
void paintBankGlyph(QPainter& p, BankAccountWidget::KindIcon icon, const QRectF& box,
                    const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, 1.4);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const double x = box.left();
  const double y = box.top();
  const double s = box.width() / 16.0;
  switch (icon) {
    case BankAccountWidget::KindIcon::Bank: {
      QPolygonF roof;
      roof << QPointF(x + 1 * s, y + 5 * s) << QPointF(x + 8 * s, y + 1.5 * s)
           << QPointF(x + 15 * s, y + 5 * s);
      p.drawPolygon(roof);
      for (const double cx : {3.5, 6.5, 9.5, 12.5})
        p.drawLine(QPointF(x + cx * s, y + 7 * s), QPointF(x + cx * s, y + 12 * s));
      p.drawLine(QPointF(x + 1 * s, y + 14.5 * s), QPointF(x + 15 * s, y + 14.5 * s));
      break;
    }
    case BankAccountWidget::KindIcon::Card:
      p.drawRoundedRect(QRectF(x + 1 * s, y + 3 * s, 14 * s, 10 * s), 2 * s, 2 * s);
      p.drawLine(QPointF(x + 1 * s, y + 6.5 * s), QPointF(x + 15 * s, y + 6.5 * s));
      break;
    case BankAccountWidget::KindIcon::Transfer:
      p.drawEllipse(box.adjusted(s, s, -s, -s));
      p.drawLine(QPointF(x + 4.5 * s, y + 6.5 * s), QPointF(x + 11.5 * s, y + 6.5 * s));
      p.drawLine(QPointF(x + 9.5 * s, y + 4.5 * s), QPointF(x + 11.5 * s, y + 6.5 * s));
      p.drawLine(QPointF(x + 11.5 * s, y + 9.5 * s), QPointF(x + 4.5 * s, y + 9.5 * s));
      p.drawLine(QPointF(x + 6.5 * s, y + 11.5 * s), QPointF(x + 4.5 * s, y + 9.5 * s));
      break;
  }
  p.restore();
}

}  // namespace

CardShellWidget::CardShellWidget(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this flag a layout would not ask `heightForWidth`, and the card would lose its
  // proportions.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setOffset(0, 12);
  shadow->setBlurRadius(30);
  setGraphicsEffect(shadow);
  refreshShadow();
}

int CardShellWidget::heightForWidth(int width) const {
  return static_cast<int>(std::lround(width / kAspectRatio));
}

QSize CardShellWidget::sizeHint() const { return {340, heightForWidth(340)}; }

QColor CardShellWidget::shadowColor() const {
  return QuillonTheme::withAlpha(Qt::black, QuillonTheme::isLight(this) ? 0.35 : 0.7);
}

// The effect stores a plain colour and does not follow the theme, so it has to be set again
// whenever the theme may have changed: on a palette or parent change and on showing.
void CardShellWidget::refreshShadow() {
  if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect()))
    shadow->setColor(shadowColor());
}

void CardShellWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
    refreshShadow();
  QWidget::changeEvent(event);
}

void CardShellWidget::showEvent(QShowEvent* event) {
  refreshShadow();
  QWidget::showEvent(event);
}

// For "4242" this gives three groups of dots and then 4242, with two spaces between groups; an
// empty `lastFour` gives a fourth group of dots. `addNumber` splits the same text in two and has
// to be changed along with it.
QString CardShellWidget::maskedNumber(const QString& lastFour) {
  return kDots + QStringLiteral("  ") + kDots + QStringLiteral("  ") + kDots +
         QStringLiteral("  ") + (lastFour.isEmpty() ? kDots : lastFour);
}

// The mask and the last digits have different font sizes. Taking the taller height gives both the
// same line box, in which they are centred vertically.
double CardShellWidget::numberLineHeight() const {
  return std::max(textSize(this, QStringLiteral("numberMask"), kDots).height(),
                  textSize(this, QStringLiteral("number"), kDots).height());
}

// Label, a gap of 4 and value, the same stack that `addLabeledValue` builds. The letter "A" is
// arbitrary, as the height comes from the font and not from the text.
double CardShellWidget::labeledValueHeight() const {
  return textSize(this, QStringLiteral("label"), QStringLiteral("A")).height() + 4 +
         textSize(this, QStringLiteral("value"), QStringLiteral("A")).height();
}

// `bottom` is the lower edge of the line. The mask ends with two spaces, so the digits can start
// right at its measured width and still keep the gap. They are a separate item because they have a
// brighter, heavier look.
void CardShellWidget::addNumber(const QRectF& box, double bottom, const QString& lastFour,
                                QList<CardTextItem>& items) const {
  const QString mask =
      kDots + QStringLiteral("  ") + kDots + QStringLiteral("  ") + kDots + QStringLiteral("  ");
  const QString digits = lastFour.isEmpty() ? kDots : lastFour;
  const double h = numberLineHeight();
  const QSizeF maskSize = textSize(this, QStringLiteral("numberMask"), mask);
  const QSizeF digitSize = textSize(this, QStringLiteral("number"), digits);
  items.append(
      {QStringLiteral("numberMask"), mask, QRectF(box.left(), bottom - h, maskSize.width(), h)});
  items.append({QStringLiteral("number"), digits,
                QRectF(box.left() + maskSize.width(), bottom - h, digitSize.width(), h)});
}

void CardShellWidget::addLabeledValue(const QString& label, const QString& value,
                                      const QRectF& column, Qt::Alignment side,
                                      QList<CardTextItem>& items) const {
  const double labelH = textSize(this, QStringLiteral("label"), label).height();
  const double valueH = textSize(this, QStringLiteral("value"), value).height();
  // Stacked upwards from the bottom of the column, so the values of neighbouring columns share a
  // line.
  const double top = column.bottom() - labelH - 4 - valueH;
  const QFontMetricsF metrics(fontOf(this, lookOf(QStringLiteral("value"))));
  // Only the value is shortened with an ellipsis; the label keeps its full text and is merely
  // limited to the column's width.
  const QString shown = metrics.elidedText(value, Qt::ElideRight, column.width());
  const auto place = [&](const QString& text, const QString& role, double y, double h) {
    const double w = std::min(column.width(), textSize(this, role, text).width());
    // In a column 100 wide, a right-aligned text of 60 starts 60 before the right edge, and a
    // left-aligned one starts at the left edge.
    const double x = (side & Qt::AlignRight) ? column.right() - w : column.left();
    items.append({role, text, QRectF(x, y, w, h)});
  };
  place(label, QStringLiteral("label"), top, labelH);
  place(shown, QStringLiteral("value"), top + labelH + 4, valueH);
}

// The additions are padding: 8 on each side, and 3.5 above and below. Callers shrink the result by
// the same amounts to get the text's own rectangle, so a change here has to be made there too.
QRectF CardShellWidget::badgeRect(const QRectF& box, const QString& text) const {
  const QSizeF size = textSize(this, QStringLiteral("badge"), text);
  const double w = size.width() + 16;
  const double h = size.height() + 7;
  return QRectF(box.right() - w, box.top(), w, h);
}

QList<CardTextItem> CardShellWidget::textItems() const {
  QList<CardTextItem> items;
  const QRectF box = QRectF(rect()).adjusted(kPadH, kPadV, -kPadH, -kPadV);
  layoutContent(box, items);
  return items;
}

QStringList CardShellWidget::texts() const {
  QStringList out;
  for (const CardTextItem& item : textItems()) out << item.text;
  return out;
}

// Empty by default, so a subclass without shapes of its own need not override it.
void CardShellWidget::paintDecorations(QPainter&, const QRectF&) const {}

void CardShellWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half the width of the 0.5 pen, so the border lies wholly inside the widget.
  const QRectF card = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
  p.setPen(QPen(whiteAt(0.08), 0.5));
  p.setBrush(QColor(0xFF0A0A0A));
  p.drawRoundedRect(card, 18, 18);

  QPainterPath clip;
  // Starts where the border ends, with the radius reduced to match, so that the pattern and the
  // glow do not paint over the border. The clip stays in force for the decorations and texts as
  // well.
  clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 17.5, 17.5);
  p.setClipPath(clip);
  const QSizeF cardSize(QWidget::size());
  if (pattern() == Pattern::Crosshatch) {
    paintCardCrosshatch(p, cardSize);
  } else {
    paintCardDotGrid(p, cardSize);
  }
  QRadialGradient glow(QPointF(40, 40), 100);
  glow.setColorAt(0, whiteAt(0.06));
  glow.setColorAt(1, Qt::transparent);
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  // The circle has the gradient's centre (40, 40) and radius 100, hence -60 to 140 on both axes.
  // The part beyond the card is clipped away.
  p.drawEllipse(QRectF(-60, -60, 200, 200));
  paintCardShimmerBand(p, cardSize);

  const QRectF box = QRectF(rect()).adjusted(kPadH, kPadV, -kPadH, -kPadV);
  // Drawn before the texts, so the badge's fill lies under its text.
  paintDecorations(p, box);
  for (const CardTextItem& item : textItems()) {
    const TextLook look = lookOf(item.role);
    p.setFont(fontOf(this, look));
    p.setPen(look.color);
    // The rectangle is exactly as wide as the measured text; the extra unit keeps rounding from
    // cutting off the last character.
    p.drawText(item.rect.adjusted(0, 0, 1, 0),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
  }
}

// ---- payment card ----

CreditCardWidget::CreditCardWidget(Data data, QWidget* parent)
    : CardShellWidget(parent), _data(std::move(data)) {}

void CreditCardWidget::setData(Data data) {
  _data = std::move(data);
  // A repaint is enough: the texts are laid out while painting, and the height depends only on the
  // width, not on the data.
  update();
}

// Known brands match in either case, some by two spellings: "Diners_Club" gives "DINERS". An
// unknown one is shown in capitals, and an empty one becomes "CARD".
QString CreditCardWidget::brandLabel(const QString& brand) {
  const QString b = brand.toLower();
  if (b == QLatin1String("visa")) return QStringLiteral("VISA");
  if (b == QLatin1String("mastercard")) return QStringLiteral("MASTERCARD");
  if (b == QLatin1String("amex") || b == QLatin1String("american_express"))
    return QStringLiteral("AMEX");
  if (b == QLatin1String("discover")) return QStringLiteral("DISCOVER");
  if (b == QLatin1String("unionpay")) return QStringLiteral("UNIONPAY");
  if (b == QLatin1String("jcb")) return QStringLiteral("JCB");
  if (b == QLatin1String("diners") || b == QLatin1String("diners_club"))
    return QStringLiteral("DINERS");
  if (brand.isEmpty()) return QStringLiteral("CARD");
  return brand.toUpper();
}

// Month "7" and year "2027" give "07/27", and a year of "5" becomes "05". Missing parts are padded
// as well, so two empty strings give "00/00".
QString CreditCardWidget::expiryText(const QString& month, const QString& year) {
  const QString mm = month.rightJustified(2, u'0');
  const QString yy = year.size() <= 2 ? year.rightJustified(2, u'0') : year.right(2);
  return mm + u'/' + yy;
}

void CreditCardWidget::layoutContent(const QRectF& box, QList<CardTextItem>& items) const {
  if (_data.isDefault) {
    const QString text = QStringLiteral("DEFAULT");
    const QRectF badge = badgeRect(box, text);
    // The rectangle is the badge's without its padding; `paintDecorations` computes the same badge
    // again for the outline.
    items.append({QStringLiteral("badgeOutlined"), text, badge.adjusted(8, 3.5, -8, -3.5)});
  }
  const QString brand = brandLabel(_data.brand);
  const QSizeF brandSize = textSize(this, QStringLiteral("brand"), brand);
  const QRectF brandRect(box.right() - brandSize.width(), box.bottom() - brandSize.height(),
                         brandSize.width(), brandSize.height());
  // The bottom row is shared out from the right: the brand, then the expiry, then whatever is left
  // for the holder. With the box from 22 to 318, a brand 60 wide and an expiry 50 wide, the brand
  // starts at 258, the expiry spans 192 to 242, and the holder gets 22 to 176.
  const double columnsRight = brandRect.left() - 16;
  const QString expiry = expiryText(_data.expiryMonth, _data.expiryYear);
  // The wider of label and value, so neither is cut.
  const double expiryWidth =
      std::max(textSize(this, QStringLiteral("label"), QStringLiteral("EXPIRES")).width(),
               textSize(this, QStringLiteral("value"), expiry).width());
  const double columnTop = box.bottom() - labeledValueHeight();
  if (!_data.holderName.isEmpty()) {
    const double holderRight = columnsRight - 16 - expiryWidth;
    addLabeledValue(QStringLiteral("CARDHOLDER"), _data.holderName.toUpper(),
                    QRectF(box.left(), columnTop, std::max(0.0, holderRight - box.left()),
                           labeledValueHeight()),
                    Qt::AlignLeft, items);
    addLabeledValue(QStringLiteral("EXPIRES"), expiry,
                    QRectF(holderRight + 16, columnTop, expiryWidth, labeledValueHeight()),
                    Qt::AlignLeft, items);
  } else {
    // Without a holder the expiry moves to the left edge and no empty label is left behind.
    addLabeledValue(QStringLiteral("EXPIRES"), expiry,
                    QRectF(box.left(), columnTop, expiryWidth, labeledValueHeight()), Qt::AlignLeft,
                    items);
  }
  items.append({QStringLiteral("brand"), brand, brandRect});
  // The number line ends 16 above the labelled columns.
  addNumber(box, columnTop - 16, _data.lastFour, items);
}

void CreditCardWidget::paintDecorations(QPainter& p, const QRectF& box) const {
  paintCardChip(p, box.topLeft());
  if (_data.isDefault) {
    const QRectF badge = badgeRect(box, QStringLiteral("DEFAULT"));
    p.setPen(QPen(whiteAt(0.18), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(badge, 5, 5);
  }
}

// ---- bank account ----

BankAccountWidget::BankAccountWidget(Data data, QWidget* parent)
    : CardShellWidget(parent), _data(std::move(data)) {}

void BankAccountWidget::setData(Data data) {
  _data = std::move(data);
  update();
}

QString BankAccountWidget::typeLabel(const QString& kind) {
  const QString k = kind.toLower();
  if (k == QLatin1String("sepa")) return QStringLiteral("SEPA");
  if (k == QLatin1String("ach")) return QStringLiteral("ACH");
  if (k == QLatin1String("wire")) return QStringLiteral("WIRE TRANSFER");
  return kind.toUpper();
}

// Any kind other than "sepa" and "wire" is labelled as routing, unknown ones included.
QString BankAccountWidget::routingLabel(const QString& kind) {
  const QString k = kind.toLower();
  if (k == QLatin1String("sepa") || k == QLatin1String("wire"))
    return QStringLiteral("SWIFT / BIC");
  return QStringLiteral("ROUTING");
}

// "ach" and unknown kinds share the card icon.
BankAccountWidget::KindIcon BankAccountWidget::kindIcon(const QString& kind) {
  const QString k = kind.toLower();
  if (k == QLatin1String("sepa")) return KindIcon::Bank;
  if (k == QLatin1String("wire")) return KindIcon::Transfer;
  return KindIcon::Card;
}

void BankAccountWidget::layoutContent(const QRectF& box, QList<CardTextItem>& items) const {
  const QString type = typeLabel(_data.kind);
  items.append({QStringLiteral("badge"), type, badgeRect(box, type).adjusted(8, 3.5, -8, -3.5)});
  const double columnTop = box.bottom() - labeledValueHeight();
  double holderRight = box.right();
  if (!_data.routingOrBic.isEmpty()) {
    const QString label = routingLabel(_data.kind);
    const double w = std::max(textSize(this, QStringLiteral("label"), label).width(),
                              textSize(this, QStringLiteral("value"), _data.routingOrBic).width());
    // The routing column is as wide as its content but at most half the box. In a box 296 wide it
    // stops at 148, which leaves the holder 296 - 148 - 12 = 136; a longer value is shortened with
    // an ellipsis.
    const double columnWidth = std::min(w, box.width() / 2);
    holderRight = box.right() - columnWidth - 12;
    addLabeledValue(
        QStringLiteral("ACCOUNT HOLDER"),
        _data.holderName.isEmpty() ? QStringLiteral("\u2013") : _data.holderName.toUpper(),
        QRectF(box.left(), columnTop, std::max(0.0, holderRight - box.left()),
               labeledValueHeight()),
        Qt::AlignLeft, items);
    addLabeledValue(label, _data.routingOrBic,
                    QRectF(box.right() - columnWidth, columnTop, columnWidth, labeledValueHeight()),
                    Qt::AlignRight, items);
  } else {
    addLabeledValue(
        QStringLiteral("ACCOUNT HOLDER"),
        _data.holderName.isEmpty() ? QStringLiteral("\u2013") : _data.holderName.toUpper(),
        QRectF(box.left(), columnTop, box.width(), labeledValueHeight()), Qt::AlignLeft, items);
  }
  addNumber(box, columnTop - 16, _data.lastFour, items);
}

void BankAccountWidget::paintDecorations(QPainter& p, const QRectF& box) const {
  const QRectF tile(box.topLeft(), QSizeF(36, 36));
  p.setPen(QPen(whiteAt(0.12), 0.5));
  p.setBrush(whiteAt(0.08));
  p.drawRoundedRect(tile, 9, 9);
  // The 16 by 16 box is centred in the tile of 36, which gives the glyph a scale of 1.
  paintBankGlyph(p, kindIcon(_data.kind), QRectF(tile.center() - QPointF(8, 8), QSizeF(16, 16)),
                 whiteAt(0.55));
  // Computed from the same box and label as in `layoutContent`, so the fill lands exactly behind
  // the text.
  const QRectF badge = badgeRect(box, typeLabel(_data.kind));
  p.setPen(Qt::NoPen);
  p.setBrush(whiteAt(0.1));
  p.drawRoundedRect(badge, 5, 5);
}

}  // namespace tellumo::app

#include "moc_credit_card_widget.cpp"
