#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/business/pages/business_account/payment_method_rules.h"
#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;
class QLabel;

namespace tellumo::app {

struct ApiResponse;
class AppSettings;
class LocalizationScope;
enum class ImageSource;
namespace group_parts {
struct Symbol;
}
class TellumoSliverRefreshControl;
class PaymentSettingsSheet;
class WalletTopUpSheet;
class QuillonTextField;
struct QuillonSheetOptions;
enum class QuillonKeyboardType;
namespace account_edit {
struct EditCountry;
}

// The seller's Account tab, the fifth page of the business shell: the profile and its
// verification, the logo, the business details, and the sections other screens place in it.
// The shell creates it without arguments on every visit and discards it on leaving.
class BusinessAccountPage final : public QWidget {
  Q_OBJECT

 public:
  explicit BusinessAccountPage(QWidget* parent = nullptr);
  ~BusinessAccountPage() override;

  // Verification rules over any business profile record; a null (or non-object) record counts as
  // no profile. The products screen applies them to its own copy of the profile.
  // Name, e-mail, phone and address all filled in.
  [[nodiscard]] static bool hasCompleteBusinessProfile(const Json& profile);
  // A payment-processor customer or account, an IBAN or an account number on the profile.
  [[nodiscard]] static bool hasConnectedPaymentSetup(const Json& profile);
  // 0, 50 or 100: half for the complete profile, half for the payment set-up.
  [[nodiscard]] static int calculateVerificationScore(const Json& profile);
  [[nodiscard]] static bool isFullyVerified(const Json& profile);

  // Session services the tab's requests share.
  // The token of the first key present among auth_token, business_auth_token and token, else
  // the session's; an empty text counts as present.
  [[nodiscard]] static QCoro::Task<std::optional<QString>> _getStoredToken();
  QCoro::Task<std::optional<QString>> _refreshToken();
  void _showSafeNotification(const QString& message, bool isError = false, bool isInfo = false);
  void _showSessionExpiredDialog();

  // Loads and updates; each completes normally whatever happens.
  QCoro::Task<void> _loadUserData();
  QCoro::Task<bool> _updateUserData(Json fields);
  QCoro::Task<void> _refreshData();
  QCoro::Task<std::vector<Json>> _loadSavedPaymentMethods();
  QCoro::Task<void> _refreshPaymentSetupStatus();
  QCoro::Task<void> _synchronizeBiometricSettings();

  // The logo.
  void _showProfilePictureModal(bool isLight);
  enum class LogoSource { gallery, camera };
  QCoro::Task<void> _uploadProfilePicture(LogoSource source);
  QCoro::Task<Json> _uploadImageToServer(QString path);
  QCoro::Task<void> _removeProfilePicture();

  QCoro::Task<void> _showVerificationCenterModal(bool isLight);

  // Followers.
  QCoro::Task<void> _loadFollowers();
  void _showFollowersModal(bool isLight);
  // True when the backend removed the follower.
  QCoro::Task<bool> _removeFollower(QString key);
  // Takes a follower out of the tab's list at once; puts it back when the removal fails.
  void _takeFollowerOut(const Json& record, std::size_t index, QWidget* sheet);
  // The key that names a follower: `id`, else `userId`, else `username`.
  [[nodiscard]] static QString followerKey(const Json& record);
  [[nodiscard]] static QString followerInitial(const Json& record);
  // 50 x 50: the follower's picture, or the initial on a gradient while there is none.
  [[nodiscard]] static QWidget* _buildFollowerAvatar(const Json& record);
  // An ISO-8601 date-time in the user's date format; none for anything else.
  [[nodiscard]] static std::optional<QString> _formatDate(const QString& text);
  // A count of the Community section: the followers reply's, else the profile's, else 0.
  [[nodiscard]] QString followerCount(const char* key) const;
  [[nodiscard]] const Json& followers() const { return _followers; }

