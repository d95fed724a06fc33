#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

class QuillonButton;
class QuillonSlider;
class QuillonTextField;

// The bank account form: a US (ACH) or SEPA account, pre-filled from the stored one, saved
// after the driver's password is confirmed. It hands the payout account map to `onSave` and
// closes; storing it is the caller's work.
class StripePaymentModal final : public QWidget {
  Q_OBJECT

 public:
  StripePaymentModal(bool isLightMode, const Json& userData, std::function<void(Json)> onSave,
                     QWidget* parent = nullptr);

  [[nodiscard]] bool isUsMode() const { return _isUsMode; }
  void setUsMode(bool us);
  [[nodiscard]] const QString& accountType() const { return _accountType; }
  void setAccountType(const QString& type);

  // Fills an empty bank name, or one filled automatically before; never one the driver typed.
  void applyDetectedBankName(const QString& name);
  void applyDetectedBic(const QString& bic);
  void onRoutingNumberComplete(const QString& digits);

  QCoro::Task<void> _showAccountTypeSelector();
  QCoro::Task<void> _showPasswordConfirmation();
  [[nodiscard]] bool _validateForm();
  QCoro::Task<void> _savePaymentInfo();

  [[nodiscard]] QSize sizeHint() const override;

 private:
  void updateMode();
  void updateAccountTypeLabel();

  bool _isLightMode;
  std::function<void(Json)> _onSave;
  bool _isUsMode = true;
  bool _isLoading = false;
  QString _accountType = QStringLiteral("checking");
  QString _lastAutoBankName;
  QString _lastAutoBic;
  QuillonTextField* _accountHolderController = nullptr;
  QuillonTextField* _bankNameController = nullptr;
  QuillonTextField* _accountNumberController = nullptr;
  QuillonTextField* _routingNumberController = nullptr;
  QuillonTextField* _ibanController = nullptr;
  QuillonTextField* _bicController = nullptr;
  QuillonSlider* _modeSwitch = nullptr;
  QWidget* _usFields = nullptr;
  QWidget* _sepaFields = nullptr;
  QWidget* _accountTypeValue = nullptr;
  QuillonButton* _connect = nullptr;
};

}  // namespace tellumo::app
