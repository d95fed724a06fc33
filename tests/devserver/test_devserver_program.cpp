// The tellumo_devserver program itself: start, answer, stop on a signal, refuse bad input.
#include "support/test_main.h"
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>

#include "http_probe.h"
#include "support/devserver_fixture.h"

using tellumo::test::DevServerFixture;
using tellumo::test::HttpProbe;

class TestDevServerProgram final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();

  void servesUntilSignalledAndExitsCleanly_data();
  void servesUntilSignalledAndExitsCleanly();
  void findsTheFixturesBesideItByDefault();
  void refusesToStart_data();
  void refusesToStart();

 private:
  // Starts the program and waits for its "listening" line; 0 when it did not come.
  [[nodiscard]] int launch(const QStringList& arguments);

  std::unique_ptr<QProcess> _process;
};

// Never leaves a server running into the next test.
void TestDevServerProgram::cleanup() {
  if (_process && _process->state() != QProcess::NotRunning) {
    _process->kill();
    _process->waitForFinished(5000);
  }
  _process.reset();
}

int TestDevServerProgram::launch(const QStringList& arguments) {
  _process = std::make_unique<QProcess>();
  _process->setProgram(QStringLiteral(TELLUMO_DEVSERVER_PROGRAM));
  _process->setArguments(arguments);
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

TELLUMO_TEST_GUILESS_MAIN(TestDevServerProgram)
#include "test_devserver_program.moc"
