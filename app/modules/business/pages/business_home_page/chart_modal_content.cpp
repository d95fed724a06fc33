/*
 * Shows one count with its change over a span of time and a bar chart of that span, and lets the
 * user switch spans. Each choice goes through choose() to _load(), which awaits the configured
 * fetch function and stores the series. sync() is the one place that carries the period, the
 * loading flag and the series over to the widgets, so state is changed first and sync() called
 * after it. A sequence number shared by the loads makes sure that only the reply to the latest
 * request is applied.
 */
#include "modules/business/pages/business_home_page/chart_modal_content.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "modules/business/pages/business_home_page/dashboard_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/decimal_format.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bar_chart.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_period_segmented.h"
#include "shared/widgets/quillon_progress_ring.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

// The arrow beside the change: up and right while rising, down and right while falling.
class ChartChangeArrow final : public QWidget {
 public:
  explicit ChartChangeArrow(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(18, 18); }
  void setRising(bool rising) {
    // The direction and the colour both derive from this one flag, so they cannot disagree.
    // update() only schedules a repaint of the arrow; the percentage beside it is a separate
    // widget.
    _rising = rising;
    update();
  }
  [[nodiscard]] bool rising() const { return _rising; }
  [[nodiscard]] QColor color() const {
    return QColor::fromRgba(_rising ? ChartModalContent::kRisingGreen
                                    : ChartModalContent::kFallingRed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintQuillonGlyph(p, _rising ? QuillonGlyph::ArrowUpRight : QuillonGlyph::ArrowDownRight,
                      QRectF(rect()), color(), 2.6);
  }

 private:
  bool _rising = true;
};

namespace {

QuillonTextLine* chartText(const QString& text, double size, int weight, double opacity,
                           std::optional<double> spacing = std::nullopt) {
  return new QuillonTextLine(text, [size, weight, opacity, spacing](const QWidget* w) {
    return QuillonTextStyle{size, weight, spacing,
                            QuillonTheme::withAlpha(QuillonTheme::textColor(w), opacity)};
  });
}

}  // namespace

// Both the selector and the key lookup in _load() use this list, so a tapped label is one the
// lookup is given too.
QStringList ChartModalContent::spanLabels(const AppLocalizations& l10n) {
  return {l10n.twentyFourHours(), l10n.sevenDays(), l10n.oneMonth(), l10n.sixMonths(),
          l10n.oneYear()};
}

// _config is declared before _period and so is initialised first; _period has to read from
// _config, since `config` has been moved from by then.
ChartModalContent::ChartModalContent(Config config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _period(_config.initialPeriodLabel) {
  setObjectName(QStringLiteral("chart_modal"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 0, 4, 8);
  column->setSpacing(0);
  column->addWidget(new DragHandle(this));

  QuillonTextLine* title = chartText(_config.title.toUpper(), 12, 700, 0.45, 1.4);
  title->setObjectName(QStringLiteral("chart_title"));
  column->addWidget(title);
  column->addSpacing(6);

  auto* valueRow = new QHBoxLayout();
  valueRow->setContentsMargins(0, 0, 0, 0);
  valueRow->setSpacing(12);
  // The count is set once and stays the same for each span; choosing another span changes only the
  // percentage, the span line and the bars.
  QuillonTextLine* value = chartText(QString::number(_config.value), 56, 800, 1.0, -1.6);
  value->setObjectName(QStringLiteral("chart_value"));
  valueRow->addWidget(value, 0, Qt::AlignBottom);
  _changeView = new QWidget(this);
  _changeView->setObjectName(QStringLiteral("chart_change"));
  auto* changeRow = new QHBoxLayout(_changeView);
  changeRow->setContentsMargins(0, 0, 0, 12);
  changeRow->setSpacing(4);
  _arrow = new ChartChangeArrow(_changeView);
  changeRow->addWidget(_arrow, 0, Qt::AlignVCenter);
  // The callback reads the arrow's colour each time it is asked for a style, so the percentage
  // matches the arrow. The arrow therefore has to be created before this text.
  _changeText = new QuillonTextLine(
      {},
      [this](const QWidget*) {
        return QuillonTextStyle{16, 700, std::nullopt, _arrow->color()};
      },
      _changeView);
  changeRow->addWidget(_changeText, 0, Qt::AlignVCenter);
  valueRow->addWidget(_changeView, 0, Qt::AlignBottom);
  valueRow->addStretch(1);
  column->addLayout(valueRow);

  _spanLabel = chartText(_period, 14, 500, 0.45);
  _spanLabel->setObjectName(QStringLiteral("chart_span"));
  column->addWidget(_spanLabel);
  column->addSpacing(20);

  // sync() selects the pages by index, so the order in which they are added matters: 0 is the
  // ring, 1 the "No data" text, 2 the chart. The fixed height keeps the sheet from jumping when
  // the page changes.
  _area = new QStackedWidget(this);
  _area->setObjectName(QStringLiteral("chart_area"));
  _area->setFixedHeight(200);
  auto* ringPage = new QWidget();
  auto* ringLayout = new QVBoxLayout(ringPage);
  _ring = new QuillonProgressRing({}, ringPage);
  ringLayout->addWidget(_ring, 0, Qt::AlignCenter);
  _area->addWidget(ringPage);
  _noData = new QWidget();
  auto* noDataLayout = new QVBoxLayout(_noData);
  // Not translated: the same words in every language.
  QuillonTextLine* noData = chartText(QStringLiteral("No data"), 14, 500, 0.4);
  noData->setAlignment(Qt::AlignCenter);
  noDataLayout->addWidget(noData, 0, Qt::AlignCenter);
  _area->addWidget(_noData);
  _chart = new QuillonBarChart(QuillonBarChartOptions{.light = _config.light});
  _area->addWidget(_chart);
  column->addWidget(_area);
  column->addSpacing(20);

  _selector = new QuillonPeriodSegmented(
      QuillonPeriodSegmentedOptions{.light = _config.light,
                                    .selected = _period,
                                    .options = spanLabels(AppLocalizations::ofOrEnglish(this)),
                                    .onChanged = [this](const QString& label) { choose(label); }});
  column->addWidget(_selector);
  column->addStretch(1);

  // Has to come last, because sync() uses the labels, the arrow, the stack, the chart and the
  // selector created above.
  sync();
  _load();
}

QWidget* ChartModalContent::chartArea() const { return _area->currentWidget(); }

double ChartModalContent::change() const { return dashboard::changePercent(_values); }

QString ChartModalContent::changeText() const {
  // The sign is dropped because the arrow and its colour show it: a change of -12.5 reads "12.5%"
  // with the falling arrow. No change reads "0.0%" and counts as rising.
  return toFixed(std::abs(change()), 1) + QLatin1Char('%');
}

void ChartModalContent::choose(const QString& label) {
  if (_config.onPeriodChanged) _config.onPeriodChanged(label);
  // The label is copied before _load() runs, since the sync() in there replaces the selector's
  // options.
  _period = label;
  _load();
}

QCoro::Task<void> ChartModalContent::_load() {
  // The sheet can be closed and destroyed while the request is pending. This pointer lives in the
  // coroutine frame and turns null in that case, so it is checked after the wait before any member
  // is touched.
  QPointer self(this);
  // Numbers the request. If "7 Days" starts load 2 and "1 Year" load 3 before the first reply is
  // in, load 2 resumes, finds _seq at 3 and leaves the sheet alone.
  const quint64 seq = ++_seq;
  _loading = true;
  sync();
  const QString key =
      dashboard::chartKeyForLabel(_period, spanLabels(AppLocalizations::ofOrEnglish(this)));
  // Without a fetch function the sheet stays in its loading state and loadFinished() is not
  // emitted.
  if (!_config.fetch) co_return;
  QCoro::Task<std::vector<double>> fetch = _config.fetch(_config.metric, key);
  const std::vector<double> values = co_await fetch;
  if (!self) co_return;
  // A later span was chosen meanwhile: its series is the one to show.
  if (seq != _seq) co_return;
  _values = values;
  _loading = false;
  sync();
  emit loadFinished();
}

void ChartModalContent::sync() {
  _spanLabel->setText(_period);
  // Starts from the selector's current options, so its labels, theme and callback are kept and
  // only the selection changes.
  QuillonPeriodSegmentedOptions options = _selector->options();
  options.selected = _period;
  _selector->setOptions(std::move(options));
  // Until the new reply is in, _values still holds the series of the earlier span, so its
  // percentage is hidden rather than shown under the new span's label.
  _changeView->setVisible(!_loading);
  _arrow->setRising(isRising());
  _changeText->setText(changeText());
  if (_loading) {
    _area->setCurrentIndex(0);
  } else if (_values.empty()) {
    _area->setCurrentIndex(1);
  } else {
    QuillonBarChartOptions chart = _chart->options();
    chart.values = _values;
    chart.light = _config.light;
    chart.highlightLast = true;
    _chart->setOptions(std::move(chart));
    _area->setCurrentIndex(2);
  }
}

}  // namespace tellumo::app

#include "moc_chart_modal_content.cpp"
