#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include "support/test_main.h"

#include "support/test_config.h"

namespace {

// A process whose output lines the test waits for.
class Watched final {
 public:
  QProcess process;
  QString output;

  bool waitForLine(const QString& needle, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!output.contains(needle)) {
      if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return false;
      process.waitForReadyRead(100);
      output += QString::fromUtf8(process.readAll());
    }
    return true;
  }
  void drain() { output += QString::fromUtf8(process.readAll()); }
};

QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  p.waitForFinished(10000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// The real program against the real stand-in, on a display of its own.
class TestStartup final : public QObject {
  Q_OBJECT

  QTemporaryDir _home;
  QProcess _xvfb;
  QString _display;
  Watched _server;
  QString _baseUrl;

 private slots:
  void initTestCase() {
    QVERIFY(_home.isValid());
    _xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    _xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"});
    QVERIFY2(_xvfb.waitForStarted(5000), "Xvfb is needed for the start-up test");
    QDeadlineTimer deadline(10000);
    QByteArray number;
    while (!number.contains('\n') && !deadline.hasExpired()) {
      _xvfb.waitForReadyRead(100);
      number += _xvfb.readAllStandardOutput();
    }
    QVERIFY(number.contains('\n'));
    _display = ":" + QString::fromLatin1(number.trimmed());

    _server.process.setProcessChannelMode(QProcess::MergedChannels);
    _server.process.start(qEnvironmentVariable("TELLUMO_DEVSERVER"), {"--port", "0", "--demo"});
    QVERIFY(_server.waitForLine("listening on http://127.0.0.1:", 20000));
    const auto match =
        QRegularExpression("listening on (http://127\\.0\\.0\\.1:\\d+)").match(_server.output);
    QVERIFY(match.hasMatch());
    _baseUrl = match.captured(1);
  }

  void cleanupTestCase() {
    _server.process.terminate();
    _server.process.waitForFinished(5000);
    _xvfb.terminate();
    _xvfb.waitForFinished(5000);
  }

  QProcessEnvironment programEnvironment(const QString& configPath) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", _display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TELLUMO_CONFIG", configPath);
    env.insert("HOME", _home.path());
    env.insert("XDG_CONFIG_HOME", _home.filePath(".config"));
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return env;
  }

  void windowAppearsWithTheFirstScreen() {
    tellumo::test::TestConfig config(_baseUrl);
    const QProcessEnvironment env = programEnvironment(config.path());

    Watched app;
    app.process.setProcessEnvironment(env);
    app.process.setProcessChannelMode(QProcess::MergedChannels);
    // Arguments reach the engine but change nothing in the application.
    app.process.start(qEnvironmentVariable("TELLUMO_RUNNER"), {"--ignored", "ärg"});
    QVERIFY(app.process.waitForStarted());
    QVERIFY2(app.waitForLine("[DEBUG] Root view started", 90000), qPrintable(app.output));
    QVERIFY(app.output.contains("✅ Successfully connected to: " + _baseUrl));

    // The program's top-level window as the X server sees it: the one with the
    // program's window class (the toolkit keeps small helper windows of the same name).
    QString info;
    int width = 0, height = 0;
    QDeadlineTimer deadline(10000);
    const QRegularExpression topLevel(
        "(0x[0-9a-f]+) \"tellumo_business\": \\(\"tellumo_business\" "
        "\"tellumo_business\"\\)\\s+(\\d+)x(\\d+)");
    do {
      const QString tree = run("xwininfo", {"-display", _display, "-root", "-children"}, env);
      const auto m = topLevel.match(tree);
      if (m.hasMatch()) {
        width = m.captured(2).toInt();
        height = m.captured(3).toInt();
        info = run("xwininfo", {"-display", _display, "-id", m.captured(1)}, env);
        if (info.contains("IsViewable") && width >= 1400) break;
      }
      QTest::qWait(100);
    } while (!deadline.hasExpired());
    QVERIFY2(info.contains("Map State: IsViewable"), qPrintable(info));
    QVERIFY2(width >= 1400 && height >= 900, qPrintable(QString("%1x%2").arg(width).arg(height)));

    // A service manager's stop closes the window the ordinary way.
    ::kill(static_cast<pid_t>(app.process.processId()), SIGTERM);
    QVERIFY(app.process.waitForFinished(30000));
    app.drain();
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    QCOMPARE(app.output.count("[ERROR] Firebase initialization failed: "), 1);
    // Without push messaging no background message is ever handled.
    QVERIFY(!app.output.contains("📱 Background message"));
  }

  // A backend that accepts and never answers: the window shows the start screen from its first
  // frame while discovery waits.
  void startScreenShowsWhileTheBackendIsSilent() {
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    tellumo::test::TestConfig config(QString("http://127.0.0.1:%1").arg(silent.serverPort()));
    QProcessEnvironment env = programEnvironment(config.path());
    env.insert("TELLUMO_REPORT_FIRST_FRAME", "1");

    Watched app;
    app.process.setProcessEnvironment(env);
    app.process.setProcessChannelMode(QProcess::MergedChannels);
    app.process.start(qEnvironmentVariable("TELLUMO_RUNNER"), {});
    QVERIFY(app.process.waitForStarted());
    QVERIFY2(app.waitForLine("[app] first content shown", 60000), qPrintable(app.output));
    QVERIFY(app.output.contains("[runner] first frame shown"));
    // Discovery may start after the first frame; the start screen is on show while it waits.
    QVERIFY(app.waitForLine("🚀 Initializing network connectivity...", 30000));
    QVERIFY(!app.output.contains("[DEBUG] Root view started"));

    ::kill(static_cast<pid_t>(app.process.processId()), SIGTERM);
    QVERIFY(app.process.waitForFinished(30000));
    QCOMPARE(app.process.exitCode(), 0);
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
