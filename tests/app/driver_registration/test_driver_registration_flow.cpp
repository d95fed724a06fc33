// The whole road of a new driver, as the driver takes it: from page 1 of the registration to
// the driver frame alone on the stack, against the stand-in over real HTTP and with the real
// secure store over the desktop keyring (the test command provides the D-Bus session with an
// unlocked keyring). No console line may carry the password, the code, a token or the record.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include "support/test_main.h"

#include "app/signin/signin_test_support.h"
#include "auth/pages/driver_registration/driver_registration_main.h"
#include "auth/pages/driver_registration/driver_registration_sheets.h"
#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step10_success.h"
#include "auth/pages/driver_registration/driver_step1_personal_info.h"
#include "auth/pages/driver_registration/driver_step7_consent.h"
#include "auth/pages/driver_registration/driver_step8_company.h"
#include "auth/pages/driver_registration/driver_step9_verification.h"
#include "auth/pages/driver_registration/document_capture_page.h"
#include "auth/pages/driver_registration/driver_selfie_analysis_page.h"
#include "auth/pages/driver_registration/driver_step6_face_verification.h"
#include "auth/pages/driver_registration/identity_capture_rules.h"
#include "shared/platform/camera/camera.h"
#include "shared/services/gemini_document_detector.h"
#include "support/fake_camera.h"
#include "tellumo/devserver/dev_state.h"
#include "auth/pages/register/register_picker_sheets.h"
#include "config/api_config.h"
#include "driver_test_support.h"
#include "secure_storage/secure_storage_plugin.h"
#include "shared/platform/channel_client.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_wheel_date_picker.h"
#include "support/devserver_fixture.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/engine/engine.h"
#include "tellumo/plugins/channel_names.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace td = tellumo::test::driver;
using P = DriverStep1PersonalInfo::Field;

namespace {

// Searched for word for word in the console output at the end, so it has to be a text that no line
// would print by chance.
constexpr const char* kPassword = "Road#Secret7";
// Matches the server only because initTestCase turns demoData on; otherwise the code could not be
// known here.
constexpr const char* kDemoCode = "20252025";

// The process id keeps the keyring entries of two simultaneous runs apart and lets cleanup remove
// exactly this run's entries.
QString flowService() {
  return QStringLiteral("tellumo_business.driver-flow-test.%1")
      .arg(QCoreApplication::applicationPid());
}

// Asks the keyring through a separate program, not through the app's own storage client, so a hit
// proves that the value really left the process. A non-zero exit code, as for an absent entry,
// becomes nullopt.
std::optional<QString> keyringValue(const QString& service, const QString& key) {
  QProcess tool;
  tool.start("secret-tool", {"lookup", "server", service, "user", key});
  tool.waitForFinished(10000);
  if (tool.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(tool.readAllStandardOutput());
}

// Clicks near the top left corner, so the widget must be larger than 12 pixels each way. A failed
// QVERIFY returns from this helper only; the calling test continues.
void flowClick(QWidget* widget) {
  QVERIFY(widget);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
}

}  // namespace

// Wires the real client side (engine, secure storage plugin, preferences, configuration) to a
// local server and a fake camera. These are process-wide settings, so initTestCase and
// cleanupTestCase must stay mirror images where one part uses another.
class TestDriverRegistrationFlow final : public QObject {
  Q_OBJECT

  QString _service;
  // Holds the preferences of this run, so the user's own are left alone; the directory disappears
  // with the suite.
  QTemporaryDir _prefs;
  // Owns the messenger that PlatformChannels is given, so the messenger has to be unset there
  // before the engine is released.
  std::unique_ptr<tellumo::engine::Engine> _engine;
  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;
  std::shared_ptr<tt::FakeCameraBackend> _camera;
  std::unique_ptr<tt::ConsoleCapture> _console;

  // Pages appear only after a transition, so this polls for up to five seconds. It returns null
  // when the page never comes, which callers can use to report why.
  template <typename T>
  T* waitForPage(td::DriverWindow& window) {
    (void)QTest::qWaitFor([&window] { return window.page<T>() != nullptr; }, 5000);
    return window.page<T>();
  }

  // Picks a row by its visible text, whatever its position. It returns only once no sheet is open,
  // so a second call cannot mistake the old sheet for the new one. An unknown title fails the
  // test.
  void chooseIn(const QString& title) {
    QTRY_VERIFY(td::openSheet<DriverChoiceSheet>("driver_choice_sheet"));
    auto* sheet = td::openSheet<DriverChoiceSheet>("driver_choice_sheet");
    for (int i = 0; i < sheet->rowCount(); ++i) {
      if (sheet->rowText(i) != title) continue;
      QTest::mouseClick(sheet->row(i), Qt::LeftButton, Qt::NoModifier,
                        sheet->row(i)->rect().center());
      QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
      return;
    }
    QFAIL(qPrintable("no row " + title));
  }

