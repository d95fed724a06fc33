/*
 * Declares the page widget that edits one DriverRecord and calls onNext when its fields have
 * passed. Inputs, cards and error flags sit in arrays indexed by Field, while the country and the
 * dial code have members of their own because they are picked from sheets. The sheets and Continue
 * are coroutines, so the page may be destroyed while one of them waits. Continue asks the backend
 * again only for a value whose live check holds no answer.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "auth/pages/driver_registration/driver_registration_record.h"
#include "shared/widgets/quillon_icons.h"

class QLabel;

namespace tellumo::app {

class AvailabilityCheck;
class DriverCard;
class DriverFieldCard;
class DriverLabel;
class DriverSelectorCard;
class QuillonButton;
class QuillonTap;
class QuillonTextField;
class TellumoLoadingIndicator;
// A scoped enum can be declared ahead because its underlying type is int unless stated. The
// definition must keep that type, or the two declarations clash.
enum class Availability;

// Page 1 of the driver registration: name, birth date, e-mail and phone, user name and
// password, home address. E-mail address and user name are checked while typed; Continue
// checks every field, then both again against the backend, writes twelve keys and moves on.
class DriverStep1PersonalInfo final : public QWidget {
  Q_OBJECT

 public:
  // The values index the arrays below, so they must run from 0 without gaps and FieldCount must
  // stay last. With City at 12 it equals 13, the size of each array.
  enum Field {
    FirstName,
    LastName,
    Birthdate,
    Email,
    Phone,
    Username,
    Password,
    Confirm,
    Country,
    Street,
    StreetNumber,
    Zip,
    City,
    FieldCount
  };

  DriverStep1PersonalInfo(DriverRecord initialData, std::function<void()> onNext,
                          QWidget* parent = nullptr);
  ~DriverStep1PersonalInfo() override;

  // The text input of a field (none for the country).
  [[nodiscard]] QuillonTextField* input(Field field) const;
  // Reports the mark last set by validation, a live answer or the date sheet; it does not test the
  // field anew.
  [[nodiscard]] bool hasError(Field field) const { return _errors[field]; }
  [[nodiscard]] std::optional<QString> selectedCountry() const { return _selectedCountry; }
  [[nodiscard]] QString dialCode() const { return _dialCode; }
  [[nodiscard]] QString isoCode() const { return _isoCode; }
  [[nodiscard]] bool showsPasswords() const { return _showPasswords; }
  [[nodiscard]] AvailabilityCheck* emailCheck() const { return _emailCheck; }
  [[nodiscard]] AvailabilityCheck* usernameCheck() const { return _usernameCheck; }
  // The one-line status under the e-mail and user-name boxes ("" when none).
  [[nodiscard]] QString emailStatus() const;
  [[nodiscard]] QString usernameStatus() const;
  [[nodiscard]] QuillonButton* continueButton() const { return _continue; }
  [[nodiscard]] QuillonButton* backButton() const { return _back; }
  [[nodiscard]] QuillonTap* dateCard() const { return _dateTap; }
  [[nodiscard]] QuillonTap* dialCodeButton() const { return _dialTap; }
  [[nodiscard]] DriverSelectorCard* countryCard() const { return _countryCard; }
  [[nodiscard]] QuillonButton* passwordEye() const { return _eyes[0]; }
  // Runs "Continue" and finishes when it has moved on or stopped.
  QCoro::Task<void> pressContinue();

 private:
  struct LiveBox;

  void _build();
  QWidget* _buildModernTextField(Field field, QuillonGlyph glyph, const QString& label,
                                 bool obscure = false, bool numeric = false);
  QWidget* _buildDateField();
  QWidget* _buildEmailFieldWithLiveCheck();
  QWidget* _buildUsernameFieldWithLiveCheck();
  QWidget* _buildLiveBox(LiveBox& box, QuillonGlyph glyph, const QString& hint, Field field);
  QWidget* _buildPhoneFieldWithCode();
  QWidget* _buildCountryField();
  void _loadInitialData();
  void _setupEmailListener();
  void _setupUsernameListener();
  void _refreshLiveBox(LiveBox& box, AvailabilityCheck* check, bool email);
  void _refreshPhone(bool clearNumber);
  void _refreshCountry();
  void _togglePasswords();
  void _setError(Field field, bool on);
  QCoro::Task<void> _selectDate();
  QCoro::Task<void> _showCountryBottomSheet();
  QCoro::Task<void> _showPhoneCodeBottomSheet();
  QCoro::Task<void> _validateAndContinue();
  QCoro::Task<bool> _checkUsernameAvailability(QString name);
  [[nodiscard]] bool _validateFields();
  void _writeRecord();
  [[nodiscard]] QString t(const char* key, const char* english) const;
  [[nodiscard]] QString text(Field field) const;

  // Written only by _writeRecord(), so edits on the page do not show in it before Continue has
  // passed.
  DriverRecord _record;
  std::function<void()> _onNext;
  // The entry for Country stays null, so test an entry before use when the field can be any of
  // them.
  std::array<QuillonTextField*, FieldCount> _inputs{};
  std::array<QWidget*, FieldCount> _cards{};
  std::array<bool, FieldCount> _errors{};
  // Empty until a country is picked or restored. It holds the name as shown in the list, which is
  // also what goes into the record.
  std::optional<QString> _selectedCountry;
  // Dial code and ISO code are kept apart from the chosen country: picking a country leaves both
  // alone, and picking a code leaves the country alone.
  QString _dialCode = QStringLiteral("+1");
  QString _isoCode = QStringLiteral("US");
  bool _showPasswords = false;
  AvailabilityCheck* _emailCheck = nullptr;
  AvailabilityCheck* _usernameCheck = nullptr;
  std::unique_ptr<LiveBox> _emailBox;
  std::unique_ptr<LiveBox> _usernameBox;
  // Entry 0 belongs to the password and entry 1 to its confirmation.
  std::array<QuillonButton*, 2> _eyes{};
  DriverCard* _phoneCard = nullptr;
  QLabel* _dialFlag = nullptr;
  DriverLabel* _dialText = nullptr;
  QuillonTap* _dialTap = nullptr;
  QuillonTap* _dateTap = nullptr;
  DriverSelectorCard* _countryCard = nullptr;
  QuillonButton* _continue = nullptr;
  QuillonButton* _back = nullptr;
};

}  // namespace tellumo::app
