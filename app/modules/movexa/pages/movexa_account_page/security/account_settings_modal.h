#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/movexa/pages/movexa_account_page/security/login_history_rules.h"
#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

class QScrollArea;

namespace tellumo::app {

class AppLocalizations;
class Navigator;
class QuillonListTile;
class RebuildSchedule;

// The driver's security and account panel: biometric unlock, two-factor, password, sign-ins,
// waiting terms, AI order suggestions and account deletion. It loads what it shows when it
// opens and applies each answer only while it is open.
class AccountSettingsModal final : public QWidget {
  Q_OBJECT

 public:
  using SaveCallback = std::function<void(Json settings)>;
  AccountSettingsModal(bool isLightMode, std::optional<Json> userData, SaveCallback onSave,
                       QWidget* parent = nullptr);
  ~AccountSettingsModal() override;

  [[nodiscard]] QSize sizeHint() const override;

  // The page stack a confirmed deletion leaves for the sign-in: the sheet itself lies over
  // the window, outside every navigator.
  void setNavigator(Navigator* navigator) { _navigator = navigator; }

  // --- State ---------------------------------------------------------------------------
  [[nodiscard]] bool biometricEnabled() const { return _biometricEnabled; }
  [[nodiscard]] bool biometricAvailable() const { return _biometricAvailable; }
  [[nodiscard]] bool twoFactorEnabled() const { return _twoFactorEnabled; }
  [[nodiscard]] const std::optional<QString>& twoFactorCode() const { return _twoFactorCode; }
  [[nodiscard]] const std::vector<login_history::LoginEntry>& loginHistory() const {
    return _loginHistory;
  }
  [[nodiscard]] int freeWaitingMinutes() const { return _freeWaitingMinutes; }
  [[nodiscard]] double waitingRatePerHour() const { return _waitingRatePerHour; }
  // The opening loads still under way.
  [[nodiscard]] int loadsPending() const { return _loadsPending; }

  // --- Loads, biometrics and the save callback ----------------------------------------
  QCoro::Task<void> _loadSettings();
  QCoro::Task<void> _checkBiometricAvailability();
  QCoro::Task<void> _toggleBiometric(bool value);
  QCoro::Task<void> _testBiometric();
  void _saveSettings();

  // --- Waiting terms and AI suggestions ------------------------------------------------
  QCoro::Task<void> _loadWaitingTimeSettings();
  QCoro::Task<void> _saveWaitingTimeSettings();
  QCoro::Task<void> _showFreeWaitingTimeSelector();
  QCoro::Task<void> _showWaitingRateSelector();
  QCoro::Task<void> _showAiRadiusSelector();

  // --- Password, two-factor, sign-ins, deletion ---------------------------------------
  QCoro::Task<void> _showChangePasswordModal();
  QCoro::Task<void> _changePassword(QString currentPassword, QString newPassword);
  QCoro::Task<void> _show2FAModal();
  QCoro::Task<void> _handle2FAToggle();
  QCoro::Task<void> _loadLoginHistory();
  QCoro::Task<void> _showLoginHistoryModal();
  QCoro::Task<void> _showDeleteAccountConfirmation();

 private:
  friend class DeleteAccountSheet;
  [[nodiscard]] const AppLocalizations& t() const;
  // True while this sheet is open: answers that arrive later are dropped.
  [[nodiscard]] bool open() const;
  void rebuild();
  void scheduleRebuild();
  QWidget* _buildSectionHeader(const QString& title);
  QuillonListTile* _buildSettingsTile(QuillonGlyph icon, std::function<void()> onTap,
                                      const QString& subtitle, const QString& title,
                                      QWidget* trailing, bool isDestructive, const QString& name);
  QWidget* buildSecuritySection();
  QWidget* buildActivitySection();
  QWidget* buildWaitingSection();
  QWidget* buildSuggestionSection();
  QWidget* buildPrivacySection();
  QCoro::Task<void> tracked(QCoro::Task<void> load);
  struct WaitingChoice {
    QString label;
    bool selected = false;
    QString name;
    std::function<void(AccountSettingsModal&)> apply;
  };
  QCoro::Task<void> showWaitingChoices(QString title, QString question,
                                       QList<WaitingChoice> choices, QString name);
  QCoro::Task<void> showOptionSheet(QWidget* sheet);
  QCoro::Task<void> _deleteAccount(QString password, QPointer<QWidget> confirmation);

  bool _isLightMode;
  std::optional<Json> _userData;
  SaveCallback _onSave;
  bool _biometricEnabled = false;
  bool _twoFactorEnabled = false;
  std::optional<QString> _twoFactorCode;
  std::vector<login_history::LoginEntry> _loginHistory;
  bool _biometricAvailable = false;
  int _freeWaitingMinutes = 15;
  double _waitingRatePerHour = 25.0;
  int _loadsPending = 0;
  RebuildSchedule* _rebuildSchedule = nullptr;

  QScrollArea* _scroll = nullptr;
  QPointer<Navigator> _navigator;
};

}  // namespace tellumo::app
