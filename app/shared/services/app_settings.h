#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <concepts>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shared/l10n/locale.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/app_settings_accounts.h"
#include "tellumo/engine/json.h"

class QWidget;

namespace tellumo::app {

// The one application-wide settings object: the signed-in session, the
// remembered accounts and the display and unit preferences, each mirrored in the
// preference store (the session token in the secure store). Every operation
// that changes a value emits `changed` once, after its writes; screens that
// listen rebuild from it.
//
// Operations that touch only the preference store finish before they return
// and give false when the write failed (the field then keeps its old value).
// Those that touch the secure store are coroutines.
class AppSettings final : public QObject {
  Q_OBJECT

 public:
  // The process-wide instance that every screen and formatter uses.
  static AppSettings& instance();
  // A separate object over the same stores; for tests, which need fresh state.
  explicit AppSettings(QObject* parent = nullptr);

  // --- Session -------------------------------------------------------------
  [[nodiscard]] bool isLoggedIn() const { return _isLoggedIn; }
  [[nodiscard]] const QString& userType() const { return _userType; }
  [[nodiscard]] const std::optional<QString>& userId() const { return _userId; }
  [[nodiscard]] const std::optional<QString>& userName() const { return _userName; }
  [[nodiscard]] const std::optional<QString>& userEmail() const { return _userEmail; }
  [[nodiscard]] const std::optional<QString>& authToken() const { return _authToken; }
  [[nodiscard]] const std::optional<QString>& authMethod() const { return _authMethod; }
  [[nodiscard]] const std::optional<QString>& lastApp() const { return _lastApp; }
  [[nodiscard]] bool onboardingCompleted() const { return _onboardingCompleted; }
  // The remembered accounts in stored order (at most 5).
  [[nodiscard]] QList<StoredAccount> storedAccounts() const { return _storedAccountsList; }

  // Fills every field from the stores, then notifies once. A secure store that
  // cannot be read counts as holding no token; the rest still loads.
  QCoro::Task<void> loadUserData();
  // Stores a new session after a sign-in; false when a write failed (the
  // operation stops there). Without a token the stored one is kept.
  QCoro::Task<bool> setUserData(QString email, QString name, std::optional<QString> token,
                                QString userId, QString userType,
                                std::optional<QString> authMethod = std::nullopt);
  // Replaces the session token (token renewal) in the store and here.
  QCoro::Task<bool> updateAuthToken(QString token);
  bool setIsLoggedIn();
  // Records the driver side ("movexa") as the last side used.
  bool setLastApp();
  bool setOnboardingCompleted();
  // Ends the session: removes its keys and the token and resets the fields.
  // Remembered accounts, auth_method, username and every display preference
  // stay. The fields are reset and listeners told even when a removal failed,
  // so nobody stays signed in on screen; false then reports the failure.
  QCoro::Task<bool> logout();

  // The trimmed name; none for none, an empty or blank text, or a name with
  // white space inside.
  [[nodiscard]] static std::optional<QString> sanitizeUsername(const std::optional<QString>& value);
  // The sanitised "username" (else "user"."username") of the token's payload;
  // none for anything that does not decode.
  [[nodiscard]] static std::optional<QString> extractUsernameFromToken(
      const std::optional<QString>& token);
  // The JSON object in the token's second dot-separated part (base64url, padding optional,
  // UTF-8); none for anything that does not decode to an object.
  [[nodiscard]] static std::optional<Json> tokenPayload(const QString& token);

  // The preference of the location ping's base URL, else the configured one.
  [[nodiscard]] static QString driverLocationBaseUrl();

  // --- Display preferences -------------------------------------------------
  [[nodiscard]] bool motionDockEnabled() const { return _motionDockEnabled; }
  [[nodiscard]] const QString& selectedTheme() const { return _selectedTheme; }
  [[nodiscard]] const QString& selectedTextSize() const { return _selectedTextSize; }
  [[nodiscard]] const QString& selectedLanguage() const { return _selectedLanguage; }
  [[nodiscard]] const QString& selectedDateFormat() const { return _selectedDateFormat; }
  [[nodiscard]] const QString& movexaDistanceUnit() const { return _movexaDistanceUnit; }
  [[nodiscard]] const QString& movexaWeightUnit() const { return _movexaWeightUnit; }
  [[nodiscard]] const QString& movexaCurrency() const { return _movexaCurrency; }
  [[nodiscard]] const QString& movexaTemperatureUnit() const { return _movexaTemperatureUnit; }
  [[nodiscard]] const QString& movexaNumberFormat() const { return _movexaNumberFormat; }
  [[nodiscard]] const QString& movexaTextSize() const { return _movexaTextSize; }
  [[nodiscard]] bool lastMileEnabled() const { return _lastMileEnabled; }
  [[nodiscard]] double aiSuggestionRadiusKm() const { return _aiSuggestionRadiusKm; }

