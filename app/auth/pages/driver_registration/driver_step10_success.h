#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

#include <qcoro/qcorotask.h>

#include "auth/pages/driver_registration/driver_registration_record.h"
#include "shared/widgets/quillon_icons.h"

class QVariantAnimation;

namespace tellumo::app {

class DriverCodeBox;
class QuillonButton;
class QuillonTextField;
class TellumoLoadingIndicator;

// The last page: the registration has gone to the backend, and the driver confirms the e-mail
// address with the eight-digit code. A right code signs the new driver in with the record's
// user name and password and opens the driver frame alone on the navigation stack.
class DriverStep10Success final : public QWidget {
  Q_OBJECT

 public:
  explicit DriverStep10Success(DriverRecord initialData, QWidget* parent = nullptr);
  ~DriverStep10Success() override;

  [[nodiscard]] QuillonTextField* codeBox(int index) const;
  [[nodiscard]] DriverCodeBox* codeBoxView(int index) const { return _boxes[index]; }
  [[nodiscard]] QString code() const;
  [[nodiscard]] bool isVerifying() const { return _isVerifying; }
  [[nodiscard]] bool isResending() const { return _isResending; }
  [[nodiscard]] QuillonButton* verifyButton() const { return _verify; }
  [[nodiscard]] QuillonButton* resendButton() const { return _resend; }
  [[nodiscard]] QuillonButton* returnButton() const { return _return; }
  // The three animations: disc scale, check-mark progress and confetti, each 0 to 1.
  [[nodiscard]] double scaleValue() const { return _scale; }
  [[nodiscard]] double checkValue() const { return _check; }
  [[nodiscard]] double confettiValue() const { return _confetti; }
  [[nodiscard]] QWidget* confettiLayer() const { return _confettiLayer; }
  [[nodiscard]] QWidget* checkDisc() const { return _disc; }
  // Runs "Verify Email" / "Resend Verification Code" and finishes with them.
  QCoro::Task<void> pressVerify();
  QCoro::Task<void> pressResend();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _build();
  QWidget* _buildCodeCard();
  QWidget* _buildInfoCard(const QString& description, QuillonGlyph glyph, const QString& title);
  void _setupCodeInput();
  void _startAnimations();
  void _onBoxChanged(int index, const QString& text);
  void _refreshBoxes();
  void _refreshBusy();
  QCoro::Task<void> _verifyCode();
  QCoro::Task<void> _resendVerificationEmail();
  QCoro::Task<bool> _performAutomaticLogin();
  [[nodiscard]] QString t(const char* key, const char* english) const;

  DriverRecord _record;
  std::array<DriverCodeBox*, 8> _boxes{};
  bool _isVerifying = false;
  bool _isResending = false;
  double _scale = 0;
  double _check = 0;
  double _confetti = 0;
  QVariantAnimation* _scaleController = nullptr;
  QVariantAnimation* _checkController = nullptr;
  QVariantAnimation* _confettiController = nullptr;
  QWidget* _confettiLayer = nullptr;
  QWidget* _disc = nullptr;
  QWidget* _frame = nullptr;
  QuillonButton* _verify = nullptr;
  TellumoLoadingIndicator* _verifySpinner = nullptr;
  QuillonButton* _resend = nullptr;
  TellumoLoadingIndicator* _resendSpinner = nullptr;
  QuillonButton* _return = nullptr;
};

}  // namespace tellumo::app
