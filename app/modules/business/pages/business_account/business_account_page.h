#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;
class QLabel;

namespace tellumo::app {

class AppSettings;
class LocalizationScope;
class TellumoSliverRefreshControl;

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
  // A count of the Community section: the followers reply's, else the profile's, else 0.
  [[nodiscard]] QString followerCount(const char* key) const;
  [[nodiscard]] const Json& followers() const { return _followers; }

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
  QWidget* _buildAccountSettingsSection(bool isLight);
  QWidget* _buildSecurityPrivacySection();
  QWidget* _buildSocialCommunitySection(bool isLight);
  QWidget* _buildAccountManagementSection(bool isLight);
  void _showPersonalEditModal(bool isLight);
  QWidget* _buildSmartAvatar(bool isLight);
  void _closeLogoSheet();
  void _watchLocalization();
  QCoro::Task<void> _removeFollowerAndRestore(QString key, Json record, std::size_t index,
                                              Json removed, bool counted, QPointer<QWidget> sheet);
  void _startEntrance();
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

  QStackedWidget* _stack;
  QLabel* _emptyText;
  QScrollArea* _scroll;
  TellumoSliverRefreshControl* _refresh;
  QVariantAnimation* _contentAnimController;
  QPointer<LocalizationScope> _scope;
  std::vector<QPointer<QWidget>> _animatedSections;
  QPointer<QWidget> _logoSheet;
};

}  // namespace tellumo::app