  // The business details edit sheet and the pickers it opens. A placeholder profile opens
  // nothing: the tab says it could not load the account and loads it again.
  void _showPersonalEditModal(bool isLight);
  using TextChoice = std::function<void(const QString&)>;
  void _showBusinessSizeSelection(const QString& current, bool isLight, TextChoice onChosen);
  void _showCountrySelection(const QString& current, bool isLight, TextChoice onChosen);
  void _showCountryCodePicker(QWidget* context, bool isLight,
                              const std::vector<account_edit::EditCountry>& table,
                              const QString& current, TextChoice onChosen);
  // A captioned card around a one-line field showing `text`; the field is handed back.
  QWidget* _buildEditableTextField(const QString& label, const QString& text, QuillonGlyph icon,
                                   bool isLight, QuillonKeyboardType keyboard,
                                   QuillonTextField** field);
  QWidget* _buildVisibilityToggle(const QString& title, const QString& subtitle, bool value,
                                  QuillonGlyph icon, bool isLight,
                                  std::function<void(bool)> onChanged);
  // Update, then reload; closes `sheet` once the update went through.
  QCoro::Task<void> _savePersonalDetails(Json fields, QPointer<QWidget> sheet);

  // The team group. Loads keep the group shown unless the backend says there is none.
  QCoro::Task<void> _loadCurrentGroup();
  [[nodiscard]] bool _isCurrentGroupAdmin() const;
  [[nodiscard]] const Json& currentGroup() const { return _currentGroup; }
  // The group's members, normalised; empty on any failure.
  QCoro::Task<std::vector<Json>> _loadGroupMembers(qint64 groupId);
  void _showGroupSettingsModal(bool isLight);
  void _showGroupMembersModal(bool isLight, bool fromSettings);
  void _showMemberActionsDialog(bool isLight);
  void _showLeaveGroupDialog(bool isLight);
  // True only when the backend confirmed the leave.
  QCoro::Task<bool> _leaveGroup();
  void _showDeleteGroupDialog(bool isLight);
  QCoro::Task<void> _deleteGroup();
  QCoro::Task<void> _showTransferOwnershipDialog(bool isLight);
  QCoro::Task<void> _transferOwnership(QString targetUserId);
  using GroupImageCallback = std::function<void(const QString&)>;
  void _showGroupProfileImageOptions(bool isLight, GroupImageCallback onPicked);
  QCoro::Task<void> _selectGroupImage(ImageSource source, GroupImageCallback onPicked);
  QCoro::Task<void> _uploadGroupProfileImage(QString path);
  void _showExploreGroupsModal(bool isLight);
  void _showJoinGroupModal(bool isLight);
  QCoro::Task<void> _joinGroup(QString code);
  void _showCreateGroupModal(bool isLight);
  QCoro::Task<void> _createGroup(QString name, QString description, QString website,
                                 std::optional<QString> imagePath);
  void _showGroupCreatedSuccessModal(const QString& code);
  [[nodiscard]] QWidget* _buildGroupAvatar(const QString& reference, bool isLight,
                                           const QString& label, double size,
                                           bool highlight = false);
  // Group loads ended (tests wait on it).
  [[nodiscard]] int groupLoadsFinished() const { return _groupLoadsFinished; }

