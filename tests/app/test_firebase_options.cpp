#include "support/test_main.h"
#include <QTest>

#include "firebase_options.h"
#include "support/task_wait.h"

using namespace tellumo;

namespace {
QStringList gLines;
void capture(QtMsgType, const QMessageLogContext&, const QString& message) { gLines << message; }
}  // namespace

class TestFirebaseOptions final : public QObject {
  Q_OBJECT

 private slots:
  void currentPlatformIsUnsupported() {
    try {
      (void)app::DefaultFirebaseOptions::currentPlatform();
      QFAIL("options exist for this platform");
    } catch (const app::UnsupportedError& error) {
      const QString text = error.what();
      QVERIFY(text.startsWith("Unsupported operation: DefaultFirebaseOptions have not been configured"));
    }
  }

  void backgroundHandlerWithoutFirebaseSaysSoAndNothingElse() {
    gLines.clear();
    const auto previous = qInstallMessageHandler(capture);
    app::PushMessage message{"m-1", app::PushNotification{QString("t"), std::nullopt}};
    QVERIFY(test::waitForTask(app::firebaseMessagingBackgroundHandler(message)));
    qInstallMessageHandler(previous);
    QCOMPARE(gLines, QStringList({"🔥 Firebase not initialized in background handler"}));
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestFirebaseOptions)
#include "test_firebase_options.moc"
