/*
 * Declares the page as a widget whose state has three parts: the record it was given, the
 * `_selected` choices made through tiles and cards, and the text fields indexed by Field. The
 * creator supplies the record and the callbacks for going on and back. The constructor creates the
 * widgets, so the getters return usable pointers as soon as it has finished, and they only read
 * the state.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

#include <qcoro/qcorotask.h>

#include "auth/pages/driver_registration/driver_registration_record.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

class DriverCard;
class DriverFieldCard;
class DriverLabel;
class DriverSelectorCard;
class DriverTypeTile;
class QuillonButton;
class QuillonTap;
class QuillonTextField;

// Page 8: single driver or company driver, and a company driver's carrier numbers (US only),
// legal structure, official and trading name, business address, e-mail and phone. Writes
// fifteen keys on Continue; makes no network call.
class DriverStep8Company final : public QWidget {
  Q_OBJECT

 public:
  // The ten text fields, in the record's order.
  enum Field {
    // Values index `_inputs`, `_cards` and `_errors`, so they have to run from 0 without gaps and
    // FieldCount has to stay last: with ten fields it is 10, the size of the arrays.
    Usdot,
    Mc,
    CompanyName,
    DbaName,
    Street,
    StreetNumber,
    City,
    Zip,
    CompanyEmail,
    CompanyPhone,
    FieldCount
  };

  DriverStep8Company(DriverRecord initialData, std::function<void()> onNext,
                     std::function<void()> onBack, QWidget* parent = nullptr);
  ~DriverStep8Company() override;

  [[nodiscard]] QuillonTextField* input(Field field) const { return _inputs[field]; }
  [[nodiscard]] bool hasError(Field field) const { return _errors[field]; }
  [[nodiscard]] bool isSingleDriver() const { return _isSingleDriver; }
  [[nodiscard]] QString companyCountry() const { return _selectedCountry; }
  [[nodiscard]] QString legalStructure() const { return _selectedLegalStructure; }
  [[nodiscard]] QString region() const { return _selectedState; }
  [[nodiscard]] QString phoneCode() const { return _selectedPhoneCode; }
  // Tells whether the driver's personal country is the US; it stays true while the company section
  // is hidden for a single driver.
  [[nodiscard]] bool showsCarrierNumbers() const;
  [[nodiscard]] QWidget* companySection() const { return _companySection; }
  [[nodiscard]] QuillonTap* singleDriverTile() const { return _singleTap; }
  [[nodiscard]] QuillonTap* companyDriverTile() const { return _companyTap; }
  [[nodiscard]] DriverSelectorCard* countryCard() const { return _countryCard; }
  [[nodiscard]] DriverSelectorCard* regionCard() const { return _regionCard; }
  [[nodiscard]] DriverSelectorCard* legalStructureCard() const { return _legalCard; }
  [[nodiscard]] QuillonTap* phoneCodeButton() const { return _codeTap; }
  [[nodiscard]] QuillonButton* continueButton() const { return _continue; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _build();
  QWidget* _buildCompanySection();
  DriverFieldCard* _buildField(Field field, QuillonGlyph glyph, const QString& label,
                               QuillonKeyboardType keyboard);
  QWidget* _buildPhoneField();
  void _loadInitialData();
  void _checkLegalStructure();
  void _refresh();
  void _refreshPhone(bool clearNumber);
  void _setSingleDriver(bool single);
  void _setError(Field field, bool on);
  [[nodiscard]] bool _isUSCountry() const;
  [[nodiscard]] QString _personalCountry() const;
  // Coroutines: the tap handlers drop the returned task, and a QCoro task starts at once and runs
  // on without it. Code after a co_await therefore cannot take for granted that the page still
  // exists.
  QCoro::Task<void> _showCountryBottomSheet();
  QCoro::Task<void> _showStateBottomSheet();
  QCoro::Task<void> _showLegalStructureBottomSheet();
  QCoro::Task<void> _showPhoneCountryCodeBottomSheet();
  void _validateAndContinue();
  void _writeRecord(bool single);
  [[nodiscard]] QString t(const char* key, const char* english) const;
  [[nodiscard]] QString text(Field field) const;

  DriverRecord _record;
  std::function<void()> _onNext;
  std::function<void()> _onBack;
  bool _isSingleDriver = false;
  // These four are start values only; the constructor replaces them from the record or the
  // catalogue.
  QString _selectedCountry = QStringLiteral("United States");
  QString _selectedLegalStructure = QStringLiteral("LLC");
  QString _selectedState = QStringLiteral("California");
  QString _selectedPhoneCode = QStringLiteral("+1");
  std::array<QuillonTextField*, FieldCount> _inputs{};
  // Plain QWidget pointers because the phone card is a DriverCard and the others are
  // DriverFieldCards; `_setError` tells them apart by cast.
  std::array<QWidget*, FieldCount> _cards{};
  std::array<bool, FieldCount> _errors{};
  // Pointers into the widget tree from here on, set during `_build` and null before it.
  DriverTypeTile* _singleTile = nullptr;
  DriverTypeTile* _companyTile = nullptr;
  QuillonTap* _singleTap = nullptr;
  QuillonTap* _companyTap = nullptr;
  QWidget* _companySection = nullptr;
  DriverSelectorCard* _legalCard = nullptr;
  DriverSelectorCard* _countryCard = nullptr;
  DriverSelectorCard* _regionCard = nullptr;
  DriverCard* _phoneCard = nullptr;
  DriverLabel* _codeFlag = nullptr;
  DriverLabel* _codeText = nullptr;
  QuillonTap* _codeTap = nullptr;
  QuillonButton* _continue = nullptr;
  bool _scopeConnected = false;
};

}  // namespace tellumo::app