  // Money (payment_*.cpp): earnings, history, waiting charges, the payment settings sheet and
  // the wallet. Loads keep the last data on failure.
  QCoro::Task<void> _loadEarningsData();
  // True when it wrote a summary from the orders.
  QCoro::Task<bool> _loadEarningsFromOrdersFallback(std::optional<QString> token);
  QCoro::Task<void> _loadEarningsHistory();
  QCoro::Task<void> _loadWaitingChargeDeductions();
  // Empty on every failure, and for a seller who is not the group's admin.
  QCoro::Task<std::vector<Json>> _loadGroupMemberEarnings();
  QCoro::Task<void> _showPaymentSettingsModal(QWidget* context, bool isLight);
  // Closes the sheet around `content` (a loading sheet this page opened), nothing else.
  void _safePopIfPossible(QWidget* content);
  [[nodiscard]] QString _formatCurrency(double usd) const;
  [[nodiscard]] static double _getDisplayableBalance(const Json& value);
  [[nodiscard]] QWidget* _buildMinimalStat(const QString& label, const QString& value,
                                           bool isLight);
  // Runs a change, then builds the open payment settings sheet again.
  using SheetUpdate = std::function<void(const std::function<void()>&)>;
  QCoro::Task<void> _loadWalletData();
  [[nodiscard]] QWidget* _buildZaveroWalletCard(bool isLight, SheetUpdate update);
  [[nodiscard]] QWidget* _buildWalletTxRow(const Json& record, bool isLight);
  [[nodiscard]] QWidget* _buildEmptyState(const QString& title, const QString& subtitle,
                                          bool isLight);
  void _showWalletTopUpSheet(bool isLight, SheetUpdate update);
  // The top-up call of an open top-up sheet.
  QCoro::Task<void> _payWalletTopUp(QPointer<WalletTopUpSheet> sheet, SheetUpdate update);
  [[nodiscard]] QWidget* _buildPaymentSettingsContent(PaymentSettingsSheet* sheet);
  // Receipts and invoices: fetched, written into the program's temporary folder and opened.
  QCoro::Task<void> _downloadWalletTransactionDocument(QString id, bool isLight);
  QCoro::Task<void> _downloadPayoutInvoice(Json record, bool isLight);
  [[nodiscard]] QWidget* _buildHistoryItem(const QString& title, const QString& dateText,
                                           const QString& amountText, bool isIncoming,
                                           bool isLight, const Json& record);
  [[nodiscard]] QWidget* _buildHistorySection(PaymentSettingsSheet* sheet);
  [[nodiscard]] QWidget* _buildShippingInvoicesSection(bool isLight);
  // Payouts: the schedule, the manual payout sheet and the instant payout.
  [[nodiscard]] static QString _sellerPayoutMarginPercentLabel(double balance);
  [[nodiscard]] QWidget* _buildPayoutScheduleSection(PaymentSettingsSheet* sheet);
  QCoro::Task<void> _savePayoutSchedule(QString schedule);
  void _showManualPayoutModal(QWidget* context, bool isLight);
  QCoro::Task<void> _processInstantPayout();
  [[nodiscard]] QWidget* _buildPayoutDetailRow(const QString& label, const QString& value,
                                               bool isLight, bool isBold = false,
                                               bool isNegative = false);
  // Schedule saves and payouts ended (tests wait on them).
  [[nodiscard]] int scheduleSavesFinished() const { return _scheduleSavesFinished; }
  [[nodiscard]] int payoutsFinished() const { return _payoutsFinished; }
  // Waiting charges: a row of the Waiting Costs list and its invoice.
  [[nodiscard]] QWidget* _buildWaitingChargeRow(QWidget* context, bool isLight, const Json& record);
  void _showWaitingChargeInvoice(QWidget* context, bool isLight, const Json& record);
  // Driver shipping: what is still to pay, paying it from the wallet, and the default payment.
  QCoro::Task<void> _loadPendingShippingPayments();
  QCoro::Task<void> _loadPaymentDefaults();
  [[nodiscard]] QWidget* _buildPendingShippingSection(bool isLight, SheetUpdate update);
  [[nodiscard]] QWidget* _buildPendingShippingItem(const Json& record, bool isLight,
                                                   SheetUpdate update);
  QCoro::Task<void> _payShippingFromWallet(QString orderId, bool isLight, SheetUpdate update,
                                           double amount);
  [[nodiscard]] QWidget* _buildDriverPaymentSection(bool isLight, SheetUpdate update);
  [[nodiscard]] QWidget* _buildDriverPaymentOption(bool enabled, QuillonGlyph icon, bool isLight,
                                                   bool selected, SheetUpdate update,
                                                   const QString& subtitle, const QString& title,
                                                   const QString& value);
  QCoro::Task<void> _saveShippingPaymentDefault(QString value, SheetUpdate update);
  [[nodiscard]] const Json& pendingShippingPayments() const { return _pendingShippingPayments; }
  [[nodiscard]] const QString& defaultPaymentShipping() const { return _defaultPaymentShipping; }
  [[nodiscard]] int shippingCallsFinished() const { return _shippingCallsFinished; }
  [[nodiscard]] QWidget* _invoiceRow(const QString& label, const QString& value, bool isLight,
                                     bool highlight = false);
  // The bank account and the cards: deletion behind a confirmation, the add sheet and its save.
  // A card's deletion speaks of a payment method, a bank account's of a bank account.
  QCoro::Task<void> _deletePaymentMethod(QString methodId, bool isLight, bool isCard = false);
  void _showAddPaymentMethodModal(QWidget* context, bool isLight, bool hasBankMethod = false);
  // Which input rule a payment field follows: chosen by the field, not by its translated label.
  enum class PaymentFieldKind { plain, iban, bic, routing, cardNumber, expiry, cvc };
  [[nodiscard]] QWidget* _buildPaymentField(const QString& label, const QString& hint,
                                            QuillonTextField** field, bool isLight,
                                            PaymentFieldKind kind, QuillonKeyboardType keyboard,
                                            TextChoice onBankDetected = {},
                                            TextChoice onBicDetected = {});
  [[nodiscard]] static QString _detectBankFromRoutingNumber(const QString& text);
  void _checkAndShowAddPaymentMethod(QWidget* context, bool isLight);
  // Checks the add sheet's input, closes `sheet` and stores the method at the backend.
  QCoro::Task<void> _savePaymentSettings(QPointer<QWidget> sheet, bool usLayout,
                                         payment_method_rules::PaymentFields fields);
  // {success, customer_id, payment_method_id} or {success false, error}.
  QCoro::Task<Json> _createStripeCustomerAndPaymentMethod(Json paymentData, QString email,
                                                          QString businessName);
  QCoro::Task<void> _updateVerificationStatus(QString verificationType, Json verificationData);
  [[nodiscard]] QWidget* _buildBankAccountSection(PaymentSettingsSheet* sheet);
  [[nodiscard]] QWidget* _buildCardsSection(PaymentSettingsSheet* sheet);
  // Saves and deletions of payment methods ended (tests wait on them).
  [[nodiscard]] int paymentMethodSavesFinished() const { return _paymentMethodSavesFinished; }
  [[nodiscard]] int paymentMethodDeletesFinished() const { return _paymentMethodDeletesFinished; }
  // Downloaded documents handed to the desktop (tests wait on it).
  [[nodiscard]] int documentsFinished() const { return _documentsFinished; }
  // Payment settings sheets closed (tests wait on it).
  [[nodiscard]] int paymentSheetsClosed() const { return _paymentSheetsClosed; }
  [[nodiscard]] const Json& earningsData() const { return _earningsData; }
  [[nodiscard]] const Json& groupEarnings() const { return _groupEarnings; }
  [[nodiscard]] const Json& recentPayouts() const { return _recentPayouts; }
  [[nodiscard]] const Json& earningsHistory() const { return _earningsHistory; }
  [[nodiscard]] const Json& waitingCharges() const { return _waitingCharges; }
  [[nodiscard]] double walletBalance() const { return _walletBalance; }
  [[nodiscard]] const Json& walletTransactions() const { return _walletTransactions; }
  [[nodiscard]] bool walletLoaded() const { return _walletLoaded; }
  // Money loads ended (tests wait on it).
  [[nodiscard]] int moneyLoadsFinished() const { return _moneyLoadsFinished; }

