/*
 * Keeps the signed-in session, the remembered accounts and the preferences in step between the
 * stores and the fields in memory. loadUserData() fills the fields; after that a change is written
 * to its store first and copied to its field only when the write succeeded, and then listeners
 * hear `changed`. logout() differs: it clears the fields whatever the stores answer. The session
 * token lives in the secure store, which is awaited, so the object may be destroyed in the
 * meantime and each coroutine checks for that before it touches a member again.
 */
#include "shared/services/app_settings.h"

#include <QPointer>

#include "config/app_config.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/app_settings_number_format.h"
#include "shared/services/app_settings_rules.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"

namespace tellumo::app {

namespace keys = settings_keys;

namespace {

// Fetched on each use, so no reference to the store is held here.
PreferenceStore& prefs() { return PreferenceStore::instance(); }

// The result of find() is dereferenced unchecked: a key passed here must have an entry in the
// settings key table.
Json defaultOf(const char* key) { return keys::defaultValue(*keys::find(key)); }

// Only a missing value falls back to the default. A stored empty text counts as a choice and is
// returned as it is. A default that is not a string gives an empty text.
QString textOrDefault(const char* key) {
  if (auto stored = prefs().getString(key)) return *stored;
  const Json fallback = defaultOf(key);
  return fallback.is_string() ? QString::fromStdString(fallback.get<std::string>()) : QString();
}

// The default is read as a bool without a type check, so use this only for keys whose table entry
// is one.
bool boolOrDefault(const char* key) {
  if (auto stored = prefs().getBool(key)) return *stored;
  return defaultOf(key).get<bool>();
}

// As for bools, the key's default must be a number.
double realOrDefault(const char* key) {
  if (auto stored = prefs().getDouble(key)) return *stored;
  return defaultOf(key).get<double>();
}

// For log lines only: an unset value prints as "null", which tells it apart from an empty one.
QString shown(const std::optional<QString>& value) {
  return value.value_or(QStringLiteral("null"));
}

// Call this straight after the failed write, because the reason comes from the store's
// lastError().
void logWriteFailure(const QString& operation, const char* key) {
  consoleLine(QStringLiteral("❌ AppSettings.%1() - could not store %2: %3")
                  .arg(operation, QString::fromLatin1(key), prefs().lastError()));
}

}  // namespace

AppSettings& AppSettings::instance() {
  // Allocated once and never deleted, so it has no destructor run at exit and late callers during
  // shutdown still find a live object.
  static auto* settings = new AppSettings();
  return *settings;
}

AppSettings::AppSettings(QObject* parent) : QObject(parent) {}

QString AppSettings::driverLocationBaseUrl() {
  const auto stored = prefs().getString(keys::kDriverLocationBaseUrl);
  // A blank preference counts as unset, but the trimming is only for this test: a usable value is
  // returned exactly as stored.
  if (stored && !stored->trimmed().isEmpty()) return *stored;
  return AppConfig::current().driverLocationBaseUrl;
}

QCoro::Task<void> AppSettings::loadUserData() {
  // The copy of the storage client lives in the coroutine frame, so it stays usable for the read
  // even if this object is destroyed while waiting. `self` then turns null and the coroutine ends
  // without touching a member.
  QPointer self(this);
  SecureStorage storage = _secureStorage;
  const std::optional<QString> token = co_await storage.read(keys::kAuthToken);
  if (!self) co_return;
  // A missing token alone is the normal signed-out state; only together with an error text does it
  // mean that the store could not be read.
  if (!token && !storage.lastError().isEmpty()) {
    // Without the keyring the user signs in again instead of the start hanging.
    consoleLine(QStringLiteral("⚠️ AppSettings.loadUserData() - secure store unavailable: ") +
                storage.lastError());
  }

  // No field is assigned before the token has arrived, and nothing below suspends again. Listeners
  // therefore never run between two of these assignments and see the loaded state as a whole.
  _isLoggedIn = boolOrDefault(keys::kIsLoggedIn);
  _userType = textOrDefault(keys::kUserType);
  _userId = prefs().getString(keys::kUserId);
  _userName = prefs().getString(keys::kUserName);
  _userEmail = prefs().getString(keys::kUserEmail);
  _authToken = token;
  _authMethod = prefs().getString(keys::kAuthMethod);
  _lastApp = prefs().getString(keys::kLastApp);

  // A usable stored username is left alone. Otherwise the token is asked for one; if that yields
  // none either, the key stays as it is.
  if (!sanitizeUsername(prefs().getString(keys::kUsername))) {
    if (const auto restored = extractUsernameFromToken(_authToken)) {
      if (prefs().setString(keys::kUsername, *restored)) {
        consoleLine(
            QStringLiteral("✅ AppSettings.loadUserData() - Restored username from token: ") +
            *restored);
      } else {
        logWriteFailure(QStringLiteral("loadUserData"), keys::kUsername);
      }
    }
  }

  consoleLine(QStringLiteral("📱 AppSettings.loadUserData():"));
  consoleLine(QStringLiteral("  - isLoggedIn: ") +
              (_isLoggedIn ? QStringLiteral("true") : QStringLiteral("false")));
  consoleLine(QStringLiteral("  - userId: ") + shown(_userId));
  consoleLine(QStringLiteral("  - userName: ") + shown(_userName));
  consoleLine(QStringLiteral("  - userEmail: ") + shown(_userEmail));
  consoleLine(QStringLiteral("  - authMethod: ") + shown(_authMethod));

  _onboardingCompleted = boolOrDefault(keys::kOnboardingCompleted);
  _motionDockEnabled = boolOrDefault(keys::kMotionDockEnabled);
  _selectedTheme = textOrDefault(keys::kSelectedTheme);
  _selectedTextSize = textOrDefault(keys::kSelectedTextSize);
  _selectedLanguage = textOrDefault(keys::kSelectedLanguage);
  _selectedDateFormat = textOrDefault(keys::kSelectedDateFormat);
  _movexaDistanceUnit = textOrDefault(keys::kDistanceUnit);
  _movexaWeightUnit = textOrDefault(keys::kWeightUnit);
  _movexaCurrency = textOrDefault(keys::kCurrency);
  _movexaTemperatureUnit = textOrDefault(keys::kTemperatureUnit);
  _movexaNumberFormat = textOrDefault(keys::kNumberFormat);
  // Must come after _movexaNumberFormat is loaded, since the flag is worked out from that field.
  applyNumberFormatFlag();
  _movexaTextSize = textOrDefault(keys::kMovexaTextSize);
  _lastMileEnabled = boolOrDefault(keys::kLastMileEnabled);
  _aiSuggestionRadiusKm = realOrDefault(keys::kAiSuggestionRadiusKm);

  _loadStoredAccounts();
  // A remembered account shows that somebody has signed in here before, so onboarding is not asked
  // for again. If the write fails the field stays false and the next load tries again.
  if (!_storedAccountsList.isEmpty() && !_onboardingCompleted) {
    if (prefs().setBool(keys::kOnboardingCompleted, true)) {
      _onboardingCompleted = true;
    } else {
      logWriteFailure(QStringLiteral("loadUserData"), keys::kOnboardingCompleted);
    }
  }
  Q_EMIT changed();
}

// The texts are taken by value because the coroutine can suspend: references to a caller's
// temporaries could dangle by the time it resumes. The steps run in a fixed order and stop at the
// first failed write; what was written before it stays.
QCoro::Task<bool> AppSettings::setUserData(QString email, QString name,
                                           std::optional<QString> token, QString userId,
                                           QString userType, std::optional<QString> authMethod) {
  QPointer self(this);
  const QString operation = QStringLiteral("setUserData");
  // A failure part-way still tells the listeners about what did change.
  bool touched = false;
  // Ends a failed run. It captures `this`, so after the wait it may be called only once `self` has
  // been checked.
  auto fail = [&]() {
    if (touched) Q_EMIT changed();
    return false;
  };

  // The pointers refer to the parameters in the coroutine frame, so nothing is copied.
  const std::pair<const char*, const QString*> sessionValues[] = {
      {keys::kUserId, &userId},
      {keys::kUserName, &name},
      {keys::kUserEmail, &email},
      {keys::kUserType, &userType},
  };
  for (const auto& [key, value] : sessionValues) {
    if (!prefs().setString(key, *value)) {
      logWriteFailure(operation, key);
      co_return fail();
    }
  }
  _userType = userType;
  touched = true;
  consoleLine(QStringLiteral("✅ AppSettings.setUserData() - UserType set to: ") + userType);

  // Without a method the stored one is kept, as with the token.
  if (authMethod) {
    if (!prefs().setString(keys::kAuthMethod, *authMethod)) {
      logWriteFailure(operation, keys::kAuthMethod);
      co_return fail();
    }
    _authMethod = authMethod;
    consoleLine(QStringLiteral("✅ AppSettings.setUserData() - AuthMethod set to: ") + *authMethod);
  }

  if (!token) {
    consoleLine(QStringLiteral("⚠️ AppSettings.setUserData() - No token provided!"));
  } else {
    SecureStorage storage = _secureStorage;
    // The field follows only after the store has accepted the token, so a failed write leaves the
    // old token in use.
    const bool written = co_await storage.write(keys::kAuthToken, *token);
    if (!self) co_return false;
    if (!written) {
      consoleLine(QStringLiteral("❌ AppSettings.setUserData() - could not store the token: ") +
                  storage.lastError());
      co_return fail();
    }
    _authToken = token;
  }

  // The token's name wins and the user id is the substitute. Without a token, the id "driver7"
  // becomes the username, while "driver 7" is refused for its white space and the stored username
  // stays untouched.
  std::optional<QString> username = extractUsernameFromToken(token);
  if (!username) username = sanitizeUsername(userId);
  if (username) {
    if (!prefs().setString(keys::kUsername, *username)) {
      logWriteFailure(operation, keys::kUsername);
      co_return fail();
    }
    consoleLine(QStringLiteral("✅ AppSettings.setUserData() - Username saved: ") + *username);
  } else {
    consoleLine(QStringLiteral("⚠️ AppSettings.setUserData() - No valid username resolved"));
  }

  // These must be set before _saveLastUsedAccount(), which builds its record from the fields and
  // not from the parameters.
  _userId = userId;
  _userName = name;
  _userEmail = email;

  if (!_saveLastUsedAccount()) co_return fail();
  // A completed sign-in also ends onboarding; the write is skipped when that is already recorded.
  if (!_onboardingCompleted) {
    if (!prefs().setBool(keys::kOnboardingCompleted, true)) {
      logWriteFailure(operation, keys::kOnboardingCompleted);
      co_return fail();
    }
    _onboardingCompleted = true;
  }
  Q_EMIT changed();
  co_return true;
}

// Nothing changes in memory and no signal is sent unless the secure store took the new token.
QCoro::Task<bool> AppSettings::updateAuthToken(QString token) {
  QPointer self(this);
  SecureStorage storage = _secureStorage;
  const bool written = co_await storage.write(keys::kAuthToken, token);
  if (!self) co_return false;
  if (!written) {
    consoleLine(QStringLiteral("❌ AppSettings.updateAuthToken() - could not store the token: ") +
                storage.lastError());
    co_return false;
  }
  _authToken = token;
  Q_EMIT changed();
  co_return true;
}

// An unchanged value is not filtered out: calling this twice writes and notifies twice.
bool AppSettings::setIsLoggedIn() {
  if (!writeBool(keys::kIsLoggedIn, true, _isLoggedIn)) return false;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setLastApp() {
  const QString side = QStringLiteral("movexa");
  // Written out by hand because _lastApp is optional and writeText() needs a plain QString field.
  if (!prefs().setString(keys::kLastApp, side)) {
    logWriteFailure(QStringLiteral("setLastApp"), keys::kLastApp);
    return false;
  }
  _lastApp = side;
  Q_EMIT changed();
  return true;
}

bool AppSettings::setOnboardingCompleted() {
  if (!writeBool(keys::kOnboardingCompleted, true, _onboardingCompleted)) return false;
  Q_EMIT changed();
  return true;
}

// Goes on after a failed removal so that as much of the session as possible is erased; `ok` only
// collects the outcome for the caller. Until the token's removal has been answered, the fields
// still show the old session.
QCoro::Task<bool> AppSettings::logout() {
  QPointer self(this);
  bool ok = true;
  for (const char* key :
       {keys::kIsLoggedIn, keys::kUserType, keys::kUserId, keys::kUserName, keys::kUserEmail}) {
    if (!prefs().remove(key)) {
      logWriteFailure(QStringLiteral("logout"), key);
      ok = false;
    }
  }
  SecureStorage storage = _secureStorage;
  const bool tokenRemoved = co_await storage.remove(keys::kAuthToken);
  if (!self) co_return false;
  if (!tokenRemoved) {
    consoleLine(QStringLiteral("❌ AppSettings.logout() - could not remove the token: ") +
                storage.lastError());
    ok = false;
  }
  if (!prefs().remove(keys::kLastApp)) {
    logWriteFailure(QStringLiteral("logout"), keys::kLastApp);
    ok = false;
  }

  _isLoggedIn = false;
  // The same value that the field starts with in a fresh object.
  _userType = QStringLiteral("Business");
  _userId.reset();
  _userName.reset();
  _userEmail.reset();
  _authToken.reset();
  _lastApp.reset();
  Q_EMIT changed();
  co_return ok;
}

// Without an id, a name and an e-mail there is nothing to remember, and that counts as success,
// not as a failure.
bool AppSettings::_saveLastUsedAccount() {
  if (!_userId || !_userName || !_userEmail) return true;
  const StoredAccount account{
      *_userId,
      *_userName,
      *_userEmail,
      _userType,
      _lastApp.value_or(QStringLiteral("business")),
      Clock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
  };
  if (!prefs().setString(keys::kLastUsedAccount, *_userEmail + u'_' + _userType)) {
    logWriteFailure(QStringLiteral("_saveLastUsedAccount"), keys::kLastUsedAccount);
    return false;
  }
  // The list is read again first, so the account is merged into what the store holds now and not
  // into an older copy in memory.
  _loadStoredAccounts();
  const QList<StoredAccount> previous = _storedAccountsList;
  _storedAccountsList = rememberAccount(_storedAccountsList, account);
  if (!_saveStoredAccounts()) {
    // The store refused the new list, so memory goes back to the one just read and the two still
    // agree.
    _storedAccountsList = previous;
    return false;
  }
  return true;
}

// A missing list gives an empty one, and the previous contents of the field are always replaced.
void AppSettings::_loadStoredAccounts() {
  _storedAccountsList =
      decodeStoredAccounts(prefs().getStringList(keys::kStoredAccounts).value_or(QStringList()));
}

bool AppSettings::_saveStoredAccounts() {
  if (prefs().setStringList(keys::kStoredAccounts, encodeStoredAccounts(_storedAccountsList))) {
    return true;
  }
  logWriteFailure(QStringLiteral("_saveStoredAccounts"), keys::kStoredAccounts);
  return false;
}

// Store first, field second: on failure `field` keeps its value. It does not emit, so the caller
// can finish dependent work before it notifies.
bool AppSettings::writeText(const char* key, const QString& value, QString& field) {
  if (!prefs().setString(key, value)) {
    logWriteFailure(QStringLiteral("set"), key);
    return false;
  }
  field = value;
  return true;
}

bool AppSettings::writeBool(const char* key, bool value, bool& field) {
  if (!prefs().setBool(key, value)) {
    logWriteFailure(QStringLiteral("set"), key);
    return false;
  }
  field = value;
  return true;
}

// Uses the effective format, so "System" is settled by the platform country. The flag is a
// snapshot: it must be set again whenever _movexaNumberFormat changes.
void AppSettings::applyNumberFormatFlag() {
  setUseGermanNumberFormat(effectiveNumberFormat() ==
                           QLatin1StringView(display_rules::kGermanNumberFormat));
}

}  // namespace tellumo::app

#include "moc_app_settings.cpp"
