// The tellumo_devserver program itself: start, answer, stop on a signal, refuse bad input,
// keep its memory under load.
#include <httplib.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include "support/test_main.h"

#include "http_probe.h"
#include "support/devserver_fixture.h"

using tellumo::test::DevServerFixture;
using tellumo::test::HttpProbe;

class TestDevServerProgram final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();

  void servesUntilSignalledAndExitsCleanly_data();
  void servesUntilSignalledAndExitsCleanly();
  void findsTheFixturesBesideItByDefault();
  void mutatesRepliesFromTheSeed();
  void refusesToStart_data();
  void refusesToStart();
  void residentMemoryStaysBoundedUnderLoad();

 private:
  // Starts the program and waits for its "listening" line; 0 when it did not come.
  [[nodiscard]] int launch(
      const QStringList& arguments,
      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
      bool discardLog = false);

  std::unique_ptr<QProcess> _process;
};

// CTest names the program; a path compiled in would differ between clones.
void TestDevServerProgram::initTestCase() {
  QVERIFY2(!qEnvironmentVariableIsEmpty("TELLUMO_DEVSERVER_PROGRAM"),
           "TELLUMO_DEVSERVER_PROGRAM is not set: run this suite through ctest");
}

// Never leaves a server running into the next test.
void TestDevServerProgram::cleanup() {
  if (_process && _process->state() != QProcess::NotRunning) {
    _process->kill();
    _process->waitForFinished(5000);
  }
  _process.reset();
}

int TestDevServerProgram::launch(const QStringList& arguments,
                                 const QProcessEnvironment& environment, bool discardLog) {
  _process = std::make_unique<QProcess>();
  // A load test reads no log, and a full pipe would stop the server mid-request.
  if (discardLog) _process->setStandardErrorFile(QProcess::nullDevice());
  _process->setProgram(qEnvironmentVariable("TELLUMO_DEVSERVER_PROGRAM"));
  _process->setArguments(arguments);
  _process->setProcessEnvironment(environment);
  _process->start();
  if (!_process->waitForStarted(5000)) return 0;
  static const QRegularExpression ready(
      QStringLiteral("^tellumo_devserver listening on http://127\\.0\\.0\\.1:(\\d+)$"));
  QByteArray output;
  QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired() && _process->state() == QProcess::Running) {
    if (_process->canReadLine() || _process->waitForReadyRead(100)) {
      while (_process->canReadLine()) {
        const QString line = QString::fromUtf8(_process->readLine()).trimmed();
        const auto match = ready.match(line);
        if (match.hasMatch()) return match.captured(1).toInt();
      }
    }
  }
  return 0;
}

void TestDevServerProgram::servesUntilSignalledAndExitsCleanly_data() {
  QTest::addColumn<int>("signal");
  QTest::newRow("SIGTERM") << SIGTERM;
  QTest::newRow("SIGINT") << SIGINT;
}

void TestDevServerProgram::servesUntilSignalledAndExitsCleanly() {
  QFETCH(int, signal);
  const int port = launch({"--port", "0", "--fixtures", DevServerFixture::fixturesDir()});
  QVERIFY2(port > 0, _process ? _process->readAllStandardError().constData() : "");
  QCOMPARE(tellumo::test::listeningAddresses(port), QStringList{"127.0.0.1"});
  {
    HttpProbe http;
    const auto result = http.get(QUrl(QStringLiteral("http://127.0.0.1:%1/api/health").arg(port)));
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value("service", std::string()), std::string("tellumo-devserver"));
  }
  QVERIFY(::kill(static_cast<pid_t>(_process->processId()), signal) == 0);
  QVERIFY(_process->waitForFinished(5000));
  QCOMPARE(_process->exitStatus(), QProcess::NormalExit);
  QCOMPARE(_process->exitCode(), 0);
  QVERIFY(tellumo::test::listeningAddresses(port).isEmpty());
  // One line for the health request, and nothing of it but method, path and status.
  const QString log = QString::fromUtf8(_process->readAllStandardError());
  QVERIFY2(log.contains(QRegularExpression("^\\[devserver\\] GET /api/health 200 \\d+ms$",
                                           QRegularExpression::MultilineOption)),
           qPrintable(log));
}

