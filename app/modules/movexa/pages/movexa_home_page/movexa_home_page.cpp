/*
 * Builds the driver's home page and keeps its widgets in step with the page's fields. The
 * constructor sets up a stack with the first-load pane at index 0 and the scrolled content at
 * index 1, draws once and then starts the loaders. Later changes ask for a redraw through
 * scheduleRebuild, which leaves the timing to the RebuildSchedule; rebuild then picks the pane and
 * builds the whole content anew from the fields. One animation from 0 to 1, owned by the page and
 * not by the content, drives the entrance of the sections, and startEntrance lets it run only
 * once.
 */
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"

#include <QEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "modules/movexa/pages/movexa_home_page/dashboard_rules.h"
#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_home_page/home_data_rules.h"
#include "modules/movexa/pages/movexa_home_page/home_entrance.h"
#include "modules/movexa/pages/movexa_home_page/vehicle_loading_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/rebuild_schedule.h"
#include "shared/widgets/scrolled_page.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"

namespace tellumo::app {

namespace {

constexpr int kEntranceMs = 800;
int gEntranceMs = kEntranceMs;

// Each section's share of the entrance: later sections start later.
constexpr double kEntranceStagger = 0.08;
// The last section has index 5, so it starts at 5 × 0.08 = 0.40 and ends at 0.40 + 0.6 = 1.0, just
// as the animation does. A further section with index 6 would run past the end unless one of the
// two values shrinks.
constexpr double kEntranceSpan = 0.6;

}  // namespace

void MovexaHomePage::setEntranceDurationForTesting(int ms) {
  // Zero is kept and makes startEntrance jump to the end, while a negative value brings back the
  // 800 ms.
  gEntranceMs = ms >= 0 ? ms : kEntranceMs;
}

MovexaHomePage::MovexaHomePage(QWidget* parent) : QWidget(parent) {
  // Comes first because rebuild and scheduleRebuild use it without a null check.
  _rebuildSchedule = new RebuildSchedule(this, [this] { rebuild(); });
  setObjectName(QStringLiteral("movexa_home_page"));
  setAutoFillBackground(true);

  _contentAnimController = new QVariantAnimation(this);
  _contentAnimController->setStartValue(0.0);
  _contentAnimController->setEndValue(1.0);
  _contentAnimController->setDuration(std::max(1, gEntranceMs));

  _stack = new QStackedLayout(this);
  _stack->setContentsMargins(0, 0, 0, 0);
  _stack->addWidget(firstLoadPane(QStringLiteral("home_first_load"), this));

  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("home_scroll"));
  setUpPageScroll(_scroll);
  _stack->addWidget(_scroll);
  _refresh = new TellumoSliverRefreshControl(_scroll, [this] { return _refreshAllData(); });

  connect(&AppSettings::instance(), &AppSettings::changed, this, &MovexaHomePage::scheduleRebuild);
  // The chart period is set once the first frame is up.
  QTimer::singleShot(0, this, [this] {
    _selectedChartPeriod = QString::fromLatin1(home::kDefaultChartPeriod);
    scheduleRebuild();
  });
  _userName = home::welcomeUserName();
  // Needs the stack, the scroll area and the schedule from above. _isLoading starts out true, so
  // this call shows the first-load pane.
  rebuild();

  (void)_loadDeliveryStats();
  (void)_loadMonthlyData();
  (void)_loadDriverVehicles();
}

MovexaHomePage::~MovexaHomePage() {
  // Loaders still under way see the page gone through their QPointer.
  _contentAnimController->stop();
}

bool MovexaHomePage::hasLoadWarning() const {
  return home::hasLoadWarning(static_cast<int>(_vehicleSections.size()), _occupiedSectionIndices);
}

bool MovexaHomePage::light() const { return AppSettings::instance().isLightMode(this); }

const AppSettings& MovexaHomePage::settings() const { return AppSettings::instance(); }

const AppLocalizations& MovexaHomePage::l10n() const { return AppLocalizations::ofOrEnglish(this); }

void MovexaHomePage::scheduleRebuild() { _rebuildSchedule->request(); }

void MovexaHomePage::rebuildNow() { rebuild(); }

void MovexaHomePage::rebuild() {
  _rebuildSchedule->begin(light() ? QColor(Qt::white) : QColor(Qt::black));
  // While a refresh runs the content stays on screen, whatever _isLoading says.
  if (_isLoading && !_isRefreshing) {
    _stack->setCurrentIndex(0);
  } else {
    showScrolledContent(_stack, 1, _scroll, [this] { return _content = _buildContent(); });
    _cardsShown = true;
  }
  emit rebuilt();
}

void MovexaHomePage::startEntrance() {
  // Like a controller driven forward once: a later start finds it through.
  if (_entranceStarted) return;
  _entranceStarted = true;
  if (gEntranceMs <= 0) {
    // Moves the value straight to 1.0; the constructor gave the animation at least 1 ms, so there
    // is an end to jump to.
    _contentAnimController->setCurrentTime(_contentAnimController->duration());
    return;
  }
  _contentAnimController->setDuration(gEntranceMs);
  _contentAnimController->start();
}

QWidget* MovexaHomePage::_buildAnimatedContainer(QWidget* child, int index, bool slideFromRight) {
  const double start = kEntranceStagger * index;
  return new EntranceBox(child, _contentAnimController, start, kEntranceSpan,
                         slideFromRight ? 30.0 : -30.0);
}

QWidget* MovexaHomePage::_buildContent() {
  const bool isLight = light();
  const auto [page, column] =
      centredColumn(QStringLiteral("home_content"), 800, QMargins(24, 28, 24, 0), 24);

  column->addWidget(_buildAnimatedContainer(_buildWelcomeHeader(isLight), 0));
  // Not wrapped in an entrance here, so the indices go on from 0 to 1 across it.
  column->addWidget(_buildVehicleBlock(isLight));
  column->addWidget(_buildAnimatedContainer(_buildEarningsCard(isLight), 1));
  column->addWidget(_buildAnimatedContainer(_buildStatsGrid(isLight), 2));
  column->addWidget(_buildAnimatedContainer(_buildTruckVisualization(isLight), 3));
  column->addWidget(_buildAnimatedContainer(_buildFuelEmissionsSection(isLight), 4, true));
  column->addWidget(_buildAnimatedContainer(_buildPeriodStatistics(isLight), 5, true));
  column->addSpacing(100);
  // Takes up spare height, so that the sections are not stretched in a tall window.
  column->addStretch(1);
  return page;
}

}  // namespace tellumo::app

#include "moc_movexa_home_page.cpp"
