/*
 * Checks the local authentication client against a plug-in that offers no biometrics, and against
 * no plug-in at all. init builds an engine and points the shared channel messenger at it, so a
 * call made by a case travels from LocalAuth through that messenger to the plug-in, and cleanup
 * takes the route away again.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "local_auth/local_auth_plugin.h"
#include "shared/platform/local_auth_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"

using tellumo::app::LocalAuth;
using tellumo::app::PlatformChannels;
using tellumo::engine::Engine;

namespace {


}  // namespace

class TestLocalAuth final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void reportsNoBiometrics();
  void authenticateRefusesAtOnceWithOneLine();
  void clientAnswersFalseWithoutThePlugin();

 private:
  std::unique_ptr<Engine> _engine;
};

// A fresh engine with the plug-in registered for every case.
void TestLocalAuth::init() {
  _engine = Engine::createWithoutApplication();
  tellumo::plugins::LocalAuthPluginRegisterWithRegistrar(
      _engine->GetRegistrarForPlugin(tellumo::plugins::kLocalAuthPlugin));
  PlatformChannels::setMessenger(_engine->messenger());
}

// The next case starts without a messenger or engine of this one.
void TestLocalAuth::cleanup() {
  // The messenger comes from the engine, so the channels let go of it before the engine is
  // destroyed.
  PlatformChannels::setMessenger(nullptr);
  _engine.reset();
}

void TestLocalAuth::reportsNoBiometrics() {
  LocalAuth auth;
  QCOMPARE(tellumo::test::waitForTask(auth.isDeviceSupported()), std::optional<bool>(false));
  QCOMPARE(tellumo::test::waitForTask(auth.canCheckBiometrics()), std::optional<bool>(false));
  QCOMPARE(tellumo::test::waitForTask(auth.getAvailableBiometrics()), std::optional<QStringList>(QStringList()));
  QCOMPARE(tellumo::test::waitForTask(auth.stopAuthentication()), std::optional<bool>(true));
}

void TestLocalAuth::authenticateRefusesAtOnceWithOneLine() {
  LocalAuth auth;
  // The expected line is registered first. Qt Test swallows it once, and also fails the case if it
  // never arrives.
  QTest::ignoreMessage(QtWarningMsg, tellumo::plugins::kLocalAuthRefusalLine);
  // Any further diagnostic line, the reason text above all, fails the case.
  QTest::failOnWarning(QRegularExpression(".*"));
  QElapsedTimer clock;
  clock.start();
  QCOMPARE(tellumo::test::waitForTask(auth.authenticate("Use your biometric to sign in to your account", true)),
           std::optional<bool>(false));
  QVERIFY(clock.elapsed() < 1000);
}

void TestLocalAuth::clientAnswersFalseWithoutThePlugin() {
  // The plug-in stays registered with the engine, but without a messenger the client cannot reach
  // it and has to answer by itself. stopAuthentication tells the two situations apart: true with
  // the plug-in, false here.
  PlatformChannels::setMessenger(nullptr);
  LocalAuth auth;
  QCOMPARE(tellumo::test::waitForTask(auth.authenticate("reason")), std::optional<bool>(false));
  QCOMPARE(tellumo::test::waitForTask(auth.stopAuthentication()), std::optional<bool>(false));
  QCOMPARE(tellumo::test::waitForTask(auth.getAvailableBiometrics()), std::optional<QStringList>(QStringList()));
}

TELLUMO_TEST_MAIN(TestLocalAuth)
#include "test_local_auth.moc"
