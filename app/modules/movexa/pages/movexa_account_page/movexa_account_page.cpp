/*
 * Builds the account tab and keeps the visible pane in step with the page's state. Most state
 * changes end in scheduleRebuild(), and rebuild() then chooses between the loading pane, the
 * unavailable text and a freshly built column of sections. One shared animation drives the
 * entrance of the sections, and a second one carries the header's visibility. Section builders,
 * the mileage load and the openers live in process-wide registries, so they have to be registered
 * before a page needs them. presentSheet() wraps a sheet with the header and notifier changes its
 * frame calls for, and undoes them afterwards.
 */
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"

#include <QEvent>
#include <QHash>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <map>

#include "modules/movexa/pages/movexa_account_page/account_rules.h"
#include "modules/movexa/pages/movexa_account_page/carbon/carbon_footprint_modal.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_modal.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_management_modal.h"
#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_home_page/home_entrance.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/rebuild_schedule.h"
#include "shared/widgets/scrolled_page.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"

namespace tellumo::app {

namespace {

constexpr int kAccountEntranceMs = 800;
constexpr int kAccountEntranceDelayMs = 150;
constexpr int kAccountHeaderMs = 300;
// Read only when a page is constructed, so changing it does not affect a page that already exists.
int gAccountEntranceMs = kAccountEntranceMs;

// A function-local static is constructed on first use, so a registration made during static
// initialisation elsewhere still finds a live map.
std::map<MovexaAccountPage::Slot, MovexaAccountPage::SectionBuilder>& accountSlots() {
  static std::map<MovexaAccountPage::Slot, MovexaAccountPage::SectionBuilder> builders;
  return builders;
}

MovexaAccountPage::PageLoad& accountMileageLoad() {
  static MovexaAccountPage::PageLoad load;
  return load;
}

QHash<QString, std::function<void(MovexaAccountPage&)>>& accountOpeners() {
  static QHash<QString, std::function<void(MovexaAccountPage&)>> openers;
  return openers;
}

}  // namespace

// Replaces an earlier builder for the same slot. Pages already on screen pick it up at their next
// rebuild, since nothing here asks for one.
void MovexaAccountPage::setSectionBuilder(Slot slot, SectionBuilder builder) {
  accountSlots()[slot] = std::move(builder);
}

void MovexaAccountPage::setMileageLoad(PageLoad load) { accountMileageLoad() = std::move(load); }

const MovexaAccountPage::PageLoad& MovexaAccountPage::mileageLoad() { return accountMileageLoad(); }

void MovexaAccountPage::setOpener(const QString& name,
                                  std::function<void(MovexaAccountPage&)> opener) {
  accountOpeners()[name] = std::move(opener);
}

// Looks the name up with constFind, because operator[] would insert an empty entry for an unknown
// name. Unknown names and empty functions are passed over.
void MovexaAccountPage::runOpener(const QString& name) {
  const auto it = accountOpeners().constFind(name);
  if (it != accountOpeners().constEnd() && *it) (*it)(*this);
}

// A negative value restores the 800 ms default, while 0 makes the entrance jump straight to its
// end.
void MovexaAccountPage::setEntranceDurationForTesting(int ms) {
  gAccountEntranceMs = ms >= 0 ? ms : kAccountEntranceMs;
}

MovexaAccountPage::MovexaAccountPage(QWidget* parent) : QWidget(parent) {
  // Created first, because every scheduleRebuild() dereferences it.
  _rebuildSchedule = new RebuildSchedule(this, [this] { rebuild(); });
  setObjectName(QStringLiteral("movexa_account_page"));
  setAutoFillBackground(true);
  installVehicleManagement();
  installCarbonFootprint();
  installProfileSheets();

  _contentAnimController = new QVariantAnimation(this);
  _contentAnimController->setStartValue(0.0);
  _contentAnimController->setEndValue(1.0);
  // With 0 ms the duration is still 1, so the jump in the timer below moves currentTime() above 0
  // and contentEntranceStarted() reports true.
  _contentAnimController->setDuration(std::max(1, gAccountEntranceMs));
  _headerVisibility = new QVariantAnimation(this);
  _headerVisibility->setDuration(kAccountHeaderMs);
  _headerVisibility->setEasingCurve(QEasingCurve::InOutCubic);
  // Both ends are 1.0, so headerVisibility() reads as fully shown before any hide or show has run.
  _headerVisibility->setStartValue(1.0);
  _headerVisibility->setEndValue(1.0);

  _stack = new QStackedLayout(this);
  _stack->setContentsMargins(0, 0, 0, 0);
  // The order of the addWidget calls fixes the indexes rebuild() relies on: 0 is the first-load
  // pane, 1 the unavailable text, 2 the scroll area.
  _stack->addWidget(firstLoadPane(QStringLiteral("account_first_load"), this));

  auto* empty = new driverui::Text(l10n().unableToLoadAccountData(), 16, 500, Qt::gray, this);
  empty->setObjectName(QStringLiteral("account_unavailable"));
  empty->setAlignment(Qt::AlignCenter);
  _stack->addWidget(empty);

  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("account_scroll"));
  setUpPageScroll(_scroll);
  _stack->addWidget(_scroll);
  _refresh = new TellumoSliverRefreshControl(_scroll, [this] { return _refreshAllData(); });

