// Runs killed with SIGKILL and opened again: a child process drives the screen over the stand-in
// to a step (waiting at a pickup, after its check-in, after the buyer's check-in, between two
// deliveries) and is killed by its PID; a second child opens the screen as the board does and
// reports what it found: phase, indices, order, code, scan phase, check-in times, the timers
// counted on across the gap, and the scan sheet reopened once. Again with the backend failing
// (the local copy alone), and a kill amid saves that must leave a readable store.
#include <QtTest>
#include "support/test_main.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

#include "navigation_screen_test_support.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// One child: started, read line by line, killed by its PID.
class KillChild final {
 public:
  KillChild(const QString& base, const QString& prefs, const QStringList& args,
            const QString& token) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TELLUMO_CHILD_TOKEN"), token);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    _process.setProcessEnvironment(env);
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    _process.start(QString::fromUtf8(TELLUMO_NAVIGATION_CHILD), QStringList{base, prefs} + args);
  }
  ~KillChild() {
    if (_process.state() != QProcess::NotRunning) {
      ::kill(pid_t(_process.processId()), SIGKILL);
      _process.waitForFinished(5000);
    }
  }

  // The JSON after `word` on the first line that starts with it; null when none came in time.
  Json line(const QByteArray& word, int timeoutMs = 90000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
      while (_process.canReadLine()) {
        const QByteArray text = _process.readLine().trimmed();
        if (text.startsWith(word + ' ')) {
          return Json::parse(text.mid(word.size() + 1).toStdString(), nullptr, false);
        }
      }
      if (_process.state() == QProcess::NotRunning) break;
      QTest::qWait(20);
    }
    qWarning("child said no %s; exit %d; stderr tail: %s", word.constData(), _process.exitCode(),
             _process.readAllStandardError().right(2000).constData());
    return nullptr;
  }

  void killHard() {
    ::kill(pid_t(_process.processId()), SIGKILL);
    _process.waitForFinished(10000);
  }
  bool finished(int timeoutMs = 60000) { return _process.waitForFinished(timeoutMs); }
  [[nodiscard]] int exitCode() const { return _process.exitCode(); }
  [[nodiscard]] QProcess::ExitStatus exitStatus() const { return _process.exitStatus(); }

 private:
  QProcess _process;
};


qint64 killSecondsBetween(const Json& earlier, const Json& later, const char* key) {
  return later.value(key, 0) - earlier.value(key, 0);
}

}  // namespace

