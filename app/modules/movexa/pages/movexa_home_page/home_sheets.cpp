// The Home tab's period sheet and chart sheet.
#include "modules/movexa/pages/movexa_home_page/home_sheets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

#include "modules/movexa/pages/movexa_home_page/dashboard_rules.h"
#include "modules/movexa/pages/movexa_home_page/home_list_sheet.h"
#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bar_chart.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_period_segmented.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Returns the tap wrapper, not the panel inside it. Selection shows in the tinted background, the
// heavier title and the check mark, and is also set as a property on the panel.
QWidget* homePeriodOption(const QString& title, const QString& subtitle, const QString& amount,
                          QuillonGlyph glyph, bool light, bool selected,
                          std::function<void()> onTap) {
  auto* row =
      new ui::Panel(ui::PanelStyle{selected ? ui::tint(light, 0.06) : QColor(Qt::transparent), 16,
                                   std::nullopt, 1, QMargins(14, 12, 14, 12)});
  row->setObjectName(QStringLiteral("period_option"));
  row->setProperty("selected", selected);
  auto* line = ui::row(12);
  line->addWidget(new ui::Glyph(
      ui::GlyphStyle{glyph, ui::foreground(light), 18, ui::tint(light, 0.06), 38, 12}));
  auto* texts = ui::column(2);
  texts->addWidget(new ui::Text(title, 15, selected ? 800 : 600, ui::foreground(light)));
  texts->addWidget(new ui::Text(subtitle, 12, 500, ui::tint(light, 0.5)));
  line->addLayout(texts, 1);
  line->addWidget(new ui::Text(amount, 15, 700, ui::foreground(light)));
  if (selected) {
    line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Check, ui::foreground(light), 16}));
  }
  row->column()->addLayout(line);
  QuillonTapOptions options;
  options.onTap = [onTap = std::move(onTap)] {
    QuillonHaptics::selectionClick();
    // Runs last, since the callback may close the sheet that holds this row.
    onTap();
  };
  auto* tap = new QuillonTap(row, std::move(options));
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

QWidget* homeSheetTitle(QuillonGlyph glyph, const QString& title, bool light) {
  auto* line = ui::row(10);
  line->addWidget(new ui::Glyph(ui::GlyphStyle{glyph, ui::foreground(light), 22}));
  line->addWidget(new ui::Text(title, 20, 800, ui::foreground(light)), 1);
  return ui::box(line);
}

}  // namespace

