/*
 * Builds the desktop shell as one row: sidebar, resize handle, tab bar above the page area,
 * hairline and sheet panel. Clicks and drags arrive as signals or callbacks and change one of two
 * state objects, _tabs or _sidebar; _refresh or _applySidebar then pushes the new state to the
 * widgets. Theme, language and settings changes end in _refresh too. Both methods use the widgets
 * without checking them, so the constructor builds the interface before anything else can call
 * them. The panel width follows the window and is kept in _panelWidth, so a resize that leaves it
 * unchanged skips the panel update.
 */
#include "modules/business/pages/main_navigation/main_navigation_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <array>

#include "config/api_config.h"
#include "config/app_config.h"
#include "modules/business/pages/main_navigation/business_page_factory.h"
#include "modules/business/pages/main_navigation/desktop_page_area.h"
#include "modules/business/pages/main_navigation/desktop_tab_actions.h"
#include "modules/business/pages/main_navigation/desktop_tab_bar.h"
#include "modules/business/pages/main_navigation/shell_profile.h"
#include "modules/business/pages/main_navigation/sidebar_widgets.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_desktop_layout.h"

namespace tellumo::app {

namespace {

struct ShellPageGlyphs {
  QuillonGlyph outline;
  QuillonGlyph filled;
};

// Indexed by page, in the same order as the cases of shellPageLabel; a page moved in one place
// must move in the other, or icons and labels part ways. The sidebar takes both glyphs, the tabs
// only the filled one.
constexpr std::array<ShellPageGlyphs, business_pages::kPageCount> kShellPageGlyphs = {{
    {QuillonGlyph::House, QuillonGlyph::HouseFilled},
    {QuillonGlyph::CubeBox, QuillonGlyph::CubeBoxFilled},
    {QuillonGlyph::Document, QuillonGlyph::DocumentFilled},
    {QuillonGlyph::ChatBubble, QuillonGlyph::ChatBubbleFilled},
    {QuillonGlyph::Person, QuillonGlyph::PersonFilled},
}};

QString shellPageLabel(const AppLocalizations& l10n, int index) {
  // After clamping only 0 to 4 can arrive, so the default case is page 4 and whatever was clamped
  // down to it.
  switch (DesktopTabsModel::clampPage(index)) {
    case 0:
      return l10n.home();
    case 1:
      return l10n.products();
    case 2:
      return l10n.orders();
    case 3:
      return l10n.messages();
    default:
      return l10n.account();
  }
}

// A hairline of the desktop layout, one pixel wide.
class ShellHairline final : public QWidget {
 public:
  explicit ShellHairline(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), TellumoDesktopLayout::hairlineColor(this));
  }
};

}  // namespace

MainNavigationPage::MainNavigationPage(QWidget* parent)
    : QWidget(parent), _appSettings(&AppSettings::instance()) {
  setObjectName(QStringLiteral("main_navigation"));
  // Set before the interface is built, because the _refresh at the end of the build already reads
  // _isLight for the panel.
  _isLight = _appSettings->isLightMode(this);
  _buildMacOSSidebarInterface(_isLight);
  connect(_appSettings, &AppSettings::changed, this, &MainNavigationPage::_onSettingsChanged);

  _logoController = new QVariantAnimation(this);
  _logoController->setDuration(kLogoEntranceMs);
  _logoController->setStartValue(0.0);
  _logoController->setEndValue(1.0);
  connect(_logoController, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { _onLogoTick(v.toDouble()); });
  _sidebarItemsController = new QVariantAnimation(this);
  _sidebarItemsController->setDuration(kItemsEntranceMs);
  _sidebarItemsController->setStartValue(0.0);
  _sidebarItemsController->setEndValue(1.0);
  connect(_sidebarItemsController, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { _onItemsTick(v.toDouble()); });
  // Puts the logo and the entries in their starting state now, so that the first frame, drawn
  // before the animations start, does not show them fully arrived.
  _onLogoTick(0);
  _onItemsTick(0);
  // Both entrances run once, after the first frame; they are never reversed or restarted.
  QPointer self(this);
  // The callback may run after the page is gone; the QPointer is then null and nothing is started.
  FrameScheduler::addPostFrameCallback([self] {
    if (!self) return;
    self->_logoController->start();
    self->_sidebarItemsController->start();
  });
  FrameScheduler::requestFrame();

  _loadUserData();
}

// Cuts the link before the members are destroyed. QObject would drop it by itself only in its base
// destructor, after they are gone.
MainNavigationPage::~MainNavigationPage() { disconnect(_appSettings, nullptr, this, nullptr); }