  // Leaves page 1 complete and checked by the server, ready for the continue button.
  void fillPersonalData(DriverStep1PersonalInfo* page) {
    td::typeInto(page->input(P::FirstName), "Lena");
    td::typeInto(page->input(P::LastName), "Vogel");
    flowClick(page->dateCard());
    QTRY_VERIFY(td::openSheet<BirthdateSheet>("birthdate_sheet"));
    auto* date = td::openSheet<BirthdateSheet>("birthdate_sheet");
    // Sets the wheel directly; the value reaches the field only through the confirm button. The
    // field shows the month first, so 12 April 1991 reads 04/12/1991.
    date->picker()->setDate(QDate(1991, 4, 12));
    td::press(date->findChild<QuillonButton*>("confirm_button"));
    QTRY_COMPARE(page->input(P::Birthdate)->text(), QString("04/12/1991"));
    td::typeInto(page->input(P::Email), "lena.vogel@mail.com");
    QTest::mouseClick(page->dialCodeButton(), Qt::LeftButton);
    chooseIn("Germany (+49)");
    QTRY_COMPARE(page->dialCode(), QString("+49"));
    td::typeInto(page->input(P::Phone), "15112345678");
    td::typeInto(page->input(P::Username), "lena_vogel");
    td::typeInto(page->input(P::Password), kPassword);
    td::typeInto(page->input(P::Confirm), kPassword);
    td::typeInto(page->input(P::Street), "Lindenallee");
    td::typeInto(page->input(P::StreetNumber), "12");
    td::typeInto(page->input(P::Zip), "50968");
    td::typeInto(page->input(P::City), "Bonn");
    // Opens the same type of sheet as the dial code did, which works because the first chooseIn
    // waited for its sheet to close.
    page->countryCard()->click();
    chooseIn("Germany");
    // Both answers come from the server after a debounce, set to 80 ms in this suite. Waiting for
    // them here keeps the caller from pressing continue on unchecked values.
    QTRY_COMPARE(page->emailStatus(), QString("✓ Email is available"));
    QTRY_COMPARE(page->usernameStatus(), QString("✓ Username is available"));
  }

 private slots:
  // The order counts: the plugin is registered before the messenger is handed out, and the server
  // runs before its address goes into the configuration. Everything is in place before the test
  // opens a window.
  void initTestCase() {
    QVERIFY(_prefs.isValid());
    _service = flowService();
    _engine = tellumo::engine::Engine::createWithoutApplication();
    // Registering with the run's own service name keeps the test's tokens apart from those of an
    // installed app in the same keyring.
    tellumo::plugins::SecureStoragePluginRegisterWithService(
        _engine->GetRegistrarForPlugin(tellumo::plugins::kSecureStoragePlugin), _service);
    PlatformChannels::setMessenger(_engine->messenger());
    PreferenceStore::setDirectoryForTesting(_prefs.path());
    tellumo::devserver::DevServerOptions options;
    options.demoData = true;
    _server = std::make_unique<tt::DevServerFixture>(options);
    QVERIFY(_server->isRunning());
    // The client gets the very key that the server's default state holds, so both sides agree
    // without a second copy of it here.
    _config = std::make_unique<tt::TestConfig>(
        _server->baseUrl(),
        Json{{"generative_ai_key", tellumo::devserver::DevState::GenerativeAi{}.key}});
    GeminiDocumentDetector::resetModelForTesting();
    _camera = std::make_shared<tt::FakeCameraBackend>();
    camera::setBackendForTesting(_camera);
    // All waits are cut to a few milliseconds, so the capture pages run their real sequence
    // without the real delays.
    IdentityCaptureTimings identity;
    identity.scanIntervalMs = 30;
    identity.scanStartMs = 10;
    identity.countdownTickMs = 20;
    identity.successViewMs = 20;
    identity.selfieCoverMs = 20;
    identity.stepPauseMs = identity.resultPauseMs = identity.buttonPauseMs = 5;
    IdentityCaptureTimings::setForTesting(identity);
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    DriverRegistrationTimings timings;
    timings.pageMs = 30;
    // Must stay well below the default timeout of the QTRY checks on the availability texts.
    timings.debounceMs = 80;
    timings.loginPauseMs = 20;
    timings.scaleDelayMs = timings.checkDelayMs = timings.confettiDelayMs = 10;
    DriverRegistrationTimings::setForTesting(timings);
    SideSheetRoute::setAnimationScaleForTesting(0);
    TopNotification::resetForTesting();
  }
  // deleteAll talks to the plugin, so it runs while the messenger is still set; only then is the
  // messenger cleared and the engine released. Connections are likewise dropped before the server
  // stops.
  void cleanupTestCase() {
    TopNotification::resetForTesting();
    SecureStorage storage;
    (void)tt::waitForTask(storage.deleteAll());
    PlatformChannels::setMessenger(nullptr);
    camera::setBackendForTesting(nullptr);
    IdentityCaptureTimings::setForTesting({});
    GeminiDocumentDetector::resetModelForTesting();
    _engine.reset();
    // Matches on the service alone, so entries go whatever their key, including any that deleteAll
    // left behind.
    QProcess::execute("secret-tool", {"clear", "server", _service});
    backendNetwork().clearConnectionCache();
    _config.reset();
    _server.reset();
    ApiConfig::resetForTesting();
    PreferenceStore::setDirectoryForTesting({});
  }

