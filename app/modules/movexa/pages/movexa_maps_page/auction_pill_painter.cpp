#include "modules/movexa/pages/movexa_maps_page/auction_pill_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <QHash>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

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

// The glyphs of one font that pill lines are put together from. Where the font neither kerns nor
// joins two neighbours, shaping places each glyph one advance after the other; a line made only
// of such pairs is laid out here without shaping, with the same glyphs at the same positions.
class PillGlyphs {
 public:
  explicit PillGlyphs(const QFont& font)
      : _font(font), _raw(QRawFont::fromFont(font)), _metrics(font) {}

  [[nodiscard]] const QFont& font() const { return _font; }
  [[nodiscard]] double ascent() const { return _metrics.ascent(); }
  [[nodiscard]] double height() const { return _metrics.height(); }

  // False when the text has to be shaped. The run's glyphs stand `origin` further on.
  bool place(const QString& text, QGlyphRun* run, double* width, QPointF origin = {}) {
    if (!_raw.isValid() || text.isEmpty()) return false;
    QList<quint32> indexes;
    QList<QPointF> positions;
    if (run) {
      indexes.reserve(text.size());
      positions.reserve(text.size());
    }
    double x = 0;
    char16_t before = 0;
    for (const QChar c : text) {
      const char16_t code = c.unicode();
      if (code >= kCodes) return false;
      const Glyph& g = glyph(code);
      if (!g.usable || (before && !plainPair(before, code))) return false;
      if (run) {
        indexes.append(g.index);
        positions.append(QPointF(origin.x() + x, origin.y()));
      }
      x += g.advance;
      before = code;
    }
    if (run) {
      run->setRawFont(_raw);
      run->setGlyphIndexes(indexes);
      run->setPositions(positions);
    }
    *width = x;
    return true;
  }

 private:
  static constexpr char16_t kCodes = 256;  // digits, Latin letters, the middle dot
  struct Glyph {
    bool known = false;
    bool usable = false;
    quint32 index = 0;
    double advance = 0;
  };

  const Glyph& glyph(char16_t code) {
    Glyph& g = _glyphs[code];
    if (g.known) return g;
    g.known = true;
    const QString single = QString(QChar(code));
    const QList<quint32> indexes = _raw.glyphIndexesForString(single);
    if (indexes.size() != 1 || indexes.front() == 0) return g;
    const QList<QPointF> advances =
        _raw.advancesForGlyphIndexes(indexes, QRawFont::SeparateAdvances);
    if (advances.size() != 1) return g;
    g.index = indexes.front();
    g.advance = advances.front().x();
    // Shaping takes this glyph of this font for the character, with this advance.
    g.usable = shapedAs(single, {g.index}, {0}, g.advance);
    return g;
  }

  bool plainPair(char16_t first, char16_t second) {
    if (_pairs.empty()) _pairs.assign(std::size_t(kCodes) * kCodes, 0);
    std::int8_t& known = _pairs[std::size_t(first) * kCodes + second];
    if (known == 0) {
      const Glyph& a = _glyphs[first];
      const Glyph& b = _glyphs[second];
      known = shapedAs(QString(QChar(first)) + QChar(second), {a.index, b.index}, {0, a.advance},
                       a.advance + b.advance)
                  ? 1
                  : -1;
    }
    return known > 0;
  }

  // Whether shaping gives the text these glyphs of this font at these offsets, and the width
  // they add up to.
  bool shapedAs(const QString& text, const QList<quint32>& indexes, const QList<double>& offsets,
                double width) {
    QTextLayout layout(text, _font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return false;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.front().rawFont() != _raw) return false;
    const QGlyphRun& run = runs.front();
    const QList<QPointF> positions = run.positions();
    if (run.glyphIndexes() != indexes || positions.size() != offsets.size()) return false;
    for (qsizetype i = 0; i < positions.size(); ++i) {
      if (positions[i].x() - positions.front().x() != offsets[i]) return false;
    }
    return _metrics.horizontalAdvance(text) == width;
  }

  QFont _font;
  QRawFont _raw;
  QFontMetricsF _metrics;
  std::array<Glyph, kCodes> _glyphs{};
  std::vector<std::int8_t> _pairs;  // 1 plain, -1 kerned or joined, 0 not yet measured
};

// The few fonts pills use, each looked up once.
PillGlyphs& pillGlyphs(const QFont& font) {
  static std::vector<std::unique_ptr<PillGlyphs>> kept;
  for (const auto& glyphs : kept) {
    if (glyphs->font() == font) return *glyphs;
  }
  if (kept.size() >= 8) kept.erase(kept.begin());  // the application font changed
  kept.push_back(std::make_unique<PillGlyphs>(font));
  return *kept.back();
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
  layout.secondWidth = pill.ownBid ? keptAdvance(layout.lineFont, 2, layout.second)
                                    : pillLineAdvance(layout.lineFont, layout.second);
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
  if (layout.secondWidth <= lineRect.width()) {
    drawPillLineText(painter, lineRect, layout.lineFont, layout.second);
  } else {
    painter.drawText(lineRect, Qt::AlignCenter,
                     QFontMetricsF(layout.lineFont)
                         .elidedText(layout.second, Qt::ElideRight, lineRect.width()));
  }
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
  const double width =
      std::max(keptAdvance(amountFont, 0, pill.amount), pillLineAdvance(lineFont, second));
  const QString widthText = QString::number(std::llround(width * 64));
  return {pill.amount + gap + QLatin1Char('p') + gap + widthText,
          QLatin1Char('c') + gap + second + gap + widthText};
}

QRectF auctionPillCountdownArea(const QSizeF& boxSize) {
  // The line's band in a pill at full size; a pill scaled down to fit keeps it nearer the centre.
  const QFont amountFont = pillFont(12, 700);
  const QFont lineFont = pillFont(9, 500);
  const double amountHeight = keptHeight(amountFont, 0);
  const double lineHeight = keptHeight(lineFont, 1);
  const double pillHeight = amountHeight + lineHeight + 8;
  const double top = -pillHeight / 2 + 4 + amountHeight;
  const double bottom = top + lineHeight;
  constexpr double kEdge = 2;
  const double centre = boxSize.height() / 2;
  return QRectF(QPointF(-kEdge, centre + std::min(0.0, top) - kEdge),
                QPointF(boxSize.width() + kEdge, centre + std::max(0.0, bottom) + kEdge));
}

void drawPillLineText(QPainter& painter, const QRectF& rect, const QFont& font,
                      const QString& text) {
  PillGlyphs& glyphs = pillGlyphs(font);
  QGlyphRun run;
  double width = 0;
  if (!glyphs.place(text, nullptr, &width)) {
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter, text);
    return;
  }
  // Where drawText puts a single line centred in the rectangle: its start cut to 1/64 px
  // (towards zero), each glyph whole 1/64 steps from there.
  const auto fixed = [](double value) { return std::trunc(value * 64) / 64; };
  const QPointF origin(fixed(rect.left() + (rect.width() - width) / 2),
                       fixed(rect.top() + (rect.height() - glyphs.height()) / 2) + glyphs.ascent());
  (void)glyphs.place(text, &run, &width, origin);
  painter.drawGlyphRun(QPointF(0, 0), run);
}

double pillLineAdvance(const QFont& font, const QString& text) {
  double width = 0;
  if (pillGlyphs(font).place(text, nullptr, &width)) return width;
  return QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace tellumo::app
