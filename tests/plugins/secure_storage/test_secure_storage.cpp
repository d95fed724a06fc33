/*
 * Runs the secure-storage plug-in against the desktop's Secret Service and checks the outcome from
 * two sides: through the application's client, and with secret-tool, which does not go through the
 * plug-in. Harness ties an engine, the plug-in and PlatformChannels together for one service name,
 * and the suite shares a single Harness while init() empties the store before each case. Two cases
 * stand apart: the failing keyring is tested by starting this executable again as a child with a
 * broken environment, and the shutdown case builds an engine and service of its own.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <memory>
#include <vector>

#include "secure_storage/secure_storage_plugin.h"
#include "shared/platform/secure_storage_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/plugins/channel_names.h"

using tellumo::Json;
using tellumo::app::ChannelClient;
using tellumo::app::MethodResponse;
using tellumo::app::PlatformChannels;
using tellumo::app::SecureStorage;
using tellumo::engine::Engine;

namespace {


constexpr const char* kFailureProbeFlag = "--keychain-failure-probe";
// A fixed, distinctive text, so that finding it in an error message or in the child's output means
// the value leaked.
constexpr const char* kProbeSecret = "probe-secret-7c1e";

// A service of its own per process: parallel runs do not meet, and a
// developer's real entries are never touched.
QString testService() {
  // Process 4711 gets "tellumo_business.test.4711"; the probe child has another process id and so
  // another service.
  return QStringLiteral("tellumo_business.test.%1").arg(QCoreApplication::applicationPid());
}

// What the Secret Service itself holds, asked with its own command-line tool.
QString keyringSearch(const QString& service) {
  QProcess tool;
  tool.start("secret-tool", {"search", "--all", "server", service});
  tool.waitForFinished(10000);
  // Both streams are joined, so an entry or an error message on either one makes the result
  // non-empty.
  return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
}

// Finds one entry by the two attributes that identify it, server for the service and user for the
// key. A non-zero exit code becomes nullopt, which keeps a missing entry apart from an entry with
// an empty value. The output is not trimmed, because a stored value may itself end in line breaks.
std::optional<QString> keyringLookup(const QString& service, const QString& key) {
  QProcess tool;
  tool.start("secret-tool", {"lookup", "server", service, "user", key});
  tool.waitForFinished(10000);
  if (tool.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(tool.readAllStandardOutput());
}

// Starts every write before awaiting any, so the plug-in sees them back to back.
QCoro::Task<bool> writeAllAtOnce(const SecureStorage& storage, std::vector<QString> keys) {
  std::vector<QCoro::Task<bool>> writes;
  for (const QString& key : keys) writes.push_back(storage.write(key, "value of " + key));
  bool all = true;
  // The co_await stands left of &&, so each write is awaited even after one has failed; the other
  // way round, the first failure would skip the rest.
  for (auto& write : writes) all = (co_await write) && all;
  co_return all;
}

// An engine whose plug-in stores under the given service. While it lives, SecureStorage and
// ChannelClient objects anywhere in the process talk to this engine.
struct Harness {
  std::unique_ptr<Engine> engine;
  explicit Harness(const QString& service) : engine(Engine::createWithoutApplication()) {
    tellumo::plugins::SecureStoragePluginRegisterWithService(
        engine->GetRegistrarForPlugin(tellumo::plugins::kSecureStoragePlugin), service);
    PlatformChannels::setMessenger(engine->messenger());
  }
  // This body runs before the engine member is destroyed, so the clients drop the messenger while
  // its engine still exists.
  ~Harness() { PlatformChannels::setMessenger(nullptr); }
};

// Runs in a child process without any session bus: every call must fail with
// the keychain's message and nothing may carry the value.
int runFailureProbe() {
  Harness harness(testService());
  SecureStorage storage;
  const auto written = tellumo::test::waitForTask(storage.write("probe", kProbeSecret));
  // Taken before the read, which reports its own failure through the same storage object.
  const QString writeError = storage.lastError();
  const auto read = tellumo::test::waitForTask(storage.read("probe"));
  const QString readError = storage.lastError();
  // Both calls must have been answered, the write with false and the read with no value. The
  // prefix "keychain-error: " is 16 characters long, so a size above 16 means that some message
  // follows it.
  const bool ok = written.has_value() && !*written && read.has_value() && !read->has_value() &&
                  writeError.startsWith("keychain-error: ") && writeError.size() > 16 &&
                  readError.startsWith("keychain-error: ") && !writeError.contains(kProbeSecret);
  std::fprintf(stdout, "write error: %s\nread error: %s\n", qPrintable(writeError),
               qPrintable(readError));
  return ok ? 0 : 1;
}

}  // namespace

class TestSecureStorage final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanupTestCase();

  void roundTrip_data();
  void roundTrip();
  void overwriteKeepsLatestValue();
  void absentKey();
  void deleteAllAfterConcurrentWrites();
  void invalidArguments_data();
  void invalidArguments();
  void failingKeyringReportsErrorWithoutValue();
  void shutdownWithRequestsUnderWay();

 private:
  // The name given to the plug-in and to secret-tool alike, so both look at the same entries.
  QString _service;
  std::unique_ptr<Harness> _harness;
};

void TestSecureStorage::initTestCase() {
  _service = testService();
  _harness = std::make_unique<Harness>(_service);
}

// Every case starts from an empty store of its own service, even after a case
// that failed half way.
void TestSecureStorage::init() {
  SecureStorage storage;
  const auto cleared = tellumo::test::waitForTask(storage.deleteAll());
  QVERIFY2(cleared.value_or(false), qPrintable(storage.lastError()));
  // This second pass goes around the plug-in and matches on the service alone, so it also takes
  // entries that deleteAll() left behind.
  QProcess::execute("secret-tool", {"clear", "server", _service});
}

void TestSecureStorage::cleanupTestCase() {
  SecureStorage storage;
  (void)tellumo::test::waitForTask(storage.deleteAll());
  // The plug-in goes before the last clear, so no further call through it can add an entry.
  _harness.reset();
  QProcess::execute("secret-tool", {"clear", "server", _service});
}

void TestSecureStorage::roundTrip_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  QTest::newRow("token") << "auth_token"
                         << "eyJhbGciOiJIUzI1NiJ9.e30.sig";
  QTest::newRow("non-ascii key") << QString::fromUtf8("schlüssel_ключ_鍵") << "v";
  // Mixed line ends and a trailing blank line would expose any trimming or newline conversion on
  // the way.
  QTest::newRow("value with newlines") << "two_factor_code"
                                       << "line one\nline two\r\n\n";
  QTest::newRow("empty value") << "empty"
                               << "";
}

void TestSecureStorage::roundTrip() {
  QFETCH(QString, key);
  QFETCH(QString, value);
  SecureStorage storage;

  QVERIFY2(tellumo::test::waitForTask(storage.write(key, value)).value_or(false), qPrintable(storage.lastError()));
  // The wait and the read each add an optional; value_or() folds them into one, so an unanswered
  // call fails like a missing value.
  QCOMPARE(tellumo::test::waitForTask(storage.read(key)).value_or(std::nullopt), std::optional<QString>(value));
  QCOMPARE(tellumo::test::waitForTask(storage.containsKey(key)), std::optional<bool>(true));
  // Really in the Secret Service, under the program's service and the key.
  QCOMPARE(keyringLookup(_service, key), std::optional<QString>(value));

  QVERIFY(tellumo::test::waitForTask(storage.remove(key)).value_or(false));
  // Here nullopt is the expected result, so an unanswered call is turned into a text instead;
  // otherwise it would pass for an absent key.
  QCOMPARE(tellumo::test::waitForTask(storage.read(key)).value_or(QString("not answered")), std::nullopt);
  QCOMPARE(tellumo::test::waitForTask(storage.containsKey(key)), std::optional<bool>(false));
  QCOMPARE(storage.lastError(), QString());
  QCOMPARE(keyringSearch(_service), QString());
}

void TestSecureStorage::overwriteKeepsLatestValue() {
  SecureStorage storage;
  QVERIFY(tellumo::test::waitForTask(storage.write("k", "first")).value_or(false));
  QVERIFY(tellumo::test::waitForTask(storage.write("k", "second")).value_or(false));
  QCOMPARE(tellumo::test::waitForTask(storage.read("k")).value_or(std::nullopt), std::optional<QString>("second"));
  QVERIFY(tellumo::test::waitForTask(storage.deleteAll()).value_or(false));
  // An overwrite that had left a second entry behind would show up here.
  QCOMPARE(keyringSearch(_service), QString());
}

void TestSecureStorage::absentKey() {
  SecureStorage storage;
  const auto read = tellumo::test::waitForTask(storage.read("never_written"));
  QVERIFY(read.has_value());
  QCOMPARE(*read, std::nullopt);
  QCOMPARE(storage.lastError(), QString());
  QCOMPARE(tellumo::test::waitForTask(storage.containsKey("never_written")), std::optional<bool>(false));
  // Removing a key that does not exist counts as success.
  QCOMPARE(tellumo::test::waitForTask(storage.remove("never_written")), std::optional<bool>(true));
}

// Overlapping writes are the hard case for the key index: a key lost from it could leave an entry
// that deleteAll() misses. The writes are therefore checked in the keyring itself before anything
// is deleted.
void TestSecureStorage::deleteAllAfterConcurrentWrites() {
  SecureStorage storage;
  std::vector<QString> keys;
  for (int i = 0; i < 8; ++i) keys.push_back(QStringLiteral("key_%1").arg(i));
  QVERIFY(tellumo::test::waitForTask(writeAllAtOnce(storage, keys)).value_or(false));
  for (const QString& key : keys) QVERIFY(keyringLookup(_service, key).has_value());

  // Deleting one in between must keep the others listed.
  QVERIFY(tellumo::test::waitForTask(storage.remove("key_3")).value_or(false));
  QVERIFY(tellumo::test::waitForTask(storage.deleteAll()).value_or(false));
  for (const QString& key : keys) {
    QCOMPARE(tellumo::test::waitForTask(storage.containsKey(key)), std::optional<bool>(false));
  }
  // Nothing of the program is left, the key index included.
  QCOMPARE(keyringSearch(_service), QString());
}

// The arguments are JSON text for the raw channel, because SecureStorage takes strings and could
// not send a missing or numeric field.
void TestSecureStorage::invalidArguments_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("arguments");
  QTest::newRow("read without key") << "read"
                                    << "null";
  QTest::newRow("read empty key") << "read"
                                  << R"({"key": ""})";
  QTest::newRow("numeric key") << "containsKey"
                               << R"({"key": 12})";
  QTest::newRow("write without value") << "write"
                                       << R"({"key": "k"})";
  QTest::newRow("write numeric value") << "write"
                                       << R"({"key": "k", "value": 5})";
  QTest::newRow("reserved index key") << "read"
                                      << R"({"key": "__tellumo_secure_storage_keys__"})";
  // Key and value are both well-formed strings here, so only the reserved name can cause the
  // refusal.
  QTest::newRow("writing the index")
      << "write"
      << R"({"key": "__tellumo_secure_storage_keys__", "value": "[]"})";
}

void TestSecureStorage::invalidArguments() {
  QFETCH(QString, method);
  QFETCH(QString, arguments);
  ChannelClient channel(tellumo::plugins::kSecureStorageChannel);
  const auto response =
      tellumo::test::waitForTask(channel.invoke(method.toStdString(), Json::parse(arguments.toStdString())));
  QVERIFY(response.has_value());
  QCOMPARE(response->kind, MethodResponse::Kind::Error);
  QCOMPARE(response->code, std::string("invalid-argument"));
  // A refused call must leave no entry at all, not even a key index.
  QCOMPARE(keyringSearch(_service), QString());
}

void TestSecureStorage::failingKeyringReportsErrorWithoutValue() {
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // No socket exists at this path, so the child cannot connect to a session bus.
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tellumo-test-bus");
  // D-Bus can also find or launch a bus through the X11 display, so that way is closed too.
  env.remove("DISPLAY");
  probe.setProcessEnvironment(env);
  // runSecureStorageSuite() expects the flag in argv[1], so the suite name in front of it has to
  // be consumed before that function is called.
  probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("test_secure_storage"), kFailureProbeFlag});
  QVERIFY(probe.waitForFinished(60000));
  const QByteArray output = probe.readAllStandardOutput() + probe.readAllStandardError();
  QVERIFY2(probe.exitCode() == 0, output.constData());
  // Searches everything the child printed, log lines included, and not just the two error texts it
  // checked itself.
  QVERIFY(!output.contains(kProbeSecret));
}

void TestSecureStorage::shutdownWithRequestsUnderWay() {
  const QString service = _service + ".shutdown";
  auto engine = Engine::createWithoutApplication();
  tellumo::plugins::SecureStoragePluginRegisterWithService(
      engine->GetRegistrarForPlugin(tellumo::plugins::kSecureStoragePlugin), service);
  // This channel is bound directly to the local engine's messenger, since PlatformChannels still
  // points at the shared harness.
  tellumo::engine::MethodChannel channel(engine->messenger(), tellumo::engine::Side::App,
                                         tellumo::plugins::kSecureStorageChannel);
  int answered = 0;
  for (int i = 0; i < 3; ++i) {
    // The reply's content is ignored: a success and an error both count as an answer.
    channel.invokeMethod("write", Json{{"key", "k" + std::to_string(i)}, {"value", "v"}},
                         [&answered](const MethodResponse&) { ++answered; });
  }
  // The plug-in takes the calls and starts its first keychain job, then goes
  // away under it: the job still ends, nothing may touch the plug-in, and
  // every caller still gets an answer.
  QCoreApplication::processEvents();
  engine.reset();
  QTRY_COMPARE(answered, 3);
  // init() clears only _service, so whatever these writes managed to store has to be removed here.
  QProcess::execute("secret-tool", {"clear", "server", service});
}

namespace {
int runSecureStorageSuite(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Checked before Qt Test sees the arguments, as the flag is not one of its options. The
  // application object already exists, which both paths need for their event processing.
  if (argc > 1 && qstrcmp(argv[1], kFailureProbeFlag) == 0) return runFailureProbe();
  TestSecureStorage suite;
  return QTest::qExec(&suite, argc, argv);
}
}  // namespace
TELLUMO_TEST_ENTRY(runSecureStorageSuite)

#include "test_secure_storage.moc"