  // One long test on purpose: each page builds on the record filled by the pages before it. The
  // step numbers count from zero, so page 2 is step 1.
  void newDriverReachesTheDriverFrameSignedIn() {
    // Started before the window exists, so the search at the end covers the output of the whole
    // road.
    _console = std::make_unique<tt::ConsoleCapture>();
    td::DriverWindow window;
    // No screen opens the route: the sign-in page has no driver mode.
    QVERIFY(window.navigator->showNamed("/driver-registration"));
    DriverRegistrationMain* pager = window.pager();
    QVERIFY(pager);

    auto* personal = waitForPage<DriverStep1PersonalInfo>(window);
    fillPersonalData(personal);
    td::press(personal->continueButton());
    auto* front = waitForPage<DocumentCapturePage>(window);
    // A missing second page usually means that page 1 refused a field, so the failure message
    // lists the marked fields by index together with the banner text.
    if (!front) {
      QStringList marked;
      for (int f = 0; f < P::FieldCount; ++f) {
        if (personal->hasError(P(f))) marked << QString::number(f);
      }
      QFAIL(qPrintable("page 1 stayed; marked " + marked.join(',') + "; banner " +
                       td::bannerText()));
    }
    // Back on page 1: the fields come back, the passwords must be typed again.
    td::press(front->backButton());
    // Looked up again instead of reusing the old pointer, since returning may show a different
    // instance.
    personal = waitForPage<DriverStep1PersonalInfo>(window);
    QCOMPARE(personal->input(P::City)->text(), QString("Bonn"));
    QCOMPARE(personal->dialCode(), QString("+49"));
    QCOMPARE(personal->input(P::Password)->text(), QString());
    td::typeInto(personal->input(P::Password), kPassword);
    td::typeInto(personal->input(P::Confirm), kPassword);
    // Called directly this time, so the returned task can be awaited: its work is done before the
    // step is checked.
    QCoro::Task<void> onward = personal->pressContinue();
    QVERIFY(tt::waitForTask(std::move(onward)));
    QTRY_COMPARE(pager->currentStep(), 1);

    // Pages 2 to 5: the camera sees the document, the stand-in says yes, the photo is taken,
    // cropped and uploaded.
    for (int step = 1; step <= 4; ++step) {
      // The four document pages share one class, so a lookup during the transition could return
      // the page being left.
      QTRY_VERIFY(!pager->isMoving());
      auto* document = waitForPage<DocumentCapturePage>(window);
      QVERIFY(document);
      td::press(document->takePhotoButton());
      // Ten seconds, because detection, countdown, photo and upload all have to finish before the
      // address is set.
      QTRY_VERIFY_WITH_TIMEOUT(document->uploadedImageUrl().has_value(), 10000);
      td::press(document->continueButton());
      // The last round, with step 4, ends at step 5, which is the selfie page.
      QTRY_COMPARE(pager->currentStep(), step + 1);
    }
    QVERIFY((*pager->record())["licenseBackImageUrl"].is_string());
    // Page 6: the selfie, then the verification page, which passes.
    QTRY_VERIFY(!pager->isMoving());
    auto* selfie = waitForPage<DriverStep6FaceVerification>(window);
    QVERIFY(selfie);
    td::press(selfie->takeSelfieButton());
    // The analysis page lies on the navigator above the pager, so it is found as the current page
    // and not through waitForPage.
    QTRY_VERIFY_WITH_TIMEOUT(
        qobject_cast<DriverSelfieAnalysisPage*>(window.navigator->currentPage()), 10000);
    auto* analysis = qobject_cast<DriverSelfieAnalysisPage*>(window.navigator->currentPage());
    // The button turns active only when the analysis has ended, so the result is read after this
    // wait.
    QTRY_VERIFY_WITH_TIMEOUT(analysis->button()->isActive(), 10000);
    QVERIFY(analysis->passed());
    QCOMPARE(analysis->percentText(), QString("93%"));
    td::press(analysis->button());
    QTRY_COMPARE(pager->currentStep(), 6);
    QCOMPARE((*pager->record())["faceVerified"], Json(true));

    QTRY_VERIFY(!pager->isMoving());
    auto* tax = waitForPage<DriverStep7Consent>(window);
    // Follows from choosing Germany on page 1: the local card appears and no tax session is needed
    // on this road.
    QVERIFY(!tax->isUsDriver());
    QVERIFY(tax->findChild<QWidget*>("tax_card_local"));
    flowClick(tax->consentCard());
    td::press(tax->continueButton());
    QTRY_COMPARE(pager->currentStep(), 7);

    QTRY_VERIFY(!pager->isMoving());
    auto* company = waitForPage<DriverStep8Company>(window);
    QVERIFY(!company->showsCarrierNumbers());
    flowClick(company->singleDriverTile());
    td::press(company->continueButton());
    QTRY_COMPARE(pager->currentStep(), 8);

    QTRY_VERIFY(!pager->isMoving());
    auto* signature = waitForPage<DriverStep9Verification>(window);
    // The same first and last name as typed on page 1.
    td::typeInto(signature->signatureField(), "Lena Vogel");
    QTest::mouseClick(signature->termsSwitch(), Qt::LeftButton);
    QTest::mouseClick(signature->privacySwitch(), Qt::LeftButton);
    td::press(signature->submitButton());

    // The registration gives way to the code page; the way back leads to the sign-in page.
    auto* code = waitForPage<DriverStep10Success>(window);
    // The code page has an unnamed route, hence the empty string, and it has replaced the
    // registration. The pager belonged to that route and must not be used from here on.
    QCOMPARE(window.routes(), QStringList({"/login", ""}));
    QCOMPARE(code->findChild<QLabel*>("code_email")->text(), QString("lena.vogel@mail.com"));
    // Only the first box is focused by hand. Each digit then goes to whichever widget has the
    // focus, so the loop also proves that the boxes pass it on.
    code->codeBox(0)->editor()->setFocus();
    for (const char digit : std::string(kDemoCode)) {
      QTest::keyClick(QApplication::focusWidget(), digit);
    }
    // No button is pressed after the eighth digit: verification and sign-in start by themselves. A
    // single route means there is no way back to the sign-in page.
    QTRY_COMPARE_WITH_TIMEOUT(window.routes(), QStringList({"/movexa-main"}), 10000);

    // The session: token and refresh token in the keyring, the rest in the preferences.
    const AppSettings& settings = AppSettings::instance();
    QVERIFY(settings.isLoggedIn());
    QCOMPARE(settings.userType(), QString("Driver"));
    QCOMPARE(settings.userEmail().value_or(""), QString("lena.vogel@mail.com"));
    // The token is read from the keyring itself and then compared with the one the settings hold,
    // so both places must agree.
    const std::optional<QString> token = keyringValue(_service, "auth_token");
    QVERIFY(token && !token->isEmpty());
    QCOMPARE(settings.authToken().value_or(""), *token);
    QVERIFY(keyringValue(_service, "refresh_token").has_value());
    QVERIFY(!PreferenceStore::instance().containsKey("auth_token"));
    QCOMPARE(PreferenceStore::instance().getBool("is_movexa_mode").value_or(false), true);
    // Parsing runs without exceptions: missing or broken text gives a value that is not an object,
    // and the next check fails cleanly.
    const Json user =
        Json::parse(PreferenceStore::instance().getString("user_data").value_or("").toStdString(),
                    nullptr, false);
    QVERIFY(user.is_object() && user.contains("id"));
    QVERIFY(user["username"] == Json("lena_vogel"));
    QVERIFY(!user.contains("password"));

    // Nothing secret reached the console: password, code, token, or the record itself.
    for (const QString& secret : {QString(kPassword), QString(kDemoCode), *token,
                                  QString("\"signatureName\""), QString("\"password\"")}) {
      // The quoted names in the list match only JSON text, so a line that merely mentions a
      // password is no hit, but a printed record is.
      const QStringList hits = tt::ConsoleCapture::linesWith(secret);
      QVERIFY2(hits.isEmpty(), qPrintable("printed: " + hits.join('\n')));
    }
    // Released only after the search, which needs the captured lines.
    _console.reset();
  }
};

namespace {
// The suite shows widgets, so it needs a full QApplication. The application is created first and
// therefore outlives the suite and the objects it holds.
int runDriverFlowSuite(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TestDriverRegistrationFlow suite;
  return QTest::qExec(&suite, argc, argv);
}
}  // namespace
TELLUMO_TEST_ENTRY(runDriverFlowSuite)

#include "test_driver_registration_flow.moc"