  connect(&AppSettings::instance(), &AppSettings::changed, this,
          &MovexaAccountPage::scheduleRebuild);
  // The group buttons hide while any sheet of the driver side is open.
  _sheetListener = bottomSheetOpenNotifier().addListener([this] { scheduleRebuild(); }, this);
  // Runs directly rather than through the schedule, so a pane is chosen before the loads below
  // begin. _isLoading starts as true, which selects pane 0.
  rebuild();

  // The entrance runs on its own clock: a slow profile load finds it through.
  QTimer::singleShot(gAccountEntranceMs > 0 ? kAccountEntranceDelayMs : 0, this, [this] {
    if (gAccountEntranceMs <= 0) {
      _contentAnimController->setCurrentTime(_contentAnimController->duration());
      return;
    }
    _contentAnimController->start();
  });

  (void)_loadUserData();
  (void)_loadWaitingChargeCredits();
  (void)_loadReviews();
}

// The notifier is shared and outlives the page, so the listener is removed by its id. Both
// animations stop while the page's child widgets still exist.
MovexaAccountPage::~MovexaAccountPage() {
  bottomSheetOpenNotifier().removeListener(_sheetListener);
  _contentAnimController->stop();
  _headerVisibility->stop();
}

// The time check covers a finished run: after 800 ms the state is Stopped but currentTime() is
// 800. During the initial delay both tests are false.
bool MovexaAccountPage::contentEntranceStarted() const {
  return _contentAnimController->state() == QAbstractAnimation::Running ||
         _contentAnimController->currentTime() > 0;
}

// Installs a new map instead of writing into the old one. A holder of the earlier accountMap()
// pointer keeps that old map alive, and its later changes no longer reach this page.
void MovexaAccountPage::setAccountMap(Json map) {
  _userData = std::make_shared<Json>(std::move(map));
  scheduleRebuild();
}

double MovexaAccountPage::headerVisibility() const {
  return _headerVisibility->currentValue().toDouble();
}

void MovexaAccountPage::_hideHeader() {
  if (_isHeaderHidden) return;
  _isHeaderHidden = true;
  _headerVisibility->stop();
  // The current value is read before either end changes, because it is interpolated between them.
  // Starting from it avoids a jump: a hide interrupted at 0.4 is followed by a show running from
  // 0.4 to 1.0.
  _headerVisibility->setStartValue(headerVisibility());
  _headerVisibility->setEndValue(0.0);
  _headerVisibility->start();
  scheduleRebuild();
}

void MovexaAccountPage::_showHeader() {
  if (!_isHeaderHidden) return;
  _isHeaderHidden = false;
  _headerVisibility->stop();
  _headerVisibility->setStartValue(headerVisibility());
  _headerVisibility->setEndValue(1.0);
  _headerVisibility->start();
  scheduleRebuild();
}

