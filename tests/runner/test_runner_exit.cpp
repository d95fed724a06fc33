#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include "support/test_main.h"

// The real program, copied into a folder whose data/ lacks what it needs.
class TestRunnerExit final : public QObject {
  Q_OBJECT

  int runIn(const QTemporaryDir& dir) {
    const QString program = dir.filePath("tellumo_business");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(program, {});
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  }

  static bool copyRunner(const QTemporaryDir& dir) {
    return QFile::copy(qEnvironmentVariable("TELLUMO_RUNNER"), dir.filePath("tellumo_business"));
  }

 private slots:
  void missingModuleExitsWithOne() {
    QTemporaryDir dir;
    QVERIFY(copyRunner(dir));
    QCOMPARE(runIn(dir), 1);
  }

  void moduleWithoutEntryExitsWithOne() {
    QTemporaryDir dir;
    QVERIFY(copyRunner(dir));
    QVERIFY(QDir(dir.path()).mkpath("data"));
    QVERIFY(QFile::copy(qEnvironmentVariable("TELLUMO_TEST_MODULES") + "/test_no_entry_module.so",
                        dir.filePath("data/app.so")));
    QCOMPARE(runIn(dir), 1);
  }

  // With a start module the application module is loaded only after the first frame; one that
  // turns out unusable then still ends the program with 1.
  void moduleWithoutEntryAfterTheStartModuleExitsWithOne() {
    QTemporaryDir dir;
    QVERIFY(copyRunner(dir));
    QVERIFY(QDir(dir.path()).mkpath("data"));
    const QString modules = qEnvironmentVariable("TELLUMO_TEST_MODULES");
    QVERIFY(QFile::copy(modules + "/test_start_module.so", dir.filePath("data/start.so")));
    QVERIFY(QFile::copy(modules + "/test_no_entry_module.so", dir.filePath("data/app.so")));
    QCOMPARE(runIn(dir), 1);
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestRunnerExit)
#include "test_runner_exit.moc"
