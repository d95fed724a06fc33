/*
 * Declares the closing page of the driver registration: a widget with its own copy of the record,
 * one flag for each of the two agreements, one error flag for each thing that can be refused, and
 * a submission that runs as a coroutine. The public accessors only read this state or hand out the
 * page's own child widgets; changes go through the private methods and `pressSubmit()`.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "auth/pages/driver_registration/driver_registration_record.h"

namespace tellumo::app {

// Declared by name only, since the header just stores and returns pointers to them; code that
// calls into a returned widget must include that widget's own header.
class DriverCard;
class DriverFieldCard;
class DriverLabel;
class QuillonButton;
class QuillonSwitch;
class QuillonTap;
class QuillonTextField;

// Page 9: the driver accepts the terms and the privacy policy, signs by typing the registered
// name in capitals, and submits the whole record; on success the e-mail code page takes the
// registration's place.
class DriverStep9Verification final : public QWidget {
  Q_OBJECT

 public:
  DriverStep9Verification(DriverRecord initialData, std::function<void()> onBack,
                          QWidget* parent = nullptr);
  ~DriverStep9Verification() override;

  [[nodiscard]] QuillonTextField* signatureField() const { return _signature; }
  [[nodiscard]] bool agreesToTerms() const { return _agreeTerms; }
  [[nodiscard]] bool agreesToPrivacy() const { return _agreePrivacy; }
  // Kept apart from the agreement flags: both kinds start false, so on a new page a missing
  // agreement is not yet an error.
  [[nodiscard]] bool hasSignatureError() const { return _signatureError; }
  [[nodiscard]] bool hasTermsError() const { return _termsError; }
  [[nodiscard]] bool hasPrivacyError() const { return _privacyError; }
  [[nodiscard]] QString currentDate() const { return _currentDate; }
  [[nodiscard]] QString currentTime() const { return _currentTime; }
  [[nodiscard]] QString expectedSignature() const;
  [[nodiscard]] QWidget* nameReferenceCard() const { return _nameCard; }
  [[nodiscard]] QuillonTap* termsAgreeRow() const { return _termsRow; }
  [[nodiscard]] QuillonTap* privacyAgreeRow() const { return _privacyRow; }
  [[nodiscard]] QuillonSwitch* termsSwitch() const { return _termsSwitch; }
  [[nodiscard]] QuillonSwitch* privacySwitch() const { return _privacySwitch; }
  [[nodiscard]] QuillonButton* submitButton() const { return _submit; }
  [[nodiscard]] QuillonButton* legalButton() const { return _legal; }
  [[nodiscard]] bool isSubmitting() const { return _submitting; }
  // Runs "Submit Application" and finishes when the page has moved on or stayed.
  QCoro::Task<void> pressSubmit();

 private:
  void _build();
  QWidget* _buildAgreementCard(bool terms);
  void _updateDateTime();
  void _loadInitialData();
  void _setAgreement(bool terms, bool value);
  void _refresh();
  QCoro::Task<void> _validateAndContinue();
  QCoro::Task<void> _submitRegistration();
  void _openLegalInformation();
  [[nodiscard]] QString t(const char* key, const char* english) const;

  // The constructor takes the record by value, so the page works on its own object and not on the
  // caller's.
  DriverRecord _record;
  // An empty function can be stored here, but calling one throws, so it has to be set or tested
  // before use.
  std::function<void()> _onBack;
  // The widget pointers start null, so their accessors return null until the page has assigned
  // them.
  QuillonTextField* _signature = nullptr;
  bool _agreeTerms = false;
  bool _agreePrivacy = false;
  QString _currentDateTime;
  QString _currentDate;
  QString _currentTime;
  bool _signatureError = false;
  bool _termsError = false;
  bool _privacyError = false;
  bool _submitting = false;
  DriverCard* _termsCard = nullptr;
  DriverCard* _privacyCard = nullptr;
  DriverCard* _termsRowCard = nullptr;
  DriverCard* _privacyRowCard = nullptr;
  QuillonTap* _termsRow = nullptr;
  QuillonTap* _privacyRow = nullptr;
  QuillonSwitch* _termsSwitch = nullptr;
  QuillonSwitch* _privacySwitch = nullptr;
  DriverCard* _signatureCard = nullptr;
  QWidget* _nameCard = nullptr;
  QuillonButton* _submit = nullptr;
  QuillonButton* _legal = nullptr;
};

}  // namespace tellumo::app