void MainNavigationPage::_buildMacOSSidebarInterface(bool isLight) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  _sidebarView = new ShellSidebar(this);
  for (int i = 0; i < business_pages::kPageCount; ++i) {
    auto* entry = new ShellSidebarEntry(i, kShellPageGlyphs[i].outline, kShellPageGlyphs[i].filled);
    _sidebarView->addEntry(entry, [this, i] { _onBottomNavTapped(i); });
  }
  row->addWidget(_sidebarView);

  _handle = new ShellResizeHandle(this);
  // Clicks and drags change only _sidebar, which decides the width and whether the sidebar counts
  // as wide. Each handler must call _applySidebar afterwards, or the view keeps its old width.
  connect(_handle, &ShellResizeHandle::clicked, this, [this] {
    _sidebar.tap();
    _applySidebar();
  });
  connect(_handle, &ShellResizeHandle::dragUpdated, this, [this](double dx) {
    _sidebar.dragBy(dx);
    _applySidebar();
  });
  connect(_handle, &ShellResizeHandle::dragEnded, this, [this] {
    _sidebar.endDrag();
    _applySidebar();
  });
  row->addWidget(_handle);

  auto* main = new QWidget(this);
  main->setObjectName(QStringLiteral("shell_main_area"));
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _tabBar = new DesktopTabBar(main);
  connect(_tabBar, &DesktopTabBar::openRequested, this, &MainNavigationPage::_openDesktopTab);
  connect(_tabBar, &DesktopTabBar::closeRequested, this, &MainNavigationPage::_closeDesktopTab);
  connect(_tabBar, &DesktopTabBar::actionsRequested, this,
          [this](int position) { _showDesktopTabActions(position, _isLight); });
  connect(_tabBar, &DesktopTabBar::addRequested, this, [this] {
    _tabs.addTab();
    _refresh();
  });
  connect(_tabBar, &DesktopTabBar::splitRequested, this, &MainNavigationPage::_startDesktopSplit);
  column->addWidget(_tabBar);
  _pageArea = new DesktopPageArea(&MainNavigationPage::_buildDesktopPageByIndex, main);
  // The ratio matters to the page area alone, so a divider move syncs just that and spares the
  // full _refresh on each step of the drag.
  connect(_pageArea, &DesktopPageArea::dividerDragged, this, [this](double delta, double width) {
    _tabs.dragDivider(delta, width);
    _pageArea->sync(_tabs);
  });
  column->addWidget(_pageArea, 1);
  row->addWidget(main, 1);

  row->addWidget(new ShellHairline(this));
  // A first value from the window as it is during construction; showEvent and resizeEvent correct
  // it once the real window width is known.
  _panelWidth = _desktopRightPanelWidth(this);
  _panel = QuillonBottomSheet::buildDesktopPanelHost(!isLight, _panelWidth, this);
  row->addWidget(_panel);

  _applySidebar();
  _refresh();
}

void MainNavigationPage::_applySidebar() {
  _sidebarView->setTargetWidth(_sidebar.width);
  _sidebarView->setWide(_sidebar.wide());
}

// Brings every part that depends on the tabs, theme, language or profile up to date from the
// current state. It changes no tab state itself, so calling it once too often costs only work,
// while leaving it out after a change to _tabs leaves the old tabs and pages on screen.
void MainNavigationPage::_refresh() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  for (ShellSidebarEntry* entry : _sidebarView->entries()) {
    entry->setLabel(shellPageLabel(l10n, entry->index()));
    entry->setSelected(entry->index() == _tabs.currentIndex);
    entry->update();
  }
  _refreshProfile();
  _tabBar->sync(
      _tabs, [this](int page) { return _getDesktopTabLabel(page); },
      &MainNavigationPage::_getDesktopTabIcon);
  _pageArea->sync(_tabs);

  const int width = _desktopRightPanelWidth(this);
  QuillonBottomSheet::updateDesktopPanelHost(_panel, !_isLight, width);
  _panelWidth = width;
  update();
}

void MainNavigationPage::_refreshProfile() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Until user data is there, an empty Json stands in, so the profile row can be filled during
  // construction as well.
  const Json profile = _userData.value_or(Json());
  const std::optional<QString>& sessionName = _appSettings->userName();
  const shell_profile::Avatar avatar = shell_profile::avatarOf(profile);
  const QString url =
      avatar.kind == shell_profile::Avatar::Kind::Network ? _getImageUrl(avatar.path) : QString();
  // "Business" has no entry of its own: the English text is its key.
  _sidebarView->profile()->setProfile(
      shell_profile::handleLine(profile, sessionName, l10n.tr(QStringLiteral("Business"))),
      shell_profile::businessLine(profile, l10n.business()), shell_profile::initialOf(sessionName),
      avatar, url);
}

void MainNavigationPage::_onSettingsChanged() {
  // Must come before _refresh, which hands _isLight to the panel.
  _isLight = _appSettings->isLightMode(this);
  _refresh();
  // The pages hosted here draw from the same settings: a currency or language change shows now.
  for (QWidget* page : {_pageArea->singlePage(), _pageArea->leftPage(), _pageArea->rightPage()}) {
    // Any of the three can be null, depending on what the page area shows.
    if (page) page->update();
  }
}

void MainNavigationPage::_watchLocalization() {
  LocalizationScope::follow(this, _scope, [this] { _onSettingsChanged(); });
}

void MainNavigationPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The root applies a theme after the settings have told everyone; follow its palette too.
  if (event->type() == QEvent::PaletteChange) _onSettingsChanged();
  // The localization scope is looked up from where the page sits in the widget tree, so a new
  // parent can mean another scope. showEvent looks again, which also covers a move of some widget
  // further up, since that sends this page no ParentChange.
  if (event->type() == QEvent::ParentChange) _watchLocalization();
}

void MainNavigationPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _watchLocalization();
  // The window may have changed, or been replaced by another, since the width was last taken.
  // _refresh stores the new width, so the next show skips this.
  if (_desktopRightPanelWidth(this) != _panelWidth) _refresh();
}

void MainNavigationPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int width = _desktopRightPanelWidth(this);
  // Between the limits the width moves with the window, but from 1700 upwards it stays 680 and
  // most resizes end here.
  if (width == _panelWidth) return;
  _panelWidth = width;
  QuillonBottomSheet::updateDesktopPanelHost(_panel, !_isLight, width);
}

void MainNavigationPage::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), QuillonTheme::surfaceColor(this));
}

void MainNavigationPage::_onLogoTick(double value) {
  // OutBack overshoots: the scale climbs from 0.8, briefly passes 1 and settles there. Opacity
  // uses OutQuad, which stays within 0 and 1; halfway through it is already 0.75.
  const double scale = 0.8 + 0.2 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(value);
  const double opacity = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(value);
  _sidebarView->logo()->setEntrance(scale, opacity);
}

void MainNavigationPage::_onItemsTick(double value) {
  const QEasingCurve curve(QEasingCurve::OutCubic);
  for (ShellSidebarEntry* entry : _sidebarView->entries()) {
    // Staggers the entries: each one starts 0.1 after the one before and takes 0.4 of the whole
    // run. At value 0.3, entry 1 is at (0.3 - 0.1) / 0.4 = 0.5, which OutCubic turns into 0.875,
    // while entry 3 is just starting. Entry 4 finishes at 0.8. The clamp holds entries at 0 before
    // their turn and at 1 after it.
    const double p = std::clamp((value - 0.1 * entry->index()) / 0.4, 0.0, 1.0);
    entry->setEntrance(curve.valueForProgress(p));
  }
}

void MainNavigationPage::_onBottomNavTapped(int index) {
  _tabs.onBottomNavTapped(index);
  _refresh();
}

void MainNavigationPage::_openDesktopTab(int position) {
  _tabs.openTab(position);
  _refresh();
}

void MainNavigationPage::_closeDesktopTab(int position) {
  _tabs.closeTab(position);
  _refresh();
}

void MainNavigationPage::_startDesktopSplit(int dragged, int target) {
  _tabs.startSplit(dragged, target);
  _refresh();
}

int MainNavigationPage::_firstOtherDesktopTabIndex(int position) const {
  return _tabs.firstOtherTab(position);
}

void MainNavigationPage::_showDesktopTabActions(int position, bool isLight) {
  QPointer self(this);
  using Action = DesktopTabActionsSheet::Action;
  auto* sheet = new DesktopTabActionsSheet(
      _tabs.split, _tabs.tabs.size() > 1, [self, position](Action action) {
        // The sheet keeps this callback and may outlive the page, so the page is reached through
        // the QPointer only.
        if (!self) return;
        switch (action) {
          case Action::Open:
            // Open and Close go through methods that refresh by themselves, hence the return. The
            // split actions change the model directly and break out to the shared _refresh below.
            self->_openDesktopTab(position);
            return;
          case Action::SplitLeft:
          case Action::SplitRight:
            self->_tabs.splitFromMenu(position, action == Action::SplitLeft);
            break;
          case Action::ExitSplit:
            self->_tabs.exitSplit();
            break;
          case Action::Close:
            self->_closeDesktopTab(position);
            return;
        }
        self->_refresh();
      });
  // Without a colour of its own the panel gives the tab white in light mode and its black in dark
  // mode, and keeps doing so when the theme changes while the menu is open.
  Q_UNUSED(isLight);
  // Not awaited: every row acts on its own, after closing the sheet.
  (void)QuillonBottomSheet::show(sheet, this);
}

QWidget* MainNavigationPage::_buildDesktopPageByIndex(int index) {
  return business_pages::create(index);
}

QuillonGlyph MainNavigationPage::_getDesktopTabIcon(int index) {
  // Clamped because the array is indexed unchecked: 7 would read past its end, and gives page 4
  // instead.
  return kShellPageGlyphs[DesktopTabsModel::clampPage(index)].filled;
}

QString MainNavigationPage::_getDesktopTabLabel(int index) const {
  return shellPageLabel(AppLocalizations::ofOrEnglish(this), index);
}

QString MainNavigationPage::_getImageUrl(const QString& path) {
  return shell_profile::imageUrl(path, AppConfig::current().developmentHost, ApiConfig::baseUrl());
}

int MainNavigationPage::_desktopRightPanelWidth(const QWidget* context) {
  const QWidget* top = context ? context->window() : nullptr;
  // Without a context the width is that of a 1400 wide window, 560. A widget with no parent is its
  // own window, so its own width counts.
  return DesktopTabsModel::rightPanelWidth(top ? top->width() : 1400);
}

}  // namespace tellumo::app

#include "moc_main_navigation_page.cpp"
