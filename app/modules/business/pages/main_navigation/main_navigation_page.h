#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/business/pages/main_navigation/business_shell_navigation.h"
#include "modules/business/pages/main_navigation/desktop_tabs_model.h"
#include "shared/utils/sidebar_geometry.h"
#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

class QVariantAnimation;

namespace tellumo::app {

class AppSettings;
class DesktopPageArea;
class DesktopTabBar;
class LocalizationScope;
class ShellSidebar;
class ShellResizeHandle;

// The seller's root view after sign-in, a desktop frame from left to right: the sidebar (logo,
// the five pages, the profile block), its resize handle, the main area (tab bar over one page or
// two side by side) and the sheet panel, in which every sheet of the seller side opens as a tab.
// Nothing of its layout is stored: each shell starts with a 260 px sidebar and one Home tab.
class MainNavigationPage final : public QWidget, public BusinessShellNavigation {
  Q_OBJECT

 public:
  static constexpr int kLogoEntranceMs = 800;
  static constexpr int kItemsEntranceMs = 600;

  explicit MainNavigationPage(QWidget* parent = nullptr);
  ~MainNavigationPage() override;

  // The page switch: what a click on a sidebar entry does.
  void _onBottomNavTapped(int index) override;

  void _openDesktopTab(int position);
  void _closeDesktopTab(int position);
  void _showDesktopTabActions(int position, bool isLight);
  void _startDesktopSplit(int dragged, int target);
  [[nodiscard]] int _firstOtherDesktopTabIndex(int position) const;

  // A new page for `index` (clamped to 0..4).
  [[nodiscard]] static QWidget* _buildDesktopPageByIndex(int index);
  [[nodiscard]] static QuillonGlyph _getDesktopTabIcon(int index);
  [[nodiscard]] QString _getDesktopTabLabel(int index) const;
  [[nodiscard]] static QString _getImageUrl(const QString& path);
  [[nodiscard]] static int _desktopRightPanelWidth(const QWidget* context);

  [[nodiscard]] const DesktopTabsModel& tabs() const { return _tabs; }
  [[nodiscard]] const SidebarGeometry& sidebarModel() const { return _sidebar; }
  [[nodiscard]] int currentIndex() const { return _tabs.currentIndex; }
  // The seller's profile as the profile request returned it; none until it did.
  [[nodiscard]] const std::optional<Json>& userData() const { return _userData; }
  [[nodiscard]] bool isUserDataLoading() const { return _loadingUserData; }

  [[nodiscard]] ShellSidebar* sidebarView() const { return _sidebarView; }
  [[nodiscard]] ShellResizeHandle* resizeHandle() const { return _handle; }
  [[nodiscard]] DesktopTabBar* tabBar() const { return _tabBar; }
  [[nodiscard]] DesktopPageArea* pageArea() const { return _pageArea; }
  [[nodiscard]] QWidget* panelBox() const { return _panel; }
  [[nodiscard]] QVariantAnimation* logoController() const { return _logoController; }
  [[nodiscard]] QVariantAnimation* sidebarItemsController() const {
    return _sidebarItemsController;
  }

 signals:
  // The profile load has ended, whether it applied anything or not.
  void userDataLoadFinished();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> _loadUserData();
  void _onSettingsChanged();
  void _buildMacOSSidebarInterface(bool isLight);
  void _applySidebar();
  void _refresh();
  void _refreshProfile();
  void _onLogoTick(double value);
  void _onItemsTick(double value);
  void _watchLocalization();

  AppSettings* _appSettings;
  DesktopTabsModel _tabs;
  SidebarGeometry _sidebar;
  std::optional<Json> _userData;
  bool _loadingUserData = false;
  bool _isLight = true;
  int _panelWidth = 0;

  ShellSidebar* _sidebarView = nullptr;
  ShellResizeHandle* _handle = nullptr;
  DesktopTabBar* _tabBar = nullptr;
  DesktopPageArea* _pageArea = nullptr;
  QWidget* _panel = nullptr;
  QVariantAnimation* _logoController = nullptr;
  QVariantAnimation* _sidebarItemsController = nullptr;
  QPointer<LocalizationScope> _scope;
};

}  // namespace tellumo::app