  // Pictures: URLs for a stored reference, and the subtype of an image file.
  [[nodiscard]] static QString _buildImageUrl(const QString& reference);
  [[nodiscard]] static QStringList _buildImageUrlCandidates(const QString& reference);
  [[nodiscard]] static QString _getImageExtension(const QString& path);
  [[nodiscard]] QWidget* _buildSmartProfileImage(const QString& reference, bool isLight,
                                                 double size = 88);

  // State, for the tab's sections and tests.
  [[nodiscard]] const Json& userData() const { return _userData; }
  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] bool isFirstLoad() const { return _isFirstLoad; }
  [[nodiscard]] bool hasPaymentSetup() const { return _hasPaymentSetup; }
  [[nodiscard]] bool showsRealProfile() const { return _hasRealProfile; }
  [[nodiscard]] double contentProgress() const { return _contentProgress; }
  [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }
  [[nodiscard]] TellumoSliverRefreshControl* refreshControl() const { return _refresh; }
  // The payment requirement as the tab counts it: the profile's set-up or a saved method.
  [[nodiscard]] bool paymentRequirementMet() const;
  // What sign-out leaves on the page before the navigation moves on.
  void setSignedOutForTesting() {
    _userData = Json();
    _isLoading = false;
    _rebuild();
  }
  // Profile loads ended (tests wait on it).
  [[nodiscard]] int profileLoadsFinished() const { return _profileLoadsFinished; }

