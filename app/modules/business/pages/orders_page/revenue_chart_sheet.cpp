/*
 * Shows revenue over a chosen range: a header with the trend, the total, the bars, their date
 * labels, three small figures and the range buttons. The orders are reduced to moments once, in
 * the constructor, and each range change computes a fresh series from them. Every change builds a
 * complete new body widget and swaps it for the old one, so no child has to be updated in place. A
 * click on a range button reaches that rebuild through the event loop, because the button itself
 * is part of the body being replaced.
 */
#include "modules/business/pages/orders_page/revenue_chart_sheet.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "modules/business/pages/orders_page/orders_widgets.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/clock.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bar_chart.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_period_segmented.h"

namespace tellumo::app {

namespace {

// A key's text, or the fallback where the table lacks the key.
QString revenueChartText(const AppLocalizations& l10n, const char* key, const char* fallback) {
  // A result equal to the key is taken to mean that the table has no entry for it.
  const QString text = l10n.tr(QString::fromLatin1(key));
  return text == QLatin1String(key) ? QString::fromUtf8(fallback) : text;
}

// The value line has the same object name in every chip, so a particular value is found through
// the chip's own `name` first.
QWidget* revenueStatChip(const QString& label, const QString& value, const char* name) {
  auto* host = new QWidget();
  host->setObjectName(QString::fromLatin1(name));
  QVBoxLayout* column = ordersColumn(host, 4, QMargins(12, 10, 12, 10));
  column->addWidget(ordersText(label.toUpper(), 11, 600, 0.5));
  QuillonTextLine* text = ordersText(value, 16, 800, 1.0);
  text->setObjectName(QStringLiteral("chip_value"));
  column->addWidget(text);
  // The card adds no padding of its own because the column inside already has margins.
  return new QuillonCard(
      host, QuillonCardOptions{
                .padding = QMargins(), .color = QuillonTheme::fillColor(host), .borderRadius = 14});
}

}  // namespace

// `orders::` still names the namespace although a parameter is called `orders`, since a name
// before `::` is looked up only among namespaces and types. The moments hold their own dates and
// amounts, so the vector passed in need not outlive the constructor.
RevenueChartSheet::RevenueChartSheet(const std::vector<Json>& orders, bool light,
                                     std::function<QString(double)> format, QWidget* parent)
    : QWidget(parent),
      _moments(orders::revenueMoments(orders)),
      _light(light),
      _format(std::move(format)) {
  setObjectName(QStringLiteral("revenue_chart_sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // An empty placeholder, so that the first `rebuild` finds a widget in the layout to replace,
  // just as later ones do.
  _body = new QWidget();
  column->addWidget(_body);
  rebuild();
}

// Rebuilds even when the range is unchanged. A text outside the six choices is not refused: it is
// charted like "ALL" and shown in the header as it stands.
void RevenueChartSheet::setRange(const QString& range) {
  _range = range;
  rebuild();
}

// The new body is built completely before it touches the layout. Reading the clock here means a
// sheet left open past midnight moves its window at the next range change.
void RevenueChartSheet::rebuild() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  _series = orders::computeData(_moments, _range, Clock::now());
  const orders::RevenueFigures figures = orders::figuresOf(_series);
  const orders::Granularity granularity = orders::granularityOf(_range);

  auto* body = new QWidget();
  QVBoxLayout* column = ordersColumn(body, 14, QMargins(24, 0, 24, 24));
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* header = new QWidget();
  QHBoxLayout* row = ordersRow(header, 8);
  QuillonTextLine* rangeLabel = ordersText(
      _range == QLatin1String("ALL") ? revenueChartText(l10n, "allTime", "All time") : _range, 15,
      600, 0.6);
  rangeLabel->setObjectName(QStringLiteral("chart_range"));
  row->addWidget(rangeLabel);
  row->addStretch(1);
  // Without a series there is no trend to show, while the total below still appears, as a
  // formatted zero.
  if (!_series.empty()) {
    // No change at all counts as up, so a trend of 0 gets the green arrow.
    const bool up = figures.trend >= 0;
    const QColor color = up ? QColor(0xFF43A047) : QColor(0xFFE53935);
    row->addWidget(new OrdersGlyph(up ? QuillonGlyph::ArrowUpRight : QuillonGlyph::ArrowDownRight,
                                   16, 1.0, color));
    // The arrow and the colour carry the sign, so the text drops it: -12.34 reads "12.3%".
    QuillonTextLine* trend = ordersText(
        QString::number(std::fabs(figures.trend), 'f', 1) + QLatin1Char('%'), 15, 700, 1.0, color);
    trend->setObjectName(QStringLiteral("chart_trend"));
    row->addWidget(trend);
  }
  column->addWidget(header);
  QuillonTextLine* total = ordersText(_format(figures.total), 36, 800, 1.0);
  total->setObjectName(QStringLiteral("chart_total"));
  column->addWidget(total);

  // The fixed height gives the bars and the empty message the same room.
  auto* chartArea = new QWidget();
  chartArea->setFixedHeight(220);
  QVBoxLayout* chartColumn = ordersColumn(chartArea, 8);
  if (!_series.empty()) {
    // The chart gets its own list of amounts; `_series` stays whole for the date labels below and
    // for `series()`.
    std::vector<double> values;
    values.reserve(_series.size());
    for (const orders::RevenueBucket& bucket : _series) values.push_back(bucket.amount);
    auto* chart = new QuillonBarChart(QuillonBarChartOptions{.values = std::move(values),
                                                             .light = _light,
                                                             .maxBars = 50,
                                                             .valueFormatter = _format,
                                                             .highlightLast = false});
    chart->setObjectName(QStringLiteral("revenue_bars"));
    chartColumn->addWidget(chart, 1);
  } else {
    chartColumn->addStretch(1);
    chartColumn->addWidget(new OrdersGlyph(QuillonGlyph::BarChart, 40, 0.35), 0, Qt::AlignHCenter);
    QuillonTextLine* empty =
        ordersText(revenueChartText(l10n, "noRevenueInThisPeriod", "No revenue in this period"), 14,
                   500, 0.55);
    empty->setObjectName(QStringLiteral("chart_empty"));
    empty->setAlignment(Qt::AlignHCenter);
    chartColumn->addWidget(empty);
    chartColumn->addStretch(1);
  }
  column->addWidget(chartArea);

  const size_t n = _series.size();
  // One bucket gets no label, as first and last would be the same date.
  if (n >= 2) {
    auto* labels = new QWidget();
    labels->setObjectName(QStringLiteral("chart_labels"));
    QHBoxLayout* line = ordersRow(labels, 0);
    line->addWidget(ordersText(orders::fmtDate(_series.front().start, granularity), 12, 500, 0.5));
    line->addStretch(1);
    // The middle label needs three buckets: with two, n / 2 is 1, which is already the last one.
    // With eight it is index 4.
    if (n >= 3) {
      line->addWidget(ordersText(orders::fmtDate(_series[n / 2].start, granularity), 12, 500, 0.5));
      line->addStretch(1);
    }
    line->addWidget(ordersText(orders::fmtDate(_series.back().start, granularity), 12, 500, 0.5));
    column->addWidget(labels);
  }
  if (!_series.empty()) {
    auto* chips = new QWidget();
    QHBoxLayout* line = ordersRow(chips, 10);
    // The unit follows the bucket size, not the length of the range, so "3M" speaks of weeks. The
    // average and the count both refer to buckets with revenue only, which is what `figuresOf`
    // divides by.
    const char* avgKey = granularity == orders::Granularity::day    ? "averagePerDayShort"
                         : granularity == orders::Granularity::week ? "averagePerWeekShort"
                                                                    : "averagePerMonthShort";
    const char* avgFallback = granularity == orders::Granularity::day    ? "Avg / day"
                              : granularity == orders::Granularity::week ? "Avg / week"
                                                                         : "Avg / month";
    const char* unitKey = granularity == orders::Granularity::day    ? "daysUnit"
                          : granularity == orders::Granularity::week ? "weeksUnit"
                                                                     : "monthsUnit";
    const char* unitFallback = granularity == orders::Granularity::day    ? "days"
                               : granularity == orders::Granularity::week ? "weeks"
                                                                          : "months";
    line->addWidget(revenueStatChip(revenueChartText(l10n, avgKey, avgFallback),
                                    _format(figures.average), "chip_average"),
                    1);
    line->addWidget(revenueStatChip(revenueChartText(l10n, "peakLabel", "Peak"),
                                    _format(figures.peak), "chip_peak"),
                    1);
    line->addWidget(revenueStatChip(revenueChartText(l10n, unitKey, unitFallback),
                                    QString::number(figures.active), "chip_active"),
                    1);
    column->addWidget(chips);
  }
  // The click handler and the queued call may outlive the sheet, so they hold a guarded pointer
  // instead of `this`.
  QPointer self(this);
  auto* selector = new QuillonPeriodSegmented(
      QuillonPeriodSegmentedOptions{.light = _light,
                                    .selected = _range,
                                    .options = {"1W", "1M", "3M", "6M", "1Y", "ALL"},
                                    .onChanged = [self](const QString& range) {
                                      // After the click's own handling: the selector is rebuilt
                                      // with the sheet.
                                      QTimer::singleShot(0, self, [self, range] {
                                        // `range` was copied into this lambda because the
                                        // handler's reference need not last until the timer fires.
                                        // The pointer is tested again at that point, as the sheet
                                        // may have gone in between.
                                        if (self) self->setRange(range);
                                      });
                                    }});
  selector->setObjectName(QStringLiteral("chart_ranges"));
  column->addWidget(selector);
  // In a tab taller than the chart the room left stays below it, not in the range buttons.
  column->addStretch(1);
  // The new body takes the old one's place in the layout. `replaceWidget` leaves the old widget's
  // parent unchanged, so it must be detached separately.
  layout()->replaceWidget(_body, body);
  // Out of the tree at once, gone once the event that asked for the build has ended.
  _body->setParent(nullptr);
  _body->deleteLater();
  // Updated last: the lines above still need the old body, and the next rebuild must find the one
  // now shown.
  _body = body;
}

}  // namespace tellumo::app

#include "moc_revenue_chart_sheet.cpp"
