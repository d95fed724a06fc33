#include "support/test_main.h"
#include "support/log_capture.h"
#include <QTest>

#include "firebase_options.h"
#include "support/task_wait.h"

using namespace tellumo;

namespace {
using tellumo::test::capturedLogLines;
using tellumo::test::captureLogLine;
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
    capturedLogLines().clear();
    const auto previous = qInstallMessageHandler(captureLogLine);
    app::PushMessage message{"m-1", app::PushNotification{QString("t"), std::nullopt}};
    QVERIFY(test::waitForTask(app::firebaseMessagingBackgroundHandler(message)));
    qInstallMessageHandler(previous);
    QCOMPARE(capturedLogLines(), QStringList({"🔥 Firebase not initialized in background handler"}));
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestFirebaseOptions)
#include "test_firebase_options.moc"
