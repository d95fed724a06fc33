/*
 * Declares one widget that holds the state of a whole sign-up: the fields, the chosen country and
 * size, the answer to the terms and the flags of running requests. What the seller types stays in
 * the fields; the step checks, the summary and the request body read it from there. submit() sends
 * the account data and keeps the resulting username and e-mail address, which verifyCode() and
 * resendCode() use, so it has to succeed first. The accessors give out inner widgets without
 * passing on ownership.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

#include <qcoro/qcorotask.h>

#include "auth/pages/register/register_countries.h"
#include "tellumo/engine/json.h"

class QLabel;

namespace tellumo::app {

class AppSettings;
class AvailabilityCheck;
class AvailabilityIndicator;
class PageIndicator;
class QuillonButton;
class QuillonTextField;
class RegisterCheckBox;
class RegisterCodeBox;
class RegisterPager;
class RegisterStepPage;

// The seller's sign-up: account data, company data, review with the terms, and the e-mailed
// code; a confirmed code stores the new sign-in and replaces this page with "/main".
class RegisterPage final : public QWidget {
  Q_OBJECT

 public:
  // How long the screen waits; tests shorten them.
  struct Timings {
    int debounceMs = 600;
    int checkTimeoutMs = 6000;
    int pageMs = 300;
  };
  static void setTimingsForTesting(const Timings& timings);
  [[nodiscard]] static Timings timings();

  // `settings`: the process-wide instance when null.
  explicit RegisterPage(QWidget* parent = nullptr, AppSettings* settings = nullptr);
  ~RegisterPage() override;

  // Each value is an index into `_fields`, and FieldCount gives the array its size, so new entries
  // go before it. The order on screen is set by the page builders, not here.
  enum Field {
    Username,
    FirstName,
    LastName,
    Email,
    Birthdate,
    Password,
    CompanyName,
    Description,
    Street,
    HouseNumber,
    Zip,
    City,
    Region,
    BusinessCountry,
    BusinessSize,
    Website,
    Phone,
    Ein,
    FieldCount
  };
  // FieldCount is not a valid argument: it would read one place past the end of the array.
  [[nodiscard]] QuillonTextField* field(Field which) const { return _fields[which]; }
  [[nodiscard]] QuillonTextField* codeField() const { return _code; }
  [[nodiscard]] int currentPage() const { return _currentPage; }
  [[nodiscard]] RegisterPager* pager() const { return _pager; }
  [[nodiscard]] PageIndicator* indicator() const { return _indicator; }
  [[nodiscard]] QuillonButton* primaryButton() const { return _primary; }
  [[nodiscard]] AvailabilityCheck* usernameCheck() const { return _usernameCheck; }
  [[nodiscard]] AvailabilityCheck* emailCheck() const { return _emailCheck; }
  [[nodiscard]] const RegisterCountry& phoneCountry() const { return _phoneCountry; }
  [[nodiscard]] QString businessCountry() const { return _businessCountry; }
  [[nodiscard]] QString businessSize() const { return _businessSize; }
  [[nodiscard]] bool termsAccepted() const { return _termsAccepted; }
  [[nodiscard]] bool isSubmitting() const { return _submitting; }
  [[nodiscard]] bool isVerifying() const { return _verifying; }
  [[nodiscard]] bool isResending() const { return _resending; }
  [[nodiscard]] QString registeredUsername() const { return _registeredUsername; }
  [[nodiscard]] QString registeredEmail() const { return _registeredEmail; }
  // at() throws for an index outside 0 to 7.
  [[nodiscard]] RegisterCodeBox* codeBox(int index) const { return _codeBoxes.at(index); }
  // The review page's rows as (label, value), top to bottom.
  [[nodiscard]] QList<std::pair<QString, QString>> summaryRows() const;

  // The screen's operations, also reachable without a pointer.
  void next();
  void back();
  void toggleTerms();
  void openTerms();
  void openPrivacyPolicy();
  // These tasks start when called and run on if the returned Task is dropped, as the button
  // handlers do. submit(), verifyCode() and resendCode() each hold a QPointer to the page across
  // the wait, since the page can be deleted before the reply comes.
  QCoro::Task<void> submit();
  QCoro::Task<void> verifyCode();
  QCoro::Task<void> resendCode();
  QCoro::Task<void> showCountryPicker();
  QCoro::Task<void> pickBusinessCountry();
  QCoro::Task<void> pickBusinessSize();
  QCoro::Task<void> pickBirthdate();
  void setPhoneCountry(const RegisterCountry& country);

  [[nodiscard]] QString fullPhoneWithCountry() const;
  [[nodiscard]] QString buildBusinessAddress() const;
  [[nodiscard]] Json registrationBody() const;

 private:
  QWidget* buildAccountPage();
  QWidget* buildCompanyPage();
  QWidget* buildReviewPage();
  QWidget* buildCodePage();
  QuillonTextField* makeField(Field which, const QString& hint, QWidget* parent);
  QWidget* displayOnly(Field which, std::function<void()> onTap, QWidget* parent);
  void onPageChanged(int page);
  void onPhoneChanged();
  void refreshHeader();
  void refreshPrimary();
  void refreshSummary();
  void refreshCodeBoxes();
  void refreshResend();
  void goToPage(int page);
  [[nodiscard]] std::optional<QString> accountProblem() const;
  [[nodiscard]] std::optional<QString> companyProblem() const;
  [[nodiscard]] QString text(Field which) const;
  [[nodiscard]] QString t(const char* key) const;
  [[nodiscard]] bool light() const;
  void showError(const QString& message);
  void storeVerifiedSession(const Json& reply);
  // Takes the reply by value: a coroutine keeps its parameters in its own frame, while a reference
  // could dangle once it is suspended.
  QCoro::Task<bool> writeSession(Json reply);
  QCoro::Task<void> openLegal(QString fragment);

  QPointer<AppSettings> _settings;
  // The braces start each entry as null, and the constructor's page builders fill them. The
  // widgets belong to their Qt parents, so nothing here is deleted by hand.
  std::array<QuillonTextField*, FieldCount> _fields{};
  QuillonTextField* _code = nullptr;
  RegisterPager* _pager = nullptr;
  PageIndicator* _indicator = nullptr;
  QWidget* _backControl = nullptr;
  QWidget* _backSpace = nullptr;
  QuillonButton* _primary = nullptr;
  AvailabilityCheck* _usernameCheck = nullptr;
  AvailabilityCheck* _emailCheck = nullptr;
  AvailabilityIndicator* _usernameStatus = nullptr;
  AvailabilityIndicator* _emailStatus = nullptr;
  // The real type, SummaryCard, is private to the source file, hence the plain pointer here and
  // the cast in refreshSummary.
  QWidget* _summary = nullptr;
  RegisterCheckBox* _termsBox = nullptr;
  RegisterStepPage* _codePage = nullptr;
  std::array<RegisterCodeBox*, 8> _codeBoxes{};
  QWidget* _resendLink = nullptr;
  QWidget* _resendSpinner = nullptr;
  QWidget* _dialButton = nullptr;
  int _currentPage = 0;
  RegisterCountry _phoneCountry;
  QString _businessCountry;
  QString _businessSize;
  bool _termsAccepted = false;
  // This flag and `_verifying` lock the main button through refreshPrimary, while `_resending`
  // swaps the resend link for its spinner. Each must be reset on every way out that leaves the
  // page in use.
  bool _submitting = false;
  bool _verifying = false;
  bool _resending = false;
  // Both stay empty until a registration succeeds. They are kept apart from the fields, so a later
  // edit of the form does not change which account the code is checked for.
  QString _registeredUsername;
  QString _registeredEmail;
};

}  // namespace tellumo::app
