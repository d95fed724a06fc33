#include "modules/movexa/pages/movexa_maps_page/auction_pill_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <QHash>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "shared/widgets/quillon_blur.h"

namespace tellumo::app {

namespace {

const QColor kPillGreen(0x34, 0xC7, 0x59);

QFont pillFont(double pixelSize, int weight) {
  QFont font;
  font.setPixelSize(static_cast<int>(pixelSize));
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

// A blurred shadow or glow as paintBlurred draws it; pills of one size share theirs, which
// spares the blur (the costly part of a pill) for every pill but the first.
struct BlurredPicture {
  QImage image;
  QPointF at;
};

const BlurredPicture& keptBlur(const QSizeF& pillSize, int kind, const QPainterPath& path,
                               const QColor& colour, double sigma) {
  static QHash<QByteArray, BlurredPicture> kept;
  QByteArray key(reinterpret_cast<const char*>(&pillSize), sizeof pillSize);
  key.append(char(kind));
  auto found = kept.constFind(key);
  if (found != kept.cend()) return *found;
  if (kept.size() > 512) kept.clear();  // sizes follow the texts shown; a bound is enough
  BlurredPicture picture;
  picture.image = blurredPicture(path, colour, sigma, &picture.at);
  return *kept.insert(key, picture);
}

void paintKeptBlur(QPainter& painter, const QSizeF& pillSize, int kind, const QPainterPath& path,
                   const QColor& colour, double sigma) {
  const BlurredPicture& picture = keptBlur(pillSize, kind, path, colour, sigma);
  painter.drawImage(picture.at, picture.image);
}

// Advances of the pills' texts in each of their three fonts: amounts, countdowns and bid counts
// come back at every rebuild, and measuring shapes the text each time.
// Each font's size and weight are fixed; the family follows the application's font.
double keptAdvance(const QFont& font, int which, const QString& text) {
  static QString families[3];
  static QHash<QString, double> kept[3];
  QHash<QString, double>& table = kept[which];
  const QString family = font.family();
  if (family != families[which] || table.size() > 20000) {
    families[which] = family;
    table.clear();
  }
  auto found = table.constFind(text);
  if (found == table.cend()) found = table.insert(text, QFontMetricsF(font).horizontalAdvance(text));
  return *found;
}

// Line heights of the same three fonts, measured once per family.
double keptHeight(const QFont& font, int which) {
  static QString families[3];
  static double heights[3];
  const QString family = font.family();
  if (family != families[which]) {
    families[which] = family;
    heights[which] = QFontMetricsF(font).height();
  }
  return heights[which];
}

// Where a pill's parts go in its box; both parts are painted from the same layout.
struct PillLayout {
  QFont amountFont;
  QFont lineFont;
  QString second;
  double iconWidth = 0;
  double secondWidth = 0;
  double amountHeight = 0;
  double lineHeight = 0;
  QSizeF pillSize;
  double scale = 1;
};

PillLayout pillLayout(const QRectF& box, const AuctionPill& pill) {
  PillLayout layout;
  layout.amountFont = pillFont(12, 700);
  layout.lineFont = pillFont(9, pill.ownBid ? 600 : 500);
  layout.second = pill.ownBid ? *pill.ownBid
                              : pill.countdown + QStringLiteral(" · ") +
                                    QString::number(pill.bids) + QStringLiteral("x");
  layout.iconWidth = pill.ownBid ? 9 + 2 : 0;
  layout.secondWidth = keptAdvance(layout.lineFont, pill.ownBid ? 2 : 1, layout.second);
  const double contentWidth = std::max(keptAdvance(layout.amountFont, 0, pill.amount),
                                       layout.iconWidth + layout.secondWidth);
  layout.amountHeight = keptHeight(layout.amountFont, 0);
  layout.lineHeight = keptHeight(layout.lineFont, pill.ownBid ? 2 : 1);
  layout.pillSize = QSizeF(contentWidth + 20, layout.amountHeight + layout.lineHeight + 8);
  // Room for the shadow and the badge around the pill; the whole is scaled down to fit.
  const QSizeF outer(layout.pillSize.width() + 12, layout.pillSize.height() + 12);
  layout.scale = std::min({1.0, box.width() / outer.width(), box.height() / outer.height()});
  return layout;
}

QRectF pillRect(const PillLayout& layout) {
  return QRectF(-layout.pillSize.width() / 2, -layout.pillSize.height() / 2,
                layout.pillSize.width(), layout.pillSize.height());
}

void beginPill(QPainter& painter, const QRectF& box, const PillLayout& layout) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate(box.center());
  painter.scale(layout.scale, layout.scale);
}

QRectF pillLineRect(const PillLayout& layout) {
  const QRectF rect = pillRect(layout);
  return QRectF(rect.left() + 10, rect.top() + 4 + layout.amountHeight, rect.width() - 20,
                layout.lineHeight);
}

// The countdown line of a pill without an own bid, in a painter set up by beginPill.
void paintCountdownLine(QPainter& painter, const PillLayout& layout) {
  const QRectF lineRect = pillLineRect(layout);
  painter.setFont(layout.lineFont);
  QColor faint(Qt::black);
  faint.setAlphaF(0.54f);
  painter.setPen(faint);
  // The pill is as wide as its second line: it is cut only when scaled text measures wider.
  painter.drawText(lineRect, Qt::AlignCenter,
                   layout.secondWidth <= lineRect.width()
                       ? layout.second
                       : QFontMetricsF(layout.lineFont)
                             .elidedText(layout.second, Qt::ElideRight, lineRect.width()));
}

void paintPillBody(QPainter& painter, const PillLayout& layout, const AuctionPill& pill) {
  const QRectF rect = pillRect(layout);
  QPainterPath shape;
  shape.addRoundedRect(rect, 20, 20);
  QColor shadow = pill.ownBid ? kPillGreen : QColor(Qt::black);
  shadow.setAlphaF(pill.ownBid ? 0.25f : 0.18f);
  paintKeptBlur(painter, layout.pillSize, pill.ownBid ? 1 : 0, shape.translated(0, 2), shadow, 4);
  painter.fillPath(shape, pill.ownBid ? QColor(0xE6, 0xF9, 0xED) : QColor(Qt::white));
  if (pill.ownBid) painter.strokePath(shape, QPen(kPillGreen, 1.5));

  const double top = rect.top() + 4;
  painter.setFont(layout.amountFont);
  painter.setPen(pill.ownBid ? QColor(0x1A, 0x7A, 0x35) : QColor(Qt::black));
  painter.drawText(QRectF(rect.left(), top, rect.width(), layout.amountHeight), Qt::AlignCenter,
                   pill.amount);
  if (!pill.ownBid) return;
  const QRectF lineRect = pillLineRect(layout);
  painter.setFont(layout.lineFont);
  const double textWidth = layout.secondWidth;
  const double left = lineRect.center().x() - (layout.iconWidth + textWidth) / 2;
  const QRectF icon(left, lineRect.center().y() - 4.5, 9, 9);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kPillGreen);
  painter.drawEllipse(icon);
  painter.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({icon.topLeft() + QPointF(2.3, 4.6),
                                  icon.topLeft() + QPointF(3.8, 6.1),
                                  icon.topLeft() + QPointF(6.7, 3.0)}));
  painter.setPen(kPillGreen);
  painter.drawText(
      QRectF(left + layout.iconWidth, lineRect.top(), textWidth + 1, lineRect.height()),
      Qt::AlignLeft | Qt::AlignVCenter, layout.second);
  // The badge at the top right, 5 beyond the pill's edges.
  const QRectF badge(rect.right() - 14 + 5, rect.top() - 5, 14, 14);
  QPainterPath badgePath;
  badgePath.addEllipse(badge);
  QColor glow = kPillGreen;
  glow.setAlphaF(0.4f);
  paintKeptBlur(painter, layout.pillSize, 2, badgePath, glow, 2);
  painter.setPen(QPen(Qt::white, 1.5));
  painter.setBrush(kPillGreen);
  painter.drawEllipse(badge);
  painter.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({badge.topLeft() + QPointF(4.2, 7.2),
                                  badge.topLeft() + QPointF(6.2, 9.2),
                                  badge.topLeft() + QPointF(9.8, 5.2)}));
}

}  // namespace

