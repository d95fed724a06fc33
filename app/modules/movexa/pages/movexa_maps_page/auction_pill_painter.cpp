#include "modules/movexa/pages/movexa_maps_page/auction_pill_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <QHash>
#include <QImage>

#include <algorithm>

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

}  // namespace

void paintAuctionPill(QPainter& painter, const QRectF& box, const AuctionPill& pill) {
  const QFont amountFont = pillFont(12, 700);
  const QFont lineFont = pillFont(9, pill.ownBid ? 600 : 500);
  const QFontMetricsF amountMetrics(amountFont);
  const QFontMetricsF lineMetrics(lineFont);
  const QString second = pill.ownBid ? *pill.ownBid
                                     : pill.countdown + QStringLiteral(" · ") +
                                           QString::number(pill.bids) + QStringLiteral("x");
  const double iconWidth = pill.ownBid ? 9 + 2 : 0;
  const double secondWidth = keptAdvance(lineFont, pill.ownBid ? 2 : 1, second);
  const double contentWidth =
      std::max(keptAdvance(amountFont, 0, pill.amount), iconWidth + secondWidth);
  const double contentHeight = amountMetrics.height() + lineMetrics.height();
  const QSizeF pillSize(contentWidth + 20, contentHeight + 8);
  // Room for the shadow and the badge around the pill; the whole is scaled down to fit.
  const QSizeF outer(pillSize.width() + 12, pillSize.height() + 12);
  const double scale = std::min({1.0, box.width() / outer.width(), box.height() / outer.height()});

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate(box.center());
  painter.scale(scale, scale);
  const QRectF rect(-pillSize.width() / 2, -pillSize.height() / 2, pillSize.width(),
                    pillSize.height());
  QPainterPath shape;
  shape.addRoundedRect(rect, 20, 20);
  QColor shadow = pill.ownBid ? kPillGreen : QColor(Qt::black);
  shadow.setAlphaF(pill.ownBid ? 0.25f : 0.18f);
  paintKeptBlur(painter, pillSize, pill.ownBid ? 1 : 0, shape.translated(0, 2), shadow, 4);
  painter.fillPath(shape, pill.ownBid ? QColor(0xE6, 0xF9, 0xED) : QColor(Qt::white));
  if (pill.ownBid) painter.strokePath(shape, QPen(kPillGreen, 1.5));

  const double top = rect.top() + 4;
  painter.setFont(amountFont);
  painter.setPen(pill.ownBid ? QColor(0x1A, 0x7A, 0x35) : QColor(Qt::black));
  painter.drawText(QRectF(rect.left(), top, rect.width(), amountMetrics.height()), Qt::AlignCenter,
                   pill.amount);
  const QRectF lineRect(rect.left() + 10, top + amountMetrics.height(), rect.width() - 20,
                        lineMetrics.height());
  painter.setFont(lineFont);
  if (pill.ownBid) {
    const double textWidth = secondWidth;
    const double left = lineRect.center().x() - (iconWidth + textWidth) / 2;
    const QRectF icon(left, lineRect.center().y() - 4.5, 9, 9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPillGreen);
    painter.drawEllipse(icon);
    painter.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(
        QPolygonF({icon.topLeft() + QPointF(2.3, 4.6), icon.topLeft() + QPointF(3.8, 6.1),
                   icon.topLeft() + QPointF(6.7, 3.0)}));
    painter.setPen(kPillGreen);
    painter.drawText(QRectF(left + iconWidth, lineRect.top(), textWidth + 1, lineRect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, second);
    // The badge at the top right, 5 beyond the pill's edges.
    const QRectF badge(rect.right() - 14 + 5, rect.top() - 5, 14, 14);
    QPainterPath badgePath;
    badgePath.addEllipse(badge);
    QColor glow = kPillGreen;
    glow.setAlphaF(0.4f);
    paintKeptBlur(painter, pillSize, 2, badgePath, glow, 2);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(kPillGreen);
    painter.drawEllipse(badge);
    painter.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(
        QPolygonF({badge.topLeft() + QPointF(4.2, 7.2), badge.topLeft() + QPointF(6.2, 9.2),
                   badge.topLeft() + QPointF(9.8, 5.2)}));
  } else {
    QColor faint(Qt::black);
    faint.setAlphaF(0.54f);
    painter.setPen(faint);
    // The pill is as wide as its second line: it is cut only when scaled text measures wider.
    painter.drawText(lineRect, Qt::AlignCenter,
                     secondWidth <= lineRect.width()
                         ? second
                         : lineMetrics.elidedText(second, Qt::ElideRight, lineRect.width()));
  }
  painter.restore();
}

QString auctionPillLook(const AuctionPill& pill) {
  const QChar gap(0x1F);
  if (pill.ownBid) return pill.amount + gap + QLatin1Char('b') + gap + *pill.ownBid;
  return pill.amount + gap + pill.countdown + gap + QString::number(pill.bids);
}

}  // namespace tellumo::app
