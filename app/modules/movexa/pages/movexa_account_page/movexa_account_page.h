#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QScrollArea;
class QStackedLayout;
class QVariantAnimation;

namespace tellumo::app {

class AppLocalizations;
class RebuildSchedule;
class TellumoSliverRefreshControl;

// The driver's Account tab: profile summary, earnings, reviews, group, bank details, personal
// and address data, CO2 balance, account rows, app settings and sign-out, in one column with
// pull-to-refresh. It owns every figure the tab shows; the sheets it opens read and change it.
class MovexaAccountPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MovexaAccountPage(QWidget* parent = nullptr);
  ~MovexaAccountPage() override;

  // --- Slots other areas fill (CO2; the mileage load) --------------------------------------
  enum class Slot { carbon };
  using SectionBuilder = std::function<QWidget*(MovexaAccountPage& page, bool light)>;
  using PageLoad = std::function<QCoro::Task<void>(MovexaAccountPage& page)>;
  // The builder of a slot; an empty slot shows nothing.
  static void setSectionBuilder(Slot slot, SectionBuilder builder);
  // The mileage load runs once the account map is set.
  static void setMileageLoad(PageLoad load);

  // --- State ---------------------------------------------------------------------------
  // The same map the sheets receive: a change one makes is seen here.
  [[nodiscard]] std::shared_ptr<Json> accountMap() const { return _userData; }
  void setAccountMap(Json map);
  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] bool isRefreshing() const { return _isRefreshing; }
  [[nodiscard]] const Json& groups() const { return _groups; }
  [[nodiscard]] const Json& reviews() const { return _reviews; }
  [[nodiscard]] bool isLoadingReviews() const { return _isLoadingReviews; }
  [[nodiscard]] double averageRating() const { return _averageRating; }
  Json& waitingChargeCredits() { return _waitingChargeCredits; }
  Json& mileageMap() { return _mileageData; }
  [[nodiscard]] bool isHeaderHidden() const { return _isHeaderHidden; }
  [[nodiscard]] double headerVisibility() const;
  [[nodiscard]] int freeWaitingMinutes() const { return _freeWaitingMinutes; }
  [[nodiscard]] double waitingRatePerHour() const { return _waitingRatePerHour; }
  [[nodiscard]] bool waitingSettingsLoaded() const { return _waitingSettingsLoaded; }
  [[nodiscard]] bool contentEntranceStarted() const;

  // --- Loads (never fail; each writes only while the page lives) ----------------------
  QCoro::Task<void> _loadUserData();
  void _setFallbackUserData();
  QCoro::Task<void> _loadReviews();
  QCoro::Task<void> _refreshAllData();
  QCoro::Task<void> _loadUserGroups();
  QCoro::Task<void> _leaveCurrentGroup();
  QCoro::Task<void> _showLeaveGroupConfirmation();
  // The group sheets; the create and join sheets read the group list and start the group load.
  QCoro::Task<void> _showCreateGroupModal();
  QCoro::Task<void> _showJoinGroupModal();
  QCoro::Task<void> _showGroupSettingsModal(Json group);
  QCoro::Task<void> _showGroupChatModal(Json group);
  QCoro::Task<void> _loadWaitingTimeSettings();
  QCoro::Task<void> _saveWaitingTimeSettings();
  // An accepted edit of the waiting terms: shown at once, then saved; a refused save puts the
  // stored values back.
  QCoro::Task<void> applyWaitingEdit(std::optional<int> minutes, std::optional<double> rateUsd);

  // --- Header hooks and the sheet frame ----------------------------------------------
  void _hideHeader();
  void _showHeader();
  enum class Frame { full, headerOnly, groupEntry, chat, none };
  // Presents `content` as a sheet with the given frame, undone however the sheet closes.
  QCoro::Task<Json> presentSheet(QWidget* content, Frame frame);

  // --- Sheets ----------------------------------------------------------------------
  QCoro::Task<void> _showReviewsModal();
  QCoro::Task<void> _showReviewDetailModal(Json review);
  QCoro::Task<void> _handleSignOut();
  QCoro::Task<void> _showAppSettingsModal();
  QCoro::Task<void> _settingsClearNavigationData();
  QCoro::Task<void> _showWaitingTimeEditDialog(bool rate);

  // --- App settings ---------------------------------------------------------------
  QCoro::Task<void> _ensureSettingsLoaded();
  QCoro::Task<void> _settingsRequestLocationPermission();
  QCoro::Task<void> _settingsCheckLocationPermission();
  // The Location Sharing switch: on only once the permission is granted.
  QCoro::Task<void> setLocationSharing(bool on);
  // Opens a legal or help page in the system's browser when it can be opened.
  QCoro::Task<void> openSettingsLink(QString url);
  void _saveSettingPref(const QString& key, bool value);
  [[nodiscard]] bool notificationsEnabled() const { return _notificationsEnabled; }
  [[nodiscard]] bool locationSharing() const { return _locationSharing; }
  [[nodiscard]] bool autoAcceptOrders() const { return _autoAcceptOrders; }
  [[nodiscard]] bool showDock() const { return _showDock; }
  [[nodiscard]] bool locationPermissionGranted() const { return _locationPermissionGranted; }
  [[nodiscard]] bool settingsLoaded() const { return _settingsLoaded; }
  // Openers other areas provide; a tap on their rows does nothing until set.
  static void setOpener(const QString& name, std::function<void(MovexaAccountPage&)> opener);

  // --- Earnings and payouts (earnings/) ------------------------------------------------
  QCoro::Task<void> _loadWaitingChargeCredits();
  [[nodiscard]] QString _getNextPayoutDate() const;
  QWidget* _buildEarningsDashboard(bool light);
  void _showWaitingChargeInvoice(const Json& record, bool light);
  QWidget* _buildDriverInvoiceRow(bool light, const QString& label, const QString& value);
  // The driver's payouts; empty after any failure.
  QCoro::Task<Json> _loadPayoutHistory();
  QWidget* _buildPayoutHistoryItem(const Json& payout, bool light);
  QCoro::Task<void> _downloadPayoutInvoice(Json payout);
  QCoro::Task<void> _processDriverInstantPayout(bool light);
  [[nodiscard]] bool _hasPaymentInfo() const;
  QWidget* _buildBankDetailsSection(bool light);
  void _showPaymentSetupModal(bool light);
  void _showAddPaymentMethodModal(bool light);
  // Shown at once, then stored; a refused store puts the previous account back.
  void storePaymentInfo(Json paymentInfo);
  QCoro::Task<void> _updateStripePaymentInDatabase(Json paymentInfo, Json previous);
  QCoro::Task<void> _showDeletePaymentConfirmation(bool light);
  QCoro::Task<void> _deletePaymentMethod();

  // --- Profile edit and profile photo (profile/) --------------------------------------
  QCoro::Task<void> _showProfileEditModal();
  // The edit sheet's Save: the edited keys show at once, then go to the backend.
  void onProfileSaved(Json saved);
  // `previous` holds the edited keys as they were before Save; a refused or failed update puts
  // them back where the map still shows this Save's values.
  QCoro::Task<void> _updateProfileInDatabase(Json saved, Json previous);
  void _showProfileImageModal();
  void _onProfileImageUpdated(const QString& address);
  QCoro::Task<void> _loadSpecificUserData(QString key);

  // --- Account settings (security/) --------------------------------------------------
  QCoro::Task<void> _showSettingsModal();
  QCoro::Task<void> _updateAccountSettingsInDatabase(Json settings);

  void rebuildNow();
  static void setEntranceDurationForTesting(int ms);
  // The reviews and groups loads give up after this long (5 s; tests shorten it).
  static void setLoadTimeoutForTesting(int ms);
  [[nodiscard]] static int loadTimeoutMs();

 signals:
  void rebuilt();

 protected:
 private:
  friend class AccountSettingsSheet;
  [[nodiscard]] static const PageLoad& mileageLoad();
  void scheduleRebuild();
  void rebuild();
  void runOpener(const QString& name);
  [[nodiscard]] bool light() const;
  [[nodiscard]] const AppLocalizations& l10n() const;

  QWidget* _buildContent();
  QWidget* _buildAnimatedSection(QWidget* section, int index, bool fromBelow);
  QWidget* _buildProfileSummary(bool light);
  QWidget* _buildPersonalInfoSection(bool light);
  QWidget* _buildAddressInfoSection(bool light);
  QWidget* _buildAccountManagementSection(bool light);
  QWidget* _buildReviewsSection(bool light);
  QWidget* _buildGroupsSection(bool light);
  QWidget* _buildGroupCard(const Json& group, bool light, bool sheetOpen);
  // The loads that wait for the account map: the groups and the mileage.
  void startAccountMapLoads();
  QWidget* _buildAppSettingsSection(bool light);
  QWidget* _buildSignOutRow(bool light);
  QWidget* _buildReviewCard(const Json& review, bool light);
  QWidget* buildSlot(Slot slot, bool light);
  QWidget* buildCompensationBlock(bool light);

  std::shared_ptr<Json> _userData;
  bool _isLoading = true;
  bool _isRefreshing = false;
  // A profile came from the backend once; later failed loads keep it instead of the fallback.
  bool _profileLoaded = false;
  Json _groups = Json::array();
  Json _reviews = Json::array();
  bool _isLoadingReviews = true;
  double _averageRating = 0.0;
  Json _waitingChargeCredits = Json::array();
  Json _mileageData = Json::object();
  bool _isHeaderHidden = false;
  QVariantAnimation* _headerVisibility = nullptr;
  QVariantAnimation* _contentAnimController = nullptr;
  // App settings.
  bool _notificationsEnabled = true;
  bool _locationSharing = true;
  bool _autoAcceptOrders = false;
  bool _showDock = true;
  bool _locationPermissionGranted = false;
  bool _settingsLoaded = false;
  int _freeWaitingMinutes = 15;
  double _waitingRatePerHour = 25.0;
  bool _waitingSettingsLoaded = false;
  // The terms the backend last confirmed; a refused save shows them again.
  int _storedFreeMinutes = 15;
  double _storedRatePerHour = 25.0;

  QStackedLayout* _stack = nullptr;
  QScrollArea* _scroll = nullptr;
  TellumoSliverRefreshControl* _refresh = nullptr;
  QPointer<QWidget> _content;
  RebuildSchedule* _rebuildSchedule = nullptr;
  int _sheetListener = 0;
};

}  // namespace tellumo::app