  bool setSelectedTheme(const QString& value);
  bool setSelectedTextSize(const QString& value);
  bool setSelectedLanguage(const QString& value);
  bool setSelectedDateFormat(const QString& value);
  bool setMotionDockEnabled(bool value);
  bool setMovexaDistanceUnit(const QString& value);
  bool setMovexaWeightUnit(const QString& value);
  bool setMovexaTemperatureUnit(const QString& value);
  bool setMovexaCurrency(const QString& value);
  // Also sets useGermanNumberFormat before it notifies.
  bool setMovexaNumberFormat(const QString& value);
  bool setMovexaTextSize(const QString& value);
  bool setLastMileEnabled(bool value);
  bool setAiSuggestionRadius(double km);

  // The platform locale the "System" rules look at: the system locale unless a
  // test sets one (none: back to the system's).
  [[nodiscard]] static Locale platformLocale();
  static void setPlatformLocaleForTesting(std::optional<Locale> locale);

  // The stored value, or for "System" the platform country's.
  [[nodiscard]] QString effectiveNumberFormat() const;
  [[nodiscard]] QString effectiveDistanceUnit() const;
  [[nodiscard]] QString effectiveWeightUnit() const;
  [[nodiscard]] QString effectiveTemperatureUnit() const;
  [[nodiscard]] QString effectiveCurrency() const;
  [[nodiscard]] QString effectiveDateFormat() const;
  // "Deutsch (Österreich)": the language in force, in its own words.
  [[nodiscard]] QString effectiveLanguage() const;
  // The locale of the selected language; none to follow the platform.
  [[nodiscard]] std::optional<Locale> appLocale() const;
  // "System", or flag, native language and country of the selected code.
  [[nodiscard]] QString selectedLanguageDisplayName() const;
  [[nodiscard]] QString currencySymbol() const;
  // "Light" and "Dark" decide; otherwise the brightness of the context's
  // palette (the application's without a context).
  [[nodiscard]] bool isLightMode(const QWidget* context) const;

  // `value` rounded half away from zero to `decimals` places, integer digits
  // grouped by three in the effective number format.
  [[nodiscard]] QString formatNumber(int decimals, double value) const;
  // The arguments are (decimals, value): a real in front is the swapped order.
  template <std::floating_point T>
  QString formatNumber(T value, int decimals) const = delete;
  [[nodiscard]] QString formatDistance(double km) const;
  // A US-dollar amount in the effective currency.
  [[nodiscard]] double convertCurrency(double usd) const;
  [[nodiscard]] QString formatCurrency(double usd) const;
  // The value's own date (no time-zone conversion) in the effective date format.
  [[nodiscard]] QString formatDate(const QDateTime& value) const;
  [[nodiscard]] QString formatDate(const QDate& date) const;

 Q_SIGNALS:
  void changed();

 private:
  bool writeText(const char* key, const QString& value, QString& field);
  bool writeBool(const char* key, bool value, bool& field);
  void applyNumberFormatFlag();

  bool _saveLastUsedAccount();
  void _loadStoredAccounts();
  bool _saveStoredAccounts();

  SecureStorage _secureStorage;

  bool _motionDockEnabled = true;
  QString _selectedTheme = QStringLiteral("System");
  QString _selectedTextSize = QStringLiteral("Medium");
  QString _selectedLanguage = QStringLiteral("System");
  QString _selectedDateFormat = QStringLiteral("System");
  bool _onboardingCompleted = false;
  bool _isLoggedIn = false;
  QString _userType = QStringLiteral("Business");
  std::optional<QString> _userId;
  std::optional<QString> _userName;
  std::optional<QString> _userEmail;
  std::optional<QString> _authToken;
  std::optional<QString> _authMethod;
  std::optional<QString> _lastApp;
  QList<StoredAccount> _storedAccountsList;
  QString _movexaDistanceUnit = QStringLiteral("System");
  QString _movexaWeightUnit = QStringLiteral("System");
  QString _movexaCurrency = QStringLiteral("System");
  QString _movexaTemperatureUnit = QStringLiteral("System");
  QString _movexaNumberFormat = QStringLiteral("System");
  QString _movexaTextSize = QStringLiteral("Medium");
  bool _lastMileEnabled = true;
  double _aiSuggestionRadiusKm = 10.0;
};

}  // namespace tellumo::app