void paintAuctionPill(QPainter& painter, const QRectF& box, const AuctionPill& pill) {
  const PillLayout layout = pillLayout(box, pill);
  beginPill(painter, box, layout);
  paintPillBody(painter, layout, pill);
  if (!pill.ownBid) paintCountdownLine(painter, layout);
  painter.restore();
}

void paintAuctionPillBody(QPainter& painter, const QRectF& box, const AuctionPill& pill) {
  const PillLayout layout = pillLayout(box, pill);
  beginPill(painter, box, layout);
  paintPillBody(painter, layout, pill);
  painter.restore();
}

void paintAuctionPillCountdown(QPainter& painter, const QRectF& box, const AuctionPill& pill) {
  if (pill.ownBid) return;
  const PillLayout layout = pillLayout(box, pill);
  beginPill(painter, box, layout);
  paintCountdownLine(painter, layout);
  painter.restore();
}

AuctionPillLooks auctionPillLooks(const AuctionPill& pill) {
  const QChar gap(0x1F);
  if (pill.ownBid) return {pill.amount + gap + QLatin1Char('b') + gap + *pill.ownBid, QString()};
  // Looks are taken for every pill at every rebuild: the fonts are made once per application font.
  static QFont applicationFont;
  static QFont amountFont = pillFont(12, 700);
  static QFont lineFont = pillFont(9, 500);
  if (!(QGuiApplication::font() == applicationFont)) {
    applicationFont = QGuiApplication::font();
    amountFont = pillFont(12, 700);
    lineFont = pillFont(9, 500);
  }
  QString second = pill.countdown;
  second += QStringLiteral(" · ");
  second += QString::number(pill.bids);
  second += QLatin1Char('x');
  // The pill's width follows the countdown's, as pillLayout sets it: both parts keep it in their
  // looks (in 1/64 px, past any difference a painter shows).
  const double width = std::max(keptAdvance(amountFont, 0, pill.amount),
                                keptAdvance(lineFont, 1, second));
  const QString widthText = QString::number(std::llround(width * 64));
  return {pill.amount + gap + QLatin1Char('p') + gap + widthText,
          QLatin1Char('c') + gap + second + gap + widthText};
}

}  // namespace tellumo::app