QCoro::Task<Json> MovexaAccountPage::presentSheet(QWidget* content, Frame frame) {
  QPointer self(this);
  // full sets the sheet flag and hides the header, groupEntry sets the flag and hides the dock,
  // chat sets only the flag, headerOnly touches only the header, and none changes nothing.
  const bool flag = frame == Frame::full || frame == Frame::groupEntry || frame == Frame::chat;
  const bool header = frame == Frame::full || frame == Frame::headerOnly;
  const bool dock = frame == Frame::groupEntry;
  if (flag) bottomSheetOpenNotifier().setValue(true);
  if (dock) hideDockNotifier().setValue(true);
  if (header) _hideHeader();
  // The coroutine is suspended here until the sheet closes. The page may be destroyed meanwhile,
  // so members are used afterwards only behind the self check.
  const Json result = co_await QuillonBottomSheet::show(content, this);
  // The notifiers outlive the page: they are put back even when it has gone.
  if (flag) bottomSheetOpenNotifier().setValue(false);
  if (dock) hideDockNotifier().setValue(false);
  if (self && header) _showHeader();
  co_return result;
}

bool MovexaAccountPage::light() const { return AppSettings::instance().isLightMode(this); }

const AppLocalizations& MovexaAccountPage::l10n() const {
  return AppLocalizations::ofOrEnglish(this);
}

void MovexaAccountPage::scheduleRebuild() { _rebuildSchedule->request(); }

void MovexaAccountPage::rebuildNow() { rebuild(); }

void MovexaAccountPage::rebuild() {
  const bool isLight = light();
  _rebuildSchedule->begin(isLight ? QColor(Qt::white) : QColor(Qt::black));
  // A refresh does not bring the loading pane back, so the content stays visible under the
  // pull-to-refresh.
  if (_isLoading && !_isRefreshing) {
    _stack->setCurrentIndex(0);
  } else if (!_userData) {
    // The cast is valid only while the constructor adds the Text as the second pane. Its colour is
    // set here because the theme can change after construction.
    auto* empty = static_cast<driverui::Text*>(_stack->widget(1));
    empty->setColor(driverui::tint(isLight, 0.6));
    _stack->setCurrentIndex(1);
  } else {
    showScrolledContent(_stack, 2, _scroll, [this] { return _content = _buildContent(); });
  }
  emit rebuilt();
}

// Each rebuild makes new boxes on the same controller, which is not restarted, so a rebuild in
// mid-entrance does not replay it. The offset is 30 from below and -30 from above.
QWidget* MovexaAccountPage::_buildAnimatedSection(QWidget* section, int index, bool fromBelow) {
  return new EntranceBox(section, _contentAnimController, account::entranceStart(index),
                         account::entranceSpan(index), fromBelow ? 30.0 : -30.0);
}

// A missing builder, an empty one or a null result all give a plain empty widget, so the caller
// always has something to wrap and add.
QWidget* MovexaAccountPage::buildSlot(Slot slot, bool light) {
  const auto it = accountSlots().find(slot);
  QWidget* section = it != accountSlots().end() && it->second ? it->second(*this, light) : nullptr;
  return section ? section : new QWidget();
}

QWidget* MovexaAccountPage::_buildContent() {
  const bool isLight = light();
  const auto [page, column] =
      centredColumn(QStringLiteral("account_content"), 800, QMargins(20, 24, 20, 0), 20);

  column->addWidget(_buildAnimatedSection(_buildProfileSummary(isLight), 0, false));
  column->addWidget(_buildAnimatedSection(_buildEarningsDashboard(isLight), 1, true));
  column->addWidget(_buildAnimatedSection(_buildReviewsSection(isLight), 2, false));
  column->addWidget(_buildAnimatedSection(_buildGroupsSection(isLight), 3, true));
  column->addWidget(_buildAnimatedSection(_buildBankDetailsSection(isLight), 4, false));
  column->addWidget(_buildAnimatedSection(_buildPersonalInfoSection(isLight), 5, true));
  column->addWidget(_buildAnimatedSection(_buildAddressInfoSection(isLight), 6, false));
  // The number is the entrance index, not the row: this eighth section passes 8, and 7 is not used
  // in this column.
  column->addWidget(_buildAnimatedSection(buildSlot(Slot::carbon, isLight), 8, false));
  column->addWidget(_buildAnimatedSection(_buildAccountManagementSection(isLight), 9, false));
  column->addWidget(_buildAnimatedSection(_buildAppSettingsSection(isLight), 10, true));
  column->addSpacing(24);
  column->addWidget(_buildAnimatedSection(_buildSignOutRow(isLight), 11, false));
  column->addSpacing(24);
  column->addSpacing(80);
  // Takes up leftover height, so short content stays at the top instead of spreading out.
  column->addStretch(1);
  return page;
}

}  // namespace tellumo::app

#include "moc_movexa_account_page.cpp"