class TestNavigationScreenKill final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenEnvironment> _env;
  std::unique_ptr<QTemporaryDir> _childPrefs;

  QStringList order(const QString& step, const QString& which) {
    return step.isEmpty() ? QStringList{QStringLiteral("report"), which}
                          : QStringList{QStringLiteral("drive"), step, which};
  }
  std::unique_ptr<KillChild> child(const QStringList& args) {
    return std::make_unique<KillChild>(_env->server.baseUrl(), _childPrefs->path(), args,
                                       _env->token);
  }
  Json savedRun() {
    return _env->server.server().withState([](devserver::DevState& state) {
      const auto& runs = state.movexaNavigationSessions[2001];
      return runs.empty() ? Json() : runs.back();
    });
  }
  // The local copy in the child's preference file, read as a fresh start reads it.
  Json localCopy() {
    app::PreferenceStore::setDirectoryForTesting(_childPrefs->path());
    const std::optional<QString> text =
        app::PreferenceStore::instance().getString(QStringLiteral("quick_navigation_state"));
    app::PreferenceStore::setDirectoryForTesting(_env->prefs.path());
    return text ? Json::parse(text->toStdString(), nullptr, false) : Json();
  }

 private slots:
  void init() {
    // A fresh stand-in without saved runs, and the child's own preference folder.
    _env = std::make_unique<ScreenEnvironment>();
    _env->server.server().withState(
        [](devserver::DevState& state) { state.movexaNavigationSessions.clear(); });
    _childPrefs = std::make_unique<QTemporaryDir>();
  }
  void cleanup() {
    _env.reset();
    _childPrefs.reset();
  }

  void killedAndReopened_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("backendDown");
    for (const bool down : {false, true}) {
      const char* tail = down ? ", local copy only" : "";
      QTest::addRow("waiting at a pickup%s", tail) << "pickup-waiting" << "7001" << down;
      QTest::addRow("after the pickup check-in%s", tail) << "pickup-checkin" << "7001" << down;
      QTest::addRow("after the buyer's check-in%s", tail) << "buyer-checkin" << "7003" << down;
    }
    // A run of several orders is reopened from the backend's placeholder of it: without the
    // backend the board knows no run to reopen.
    QTest::addRow("between deliveries") << "between-deliveries" << "batch" << false;
  }
  void killedAndReopened() {
    QFETCH(QString, step);
    QFETCH(QString, which);
    QFETCH(bool, backendDown);
    std::unique_ptr<KillChild> driver = child(order(step, which));
    if (step == u"buyer-checkin" || step == u"between-deliveries") {
      const Json arrived = driver->line("ARRIVED");
      QVERIFY(arrived.is_object());
      const std::string code = arrived["code"].get<std::string>();
      const QString url = _env->server.baseUrl() + QStringLiteral("/api/movexa/orders/%1/buyer-scan/%2")
                                                        .arg(navstopsIdText(arrived["order"]),
                                                             QString::fromStdString(code));
      QCOMPARE(screenBuyerOpens(url), 200);
      if (step == u"between-deliveries") QCOMPARE(screenBuyerOpens(url), 200);
    }
    const Json before = driver->line("READY");
    QVERIFY(before.is_object());
    // Nothing of the step may wait for a later save: the backend and the local copy hold it.
    QTRY_COMPARE_WITH_TIMEOUT(savedRun().value("scan_phase", Json()), before["scan_phase"], 10000);
    QTRY_COMPARE_WITH_TIMEOUT(savedRun().value("current_delivery_index", Json()),
                              before["delivery_index"], 10000);
    // The child writes its local copy beside the backend save; on a busy machine it may land a
    // moment after the child reports ready, but before any later step.
    QTRY_COMPARE_WITH_TIMEOUT(localCopy().value("scan_phase", Json()), before["scan_phase"], 10000);
    QTRY_COMPARE_WITH_TIMEOUT(localCopy().value("buyer_check_in_at", Json()),
                              before["buyer_check_in_at"], 10000);
    driver->killHard();
    QCOMPARE(driver->exitStatus(), QProcess::CrashExit);
    // The gap the timers must count across.
    QTest::qWait(2200);
    if (backendDown) {
      _env->server.server().setFault("/api/navigation/active/:driver", {.status = 500});
    }
    std::unique_ptr<KillChild> again = child(order(QString(), which));
    const Json after = again->line("REPORT");
    QVERIFY(after.is_object());
    QVERIFY(again->finished());
    QCOMPARE(again->exitCode(), 0);
    qInfo("before %s", before.dump().c_str());
    qInfo("after  %s", after.dump().c_str());
    // The backend session decides the phase; the local copy never does.
    if (!backendDown) {
      QCOMPARE(after["phase"], before["phase"]);
      QCOMPARE(after["order"], before["order"]);
    }
    QCOMPARE(after["started"], before["started"]);
    QCOMPARE(after["multi"], before["multi"]);
    QCOMPARE(after["pickup_index"], before["pickup_index"]);
    QCOMPARE(after["delivery_index"], before["delivery_index"]);
    // The code is the current stop's: after a delivery the next order's.
    if (step == u"between-deliveries") {
      const std::shared_ptr<Json> next = _env->boardOrder(after["order"].get<qint64>());
      QVERIFY(next);
      QCOMPARE(after["code"], (*next)["security_code"]);
    } else {
      QCOMPARE(after["code"], before["code"]);
    }
    QCOMPARE(after["scan_phase"], before["scan_phase"]);
    QCOMPARE(after["seller_check_in_at"], before["seller_check_in_at"]);
    QCOMPARE(after["buyer_check_in_at"], before["buyer_check_in_at"]);
    QCOMPARE(after["waiting_start_time"], before["waiting_start_time"]);
    QCOMPARE(after["loading_start_time"], before["loading_start_time"]);
    // Counted on from the stored starts: at least the gap more.
    const bool waiting = before["scan_phase"] == Json("waiting") && !before["waiting_start_time"].is_null();
    const bool loading = before["scan_phase"] == Json("loading");
    if (waiting) {
      QVERIFY(after["waiting_timer"].get<bool>());
      QVERIFY2(killSecondsBetween(before, after, "waiting_seconds") >= 2, after.dump().c_str());
    }
    if (loading) {
      QVERIFY(after["loading_timer"].get<bool>());
      QVERIFY2(killSecondsBetween(before, after, "loading_seconds") >= 2, after.dump().c_str());
      QCOMPARE(after["waiting_seconds"], before["waiting_seconds"]);
    }
    // An interrupted scan reopens its sheet once, and the sheet shows what it showed before:
    // the code, the QR code leading to the buyer's scan, the pickup's cards.
    if (waiting || loading) {
      QCOMPARE(after["sheets_opened"], Json(1));
      const Json sheet = after["sheet"];
      QVERIFY2(!sheet["loading"].get<bool>(), sheet.dump().c_str());
      if (step.startsWith(u"pickup")) {
        QCOMPARE(sheet["pickup_code"], before["code"]);
        QCOMPARE(sheet["instructions"], Json("Ring at gate 2; the cold store closes at 17:00"));
        QCOMPARE(sheet["department"], Json("COLD STORE"));
      } else {
        QCOMPARE(sheet["delivery_code"], before["code"]);
        const std::string payload = _env->server.baseUrl().toStdString() + "/api/movexa/orders/" +
                                    navstopsIdText(before["order"]).toStdString() +
                                    "/buyer-scan/" + before["code"].get<std::string>();
        QCOMPARE(sheet["qr_payload"], Json(payload));
      }
    }
  }

  void killAmidSavesLeavesAReadableStore() {
    for (int round = 0; round < 4; ++round) {
      std::unique_ptr<KillChild> saver = child({QStringLiteral("save-loop"), QStringLiteral("7001")});
      QVERIFY(saver->line("READY").is_object());
      QTest::qWait(int(QRandomGenerator::global()->bounded(20, 200)));
      saver->killHard();
      const Json copy = localCopy();
      QVERIFY2(copy.is_object(), qPrintable(QStringLiteral("round %1").arg(round)));
      QCOMPARE(copy["current_order_id"], Json(7001));
      // What an interrupted save leaves is removed at the next start.
      app::PreferenceStore::setDirectoryForTesting(_childPrefs->path());
      (void)app::PreferenceStore::instance().getString(QStringLiteral("quick_navigation_state"));
      app::PreferenceStore::setDirectoryForTesting(_env->prefs.path());
    }
  }

 private:
  static QString navstopsIdText(const Json& id) {
    return id.is_string() ? QString::fromStdString(id.get<std::string>())
                          : QString::number(id.get<qint64>());
  }
};

TELLUMO_TEST_MAIN(TestNavigationScreenKill)
#include "test_navigation_screen_kill.moc"
