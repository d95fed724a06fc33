/*
 * Declares the page widget for the tax and consent step. Its fields hold a working state of the
 * tax form and the consent, separate from the registration record they are loaded from. The
 * private methods fall into three groups: builders that create widgets, refreshers that bring
 * existing widgets in line with the fields, and coroutines for work that has to wait, such as
 * opening a link. The public getters expose the state and the main widgets for reading, and
 * changes arrive through the widgets' own handlers.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "auth/pages/driver_registration/driver_registration_record.h"
#include "auth/pages/driver_registration/driver_step7_tax_catalog.h"
#include "shared/widgets/quillon_icons.h"

class QVBoxLayout;

namespace tellumo::app {

// Forward declarations are enough because the class holds only pointers to these types. Code that
// uses the getters has to include the matching headers itself.
class DriverCard;
class QuillonButton;
class QuillonSwitch;
class QuillonTap;
class TermsText;

// Page 7: the driver's tax set-up by country and the consent to the terms. A US driver fills
// in the tax form of the payment processor in the browser and has it checked here; any other
// driver sees the tax authority, identifiers and obligations of the country.
class DriverStep7Consent final : public QWidget {
  Q_OBJECT

 public:
  // The three looks of the US tax card.
  enum class TaxCard { Start, InProgress, Completed };

  // initialData may be null, in which case the page starts with a new record. onNext may be empty,
  // as it is checked before the call.
  DriverStep7Consent(DriverRecord initialData, std::function<void()> onNext,
                     std::function<void()> onBack, QWidget* parent = nullptr);
  ~DriverStep7Consent() override;

  [[nodiscard]] bool isBusy() const { return _isLoading; }
  [[nodiscard]] std::optional<QString> accountId() const { return _stripeAccountId; }
  [[nodiscard]] QString formStatus() const { return _taxFormStatus; }
  [[nodiscard]] std::optional<QString> formUrl() const { return _taxFormUrl; }
  [[nodiscard]] bool agreesToTerms() const { return _agreeTerms; }
  [[nodiscard]] bool isFormValid() const { return _isFormValid; }
  [[nodiscard]] bool isUsDriver() const { return _isUSCountry(); }
  // Worked out from the status and the URL on each call, so it has no stored value that could go
  // stale.
  [[nodiscard]] TaxCard taxCard() const;
  [[nodiscard]] QuillonButton* continueButton() const { return _continue; }
  // Returns the tap wrapper around the card, which is _consentTap, and not the _consentCard field.
  [[nodiscard]] QuillonTap* consentCard() const { return _consentTap; }
  [[nodiscard]] QuillonSwitch* consentSwitch() const { return _switch; }
  [[nodiscard]] TermsText* consentText() const { return _consentText; }
  // The tax card shown now (its buttons are named "start_button", "restart_button" and
  // "verify_button").
  [[nodiscard]] QWidget* taxSection() const { return _taxSection; }

 private:
  void _build();
  void _rebuildTaxSection();
  // The refreshers return early while their widgets are null, so they may be called before _build.
  void _refreshConsent();
  void _refreshContinue();
  void _loadInitialData();
  void _validateForm();
  void _setConsent(bool value);
  [[nodiscard]] QString _selectedCountry() const;
  [[nodiscard]] bool _isUSCountry() const;
  [[nodiscard]] driver_tax::CountryTaxInfo _countryTaxInfo() const;
  [[nodiscard]] QString _getCountryCurrency() const;

  QWidget* _buildSectionHeader(const QString& title);
  QWidget* _buildStripeTaxSection();
  QWidget* _buildCompletedCard();
  QWidget* _buildInProgressCard();
  QWidget* _buildStartCard();
  QWidget* _buildNonUSTaxSection();
  QWidget* _buildInfoBullet(const QString& text, QWidget* parent);
  QWidget* _buildCompletionBenefit(QuillonGlyph icon, const QString& subtitle, const QString& title,
                                   QWidget* parent);
  QWidget* _buildConsentItem();

  QCoro::Task<void> _createStripeTaxSession();
  // The coroutines take their strings by value so that the text stays alive across a suspension.
  QCoro::Task<void> _openStripeTaxForm(QString url);
  QCoro::Task<void> _showEmbeddedTaxForm(QString url);
  QCoro::Task<void> _showUrlSheet(QString url);
  QCoro::Task<void> _verifyTaxFormCompletion();
  void _proceedToVerification();
  QCoro::Task<void> _showErrorDialog(QString message);
  QCoro::Task<void> _openLegalLink(QString fragment);

  [[nodiscard]] QString t(const char* key, const char* english) const;

  // Not null once the constructor has run.
  DriverRecord _record;
  std::function<void()> _onNext;
  std::function<void()> _onBack;
  bool _isLoading = false;
  // Unset means no account id was found in the record. It is written back as null, not as an empty
  // text.
  std::optional<QString> _stripeAccountId;
  QString _taxFormStatus = QStringLiteral("pending");
  std::optional<QString> _taxFormUrl;
  bool _agreeTerms = false;
  // Derived by _validateForm from the country, the tax form status and the consent. Do not set it
  // on its own, or the continue button will not follow.
  bool _isFormValid = false;
  QVBoxLayout* _taxHolder = nullptr;
  // A QPointer because sections are replaced and deleted later while the page lives on. It turns
  // null by itself if the widget is destroyed.
  QPointer<QWidget> _taxSection;
  // This and the widget pointers below are null until _build has run.
  DriverCard* _consentCard = nullptr;
  QuillonTap* _consentTap = nullptr;
  QuillonSwitch* _switch = nullptr;
  TermsText* _consentText = nullptr;
  QuillonButton* _continue = nullptr;
};

}  // namespace tellumo::app