  // Security and settings: the Settings, Privacy and Account sections, the security sheet with
  // two-factor sign-in, biometric unlock and login notices, sessions and login history, the
  // password change, the deletion, the app settings and the sign-out (account_security_*.cpp).
  QWidget* _buildAccountOption(QuillonGlyph icon, std::function<void()> onTap,
                               const QString& subtitle, const QString& title,
                               bool isDestructive = false);
  QWidget* _buildNotificationToggle(const QString& title, const QString& subtitle, bool value,
                                    QuillonGlyph icon, std::function<void(bool)> onChanged);
  QCoro::Task<void> _toggleLoginNotificationsInPrivacy(bool value);
  QCoro::Task<void> _toggleNewsletterSubscription(bool value);
  // Runs a change of the profile record, then draws the open security sheet again.
  using SecurityRefresh = std::function<void(const std::function<void()>&)>;
  void _showSecuritySettingsModal(QWidget* context, bool isLight);
  QWidget* _buildSecurityToggle(const QString& title, const QString& subtitle, bool value,
                                QuillonGlyph icon, bool isLight,
                                std::function<void(bool)> onChanged);
  QWidget* _buildSecurityActionItem(const QString& title, const QString& subtitle,
                                    QuillonGlyph icon, bool isLight, std::function<void()> onTap,
                                    bool isDestructive = false);
  QCoro::Task<void> _toggleBiometric(bool enable, SecurityRefresh refresh);
  QCoro::Task<void> _toggleLoginNotifications(bool enable, SecurityRefresh refresh);
  QCoro::Task<void> _toggle2FA(bool enable, SecurityRefresh refresh);
  void _show2FASetupModal(QWidget* context, SecurityRefresh refresh);
  // Checks the input, confirms the password and saves; closes `sheet` once saved.
  QCoro::Task<void> _enable2FA(QString code, QString password, SecurityRefresh refresh,
                               QPointer<QWidget> sheet);
  void _showActiveSessionsModal(QWidget* context, bool isLight);
  QWidget* _buildActiveSessionItem(const Json& session, bool isLight,
                                   std::function<void(std::vector<Json>)> reload);
  // At most five rows; none when the load failed.
  QCoro::Task<std::optional<std::vector<Json>>> _loadActiveSessions();
  QCoro::Task<void> _terminateSession(Json id, std::function<void(std::vector<Json>)> reload);
  void _showLoginHistoryModal(QWidget* context, bool isLight);
  // Empty on every failure.
  QCoro::Task<std::vector<Json>> _loadLoginHistory();
  void _showSignOutModal(QWidget* context, bool isLight);
  QCoro::Task<void> _performSignOut(QPointer<QWidget> sheet = {});
  void _showChangePasswordModal(QWidget* context, bool isLight);
  // A label over an obscured field with its own eye; the field is handed back.
  QWidget* _buildPasswordField(const QString& label, const QString& hint, QuillonTextField** field,
                               bool isLight);
  QCoro::Task<void> _changePassword(QString current, QString next, QString confirmation,
                                    QPointer<QWidget> sheet);
  void _showDeleteAccountModal(QWidget* context, bool isLight);
  QCoro::Task<void> _deleteAccount(QString password, QPointer<QWidget> sheet);
  void _showAppSettingsModal(QWidget* context, bool isLight);
  // The security sheet's biometric test gives up after this long (12 s; tests shorten it).
  static void setBiometricTestTimeoutForTesting(std::chrono::milliseconds timeout);
  [[nodiscard]] static std::chrono::milliseconds biometricTestTimeout();
  // Security changes (switches, two-factor, password, deletion, sessions) ended; tests wait on it.
  [[nodiscard]] int securityChangesFinished() const { return _securityChangesFinished; }

