#pragma once

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QTimer;
class QVariantAnimation;

namespace tellumo::app {

class MovexaPager;
class MovexaSidebar;
class SidebarResizeHandle;

// The root page of the driver side: a resizable sidebar with the five tab entries and the
// driver's user card, and the page area with one tab at a time. While it lives it runs the
// driver location ping and looks for AI order suggestions (15 s after it starts, then every
// 120 s). Constructed without arguments; the tabs reach shared state only through the
// process-wide notifiers, the settings and the preference store.
class MovexaMainPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MovexaMainPage(QWidget* parent = nullptr);
  ~MovexaMainPage() override;

  [[nodiscard]] int currentIndex() const { return _currentIndex; }
  [[nodiscard]] const std::optional<Json>& userData() const { return _userData; }
  [[nodiscard]] double sidebarWidth() const { return _sidebarWidth; }
  [[nodiscard]] bool isSidebarCollapsed() const { return _isSidebarCollapsed; }
  [[nodiscard]] double sidebarWidthBeforeCollapse() const { return _sidebarWidthBeforeCollapse; }
  [[nodiscard]] bool isResizeHandleHovered() const { return _isResizeHandleHovered; }
  [[nodiscard]] const QSet<qint64>& suggestedOrderIds() const { return _suggestedOrderIds; }
  [[nodiscard]] const std::optional<QDateTime>& lastAiCheck() const { return _lastAiCheck; }
  [[nodiscard]] bool isCheckingAiSuggestions() const { return _isCheckingAiSuggestions; }
  [[nodiscard]] bool isAiSuggestionSheetOpen() const { return _isAiSuggestionSheetOpen; }

  [[nodiscard]] MovexaSidebar* sidebar() const { return _sidebar; }
  [[nodiscard]] MovexaPager* pager() const { return _pager; }
  [[nodiscard]] SidebarResizeHandle* resizeHandle() const { return _handle; }

  void _navigateToPage(int index, bool animate = false);
  QCoro::Task<void> _loadUserData();
  // One AI order suggestion check; completes when the check, including a shown sheet, is over.
  QCoro::Task<void> _checkAiOrderSuggestions();
  QCoro::Task<void> _submitAiBid(Json record, std::optional<Json> vehicle, double displayAmount);

  // The resize handle's gestures.
  void onHandleDrag(double dx);
  void onHandleDragEnd();
  void onHandleTap();

  // The first check's delay and the period (15 s, 120 s); tests shorten them before the frame is
  // made. 0 restores the default.
  static void setAiTimingForTesting(int firstCheckMs, int periodMs);
  // How long an offered order is not offered again (1800 s); tests shorten it.
  static void setSuggestionBlockForTesting(int ms);

 signals:
  void userDataChanged();
  void aiSuggestionSheetOpened(QWidget* sheet);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  [[nodiscard]] bool suggestionHeldBack() const;
  QCoro::Task<Json> _showAiOrderSuggestionSheet(Json record, std::optional<Json> vehicle);
  void _showAiBidNumpad(Json record, std::optional<Json> vehicle);
  void _onDockVisibilityChanged();
  void _onActiveOrderChanged();
  void _onRefreshUserData();
  void _onMapsBottomSwipeNavigation();
  void refreshView();
  void applySidebarWidth(bool animate);
  QWidget* makePage(int index);

  // State, in the order the frame declares it.
  int _currentIndex = 0;
  std::optional<Json> _userData;
  QTimer* _aiSuggestionTimer = nullptr;
  QSet<qint64> _suggestedOrderIds;
  std::optional<QDateTime> _lastAiCheck;
  bool _isCheckingAiSuggestions = false;
  bool _isAiSuggestionSheetOpen = false;
  double _sidebarWidth = 260;
  bool _isSidebarCollapsed = false;
  double _sidebarWidthBeforeCollapse = 260;
  bool _isResizeHandleHovered = false;

  MovexaSidebar* _sidebar = nullptr;
  SidebarResizeHandle* _handle = nullptr;
  MovexaPager* _pager = nullptr;
  QVariantAnimation* _widthAnimation = nullptr;
  double _shownSidebarWidth = 260;
  int _listeners[5] = {0, 0, 0, 0, 0};
  bool _disposed = false;
};

}  // namespace tellumo::app