// The sheet holds no figures of its own: it asks `model` for them at each rebuild and reports a
// chosen period through `onPeriod`. `model` must be callable already during construction.
ChartSheet::ChartSheet(std::function<ChartSheetModel()> model,
                       std::function<void(QString)> onPeriod, int height, QWidget* parent)
    : QWidget(parent), _model(std::move(model)), _onPeriod(std::move(onPeriod)), _height(height) {
  setObjectName(QStringLiteral("chart_sheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Needs the layout made above, as rebuild() adds the body to it.
  rebuild();
}

QSize ChartSheet::sizeHint() const { return {480, _height}; }

QuillonBarChart* ChartSheet::chart() const { return _chart; }

QuillonPeriodSegmented* ChartSheet::periods() const { return _periods; }

// Replaces the whole body instead of updating it, so pointers got earlier from chart() or
// periods() must not be kept across a call.
void ChartSheet::rebuild() {
  const ChartSheetModel m = _model();
  if (_body) {
    _body->hide();
    // Deletion is deferred because rebuild() also runs from the period control's own callback, and
    // that control sits inside the old body. Hiding it first takes it out of the layout at once.
    _body->deleteLater();
  }
  _body = new QWidget(this);
  layout()->addWidget(_body);
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(20, 0, 20, 20);
  column->setSpacing(10);
  column->addWidget(new DragHandle());
  column->addWidget(homeSheetTitle(QuillonGlyph::BarChart, m.title, m.light));
  column->addSpacing(6);

  auto* headline = ui::row(10);
  auto* value = new ui::Text(m.headline, 34, 800, ui::foreground(m.light));
  value->setObjectName(QStringLiteral("chart_headline"));
  headline->addWidget(value);
  // A change of exactly 0 shows no indicator. Direction is told by arrow and colour alone, because
  // _showChartModal builds the text from the absolute value: -12.5 gets a red falling arrow beside
  // an unsigned 12.5.
  if (m.change != 0) {
    const QColor colour = m.change > 0 ? QColor(0x10, 0xB9, 0x81) : QColor(0xEF, 0x44, 0x44);
    auto* change = ui::row(2);
    change->addWidget(new ui::Glyph(ui::GlyphStyle{
        m.change > 0 ? QuillonGlyph::ArrowUpRight : QuillonGlyph::ArrowDownRight, colour, 18}));
    auto* text = new ui::Text(m.changeText, 15, 700, colour);
    text->setObjectName(QStringLiteral("chart_change"));
    change->addWidget(text);
    auto* indicator = ui::box(change);
    indicator->setObjectName(QStringLiteral("chart_change_indicator"));
    headline->addWidget(indicator, 0, Qt::AlignVCenter);
  }
  headline->addStretch(1);
  column->addLayout(headline);
  auto* period = new ui::Text(m.periodText, 13, 500, ui::tint(m.light, 0.45));
  period->setObjectName(QStringLiteral("chart_period_text"));
  column->addWidget(period);

  auto* area = new QWidget();
  // The height is the same with and without a chart, so the period control below does not move
  // when the data runs out.
  area->setFixedHeight(260);
  auto* areaLayout = new QVBoxLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  // A chart needs at least two values; with none or one the notice takes its place and chart()
  // returns null.
  if (m.values.size() >= 2) {
    QuillonBarChartOptions options;
    options.values = m.values;
    options.light = m.light;
    options.maxBars = 50;
    options.valueFormatter = m.formatter;
    options.highlightLast = true;
    _chart = new QuillonBarChart(std::move(options));
    areaLayout->addWidget(_chart);
  } else {
    _chart = nullptr;
    auto* empty =
        new ui::Text(QStringLiteral("No data available"), 14, 500, ui::tint(m.light, 0.4));
    empty->setObjectName(QStringLiteral("chart_no_data"));
    empty->setAlignment(Qt::AlignCenter);
    areaLayout->addWidget(empty);
  }
  column->addWidget(area);

  QuillonPeriodSegmentedOptions segmented;
  segmented.light = m.light;
  segmented.options = m.periodTexts;
  segmented.selected = m.periodText;
  // Copied because the model is local to this call, while the callback runs later.
  const QStringList texts = m.periodTexts;
  QPointer self(this);
  segmented.onChanged = [self, texts](const QString& text) {
    if (!self) return;
    // The control deals in translated texts and the page in period keys. The position links them,
    // so `periodTexts` must keep the order of chartPeriodKeys(), as _showChartModal does. A text
    // not in the list is ignored.
    const int index = static_cast<int>(texts.indexOf(text));
    if (index < 0) return;
    QuillonHaptics::selectionClick();
    // Must come before the rebuild: it makes the page store the new period and recompute the
    // series, which the model then reads.
    self->_onPeriod(home::chartPeriodKeys().value(index));
    self->rebuild();
  };
  _periods = new QuillonPeriodSegmented(std::move(segmented));
  column->addWidget(_periods);
  column->addStretch(1);
}

std::vector<double> MovexaHomePage::_buildRealChartData(const QString& type,
                                                        const QString& periodKey) const {
  // The monthly rows carry no rating: its sheet has no series rather than bars of zeros.
  if (type == QLatin1String(home::kRatingType)) return {};
  return home::chartSeries(_monthlyData, type, periodKey);
}

// Takes no period, so the change shown stays the same when the user switches the chart's period.
// The 0 for ratings makes ChartSheet leave the indicator out.
double MovexaHomePage::_calcPercentChange(const QString& type) const {
  if (type == QLatin1String(home::kRatingType)) return 0;
  return home::percentChange(_monthlyData, type);
}

// Stores the period and its series together, since an open chart sheet reads both from the page
// when it rebuilds.
void MovexaHomePage::chooseChartPeriod(const QString& periodKey, const QString& type) {
  _selectedChartPeriod = periodKey;
  _chartData = _buildRealChartData(type, periodKey);
  scheduleRebuild();
}

void MovexaHomePage::chooseEarningsPeriod(const QString& month) {
  _selectedMonth = month;
  scheduleRebuild();
}

// Opens the chart sheet for one statistic. The page keeps the period and series, and the two
// callbacks below are the sheet's only link to them.
void MovexaHomePage::_showChartModal(const QString& title, const QString& type) {
  const bool isLight = light();
  // Filled before the sheet is made, because ChartSheet calls the model in its constructor.
  _chartData = _buildRealChartData(type, _selectedChartPeriod);
  scheduleRebuild();
  QPointer self(this);
  // Runs again at each rebuild and so picks up the page's present state. Title, type and
  // brightness are captured, so they stay as they were when the sheet opened.
  auto model = [self, title, type, isLight]() {
    ChartSheetModel m;
    m.title = title;
    m.light = isLight;
    // With the page gone, the sheet still gets its title and brightness, and the rest keeps the
    // model's defaults.
    if (!self) return m;
    const AppSettings& s = self->settings();
    const AppLocalizations& words = self->l10n();
    const std::optional<Json>& stats = self->_stats;
    if (type == QLatin1String(home::kDeliveriesType)) {
      const qint64 total = stats ? home::countOf(stats->value("totalDeliveries", Json(0))) : 0;
      m.headline = s.formatNumber(0, static_cast<double>(total));
    } else if (type == QLatin1String(home::kDistanceType)) {
      m.headline = s.formatDistance(home::statOf(stats, "totalDistance"));
    } else if (type == QLatin1String(home::kEarningsType)) {
      m.headline = s.formatCurrency(home::statOf(stats, "totalEarnings"));
    } else {
      m.headline = s.formatNumber(1, home::statOf(stats, "averageRating"));
    }
    m.change = self->_calcPercentChange(type);
    m.changeText = s.formatNumber(1, std::abs(m.change)) + QLatin1Char('%');
    m.periodKey = self->_selectedChartPeriod;
    m.periodText = words.tr(m.periodKey);
    for (const QString& key : home::chartPeriodKeys()) m.periodTexts << words.tr(key);
    m.values = self->_chartData;
    // The formatters live on in the chart after this call, so they hold a guarded pointer and give
    // an empty text once the page is gone.
    QPointer<MovexaHomePage> page = self;
    if (type == QLatin1String(home::kEarningsType)) {
      m.formatter = [page](double v) {
        return page ? page->settings().formatCurrency(v) : QString();
      };
    } else if (type == QLatin1String(home::kDistanceType)) {
      m.formatter = [page](double v) {
        return page ? page->settings().formatDistance(v) : QString();
      };
    } else {
      m.formatter = [page](double v) {
        return page ? page->settings().formatNumber(0, v) : QString();
      };
    }
    return m;
  };
  auto onPeriod = [self, type](QString key) {
    if (self) self->chooseChartPeriod(key, type);
  };
  auto* sheet =
      new ChartSheet(model, onPeriod, static_cast<int>(homeSheetWindowHeight(this) * 0.75));
  QuillonSheetOptions options;
  (void)QuillonBottomSheet::show(sheet, this, options);
}

// Lists "all time" first and then one entry for each monthly row, in the order of `_monthlyData`.
// Amounts and the selected mark are fixed when the sheet opens; a choice closes it.
void MovexaHomePage::_showPeriodSelector() {
  const bool isLight = light();
  const AppSettings& s = settings();
  auto* sheet = new HomeSizedSheet(this, 0.7);
  auto* column =
      homeSheetColumn(sheet, QStringLiteral("period_sheet"), QMargins(16, 0, 16, 16), 10);
  column->addWidget(homeSheetTitle(QuillonGlyph::Calendar, l10n().selectPeriod(), isLight));

  const HomeSheetList list = homeSheetList(QMargins(0, 4, 0, 4), 4);
  QVBoxLayout* rows = list.rows;
  QPointer self(this);
  QPointer<QWidget> sheetRef(sheet);
  // Shared by all entries, each of which copies it with its own month. The page and the sheet are
  // checked separately, as either may be gone by the time of the tap.
  auto choose = [self, sheetRef](QString month) {
    if (self) self->chooseEarningsPeriod(month);
    if (sheetRef) {
      if (auto* scope = QuillonBottomSheetScope::of(sheetRef)) scope->closeSheet();
    }
  };
  const QString allTime = QString::fromLatin1(home::kAllTime);
  rows->addWidget(homePeriodOption(l10n().allTime(), l10n().sinceCompanyFounding(),
                                   s.formatCurrency(home::statOf(_stats, "totalEarnings")),
                                   QuillonGlyph::Loop, isLight, _selectedMonth == allTime,
                                   [choose, allTime] { choose(allTime); }));
  auto* separator = ui::row(10);
  QuillonDividerOptions divider;
  divider.margin = QMargins(0, 0, 0, 0);
  separator->addWidget(new QuillonDivider(divider), 1);
  separator->addWidget(new ui::Text(l10n().monthlyPeriods(), 11, 700, ui::tint(isLight, 0.4)));
  separator->addWidget(new QuillonDivider(divider), 1);
  auto* separatorBox = ui::box(separator);
  separatorBox->setContentsMargins(0, 10, 0, 10);
  rows->addWidget(separatorBox);
  for (const Json& row : _monthlyData) {
    // The raw month text is what gets compared and stored; the translated label is only for
    // display, so the selection does not depend on the language.
    const QString month = home::monthText(row);
    const qint64 deliveries = home::countOf(row.value("deliveries", Json()));
    const double earnings = home::parseDouble(row.value("earnings", Json()));
    rows->addWidget(homePeriodOption(home::monthLabel(month, l10n()),
                                     home::deliveriesCountText(deliveries),
                                     s.formatCurrency(earnings), QuillonGlyph::Calendar, isLight,
                                     month == _selectedMonth, [choose, month] { choose(month); }));
  }
  showHomeListSheet(sheet, column, list, this);
}

}  // namespace tellumo::app

#include "moc_home_sheets.cpp"
