/*
 * Drives BiometricService against a scripted device that sits behind the local authentication
 * channel of a fake plug-in host. A case sets the device's answers, calls the service, then looks
 * at three things: the result, the calls and prompts the device recorded, and the switch stored in
 * the preferences. The preferences and the host are new for each case, and the script can be
 * changed between two calls of one case.
 */
#include "support/test_main.h"
#include "support/log_capture.h"
#include <QTemporaryDir>
#include <QTest>

#include "shared/services/biometric_service.h"
#include "shared/services/preference_store.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace engine = tellumo::engine;

namespace {

using tellumo::test::capturedLogLines;
using tellumo::test::captureLogLine;

// A device whose answers each case scripts; a platform failure answers every
// method with an error.
struct ScriptedDevice {
  bool canCheck = true;
  bool supported = true;
  bool passes = true;
  bool failing = false;
  // Names of the calls received, in order, including those answered with an error.
  QStringList methods;
  // Prompt texts only, one for each prompt shown. Calls answered with the scripted platform error
  // add nothing here.
  QStringList reasons;
};

}  // namespace

class TestBiometricService final : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<tt::FakePluginHost> _host;
  ScriptedDevice _device;
  QtMessageHandler _previous = nullptr;

  // Registers the native side of the channel on the current host. The handler reads _device at the
  // moment of each call, so a case can change the answers without registering again. A new host
  // needs a new registration.
  void serveDevice() {
    engine::MethodChannel(_host->messenger(), engine::Side::Native,
                          tellumo::plugins::kLocalAuthChannel)
        .setMethodCallHandler([this](const engine::MethodCall& call,
                                     std::unique_ptr<engine::MethodResult> result) {
          _device.methods << QString::fromStdString(call.method);
          if (_device.failing) {
            result->error("no-service", "The local authentication service is missing");
          } else if (call.method == "canCheckBiometrics") {
            result->success(_device.canCheck);
          } else if (call.method == "isDeviceSupported") {
            result->success(_device.supported);
          } else if (call.method == "authenticate") {
            // A missing argument reads as false and fails, so a prompt that would also accept a
            // PIN or password can't slip through.
            QVERIFY(call.arguments.value("biometricOnly", false));
            _device.reasons << QString::fromStdString(call.arguments.value("localizedReason", ""));
            result->success(_device.passes);
          } else {
            result->notImplemented();
          }
        });
  }

  // Empty when the switch was never written, which the cases tell apart from a stored false.
  std::optional<bool> stored() { return PreferenceStore::instance().getBool("biometric_enabled"); }

 private slots:
  // Every case: empty preferences, a device with biometrics that passes.
  void init() {
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    _host = std::make_unique<tt::FakePluginHost>();
    // Back to a device that can do everything, with empty call lists. The handler is then
    // registered on the host created just above.
    _device = {};
    serveDevice();
    capturedLogLines().clear();
    _previous = qInstallMessageHandler(captureLogLine);
  }
  void cleanup() {
    // Logging is restored first; the host goes before the preference directory is unset and
    // deleted.
    qInstallMessageHandler(_previous);
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    _prefs.reset();
  }

  void switchOffMeansNoPromptAndNoDeviceQuestion() {
    // Compared with a filled optional, so a task that gave no result would not pass as a false
    // answer.
    QCOMPARE(tt::waitForTask(BiometricService::getLocalBiometricEnabled()), std::optional(false));
    QCOMPARE(tt::waitForTask(BiometricService::isBiometricLoginAvailable()), std::optional(false));
    QCOMPARE(tt::waitForTask(BiometricService::authenticateForLogin()), std::optional(false));
    // With the switch off, the service answers from the preferences alone and the device hears
    // nothing.
    QVERIFY(_device.methods.isEmpty());
  }

  void signInPromptWhenSwitchedOn_data() {
    QTest::addColumn<bool>("canCheck");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("signedIn");
    // In these rows available is canCheck and supported together, and signedIn needs passes as
    // well. "cancelled" is therefore available but not signed in.
    QTest::newRow("passed") << true << true << true << true << true;
    QTest::newRow("cancelled") << true << true << false << true << false;
    QTest::newRow("no biometrics") << false << true << true << false << false;
    QTest::newRow("device unsupported") << true << false << true << false << false;
  }
  void signInPromptWhenSwitchedOn() {
    QFETCH(bool, canCheck);
    QFETCH(bool, supported);
    QFETCH(bool, passes);
    QFETCH(bool, available);
    QFETCH(bool, signedIn);
    // Written straight to the store, because enabling through the service would show a prompt and
    // add to the recorded calls.
    QVERIFY(PreferenceStore::instance().setBool("biometric_enabled", true));
    _device.canCheck = canCheck;
    _device.supported = supported;
    _device.passes = passes;
    QCOMPARE(tt::waitForTask(BiometricService::isBiometricLoginAvailable()),
             std::optional(available));
    // Both questions are asked once the switch is on.
    QCOMPARE(_device.methods, QStringList({"canCheckBiometrics", "isDeviceSupported"}));
    QCOMPARE(tt::waitForTask(BiometricService::authenticateForLogin()), std::optional(signedIn));
    // A cancelled prompt still counts as shown; without usable biometrics no prompt may appear at
    // all.
    QCOMPARE(_device.reasons.size(), available ? 1 : 0);
    if (available) {
      QCOMPARE(_device.reasons.first(), "Use your biometric to sign in to your account");
    }
    // A refused or impossible sign-in must not turn the feature off.
    QCOMPARE(stored(), std::optional(true));
  }

  void enableWritesTheSwitchOnlyAfterAPassedPrompt() {
    _device.passes = false;
    QCOMPARE(tt::waitForTask(BiometricService::enableBiometric()), std::optional(false));
    // A refusal writes nothing at all, not even false.
    QCOMPARE(stored(), std::nullopt);
    _device.passes = true;
    QCOMPARE(tt::waitForTask(BiometricService::enableBiometric()), std::optional(true));
    QCOMPARE(stored(), std::optional(true));
    QCOMPARE(_device.reasons.last(), "Please verify your biometric to enable this feature");
  }

  void enableOnADeviceWithoutBiometricsLogsBothAnswers() {
    _device.canCheck = false;
    QCOMPARE(tt::waitForTask(BiometricService::enableBiometric()), std::optional(false));
    // The second answer is logged as true although the first was false, so both questions are
    // asked before giving up.
    QVERIFY(capturedLogLines().contains("Biometric not available: isAvailable=false, isDeviceSupported=true"));
    QVERIFY(_device.reasons.isEmpty());
    QCOMPARE(stored(), std::nullopt);
  }

  void refusedDisableKeepsTheSwitchOn() {
    QVERIFY(PreferenceStore::instance().setBool("biometric_enabled", true));
    _device.passes = false;
    QCOMPARE(tt::waitForTask(BiometricService::disableBiometric()), std::optional(false));
    QCOMPARE(stored(), std::optional(true));
    _device.passes = true;
    QCOMPARE(tt::waitForTask(BiometricService::disableBiometric()), std::optional(true));
    // Turning the feature off stores false; it does not remove the entry.
    QCOMPARE(stored(), std::optional(false));
    QCOMPARE(_device.reasons.last(), "Please verify your biometric to disable this feature");
  }

  void testPromptAndDeviceQuestion() {
    QCOMPARE(tt::waitForTask(BiometricService::testBiometric()), std::optional(true));
    // One prompt appears although the switch was never set in this case, so the test prompt
    // doesn't depend on it.
    QCOMPARE(_device.reasons, QStringList{"Test your biometric authentication"});
    _device.supported = false;
    QCOMPARE(tt::waitForTask(BiometricService::isDeviceSupported()), std::optional(false));
  }

  void platformFailureIsFalseEverywhere() {
    // The switch has to be on, or the sign-in calls would return false without reaching the
    // failing device.
    QVERIFY(PreferenceStore::instance().setBool("biometric_enabled", true));
    _device.failing = true;
    QCOMPARE(tt::waitForTask(BiometricService::isBiometricLoginAvailable()), std::optional(false));
    QCOMPARE(tt::waitForTask(BiometricService::authenticateForLogin()), std::optional(false));
    QCOMPARE(tt::waitForTask(BiometricService::enableBiometric()), std::optional(false));
    QCOMPARE(tt::waitForTask(BiometricService::disableBiometric()), std::optional(false));
    QCOMPARE(tt::waitForTask(BiometricService::isDeviceSupported()), std::optional(false));
    // A broken platform service leaves the user's choice as it was, even after the attempts to
    // enable and disable.
    QCOMPARE(stored(), std::optional(true));
  }

  // This platform's plug-in (the fake host answers as it does) refuses every
  // prompt while the device questions still answer.
  void everyPromptIsRefusedOnThisPlatform() {
    // Replaces the host from init() without calling serveDevice(), so the fake host's own answers
    // apply and not the script.
    _host = std::make_unique<tt::FakePluginHost>();
    QVERIFY(PreferenceStore::instance().setBool("biometric_enabled", true));
    QCOMPARE(tt::waitForTask(BiometricService::testBiometric()), std::optional(false));
    QCOMPARE(tt::waitForTask(BiometricService::enableBiometric()), std::optional(false));
    QCOMPARE(tt::waitForTask(BiometricService::disableBiometric()), std::optional(false));
    // The switch stays on because disabling also needs a passed prompt.
    QCOMPARE(stored(), std::optional(true));
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestBiometricService)
#include "test_biometric_service.moc"