  // The four sheets that hide the profile summary while open.
  bool _isAppSettingsOpen = false;
  bool _isEditingPersonal = false;
  bool _isPaymentSettingsOpen = false;
  bool _isSecuritySettingsOpen = false;
  // Rebuilds the column from the state.
  void _rebuild();

  // The entrance: 800 ms, 150 ms after creation.
  static constexpr int kEntranceDelayMs = 150;
  static constexpr int kEntranceDurationMs = 800;
  // The opacity, scale and shift of a section of `index` at the entrance's `value`.
  struct SectionPose {
    double opacity;
    double scale;
    double shift;
  };
  [[nodiscard]] static SectionPose sectionPose(double value, int index, bool fromBelow);

 signals:
  void profileLoaded();
  // The column was built again from the state; open sheets that show it follow.
  void rebuilt();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* _buildAnimatedSection(QWidget* child, int index, bool fromBelow);
  QWidget* _buildQuillonHeader(bool isLight);
  QWidget* _buildBusinessProfileSummary(bool isLight);
  QWidget* _buildBusinessInfoSection(bool isLight);
  QWidget* _buildVerificationStatusButton(bool isLight);
  QWidget* _buildVerificationItem(const QString& title, bool done, const QString& status,
                                  QuillonGlyph icon, bool isLight);
  QWidget* _buildInfoRow(const QString& label, const QString& value, QuillonGlyph icon,
                         bool isLight);
  // Sections built elsewhere; none until their screens land.
  QWidget* _buildGroupOverviewDashboard(bool isLight);
  QWidget* _buildCurrentGroupStatus(bool isLight);
  QWidget* _buildGroupActionCard(const QString& title, const QString& subtitle,
                                 const group_parts::Symbol& symbol,
                                 bool isLight, std::function<void()> onTap, const char* name);
  QWidget* _buildGroupSettingsHeader(bool isLight);
  QWidget* _buildGroupSettingsSection(const QString& title, const std::vector<QWidget*>& rows,
                                      bool isLight);
  QWidget* _buildGroupSettingsOption(QuillonGlyph icon, const QString& title,
                                     const QString& subtitle, bool isLight,
                                     std::function<void()> onTap,
                                     std::optional<QColor> color = std::nullopt);
  QWidget* _buildGroupModalOption(const group_parts::Symbol& symbol, const QString& title, const QString& subtitle,
                                  bool isLight, std::function<void()> onTap,
                                  QWidget* trailing = nullptr);
  QWidget* _buildGroupMembersOption(bool isLight);
  QWidget* _buildMemberListItem(const Json& member, bool isLight);
  QWidget* _buildGroupInputField(const QString& label, const QString& hint, bool isLight,
                                 bool hasError = false, int maxLines = 1);
  // Asks to leave the current group first; true to go on. Refuses an admin with a banner.
  QCoro::Task<bool> _confirmLeavingForOtherGroup(bool forJoin);
  QCoro::Task<void> _fillMembersSummary(QPointer<QWidget> row, qint64 groupId);
  QCoro::Task<void> _fillMembersList(QPointer<QWidget> body, qint64 groupId, bool isLight);
  [[nodiscard]] qint64 currentGroupId() const;
  // The sheets about the current group (its settings and what opens from them) end together
  // when the seller is no longer in that group: left, deleted, or replaced by another.
  [[nodiscard]] QObject* _groupSheetsFlow();
  void _setCurrentGroup(Json group);
  QWidget* _buildAccountSettingsSection(bool isLight);
  // Shows `sheet` and clears `flag` (a sheet-open flag) once it is gone, however it closed.
  QCoro::Task<void> _awaitFlaggedSheet(QWidget* sheet, QWidget* context,
                                       QuillonSheetOptions options,
                                       bool BusinessAccountPage::*flag);
  // A privacy switch's update and its banner.
  QCoro::Task<void> _privacySwitch(bool value, const char* member, QString enabled,
                                   QString disabled);
  QWidget* _buildSecurityPrivacySection();
  QWidget* _buildSocialCommunitySection(bool isLight);
  QWidget* _buildAccountManagementSection(bool isLight);
  QCoro::Task<void> _awaitPersonalEditSheet(QWidget* sheet, double maxHeight);
  QWidget* _buildSmartAvatar(bool isLight);
  void _closeLogoSheet();
  void _watchLocalization();
  QCoro::Task<void> _removeFollowerAndRestore(QString key, Json record, std::size_t index,
                                              Json removed, bool counted, QPointer<QWidget> sheet);
  void _startEntrance();
  // GET `path` behind a loading sheet, then the file `prefix` + id + ms in the temporary folder,
  // opened; the texts are the banners' beginnings.
  struct DocumentTexts {
    QString loading;
    QString failed;
    QString error;
  };
  // The first usable reply of the history and waiting-charge candidates for `leaf` (a 401 renews
  // the token for the rest); none when a call got no answer or a reply was no JSON object.
  QCoro::Task<std::optional<ApiResponse>> _loadFromAccountCandidates(QString leaf,
                                                                     std::optional<QString> token);
  QCoro::Task<void> _fetchDocument(QString path, QString prefix, QString id, DocumentTexts texts);
  void _storeProfile(Json record, bool real);

