/*
 * Draws the certificate with QPainter onto a QPdfWriter that writes into a memory buffer.
 * buildCo2Certificate works from top to bottom with one cursor `y`: head, large distance, four
 * figure blocks, month table, and a foot placed from the page's lower edge. The helpers measure
 * fonts on the PDF device and either return a height or the next position, which the caller uses
 * to move the cursor. Font, pen and fill order are shared painter state, so backgrounds go down
 * before the text on them. The bytes are complete only after the painter has ended.
 */
#include "modules/movexa/pages/movexa_account_page/carbon/co2_certificate.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <array>

#include "modules/movexa/pages/movexa_account_page/carbon/carbon_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/decimal_format.h"

namespace tellumo::app {

namespace {

// Page geometry in PDF points; the writer runs at 72 dpi so one unit is one point.
constexpr double kCertPageWidth = 595.28;
constexpr double kCertPageHeight = 841.89;
constexpr double kCertMarginX = 48;
constexpr double kCertMarginY = 44;
// 595.28 - 2 * 48 leaves 499.28 points between the side margins.
constexpr double kCertContentWidth = kCertPageWidth - 2 * kCertMarginX;
constexpr double kCertRuleBand = 16;

const QColor kCertLightGrey(0xF5, 0xF5, 0xF5);
const QColor kCertLineGrey(0xE0, 0xE0, 0xE0);
const QColor kCertGrey(0x9E, 0x9E, 0x9E);
const QColor kCertDarkGrey(0x42, 0x42, 0x42);

// A negative spacing draws the letters closer together, as the large distance does with -2; 0
// leaves the font's own spacing.
QFont certFont(double size, bool bold, double spacing = 0) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(size);
  font.setBold(bold);
  if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  // Ligatures would turn "fi" into one glyph that a reader cannot extract as two letters.
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

// Measured on the PDF device: one unit is one point there, not a screen pixel.
double certLineHeight(const QPainter& p, const QFont& font) {
  return QFontMetricsF(font, p.device()).height();
}

// One line of text with its top at `top`; aligned within [left, left + width].
void certText(QPainter& p, double left, double top, double width, const QString& text,
              const QFont& font, const QColor& colour, Qt::Alignment align = Qt::AlignLeft) {
  // Font and pen stay set on the painter afterwards, so code that draws lines next has to set its
  // own pen. The box is one line high and the text is not wrapped.
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRectF(left, top, width, certLineHeight(p, font)), align | Qt::AlignTop, text);
}

// A rule of 0.5 centred in its band.
double certRule(QPainter& p, double top) {
  // The line lies 8 points below `top`, and the returned position is the lower edge of the
  // 16-point band. Callers add their own gap to it.
  p.setPen(QPen(kCertLineGrey, 0.5));
  const double y = top + kCertRuleBand / 2;
  p.drawLine(QPointF(kCertMarginX, y), QPointF(kCertMarginX + kCertContentWidth, y));
  return top + kCertRuleBand;
}

struct CertCell {
  QString text;
  QColor colour;
  bool bold = false;
};

// A table row of five weighted columns; returns its height.
double certRow(QPainter& p, double top, const std::array<CertCell, 5>& cells, double size,
               double spacing, double insetX, double insetY, const QColor* fill) {
  // The weights share out the content width, and `sum` must stay equal to their total or the
  // columns no longer fill it. The first column gets 499.28 * 2.2 / 9.8, about 112.1 points.
  static constexpr std::array<double, 5> weights{2.2, 2.0, 2.0, 1.8, 1.8};
  const double sum = 9.8;
  // The height is taken from the regular font even for bold cells, so it depends only on size and
  // inset and not on which cells are bold.
  const QFont probe = certFont(size, false);
  const double height = certLineHeight(p, probe) + 2 * insetY;
  // The fill comes before the cells because later painting covers earlier painting. A null `fill`
  // leaves the background as it is.
  if (fill) p.fillRect(QRectF(kCertMarginX, top, kCertContentWidth, height), *fill);
  double left = kCertMarginX;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const double width = kCertContentWidth * weights[i] / sum;
    certText(p, left + insetX, top + insetY, width - 2 * insetX, cells[i].text,
             certFont(size, cells[i].bold, spacing), cells[i].colour);
    left += width;
  }
  return height;
}

}  // namespace

