/*
 * Checks that registering the two plug-ins is what makes their channels answer. Each row calls one
 * method twice through the same client, first on a bare engine and then after both registrations.
 * The kind of reply has to move from NoHandler to NotImplemented.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QTest>

#include "firebase_auth/firebase_auth_plugin.h"
#include "firebase_core/firebase_core_plugin.h"
#include "shared/platform/channel_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"

using tellumo::app::ChannelClient;
using tellumo::app::MethodResponse;
using tellumo::app::PlatformChannels;
using tellumo::engine::Engine;

// The two plug-ins exist for the registration list only: once registered, their
// channels are served, and every call is not-implemented rather than unhandled.
class TestFirebase final : public QObject {
  Q_OBJECT

 private slots:
  void answersNotImplemented_data();
  void answersNotImplemented();
};

void TestFirebase::answersNotImplemented_data() {
  QTest::addColumn<QString>("channel");
  QTest::addColumn<QString>("method");
  QTest::newRow("auth") << tellumo::plugins::kFirebaseAuthChannel << "signInWithEmailAndPassword";
  QTest::newRow("core") << tellumo::plugins::kFirebaseCoreChannel << "Firebase#initializeCore";
}

void TestFirebase::answersNotImplemented() {
  QFETCH(QString, channel);
  QFETCH(QString, method);
  // Each row needs a fresh engine: handlers registered for an earlier row would spoil the
  // NoHandler check.
  auto engine = Engine::createWithoutApplication();
  PlatformChannels::setMessenger(engine->messenger());
  ChannelClient client(channel.toStdString());
  const auto before = tellumo::test::waitForTask(client.invoke(method.toStdString()));
  QCOMPARE(before->kind, MethodResponse::Kind::NoHandler);

  using namespace tellumo::plugins;
  FirebaseAuthPluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kFirebaseAuthPlugin));
  FirebaseCorePluginRegisterWithRegistrar(engine->GetRegistrarForPlugin(kFirebaseCorePlugin));
  const auto after = tellumo::test::waitForTask(client.invoke(method.toStdString()));
  // An empty optional means the call gave no result, so this comes before the dereference.
  QVERIFY(after.has_value());
  QCOMPARE(after->kind, MethodResponse::Kind::NotImplemented);
  // The engine is destroyed when the function returns, so clients must stop pointing at its
  // messenger first.
  PlatformChannels::setMessenger(nullptr);
}

TELLUMO_TEST_MAIN(TestFirebase)
#include "test_firebase.moc"