  AppSettings* _appSettings;
  Json _userData;
  bool _isLoading = true;
  bool _isFirstLoad = true;
  bool _hasPaymentSetup = false;
  bool _hasRealProfile = false;
  Json _followers = Json::array();
  Json _businessStats = Json{{"followers_count", 0}, {"following_count", 0}};
  Json _currentGroup;
  double _contentProgress = 0.0;
  int _profileLoadsFinished = 0;
  int _groupLoadsFinished = 0;
  Json _earningsData = Json{{"totalEarnings", 0.0}, {"availableBalance", 0.0},
                            {"totalPayouts", 0.0}, {"totalWaitingCharges", 0.0},
                            {"lastUpdated", nullptr}};
  Json _groupEarnings;
  Json _recentPayouts = Json::array();
  Json _earningsHistory = Json::array();
  Json _waitingCharges = Json::array();
  double _walletBalance = 0.0;
  Json _walletTransactions = Json::array();
  bool _walletLoaded = false;
  Json _pendingShippingPayments = Json::array();
  int _moneyLoadsFinished = 0;
  int _paymentSheetsClosed = 0;
  int _securityChangesFinished = 0;
  // The open payment settings sheet, which the security sheet closes when it opens.
  QPointer<QWidget> _paymentSettingsSheet;
  int _documentsFinished = 0;
  int _scheduleSavesFinished = 0;
  int _payoutsFinished = 0;
  int _paymentMethodSavesFinished = 0;
  int _paymentMethodDeletesFinished = 0;
  QString _defaultPaymentShipping = QStringLiteral("wallet");
  std::vector<Json> _savedPaymentMethods;
  // Orders whose shipping payment runs: one confirmation and one call at a time per order.
  QStringList _shippingInFlight;
  int _shippingCallsFinished = 0;

  QStackedWidget* _stack;
  QLabel* _emptyText;
  QScrollArea* _scroll;
  TellumoSliverRefreshControl* _refresh;
  QVariantAnimation* _contentAnimController;
  QPointer<LocalizationScope> _scope;
  std::vector<QPointer<QWidget>> _animatedSections;
  QPointer<QWidget> _logoSheet;
  QPointer<QWidget> _groupSettingsSheet;
  QPointer<QObject> _groupSheets;
};

}  // namespace tellumo::app
