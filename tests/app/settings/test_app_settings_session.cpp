/*
 * Exercises the session side of AppSettings: signing in, loading, renewing a token, logging out
 * and remembering accounts. Each case drives the asynchronous calls to their end with waitForTask,
 * then compares what the object holds in memory with what reached the preference file and the fake
 * secure store. A restart is imitated by a second AppSettings that runs loadUserData over the same
 * storage. The preference folder, clock, platform locale and number-format flag are shared by the
 * whole process, so init() sets them before it creates the object under test and cleanup()
 * releases them afterwards.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "config/app_config.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_number_format.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"

using namespace tellumo::app;
using tellumo::Json;
using tellumo::test::FakePluginHost;
// Qualified: a bare call would also find QCoro's own waitFor by argument lookup.
namespace tt = tellumo::test;


namespace {

// Uses the URL alphabet and drops the trailing "=", the form token parts have. Sixteen bytes
// therefore give 22 characters, not 24.
QString base64Url(const QByteArray& bytes) {
  return QString::fromLatin1(
      bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A token shaped like a signed one: header, payload and signature.
QString tokenWithPayload(const QByteArray& payload) {
  // The first and last parts are constant, so two tokens differ only in their payload.
  return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + base64Url(payload) + QStringLiteral(".c2ln");
}

// The same name gives the same text each time, so a test can call this again to build the value it
// expects to read back. Going through Json escapes quotes and backslashes in the name.
QString tokenFor(const QString& username) {
  return tokenWithPayload(
      QByteArray::fromStdString(Json{{"username", username.toStdString()}}.dump()));
}

// The part of a sign-in that varies between cases. The fields are all strings and are filled by
// position, so two values in the wrong order still compile; note that the id comes after the name
// here, while setUserData takes the token between them.
struct SignIn {
  QString email;
  QString name;
  QString userId;
  QString userType;
};

}  // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each run, including each row of a table. A slot whose name ends in _data supplies the rows
// for the slot without that ending, so the two names must change together.
class TestAppSettingsSession final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void freshInstallKeepsDefaults();
  void signInStoresSession();
  void usernameResolution_data();
  void usernameResolution();
  void signInWithoutTokenKeepsStoredToken();
  void settingsReadBackAfterRestart();
  void sixthAccountDropsOldest();
  void sameIdAsSellerAndDriver();
  void undecodableAccountsDropped();
  void logoutKeepsAccountsAndPreferences();
  void logoutWithFailingKeyringStillSignsOut();
  void failedTokenWriteStopsSignIn();
  void unreadableKeyringAtLoad();
  void loadRestoresUsernameFromToken();
  void loadMarksOnboardingWhenAccountsExist();
  void onboardingSurvivesRestart();
  void driverLocationBaseUrl();
  void tokenRenewal();
  void destroyedWhileWaitingForKeyring();
  void sanitizeUsername_data();
  void sanitizeUsername();
  void extractUsernameFromToken_data();
  void extractUsernameFromToken();

 private:
  // Marked nodiscard because a sign-in that fails unnoticed would make later checks fail for a
  // misleading reason.
  [[nodiscard]] bool signIn(AppSettings& settings, const SignIn& who,
                            std::optional<QString> token = std::nullopt);
  // A new store on the same folder has to read the file, so it shows what was really written and
  // not what PreferenceStore::instance() holds in memory.
  PreferenceStore onDisk() const { return PreferenceStore(_dir->path()); }
  // Looks the key up with find, because operator[] would create an empty entry and hide the
  // difference between "absent" and "empty". The two calls must refer to the same map for the
  // iterators to be comparable.
  std::optional<QString> secureEntry(const QString& key) const {
    const auto it = _host->secureStorage().find(key);
    if (it == _host->secureStorage().end()) return std::nullopt;
    return it->second;
  }

  // Members are destroyed from the last to the first, so even without cleanup() the settings go
  // before the host and the folder they work with.
  std::unique_ptr<QTemporaryDir> _dir;
  std::unique_ptr<FakePluginHost> _host;
  std::unique_ptr<AppSettings> _settings;
};

// Each case: an empty preference folder, an empty secure store, a clock set
// to a known moment, the platform locale en_US and a fresh settings object.
void TestAppSettingsSession::init() {
  _dir = std::make_unique<QTemporaryDir>();
  // Redirected before any AppSettings exists, so nothing is read from or written to the user's own
  // preferences.
  PreferenceStore::setDirectoryForTesting(_dir->path());
  _host = std::make_unique<FakePluginHost>();
  // The 125 milliseconds are there to show up in the stored sign-in time, which
  // signInStoresSession compares as text.
  Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0, 125)));
  AppSettings::setPlatformLocaleForTesting(Locale("en", "US"));
  // Loading can switch this flag on, so a value left by an earlier case would let a later check
  // pass by accident.
  setUseGermanNumberFormat(false);
  _settings = std::make_unique<AppSettings>();
}

// Takes things down in the reverse order of init(): the settings go first, while the host and
// folder still exist. The overrides are then lifted, and the folder goes last because
// QTemporaryDir deletes its directory when destroyed.
void TestAppSettingsSession::cleanup() {
  _settings.reset();
  _host.reset();
  Clock::reset();
  AppSettings::setPlatformLocaleForTesting(std::nullopt);
  PreferenceStore::setDirectoryForTesting({});
  _dir.reset();
}

// Runs setUserData to completion and folds two outcomes into false: a task that reports failure
// and a wait that yields no result. The sign-in method is always "email". Leaving out the token
// passes nullopt, which keeps a token that is already stored.
bool TestAppSettingsSession::signIn(AppSettings& settings, const SignIn& who,
                                    std::optional<QString> token) {
  return tt::waitForTask(settings.setUserData(who.email, who.name, std::move(token), who.userId,
                                          who.userType, QStringLiteral("email")))
      .value_or(false);
}

// Loads from empty storage. Session values come back as nullopt, but the user type has no empty
// state and reads "Business" even while signed out.
void TestAppSettingsSession::freshInstallKeepsDefaults() {
  // Replaces the en_US set by init(). The flag starts false, so finding it true after the load
  // shows that the load itself set it from the country.
  AppSettings::setPlatformLocaleForTesting(Locale("de", "DE"));
  QSignalSpy changed(_settings.get(), &AppSettings::changed);
  QVERIFY(tt::waitForTask(_settings->loadUserData()));
  // The load reports once as a whole, not once per value.
  QCOMPARE(changed.count(), 1);

  const AppSettings& s = *_settings;
  QVERIFY(!s.isLoggedIn());
  QCOMPARE(s.userType(), "Business");
  QCOMPARE(s.userId(), std::nullopt);
  QCOMPARE(s.userName(), std::nullopt);
  QCOMPARE(s.userEmail(), std::nullopt);
  QCOMPARE(s.authToken(), std::nullopt);
  QCOMPARE(s.authMethod(), std::nullopt);
  QCOMPARE(s.lastApp(), std::nullopt);
  QVERIFY(s.storedAccounts().isEmpty());
  QVERIFY(!s.onboardingCompleted());
  QVERIFY(s.motionDockEnabled());
  QCOMPARE(s.selectedTheme(), "System");
  QCOMPARE(s.selectedTextSize(), "Medium");
  QCOMPARE(s.selectedLanguage(), "System");
  QCOMPARE(s.selectedDateFormat(), "System");
  QCOMPARE(s.movexaDistanceUnit(), "System");
  QCOMPARE(s.movexaWeightUnit(), "System");
  QCOMPARE(s.movexaCurrency(), "System");
  QCOMPARE(s.movexaTemperatureUnit(), "System");
  QCOMPARE(s.movexaNumberFormat(), "System");
  QCOMPARE(s.movexaTextSize(), "Medium");
  QVERIFY(s.lastMileEnabled());
  QCOMPARE(s.aiSuggestionRadiusKm(), 10.0);
  // The flag follows the platform's country at load.
  QVERIFY(useGermanNumberFormat());
  // Loading writes nothing on a fresh installation.
  QVERIFY(onDisk().keys().isEmpty());
}

void TestAppSettingsSession::signInStoresSession() {
  // Both setters run before the spy is attached, so the single signal counted below belongs to the
  // sign-in alone.
  QVERIFY(_settings->setIsLoggedIn());
  QVERIFY(_settings->setLastApp());
  QSignalSpy changed(_settings.get(), &AppSettings::changed);
  QVERIFY(signIn(*_settings, {"ann@example.com", "Ann Smith", "42", "Driver"}, tokenFor("ann")));
  QCOMPARE(changed.count(), 1);

  QVERIFY(_settings->isLoggedIn());
  QCOMPARE(_settings->userId(), std::optional<QString>("42"));
  QCOMPARE(_settings->userName(), std::optional<QString>("Ann Smith"));
  QCOMPARE(_settings->userEmail(), std::optional<QString>("ann@example.com"));
  QCOMPARE(_settings->userType(), "Driver");
  QCOMPARE(_settings->authMethod(), std::optional<QString>("email"));
  QCOMPARE(_settings->authToken(), std::optional<QString>(tokenFor("ann")));
  // No call here sets onboarding; a successful sign-in marks it as completed.
  QVERIFY(_settings->onboardingCompleted());

  // The token only in the secure store, everything else in the preference file.
  QCOMPARE(secureEntry("auth_token"), std::optional<QString>(tokenFor("ann")));
  const PreferenceStore disk = onDisk();
  QVERIFY(!disk.containsKey("auth_token"));
  QCOMPARE(disk.getBool("is_logged_in"), std::optional<bool>(true));
  QCOMPARE(disk.getString("user_id"), std::optional<QString>("42"));
  QCOMPARE(disk.getString("user_name"), std::optional<QString>("Ann Smith"));
  QCOMPARE(disk.getString("user_email"), std::optional<QString>("ann@example.com"));
  QCOMPARE(disk.getString("user_type"), std::optional<QString>("Driver"));
  QCOMPARE(disk.getString("auth_method"), std::optional<QString>("email"));
  QCOMPARE(disk.getString("last_app"), std::optional<QString>("movexa"));
  QCOMPARE(disk.getString("username"), std::optional<QString>("ann"));
  // The key of the last used account is the email and the user type joined by an underscore, so
  // one address can stand for two accounts.
  QCOMPARE(disk.getString("last_used_account"), std::optional<QString>("ann@example.com_Driver"));
  QCOMPARE(disk.getBool("onboarding_completed"), std::optional<bool>(true));
  // A record is one line of key=value pairs joined by "&", with each value percent-encoded: the
  // blank becomes %20, "@" becomes %40 and ":" becomes %3A. The comparison is with the whole text,
  // so a change in field order, encoding or time precision breaks it, as it would change the
  // stored format.
  QCOMPARE(disk.getStringList("stored_accounts"),
           std::optional<QStringList>(QStringList{
               "userId=42&userName=Ann%20Smith&userEmail=ann%40example.com&userType=Driver"
               "&lastApp=movexa&lastLoginTime=2024-03-05T09%3A00%3A00.125"}));
  // value(0) yields an empty record for an empty list, so a missing account fails the comparison
  // below instead of stopping the program on a bad index.
  const StoredAccount account = _settings->storedAccounts().value(0);
  QCOMPARE(account.lastLoginTime, "2024-03-05T09:00:00.125");
  QCOMPARE(account.lastApp, "movexa");
}

// The rows follow the order in which a name is sought: first the token, then the user id, and if
// neither is usable the stored name stays. Names from both sources are trimmed, so "  alice "
// gives "alice" and " dave " gives "dave".
void TestAppSettingsSession::usernameResolution_data() {
  QTest::addColumn<std::optional<QString>>("token");
  QTest::addColumn<QString>("userId");
  QTest::addColumn<QString>("username");
  // Held in a typed variable because a row's value must have exactly the column's type; a bare
  // std::nullopt would not match std::optional<QString>.
  const std::optional<QString> noToken;
  QTest::newRow("from the token") << std::optional<QString>(tokenFor("  alice ")) << "7"
                                  << "alice";
  QTest::newRow("from the user inside the token")
      << std::optional<QString>(tokenWithPayload(R"({"user": {"username": "bob"}})")) << "7"
      << "bob";
  QTest::newRow("token without a name gives the id")
      << std::optional<QString>(tokenWithPayload(R"({"sub": 1})")) << "carol"
      << "carol";
  QTest::newRow("no token gives the id") << noToken << " dave "
                                         << "dave";
  // The blank inside "12 34" makes the id unfit as a username, so "previous", stored by the test
  // beforehand, remains.
  QTest::newRow("unusable id leaves the old name") << noToken << "12 34"
                                                   << "previous";
  // "opaque" has no dot and so no payload to read; the id is used although it is only digits.
  QTest::newRow("opaque token, numeric id") << std::optional<QString>("opaque") << "17"
                                            << "17";
}

void TestAppSettingsSession::usernameResolution() {
  QFETCH(std::optional<QString>, token);
  QFETCH(QString, userId);
  QFETCH(QString, username);
  // Seeding an old name makes "left alone" distinguishable from "overwritten" and from "removed".
  QVERIFY(PreferenceStore::instance().setString("username", "previous"));
  QVERIFY(signIn(*_settings, {"e@example.com", "E", userId, "Business"}, token));
  QCOMPARE(onDisk().getString("username"), std::optional<QString>(username));
}

void TestAppSettingsSession::signInWithoutTokenKeepsStoredToken() {
  // Placed directly in the secure store, then loaded, so the token is both in memory and in
  // storage before a sign-in that brings none.
  _host->secureStorage()["auth_token"] = "stored-token";
  QVERIFY(tt::waitForTask(_settings->loadUserData()));
  QVERIFY(signIn(*_settings, {"a@example.com", "A", "1", "Business"}));
  QCOMPARE(secureEntry("auth_token"), std::optional<QString>("stored-token"));
  QCOMPARE(_settings->authToken(), std::optional<QString>("stored-token"));
}

void TestAppSettingsSession::settingsReadBackAfterRestart() {
  // Contains "&", "=", "%" and "+", which have a meaning in the stored record, and letters outside
  // ASCII. Without encoding, the "&" would end the name after "Jörg ".
  const QString awkwardName = QString::fromUtf8("Jörg & Söhne = 100% + mehr");
  const QString awkwardEmail = QString::fromUtf8("a+b&c=d%e f@exämple.com");
  QVERIFY(_settings->setIsLoggedIn());
  QVERIFY(
      signIn(*_settings, {awkwardEmail, awkwardName, "id&=%+ 1", "Business"}, tokenFor("jorg")));
  QVERIFY(_settings->setSelectedTheme("Dark"));
  QVERIFY(_settings->setSelectedLanguage("de_AT"));
  QVERIFY(_settings->setMovexaNumberFormat("1.234,56"));
  QVERIFY(_settings->setMovexaCurrency("Zloty"));
  QVERIFY(_settings->setMotionDockEnabled(false));
  QVERIFY(_settings->setAiSuggestionRadius(42.5));
  // Taken before the restart, to be compared with what the second object decodes.
  const QList<StoredAccount> accounts = _settings->storedAccounts();
  // Cleared so that the later check can pass only if the load switches it on. The platform is
  // still en_US, so the reason must be the stored "1.234,56" format.
  setUseGermanNumberFormat(false);

  // A new process: the store reads its file again and a new object loads.
  PreferenceStore::instance().reload();
  AppSettings restarted;
  QVERIFY(tt::waitForTask(restarted.loadUserData()));
  QVERIFY(restarted.isLoggedIn());
  QCOMPARE(restarted.userName(), std::optional<QString>(awkwardName));
  QCOMPARE(restarted.userEmail(), std::optional<QString>(awkwardEmail));
  QCOMPARE(restarted.userId(), std::optional<QString>("id&=%+ 1"));
  QCOMPARE(restarted.authToken(), std::optional<QString>(tokenFor("jorg")));
  QCOMPARE(restarted.selectedTheme(), "Dark");
  QCOMPARE(restarted.selectedLanguage(), "de_AT");
  QCOMPARE(restarted.movexaCurrency(), "Zloty");
  QVERIFY(!restarted.motionDockEnabled());
  QCOMPARE(restarted.aiSuggestionRadiusKm(), 42.5);
  QVERIFY(useGermanNumberFormat());
  // The amount is converted as well as formatted: 10 becomes 40,50, a factor of 4.05. The decimal
  // comma comes from the restored number format and the symbol from the restored currency.
  QCOMPARE(restarted.formatCurrency(10), QString::fromUtf8("40,50 zł"));

  QCOMPARE(restarted.storedAccounts().size(), 1);
  QCOMPARE(restarted.storedAccounts(), accounts);
  QCOMPARE(restarted.storedAccounts()[0].userName, awkwardName);
  QCOMPARE(restarted.storedAccounts()[0].userEmail, awkwardEmail);
  QCOMPARE(restarted.storedAccounts()[0].userId, "id&=%+ 1");
}

void TestAppSettingsSession::sixthAccountDropsOldest() {
  // Each sign-in gets its own minute, because the order by sign-in time decides who is dropped;
  // equal times would leave that order open.
  const auto signInAt = [&](int minute, const QString& id) {
    Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, minute)));
    return signIn(*_settings, {id + "@example.com", "User " + id, id, "Business"});
  };
  // Ids 1 to 5 sign in at 10:01 to 10:05 and fill the list exactly.
  for (int i = 1; i <= 5; ++i) QVERIFY(signInAt(i, QString::number(i)));
  const auto ids = [&] {
    QStringList list;
    for (const StoredAccount& account : _settings->storedAccounts()) list << account.userId;
    return list;
  };
  // Up to five, first sign-in first.
  QCOMPARE(ids(), QStringList({"1", "2", "3", "4", "5"}));

  // Signing in again replaces the record in its place.
  QVERIFY(signInAt(6, "3"));
  QCOMPARE(ids(), QStringList({"1", "2", "3", "4", "5"}));
  // Index 2 still holds id 3, now with the time 10:06. Only the position is old.
  QCOMPARE(_settings->storedAccounts()[2].lastLoginTime, "2024-03-05T10:06:00.000");

  // A sixth: the oldest by sign-in time goes, the rest newest first.
  QVERIFY(signInAt(7, "6"));
  // The times are now 1 at 10:01, 2 at 10:02, 4 at 10:04, 5 at 10:05, 3 at 10:06 and 6 at 10:07.
  // Newest first that is 6, 3, 5, 4, 2, and id 1 falls off the end. Id 3 comes second because its
  // repeated sign-in counts, not its first.
  QCOMPARE(ids(), QStringList({"6", "3", "5", "4", "2"}));
  PreferenceStore::instance().reload();
  AppSettings restarted;
  QVERIFY(tt::waitForTask(restarted.loadUserData()));
  // The new order is also the stored one, so a restart does not shuffle the list.
  QCOMPARE(restarted.storedAccounts(), _settings->storedAccounts());
}

// An account is identified by user id and user type together. The second sign-in differs from the
// first in its type and adds a record; the third matches the second in both and replaces it,
// taking over the new name.
void TestAppSettingsSession::sameIdAsSellerAndDriver() {
  QVERIFY(signIn(*_settings, {"p@example.com", "P", "7", "Business"}));
  QVERIFY(signIn(*_settings, {"p@example.com", "P", "7", "Driver"}));
  QVERIFY(signIn(*_settings, {"p@example.com", "P again", "7", "Driver"}));
  const QList<StoredAccount> accounts = _settings->storedAccounts();
  QCOMPARE(accounts.size(), 2);
  QCOMPARE(accounts[0].userType, "Business");
  QCOMPARE(accounts[1].userType, "Driver");
  QCOMPARE(accounts[1].userName, "P again");
  // No last app was set in this case, and the record of a Business user then says "business".
  QCOMPARE(accounts[0].lastApp, "business");
}

// Broken records are skipped one by one, so a damaged entry costs neither the load nor its intact
// neighbours.
void TestAppSettingsSession::undecodableAccountsDropped() {
  const QString good =
      "userId=1&userName=Good&userEmail=g%40x.com&userType=Business&lastApp=business"
      "&lastLoginTime=2024-01-01T00%3A00%3A00.000";
  // The bad entries fail in different ways: %ZZ is not hexadecimal, %C3%28 is not valid UTF-8
  // because C3 needs a continuation byte, and "cut%2" ends in the middle of an escape. An empty
  // entry and one without any pair carry no account at all.
  QVERIFY(PreferenceStore::instance().setStringList(
      "stored_accounts", {"userId=%ZZ&userName=Bad", good, "", "userName=%C3%28", "no pairs at all",
                          "userName=cut%2"}));
  QVERIFY(tt::waitForTask(_settings->loadUserData()));
  QCOMPARE(_settings->storedAccounts().size(), 1);
  QCOMPARE(_settings->storedAccounts()[0].userName, "Good");
  // "+" is a plain character in a component, not a space.
  QVERIFY(signIn(*_settings, {"n@x.com", "a+b", "2", "Business"}));
  const QStringList stored = *onDisk().getStringList("stored_accounts");
  QCOMPARE(stored.size(), 2);
  // The intact record is written back character for character, which also shows that its old
  // sign-in time is not touched by another account's sign-in.
  QCOMPARE(stored[0], good);
  // The "&" at the end of the expected text makes sure the encoded name ends there.
  QVERIFY(stored[1].contains("userName=a%2Bb&"));
  QCOMPARE(_settings->storedAccounts()[1].userName, "a+b");
}

void TestAppSettingsSession::logoutKeepsAccountsAndPreferences() {
  // An unrelated entry in the same secure store. Logout has to remove its own token by key, since
  // emptying the store would lose this one too.
  _host->secureStorage()["two_factor_code"] = "123456";
  QVERIFY(PreferenceStore::instance().setBool("biometric_enabled", true));
  QVERIFY(_settings->setIsLoggedIn());
  QVERIFY(_settings->setLastApp());
  QVERIFY(signIn(*_settings, {"a@example.com", "A", "alice", "Driver"}, tokenFor("alice")));
  QVERIFY(_settings->setSelectedTheme("Dark"));
  const QList<StoredAccount> accounts = _settings->storedAccounts();

  QSignalSpy changed(_settings.get(), &AppSettings::changed);
  // Compared with optional true, so a wait without a result cannot be mistaken for a successful
  // logout.
  QCOMPARE(tt::waitForTask(_settings->logout()), std::optional<bool>(true));
  QCOMPARE(changed.count(), 1);
  QVERIFY(!_settings->isLoggedIn());
  QCOMPARE(_settings->userType(), "Business");
  QCOMPARE(_settings->userId(), std::nullopt);
  QCOMPARE(_settings->userName(), std::nullopt);
  QCOMPARE(_settings->userEmail(), std::nullopt);
  QCOMPARE(_settings->authToken(), std::nullopt);
  QCOMPARE(_settings->lastApp(), std::nullopt);
  // The sign-in method outlives the session, unlike the id, name, email and last app.
  QCOMPARE(_settings->authMethod(), std::optional<QString>("email"));
  QCOMPARE(_settings->storedAccounts(), accounts);

  const PreferenceStore disk = onDisk();
  // The keys must be gone, not merely set to false or to an empty text. The second argument of
  // QVERIFY2 names the key that failed.
  for (const char* gone :
       {"is_logged_in", "user_type", "user_id", "user_name", "user_email", "last_app"}) {
    QVERIFY2(!disk.containsKey(gone), gone);
  }
  // These belong to the device or to the remembered accounts, not to the session, so the next
  // sign-in can still offer them.
  for (const char* kept : {"auth_method", "username", "stored_accounts", "last_used_account",
                           "onboarding_completed", "biometric_enabled", "selected_theme"}) {
    QVERIFY2(disk.containsKey(kept), kept);
  }
  QCOMPARE(secureEntry("auth_token"), std::nullopt);
  QCOMPARE(secureEntry("two_factor_code"), std::optional<QString>("123456"));

  // The next start shows the remembered account and no session.
  AppSettings restarted;
  QVERIFY(tt::waitForTask(restarted.loadUserData()));
  QVERIFY(!restarted.isLoggedIn());
  QCOMPARE(restarted.storedAccounts(), accounts);
  QVERIFY(restarted.onboardingCompleted());
}

// A logout that cannot delete the token reports false but still ends the session in memory and in
// the preference file, so the user is never held signed in by a failing keyring.
void TestAppSettingsSession::logoutWithFailingKeyringStillSignsOut() {
  QVERIFY(_settings->setIsLoggedIn());
  QVERIFY(signIn(*_settings, {"a@example.com", "A", "alice", "Business"}, tokenFor("alice")));
  // Switched on only after the sign-in, which needs a working store to succeed.
  _host->setSecureStorageFailing(true);
  QCOMPARE(tt::waitForTask(_settings->logout()), std::optional<bool>(false));
  QVERIFY(!_settings->isLoggedIn());
  QCOMPARE(_settings->authToken(), std::nullopt);
  QVERIFY(!onDisk().containsKey("is_logged_in"));
}

// The token write comes before everything else in a sign-in. When it fails, the call returns false
// and neither memory nor the preference file holds half a session.
void TestAppSettingsSession::failedTokenWriteStopsSignIn() {
  _host->setSecureStorageFailing(true);
  QVERIFY(!signIn(*_settings, {"a@example.com", "A", "alice", "Business"}, tokenFor("alice")));
  QCOMPARE(_settings->authToken(), std::nullopt);
  QCOMPARE(_settings->userId(), std::nullopt);
  QVERIFY(_settings->storedAccounts().isEmpty());
  const PreferenceStore disk = onDisk();
  QVERIFY(!disk.containsKey("username"));
  QVERIFY(!disk.containsKey("stored_accounts"));
  QVERIFY(!disk.containsKey("onboarding_completed"));
}

// The secure store holds a token, so nullopt below comes from the failed read and not from an
// empty store. The load still succeeds and delivers what the preference file has.
void TestAppSettingsSession::unreadableKeyringAtLoad() {
  _host->secureStorage()["auth_token"] = tokenFor("alice");
  QVERIFY(PreferenceStore::instance().setString("user_id", "5"));
  QVERIFY(PreferenceStore::instance().setString("selected_theme", "Light"));
  _host->setSecureStorageFailing(true);
  QVERIFY(tt::waitForTask(_settings->loadUserData()));
  QCOMPARE(_settings->authToken(), std::nullopt);
  QCOMPARE(_settings->userId(), std::optional<QString>("5"));
  QCOMPARE(_settings->selectedTheme(), "Light");
}

void TestAppSettingsSession::loadRestoresUsernameFromToken() {
  _host->secureStorage()["auth_token"] = tokenFor("zoe");
  QVERIFY(tt::waitForTask(_settings->loadUserData()));
  QCOMPARE(onDisk().getString("username"), std::optional<QString>("zoe"));

  // A usable stored name is left alone.
  QVERIFY(PreferenceStore::instance().setString("username", "kept"));
  QVERIFY(tt::waitForTask(_settings->loadUserData()));
  // The token still names "zoe". It is consulted only when no usable name is stored, so a second
  // load does not overwrite "kept".
  QCOMPARE(onDisk().getString("username"), std::optional<QString>("kept"));
}

// A remembered account implies that onboarding was done, so the load sets the mark and writes it
// to disk. The record has no lastApp or lastLoginTime and is accepted all the same.
void TestAppSettingsSession::loadMarksOnboardingWhenAccountsExist() {
  QVERIFY(PreferenceStore::instance().setStringList(
      "stored_accounts", {"userId=1&userName=A&userEmail=a&userType=Business"}));
  QVERIFY(tt::waitForTask(_settings->loadUserData()));
  QVERIFY(_settings->onboardingCompleted());
  QCOMPARE(onDisk().getBool("onboarding_completed"), std::optional<bool>(true));
}

// Onboarding is a state of its own: it can be completed and remembered without anyone signing in.
void TestAppSettingsSession::onboardingSurvivesRestart() {
  QSignalSpy changed(_settings.get(), &AppSettings::changed);
  QVERIFY(_settings->setOnboardingCompleted());
  QCOMPARE(changed.count(), 1);
  AppSettings restarted;
  QVERIFY(tt::waitForTask(restarted.loadUserData()));
  QVERIFY(restarted.onboardingCompleted());
  QVERIFY(!restarted.isLoggedIn());
}

// The address is looked up at each call, so a stored override takes effect at once. A stored value
// of blanks counts as not set and falls back to the configured address.
void TestAppSettingsSession::driverLocationBaseUrl() {
  const QString configured = AppConfig::current().driverLocationBaseUrl;
  QVERIFY(!configured.isEmpty());
  QCOMPARE(AppSettings::driverLocationBaseUrl(), configured);
  QVERIFY(PreferenceStore::instance().setString("driver_location_base_url", "  "));
  QCOMPARE(AppSettings::driverLocationBaseUrl(), configured);
  QVERIFY(PreferenceStore::instance().setString("driver_location_base_url", "http://127.0.0.1:9"));
  QCOMPARE(AppSettings::driverLocationBaseUrl(), "http://127.0.0.1:9");
}

void TestAppSettingsSession::tokenRenewal() {
  QVERIFY(signIn(*_settings, {"a@example.com", "A", "alice", "Business"}, QStringLiteral("old")));
  QSignalSpy changed(_settings.get(), &AppSettings::changed);
  QCOMPARE(tt::waitForTask(_settings->updateAuthToken("new")), std::optional<bool>(true));
  QCOMPARE(changed.count(), 1);
  QCOMPARE(_settings->authToken(), std::optional<QString>("new"));
  QCOMPARE(secureEntry("auth_token"), std::optional<QString>("new"));

  _host->setSecureStorageFailing(true);
  // The write fails, so the task gives false and memory keeps "new". The token in use changes only
  // after the store has accepted it; otherwise a restart would bring back a different one.
  QCOMPARE(tt::waitForTask(_settings->updateAuthToken("newer")), std::optional<bool>(false));
  QCOMPARE(_settings->authToken(), std::optional<QString>("new"));
}

void TestAppSettingsSession::destroyedWhileWaitingForKeyring() {
  // A plain pointer, because the object has to be destroyed in the middle of the case while its
  // tasks live on.
  auto* settings = new AppSettings();
  QCoro::Task<bool> pending =
      settings->setUserData("a@example.com", "A", QStringLiteral("tok"), "alice", "Business");
  // QCoro tasks start running when called, so both are already under way and waiting when the
  // object is deleted.
  QCoro::Task<bool> loggingOut = settings->logout();
  // The keyring answers from the event loop, after the object is gone.
  delete settings;
  // Each task must still finish, and with false. After waking up it may not touch the object's
  // members, which no longer exist. The tasks are moved because they cannot be copied.
  QCOMPARE(tt::waitForTask(std::move(pending)), std::optional<bool>(false));
  QCOMPARE(tt::waitForTask(std::move(loggingOut)), std::optional<bool>(false));
}

// White space at the ends is removed, white space inside makes the name unusable, and a name with
// nothing left becomes nullopt rather than an empty text. Other symbols pass unchanged.
void TestAppSettingsSession::sanitizeUsername_data() {
  QTest::addColumn<std::optional<QString>>("value");
  QTest::addColumn<std::optional<QString>>("expected");
  const std::optional<QString> none;
  QTest::newRow("plain") << std::optional<QString>("alice") << std::optional<QString>("alice");
  QTest::newRow("spaces around") << std::optional<QString>("  alice\t\n")
                                 << std::optional<QString>("alice");
  QTest::newRow("space inside") << std::optional<QString>("al ice") << none;
  QTest::newRow("tab inside") << std::optional<QString>("al\tice") << none;
  QTest::newRow("empty") << std::optional<QString>("") << none;
  QTest::newRow("blanks only") << std::optional<QString>("   ") << none;
  QTest::newRow("none") << none << none;
  QTest::newRow("symbols stay") << std::optional<QString>("a&b=c%d+e")
                                << std::optional<QString>("a&b=c%d+e");
}

void TestAppSettingsSession::sanitizeUsername() {
  QFETCH(std::optional<QString>, value);
  QFETCH(std::optional<QString>, expected);
  QCOMPARE(AppSettings::sanitizeUsername(value), expected);
}

// Covers how a name is found in the token's second part: "username" at the top level first, then
// "username" inside "user", with the same trimming and rejection as sanitizeUsername. Input that
// cannot be read gives nullopt.
void TestAppSettingsSession::extractUsernameFromToken_data() {
  QTest::addColumn<std::optional<QString>>("token");
  QTest::addColumn<std::optional<QString>>("expected");
  const std::optional<QString> none;
  // Wraps the token in an optional so that the rows match the column's type.
  const auto token = [](const QByteArray& payload) {
    return std::optional<QString>(tokenWithPayload(payload));
  };
  QTest::newRow("username") << token(R"({"username":"alice"})") << std::optional<QString>("alice");
  QTest::newRow("trimmed") << token(R"({"username":" alice "})") << std::optional<QString>("alice");
  QTest::newRow("space inside") << token(R"({"username":"al ice"})") << none;
  QTest::newRow("inside user") << token(R"({"user":{"username":"bob"}})")
                               << std::optional<QString>("bob");
  // A null name counts as absent, so the search goes on to the nested user.
  QTest::newRow("null name falls to user")
      << token(R"({"username":null,"user":{"username":"bob"}})") << std::optional<QString>("bob");
  QTest::newRow("number as text") << token(R"({"username":42})") << std::optional<QString>("42");
  QTest::newRow("user not an object") << token(R"({"user":"bob"})") << none;
  QTest::newRow("neither") << token(R"({"sub":"x"})") << none;
  QTest::newRow("payload a list") << token(R"(["alice"])") << none;
  QTest::newRow("payload not json") << token("alice") << none;
  // The byte FF never occurs in valid UTF-8.
  QTest::newRow("payload not utf-8") << token("{\"username\":\"\xff\"}") << none;
  // The signature part may be missing; only the second part is read.
  QTest::newRow("two parts are enough")
      << std::optional<QString>("h." + base64Url(R"({"username":"two"})"))
      << std::optional<QString>("two");
  QTest::newRow("padding kept")
      << std::optional<QString>(
             "h." +
             QString::fromLatin1(
                 QByteArray(R"({"username":"pad"})").toBase64(QByteArray::Base64UrlEncoding)) +
             ".s")
      << std::optional<QString>("pad");
  // Encodes to text with "-" and "_"; the "+" and "/" forms mean the same.
  const QByteArray symbols = R"({"username": ">>>?"})";
  // The blank after the colon matters. It aligns the bytes so that one group of three is blank,
  // quote, ">" and the next is ">>?". Their last six bits are 62 and 63, the two values whose
  // characters differ between the alphabets.
  QTest::newRow("url alphabet") << token(symbols) << std::optional<QString>(">>>?");
  QTest::newRow("standard alphabet")
      << std::optional<QString>("h." + base64Url(symbols).replace('-', '+').replace('_', '/') +
                                ".s")
      << std::optional<QString>(">>>?");
  QTest::newRow("bad characters") << std::optional<QString>("h.e30*.s") << none;
  // Four characters make three bytes; the fifth adds only six bits, too few for another byte.
  QTest::newRow("impossible length") << std::optional<QString>("h.abcde.s") << none;
  QTest::newRow("no dot") << std::optional<QString>("eyJ1c2VybmFtZSI6ImEifQ") << none;
  QTest::newRow("empty") << std::optional<QString>("") << none;
  QTest::newRow("none") << none << none;
}

void TestAppSettingsSession::extractUsernameFromToken() {
  QFETCH(std::optional<QString>, token);
  QFETCH(std::optional<QString>, expected);
  QCOMPARE(AppSettings::extractUsernameFromToken(token), expected);
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc file has to be included after it
// for its meta-object code to be built.
TELLUMO_TEST_MAIN(TestAppSettingsSession)
#include "test_app_settings_session.moc"
