/*
 * Runs the business home page: it loads the dashboard figures, keeps the last good set and
 * rebuilds the view from it. A load starts on creation, on a pull to refresh and on a change of
 * period, and fetches statistics, followers and top products side by side. Loads may overlap, so
 * each takes a sequence number and only the newest may store its result. Changes of settings,
 * palette, translation or compact width rebuild the view without a new load. The chart sheet
 * fetches its own series and reports the chosen span back to the page.
 */
#include "modules/business/pages/business_home_page/business_home_page.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "modules/business/pages/business_home_page/chart_modal_content.h"
#include "modules/business/pages/business_home_page/period_selection_sheet.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/utils/clock.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

constexpr int kHomeChartTimeoutMs = 10000;

// Holds the timeout set for tests; zero means none is set and the normal limit applies.
int& homeChartTimeoutOverride() {
  static int ms = 0;
  return ms;
}

// Common start for the page's requests, so that the stored token is applied in the same way to
// each of them.
ApiRequest homeGet(const QString& path, const std::optional<QString>& token) {
  ApiRequest request;
  request.path = path;
  StoredToken::apply(request, token);
  return request;
}

}  // namespace

BusinessHomePage::BusinessHomePage(QWidget* parent)
    : QWidget(parent),
      _appSettings(&AppSettings::instance()),
      _stack(new QStackedWidget(this)),
      _spinner(new TellumoLoadingIndicator(80)),
      _scroll(new QScrollArea()) {
  setObjectName(QStringLiteral("business_home_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_stack);

  // The spinner and the scroll area are made without a parent and get their place in the stack
  // here and below.
  addSpinnerPage(_stack, _spinner);

  _scroll->setObjectName(QStringLiteral("home_scroll"));
  setUpPageScroll(_scroll);
  // The thumb stays in sight, as desktop lists show it.
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  _stack->addWidget(_scroll);
  // The control gets the load's task back, not just a trigger, so it has something to tell it when
  // the load is over.
  _refresh = new TellumoSliverRefreshControl(_scroll, [this] { return _loadDashboardData(); });

  connect(_appSettings, &AppSettings::changed, this, &BusinessHomePage::_rebuild);
  QPointer self(this);
  // The default chart label is a translated text looked up through this widget, so it is read
  // after the first frame and not during construction.
  FrameScheduler::addPostFrameCallback([self] {
    if (!self) return;
    self->_chartPeriodLabel = AppLocalizations::ofOrEnglish(self).sevenDays();
  });
  FrameScheduler::requestFrame();
  // The view is built once before any data is there; the load then runs on its own and is not
  // awaited.
  _rebuild();
  _loadDashboardData();
}

// Cuts the settings signal before the members are destroyed, so a change cannot start a rebuild on
// a half-destroyed page.
BusinessHomePage::~BusinessHomePage() { disconnect(_appSettings, nullptr, this, nullptr); }

void BusinessHomePage::setChartTimeoutForTesting(int ms) { homeChartTimeoutOverride() = ms; }

QCoro::Task<std::optional<QString>> BusinessHomePage::_getStoredToken() {
  const std::optional<QString> token = co_await StoredToken::read();
  co_return token;
}

// While the page lives, a load ends either as dropped or as finished, and only a finished one
// stores figures, clears the loading flags and emits loadFinished.
QCoro::Task<void> BusinessHomePage::_loadDashboardData() {
  QPointer self(this);
  // If load 1 is still waiting when a new period starts load 2, load 1 later finds 1 against 2 and
  // drops its replies, whichever of the two ends first.
  const quint64 seq = ++_loadSeq;
  ++_loadsStarted;
  // Copied because _selectedPeriod can change while the load is suspended.
  const QString period = _selectedPeriod;
  consoleLine(QStringLiteral("📊 Loading dashboard data for period: %1...").arg(period));
  // Only loads before the first finished one raise the loading flag. Later ones leave the present
  // figures in view while they wait.
  if (_isFirstLoad && !_isLoading) {
    _isLoading = true;
    _rebuild();
  }

  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;

  ApiRequest statsRequest = homeGet(QStringLiteral("/api/business/stats"), token);
  // The dates go only to the statistics request, and only if the period yields a range; followers
  // and top products are fetched without a period.
  if (const auto range = dashboard::statsRange(period, Clock::now())) {
    statsRequest.query.addQueryItem(QStringLiteral("startDate"), range->start);
    statsRequest.query.addQueryItem(QStringLiteral("endDate"), range->end);
  }
  ApiRequest followersRequest = homeGet(QStringLiteral("/api/business/followers"), token);
  ApiRequest topRequest = homeGet(QStringLiteral("/api/business/products/top"), token);
  // All three are under way before the first is awaited.
  QCoro::Task<ApiResponse> statsTask = ApiClient::send(std::move(statsRequest));
  QCoro::Task<ApiResponse> followersTask = ApiClient::send(std::move(followersRequest));
  QCoro::Task<ApiResponse> topTask = ApiClient::send(std::move(topRequest));
  const ApiResponse stats = co_await statsTask;
  if (!self) co_return;
  const ApiResponse followers = co_await followersTask;
  if (!self) co_return;
  const ApiResponse top = co_await topTask;
  if (!self) co_return;

  // A newer load is under way: its replies are the ones that count.
  if (seq != _loadSeq) {
    // _isLoading is left as it is, because the newer load will clear it.
    ++_loadsDropped;
    co_return;
  }
  // The present figures go in with the three replies, and the result holds the full set that
  // replaces them.
  const dashboard::LoadResult result = dashboard::applyReplies(stats, followers, top, _figures);
  if (result.outcome == dashboard::LoadOutcome::Unauthorized) {
    // The figures are left alone in this case. The flags below are still cleared, so the page does
    // not stay in its loading state after an expired session.
    co_await _handleUnauthorized();
    if (!self) co_return;
  } else {
    for (const QString& line : result.log) consoleLine(line);
    _figures = result.figures;
  }
  _isLoading = false;
  _isFirstLoad = false;
  ++_loadsFinished;
  _rebuild();
  // Emitted after the rebuild, so listeners find the new state, and last, so nothing here touches
  // the page after they have run.
  emit loadFinished();
}

QCoro::Task<void> BusinessHomePage::_handleUnauthorized() {
  QPointer self(this);
  // A failure to remove it changes nothing for the page.
  const bool removed = co_await StoredToken::remove();
  // Marks the result as deliberately ignored, which keeps the compiler quiet about an unused
  // value.
  Q_UNUSED(removed);
  if (!self) co_return;
  TopNotification::error(this,
                         AppLocalizations::ofOrEnglish(this).sessionExpiredPleaseSignInAgain());
}

// Both texts are taken by value because the coroutine can outlast the caller's strings. It uses no
// field of the page, and the reply goes to chartSeries whatever its status, which makes the series
// out of it.
QCoro::Task<std::vector<double>> BusinessHomePage::_fetchChartData(QString metric,
                                                                   QString periodKey) {
  const std::optional<QString> token = co_await _getStoredToken();
  ApiRequest request = homeGet(QStringLiteral("/api/business/analytics/chart"), token);
  request.query.addQueryItem(QStringLiteral("metric"), metric);
  request.query.addQueryItem(QStringLiteral("period"), periodKey);
  // A positive test value wins over the normal 10000 milliseconds.
  request.timeoutMs =
      homeChartTimeoutOverride() > 0 ? homeChartTimeoutOverride() : kHomeChartTimeoutMs;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  co_return dashboard::chartSeries(reply);
}

QString BusinessHomePage::_getPeriodLabel(const QString& key) const {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (key == QLatin1String("this-month")) return l10n.thisMonth();
  if (key == QLatin1String("last-month")) return l10n.lastMonth();
  if (key == QLatin1String("last-3-months")) return l10n.lastThreeMonths();
  if (key == QLatin1String("this-year")) return l10n.thisYear();
  if (key == QLatin1String("last-year")) return l10n.lastYear();
  // Any key not listed above, an empty one included, is labelled as all time.
  return l10n.allTime();
}

// Titles are translated texts, so the labels for orders and followers in the current language are
// passed along for comparison.
QString BusinessHomePage::_titleToMetric(const QString& title) const {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  return dashboard::metricForTitle(title, l10n.orders(), l10n.followers());
}

QStringList BusinessHomePage::chartPeriodLabels() const {
  return ChartModalContent::spanLabels(AppLocalizations::ofOrEnglish(this));
}

// The label is matched against the list the chart sheet offers, so both sides must use the same
// language.
QString BusinessHomePage::_periodLabelToApiKey(const QString& label) const {
  return dashboard::chartKeyForLabel(label, chartPeriodLabels());
}

qint64 BusinessHomePage::count(const char* key) const {
  return dashboard::countOf(_figures.stats.value(key, Json()));
}

double BusinessHomePage::totalRevenue() const {
  const Json value = _figures.stats.value("total_revenue", Json());
  // A missing or non-numeric total counts as 0.
  return value.is_number() ? value.get<double>() : 0.0;
}

void BusinessHomePage::selectPeriod(const QString& key) {
  _selectedPeriod = key;
  // Rebuilt at once so the new choice shows, with the old figures until the load started next has
  // finished.
  _rebuild();
  _loadDashboardData();
}

void BusinessHomePage::_showPeriodSelectionModal() {
  // The sheet's callback may come after the page is gone, so it goes through a guarded pointer.
  QPointer self(this);
  auto* sheet = new PeriodSelectionSheet(_selectedPeriod, [self](const QString& key) {
    if (self) self->selectPeriod(key);
  });
  // Not awaited: choosing an option closes the sheet and loads.
  (void)QuillonBottomSheet::show(sheet, this);
}

void BusinessHomePage::_showChartModal(const QString& title, qint64 value, bool isLight) {
  QPointer self(this);
  ChartModalContent::Config config;
  config.title = title;
  config.value = value;
  config.light = isLight;
  config.metric = _titleToMetric(title);
  // The span chosen last is handed in again, so reopening the chart, for any figure, starts where
  // the seller left it.
  config.initialPeriodLabel = _chartPeriodLabel;
  config.fetch = &BusinessHomePage::_fetchChartData;
  config.onPeriodChanged = [self](const QString& label) {
    if (!self) return;
    self->_chartPeriodLabel = label;
    self->_rebuild();
  };
  (void)QuillonBottomSheet::show(new ChartModalContent(std::move(config)), this);
}

void BusinessHomePage::_watchLocalization() {
  LocalizationScope::follow(this, _scope, [this] { _rebuild(); });
}

void BusinessHomePage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The translation in force depends on where the page sits in the widget tree, so the scope is
  // looked up again after a move to another parent, and also on each show.
  if (event->type() == QEvent::ParentChange) _watchLocalization();
  // The cards take their fills from the theme when they are built.
  if (event->type() == QEvent::PaletteChange) _rebuild();
}

bool BusinessHomePage::isCompact() const { return width() < 560; }

void BusinessHomePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds only when the 560 limit is crossed. With _builtCompact false, shrinking from 700 to
  // 600 does nothing, while going on to 559 rebuilds.
  if (isCompact() != _builtCompact) _rebuild();
}

void BusinessHomePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _watchLocalization();
}

}  // namespace tellumo::app

#include "moc_business_home_page.cpp"