void TestDevServerProgram::findsTheFixturesBesideItByDefault() {
  // Without --fixtures it reads devserver_fixtures/ beside itself, copied there by the build;
  // a missing folder would make it exit instead of listening.
  const int port = launch({"--port", "0", "--demo"});
  QVERIFY2(port > 0, _process ? _process->readAllStandardError().constData() : "");
  QVERIFY(::kill(static_cast<pid_t>(_process->processId()), SIGTERM) == 0);
  QVERIFY(_process->waitForFinished(5000));
  QCOMPARE(_process->exitCode(), 0);
  // Every checked-in fixture is there, the demo records included.
  const QDir source(DevServerFixture::fixturesDir());
  const QDir beside(QFileInfo(qEnvironmentVariable("TELLUMO_DEVSERVER_PROGRAM"))
                        .dir()
                        .filePath(QStringLiteral("devserver_fixtures")));
  for (const QString& folder : {QString(), QStringLiteral("demo")}) {
    for (const QString& name : QDir(source.filePath(folder)).entryList({"*.json"}, QDir::Files)) {
      const QString file = folder.isEmpty() ? name : folder + u'/' + name;
      QVERIFY2(QFile::exists(beside.filePath(file)), qPrintable(file));
    }
  }
}

void TestDevServerProgram::mutatesRepliesFromTheSeed() {
  // Two runs with one seed answer the same wrong shapes; the log marks the rewritten replies.
  QList<QByteArray> runs;
  for (int run = 0; run < 2; ++run) {
    const int port = launch({"--port", "0", "--fixtures", DevServerFixture::fixturesDir(),
                             "--mutate", "18446744073709551615"});
    QVERIFY2(port > 0, _process ? _process->readAllStandardError().constData() : "");
    QByteArray bodies;
    {
      HttpProbe http;
      for (int i = 0; i < 3; ++i) {
        const auto result =
            http.get(QUrl(QStringLiteral("http://127.0.0.1:%1/api/health").arg(port)));
        QCOMPARE(result.status, 200);
        QVERIFY(!result.json().is_discarded());
        QVERIFY(result.json() !=
                Json::parse(R"({"status":"ok","success":true,"service":"tellumo-devserver"})"));
        bodies += result.body + '\n';
      }
    }
    QVERIFY(::kill(static_cast<pid_t>(_process->processId()), SIGTERM) == 0);
    QVERIFY(_process->waitForFinished(5000));
    QCOMPARE(_process->exitCode(), 0);
    QVERIFY(QString::fromUtf8(_process->readAllStandardError()).contains("GET /api/health 200"));
    runs << bodies;
  }
  QCOMPARE(runs[0], runs[1]);
}

void TestDevServerProgram::refusesToStart_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("message");
  QTest::newRow("missing fixtures folder")
      << QStringList{"--port", "0", "--fixtures", "/nonexistent/tellumo-fixtures"} << 1
      << "does not exist";
  QTest::newRow("port out of range") << QStringList{"--port", "70000"} << 2 << "bad port";
  QTest::newRow("port not a number") << QStringList{"--port", "http"} << 2 << "bad port";
  QTest::newRow("unknown option") << QStringList{"--host", "0.0.0.0"} << 2
                                  << "unknown argument --host";
  QTest::newRow("option without value") << QStringList{"--port"} << 2 << "unknown argument";
  QTest::newRow("seed not a number") << QStringList{"--mutate", "-1"} << 2 << "bad seed";
  QTest::newRow("seed too large") << QStringList{"--mutate", "18446744073709551616"} << 2
                                  << "bad seed";
  QTest::newRow("seed without value") << QStringList{"--mutate"} << 2 << "unknown argument";
}