// Each failure returns empty bytes and sets `error` if the caller passed one; on success `error`
// is left untouched.
QByteArray buildCo2Certificate(const carbon::CertificateFigures& figures, const AppLocalizations& t,
                               const QImage& logo, QString* error) {
  // The period line and the file name's logic both need a first and a last month, so an empty list
  // stops here, before front() and back() are called.
  if (figures.months.empty()) {
    if (error) *error = QStringLiteral("No month to certify");
    return {};
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("The document buffer cannot be opened");
    return {};
  }
  QPdfWriter writer(&buffer);
  // QPdfWriter uses 1200 units per inch unless told otherwise. The resolution has to be set before
  // the painter begins, or all the point measures here would come out far too small.
  writer.setResolution(72);
  // With page margins of 0 the origin is the corner of the sheet, and the kCertMargin constants
  // alone set the distance to the edge.
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0), QPageLayout::Point));
  writer.setTitle(t.co2EmissionCertificate());
  writer.setCreator(QStringLiteral("Movexa"));
  // Declared after the buffer and the writer, so on an early return the painter is destroyed
  // first, while its device still exists.
  QPainter p;
  if (!p.begin(&writer)) {
    if (error) *error = QStringLiteral("The PDF document cannot be started");
    return {};
  }
  p.setRenderHint(QPainter::Antialiasing);
  const double left = kCertMarginX;
  const double width = kCertContentWidth;
  double y = kCertMarginY;

  // Head row: the word mark fitted into 22 points of height, the title at the far end.
  const double headHeight = 22;
  // The width follows the logo's proportions: 200 by 44 pixels become 100 by 22 points. The height
  // test also keeps the division from dividing by 0. Without a logo the row keeps its height, so
  // nothing below moves.
  if (!logo.isNull() && logo.height() > 0) {
    const double logoWidth = headHeight * logo.width() / logo.height();
    p.drawImage(QRectF(left, y, logoWidth, headHeight), logo);
  }
  const QFont headFont = certFont(10, true, 1.2);
  // Half of the height left over goes above the title, which centres it on the logo.
  certText(p, left, y + (headHeight - certLineHeight(p, headFont)) / 2, width,
           t.co2EmissionCertificate(), headFont, kCertGrey, Qt::AlignRight);
  y += headHeight + 32;

  const QFont bigFont = certFont(52, true, -2);
  certText(p, left, y, width, toFixed(figures.totalDistanceKm, 0) + QStringLiteral(" km"), bigFont,
           Qt::black);
  y += certLineHeight(p, bigFont) + 4;
  // The months are ordered oldest first, so front and back are the ends of the period. A single
  // month is named at both ends.
  const QString first = carbon::formatMonth(figures.months.front().key, t);
  const QString last = carbon::formatMonth(figures.months.back().key, t);
  const QFont subFont = certFont(12, false);
  certText(p, left, y, width,
           t.distanceDriven() + QStringLiteral("  ·  ") + first + QStringLiteral(" – ") + last,
           subFont, kCertGrey);
  y += certLineHeight(p, subFont) + 28;
  y = certRule(p, y) + 24;

  // Four figure blocks with three separators between them.
  const QFont valueFont = certFont(18, true, -0.5);
  const QFont labelFont = certFont(8, false);
  // The three separators take 1 point each: (499.28 - 3) / 4 is 124.07, and four blocks plus 3
  // points fill the width again.
  const double blockWidth = (width - 3) / 4;
  const double blockHeight =
      14 + certLineHeight(p, valueFont) + 3 + certLineHeight(p, labelFont) + 14;
  // Each pair holds the label first and the value second, although the value is drawn above the
  // label.
  const std::array<std::pair<QString, QString>, 4> blocks{{
      {t.co2Emissions(), toFixed(figures.co2Kg, 1) + QStringLiteral(" kg")},
      {t.co2Saved(), toFixed(figures.co2SavedKg, 1) + QStringLiteral(" kg")},
      {t.treesPerYear(), toFixed(figures.treesPerYear, 1)},
      {t.monthsRecorded(), QString::number(figures.months.size())},
  }};
  double x = left;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) {
      // The separator is centred on the block's height. Moving x on by its width keeps the next
      // block's fill from covering it.
      p.fillRect(QRectF(x, y + (blockHeight - 52) / 2, 1, 52), kCertLineGrey);
      x += 1;
    }
    p.fillRect(QRectF(x, y, blockWidth, blockHeight), kCertLightGrey);
    certText(p, x + 12, y + 14, blockWidth - 24, blocks[i].second, valueFont, Qt::black);
    certText(p, x + 12, y + 14 + certLineHeight(p, valueFont) + 3, blockWidth - 24, blocks[i].first,
             labelFont, kCertDarkGrey);
    x += blockWidth;
  }
  y += blockHeight + 28;
  y = certRule(p, y) + 20;

  const QFont overviewFont = certFont(9, true, 1.4);
  certText(p, left, y, width, t.monthlyOverview(), overviewFont, kCertGrey);
  y += certLineHeight(p, overviewFont) + 10;

  const double headerHeight = certRow(p, y,
                                      {{{t.tableHeaderMonth(), Qt::black, true},
                                        {t.tableHeaderStart(), Qt::black, true},
                                        {t.tableHeaderEnd(), Qt::black, true},
                                        {t.tableHeaderDistance(), Qt::black, true},
                                        {t.co2Kg(), Qt::black, true}}},
                                      9, 0.3, 6, 8, nullptr);
  y += headerHeight;
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(QPointF(left, y), QPointF(left + width, y));
  for (std::size_t i = 0; i < figures.months.size(); ++i) {
    const carbon::CertificateMonth& month = figures.months[i];
    // Even indexes are white and odd ones grey, so the first month is always a white row.
    const QColor fill = i % 2 == 0 ? QColor(Qt::white) : kCertLightGrey;
    y += certRow(p, y,
                 {{{carbon::formatMonth(month.key, t), kCertDarkGrey},
                   {toFixed(month.startKm, 0), kCertDarkGrey},
                   {toFixed(month.endKm, 0), kCertDarkGrey},
                   {toFixed(month.distanceKm, 0), Qt::black, true},
                   {toFixed(month.co2Kg, 1), Qt::black, true}}},
                 10, 0, 6, 7, &fill);
  }
  // Drawn after the last row, so that row's fill cannot cover the line.
  p.setPen(QPen(Qt::black, 0.8));
  p.drawLine(QPointF(left, y), QPointF(left + width, y));
  // The totals are sums of unrounded values, so the printed rows need not add up exactly: two
  // months of 100.4 km print as 100 each, with a total of 201.
  y += certRow(p, y,
               {{{t.total(), Qt::black, true},
                 {QString(), Qt::black},
                 {QString(), Qt::black},
                 {toFixed(figures.totalDistanceKm, 0) + QStringLiteral(" km"), Qt::black, true},
                 {toFixed(figures.co2Kg, 1) + QStringLiteral(" kg"), Qt::black, true}}},
               10, 0, 6, 7, nullptr);

  // The foot stands at the bottom margin: rule, gap, the note, gap.
  const QFont noteFont = certFont(8, false);
  // Measured with the same font, width and word wrap as the drawing below, so the height fits the
  // lines that are drawn.
  const QRectF noteBox = QFontMetricsF(noteFont, p.device())
                             .boundingRect(QRectF(0, 0, width, kCertPageHeight), Qt::TextWordWrap,
                                           t.calculationMethod());
  // Works upwards from the lower edge: 841.89 - 44 - 6 - 10 - 16 is 765.89, less the note's
  // height. A note 20 points high puts the rule's band at 745.89.
  const double footTop = kCertPageHeight - kCertMarginY - 6 - noteBox.height() - 10 - kCertRuleBand;
  // The larger value wins, so a long table pushes the foot down instead of being printed over.
  const double noteTop = certRule(p, std::max(y, footTop)) + 10;
  p.setFont(noteFont);
  p.setPen(kCertGrey);
  p.drawText(QRectF(left, noteTop, width, noteBox.height()), Qt::TextWordWrap | Qt::AlignLeft,
             t.calculationMethod());
  // Ending the painter is what finishes the PDF, so its result is checked before the bytes are
  // handed out.
  if (!p.end()) {
    if (error) *error = QStringLiteral("The PDF document cannot be finished");
    return {};
  }
  buffer.close();
  return bytes;
}

}  // namespace tellumo::app