void TestDevServerProgram::refusesToStart() {
  QFETCH(QStringList, arguments);
  QFETCH(int, exitCode);
  QFETCH(QString, message);
  QCOMPARE(launch(arguments), 0);
  if (_process->state() != QProcess::NotRunning) QVERIFY(_process->waitForFinished(5000));
  QCOMPARE(_process->exitStatus(), QProcess::NormalExit);
  QCOMPARE(_process->exitCode(), exitCode);
  const QString errors = QString::fromUtf8(_process->readAllStandardError());
  QVERIFY2(errors.contains(message), qPrintable(errors));
}

namespace {

// Resident pages of a process times the page size, from /proc/<pid>/statm.
qint64 residentBytesOf(qint64 pid) {
  QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

// Requests a hostile client could repeat forever: tiles with 8 KB user agents on paths of
// their own, and registrations with a 5 MB description.
bool sendProgramLoad(httplib::Client& client, int first, int count) {
  const std::string agent(8000, 'A');
  for (int i = first; i < first + count; ++i) {
    const auto tile =
        client.Get("/tiles/load" + std::to_string(i) + "/99/0/0.png", {{"User-Agent", agent}});
    if (!tile || tile->status != 400) return false;
  }
  return true;
}

bool sendProgramRegistrations(int port, int first, int count) {
  const std::string description(5'000'000, 'x');
  for (int i = first; i < first + count; ++i) {
    tellumo::Json body = tellumo::Json::object();
    body["username"] = "load" + std::to_string(i);
    body["email"] = "load" + std::to_string(i) + "@shop.example";
    body["password"] = "Secret#2025";
    body["businessDescription"] = description;
    // A connection of its own for each 5 MB body, with time to read it on a busy machine.
    httplib::Client once("127.0.0.1", port);
    once.set_read_timeout(30, 0);
    once.set_write_timeout(30, 0);
    const auto reply = once.Post("/api/auth/register", body.dump(), "application/json");
    if (!reply || reply->status != 413) return false;
  }
  return true;
}

}  // namespace

void TestDevServerProgram::residentMemoryStaysBoundedUnderLoad() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Freed memory must be reusable at once for the figure to mean anything; under the
  // address sanitizer it would otherwise wait in quarantine.
  const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
  environment.insert(QStringLiteral("ASAN_OPTIONS"),
                     (asan.isEmpty() ? QString() : asan + ':') +
                         QStringLiteral("quarantine_size_mb=0:thread_local_quarantine_size_kb=0"));
  const int port =
      launch({"--port", "0", "--fixtures", DevServerFixture::fixturesDir()}, environment, true);
  QVERIFY2(port > 0, _process ? _process->readAllStandardError().constData() : "");
  const qint64 pid = _process->processId();
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  // Warm-up: thread stacks, allocator pools and the first counters exist afterwards.
  QVERIFY(sendProgramLoad(client, 0, 2000));
  QVERIFY(sendProgramRegistrations(port, 0, 4));
  QCoreApplication::processEvents();
  const qint64 before = residentBytesOf(pid);
  QVERIFY(before > 0);

  QVERIFY(sendProgramLoad(client, 2000, 20000));
  QVERIFY(sendProgramRegistrations(port, 4, 40));
  QCoreApplication::processEvents();
  const qint64 after = residentBytesOf(pid);
  client.stop();
  const qint64 grownKb = (after - before) / 1024;
  qInfo(
      "stand-in resident size: %lld KB before, %lld KB after 20,000 tile requests and 40 "
      "registrations (%+lld KB)",
      before / 1024, after / 1024, grownKb);
  QVERIFY2(grownKb < 6 * 1024, qPrintable(QString::number(grownKb)));
}

TELLUMO_TEST_GUILESS_MAIN(TestDevServerProgram)
#include "test_devserver_program.moc"
