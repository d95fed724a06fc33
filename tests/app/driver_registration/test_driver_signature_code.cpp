// Pages 9 and 10 against the stand-in: the signature and agreement checks, the submission
// with its failures, the e-mail code boxes under real key events, verification and resend
// with their failures, and the automatic sign-in with the cases it must refuse.
#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include "support/test_main.h"

#include "auth/pages/driver_registration/driver_registration_sheets.h"
#include "auth/pages/driver_registration/driver_step10_success.h"
#include "auth/pages/driver_registration/driver_step9_verification.h"
#include "config/api_config.h"
#include "driver_test_support.h"
#include "shared/services/api_client.h"
#include "shared/services/app_settings.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace td = tellumo::test::driver;
namespace ds = tellumo::devserver;

namespace {

// These paths serve both as keys for injected faults and for counting requests, so they must equal
// the paths the pages call.
constexpr const char* kComplete = "/api/driver-registration/complete-registration";
constexpr const char* kVerifyCode = "/api/driver-registration/verify-code";
constexpr const char* kResend = "/api/driver-registration/resend-verification";
constexpr const char* kLogin = "/api/auth/login";

// A record as pages 1 to 8 leave it for a single driver in Germany.
DriverRecord filledRecord(const QString& username, const QString& email) {
  DriverRecord record = driver_record::create();
  Json& r = *record;
  r["firstName"] = "Anna Maria";
  // The leading space is deliberate test data: joined with the first name it gives two spaces in a
  // row, yet the cases sign with single spaces and expect a match.
  r["lastName"] = " Smith";
  // Month first and without leading zeros, the form the record keeps; the submission case checks
  // that the server receives 1990-03-07.
  r["birthdate"] = "3/7/1990";
  r["email"] = email.toStdString();
  r["username"] = username.toStdString();
  r["password"] = "secret1";
  r["phone"] = "+49 0301234";
  r["country"] = "Germany";
  r["street"] = "Hauptstrasse";
  r["streetNumber"] = "5";
  r["zipCode"] = "10115";
  r["city"] = "Berlin";
  // Null rather than absent: the submission case checks that it reaches the server as null.
  r["stripeAccountId"] = nullptr;
  r["taxFormStatus"] = "completed";
  r["taxFormType"] = "local";
  r["taxCountry"] = "Germany";
  r["taxCurrency"] = "EUR";
  r["agreeTerms"] = true;
  r["isSingleDriver"] = true;
  // The company keys exist but are empty, which differs from being absent; the submission case
  // finds companyName stored as an empty string.
  for (const char* key : {"usdotNumber", "mcNumber", "companyName", "dbaName", "companyStreet",
                          "companyStreetNumber", "companyCity", "companyState", "companyZip",
                          "companyEmail", "companyPhone", "phoneCountryCode"}) {
    r[key] = "";
  }
  r["legalStructure"] = "Individual";
  r["companyCountry"] = "Germany";
  return record;
}

// An absent key, a null and a value of another type all read as an empty string, so a check
// against a real text fails cleanly instead of throwing.
QString recordString(const DriverRecord& record, const char* key) {
  // find() leaves the record as it is, whereas the [] operator would add a missing key with a null
  // value.
  const auto it = record->find(key);
  return it == record->end() || !it->is_string() ? QString()
                                                 : QString::fromStdString(it->get<std::string>());
}

// A page of the navigator that stands for the registration route holding page 9.
QWidget* holder(QWidget* page) {
  // The page was built with the navigator as parent. Moving it into this box makes it part of the
  // route, so it leaves together with the box when the route is replaced.
  auto* box = new QWidget();
  box->setObjectName("registration_route");
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  page->setParent(box);
  layout->addWidget(page);
  return box;
}

}  // namespace

// Cases open page 9 or page 10 on a navigator, drive its widgets and then compare four things: the
// banner, the list of routes, the server's request counts and the stored state. One server serves
// the whole class, so registered users remain from case to case.
class TestDriverSignatureCode final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;
  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<td::DriverWindow> _window;
  int _backs = 0;
  // Not reset in init(): users stay on the shared server, and a repeated user name or e-mail would
  // be refused as taken.
  int _serial = 0;

  // Page 9 on the navigator above the sign-in page, as the registration shows it.
  DriverStep9Verification* openSignature(DriverRecord record) {
    _window = std::make_unique<td::DriverWindow>();
    // The record is a shared handle. A case that keeps its own copy sees what the page writes,
    // which is how signatureName is read after a submission.
    auto* page = new DriverStep9Verification(
        std::move(record), [this] { ++_backs; }, _window->navigator);
    (void)_window->navigator->push(holder(page), RouteSettings{"/driver-registration", nullptr});
    return page;
  }

  // The page is pushed without a route name, which is why the route lists checked below show it as
  // an empty string after "/login".
  DriverStep10Success* openCode(DriverRecord record) {
    _window = std::make_unique<td::DriverWindow>();
    auto* page = new DriverStep10Success(std::move(record), _window->navigator);
    (void)_window->navigator->push(page, RouteSettings{});
    return page;
  }

  // A registration waiting for its code, as a successful submission leaves it.
  DriverRecord pendingDriver(QString* code = nullptr) {
    const QString n = QString::number(++_serial);
    DriverRecord record = filledRecord("driver_" + n, "driver" + n + "@mail.com");
    (*record)["agreeTermsConditions"] = true;
    (*record)["agreePrivacyPolicy"] = true;
    (*record)["signatureName"] = "ANNA MARIA SMITH";
    ApiRequest request;
    request.method = "POST";
    request.path = kComplete;
    request.body = driver_record::submissionBody(*record);
    request.signedIn = false;
    // If the wait ends without a reply, a default response is used instead of reading an empty
    // optional.
    const ApiResponse reply =
        tt::waitForTask(ApiClient::send(std::move(request))).value_or(ApiResponse{});
    // QVERIFY cannot be used in a function that returns a value, so a refusal is logged. Cases
    // that check the code's length then fail on it.
    if (!reply.success()) qWarning("registration refused: %s", reply.body.constData());
    if (code) *code = QString::fromStdString(mailed(recordString(record, "email")));
    return record;
  }

  // Reads the code out of the server's state in place of an inbox. The user pointer is used only
  // inside withState() and the text is returned as a copy. An unknown user or a missing code gives
  // an empty string.
  std::string mailed(const QString& email) {
    return _server->server().withState([&](ds::DevState& state) {
      const ds::User* user = state.users.byLogin(email.toStdString());
      return user ? state.codes.peek(std::to_string(user->id), "driver_email_verification")
                        .value_or("")
                  : std::string();
    });
  }

  // Types the digits one key at a time into whichever box has the focus, starting at `first`.
  void typeCode(DriverStep10Success* page, const QString& digits, int first = 0) {
    page->codeBox(first)->editor()->setFocus();
    for (const QChar digit : digits) {
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused);
      QTest::keyClick(focused, digit.toLatin1());
    }
  }

  // A running total for the shared server, so cases take the number first and compare the
  // difference.
  int requests(const char* path) { return _server->server().requestCount(path); }

  // For the cases whose answer comes too late: waits well below the injected delay.
  static void shortWaits() {
    // Starting from the current values keeps the pause and animation times set in init(). Call it
    // before the request starts: 600 ms then runs out well before the injected 1500 ms.
    DriverRegistrationTimings timings = DriverRegistrationTimings::current();
    timings.submitTimeoutMs = timings.codeTimeoutMs = timings.loginTimeoutMs = 600;
    DriverRegistrationTimings::setForTesting(timings);
  }

 private slots:
  void initTestCase() {
    _server = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
    // This driver gives the rows "user name taken" and "e-mail registered" something to collide
    // with. It is added once, because init() clears faults but not users.
    _server->server().withState([](ds::DevState& state) {
      ds::User taken;
      taken.userType = "Driver";
      taken.username = "jonas_b";
      taken.email = "jonas@drivers.com";
      state.users.add(std::move(taken));
    });
  }
  void cleanupTestCase() {
    backendNetwork().clearConnectionCache();
    _config.reset();
    _server.reset();
  }
  // Every case: a fresh store and preferences, signed out, no banner or sheet, short waits.
  void init() {
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    // A fault that an earlier case set but did not use up would otherwise hit this one's requests.
    _server->server().clearFaults();
    _host = std::make_unique<tt::FakePluginHost>();
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    // The settings are a single instance shared by all cases, so a session from an earlier one has
    // to be ended. This comes after the new host and preference folder are in place.
    QVERIFY(tt::waitForTask(AppSettings::instance().logout()));
    DriverRegistrationTimings timings;
    // Generous for answers that come (a loaded CI machine under the sanitizers); the time-out
    // cases shorten them with shortWaits().
    timings.submitTimeoutMs = 5000;
    timings.codeTimeoutMs = 5000;
    timings.loginTimeoutMs = 5000;
    timings.loginPauseMs = 10;
    timings.scaleDelayMs = timings.checkDelayMs = timings.confettiDelayMs = 0;
    timings.scaleMs = timings.checkMs = timings.confettiMs = 30;
    DriverRegistrationTimings::setForTesting(timings);
    SideSheetRoute::setAnimationScaleForTesting(0);
    TopNotification::resetForTesting();
    _backs = 0;
  }
  void cleanup() {
    TopNotification::resetForTesting();
    // Sheets are closed while the window still exists; the window goes next, and pending deletions
    // are flushed before the host is dropped.
    for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) sheet->closeWith(Json());
    _window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    ApiConfig::resetForTesting();
  }

  // Every row lacks something, so none may reach the server. The banner speaks of the signature
  // only: in the last row the name is right, the banner stays empty and the missing agreement
  // shows just on its card.
  void signatureAndAgreementChecks_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("terms");
    QTest::addColumn<bool>("privacy");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("signatureError");
    QTest::newRow("empty, nothing agreed")
        << "" << false << false << "Please enter your full name as signature" << true;
    QTest::newRow("another name") << "ANNA SMITH" << true << true
                                  << "Signature must match your registered name: ANNA MARIA SMITH"
                                  << true;
    QTest::newRow("right name, privacy off") << "ANNA MARIA SMITH" << true << false << "" << false;
  }
  void signatureAndAgreementChecks() {
    QFETCH(QString, typed);
    QFETCH(bool, terms);
    QFETCH(bool, privacy);
    QFETCH(QString, banner);
    QFETCH(bool, signatureError);
    DriverRecord record = filledRecord("anna_s", "anna.s@mail.com");
    DriverStep9Verification* page = openSignature(record);
    td::typeInto(page->signatureField(), typed);
    if (terms) QTest::mouseClick(page->termsSwitch(), Qt::LeftButton);
    // The click lands near the row's corner, away from the switch, to show that the row itself
    // also toggles the agreement.
    if (privacy)
      QTest::mouseClick(page->privacyAgreeRow(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    const int before = requests(kComplete);
    QVERIFY(tt::waitForTask(page->pressSubmit()));
    QCOMPARE(td::bannerText(), banner);
    QCOMPARE(page->hasSignatureError(), signatureError);
    // The agreement errors do not depend on the signature: the first row raises all three errors
    // at once, not just the first one found.
    QCOMPARE(page->hasTermsError(), !terms);
    QCOMPARE(page->hasPrivacyError(), !privacy);
    QCOMPARE(requests(kComplete), before);
    // A submission stopped by the page's own checks must leave the record unsigned.
    QVERIFY(!driver_record::has(*record, "signatureName"));
    // Switching an agreement on clears its red card.
    if (!privacy) {
      QTest::mouseClick(page->privacySwitch(), Qt::LeftButton);
      QVERIFY(!page->hasPrivacyError());
    }
  }

  // A blank and an empty name leave nothing to compare with, so the reference card is hidden and
  // the typed signature is refused. The banner then ends right after its colon.
  void emptyNamesHideTheReference() {
    DriverRecord record = filledRecord("anna_s", "anna.s@mail.com");
    (*record)["firstName"] = " ";
    (*record)["lastName"] = "";
    DriverStep9Verification* page = openSignature(record);
    // isHidden() reports the widget's own hidden state; isVisible() would also be false if only a
    // parent were not shown.
    QVERIFY(page->nameReferenceCard()->isHidden());
    td::typeInto(page->signatureField(), "anna");
    QCOMPARE(page->signatureField()->text(), QString("ANNA"));
    QVERIFY(tt::waitForTask(page->pressSubmit()));
    QCOMPARE(td::bannerText(), QString("Signature must match your registered name: "));
  }

  void submissionReplacesTheRegistrationByTheCodePage() {
    DriverRecord record = filledRecord("anna_maria", "anna.maria@mail.com");
    DriverStep9Verification* page = openSignature(record);
    QVERIFY(!page->nameReferenceCard()->isHidden());
    // Lower case, a triple space and a trailing space are all accepted. The comparison ignores
    // them, while the record below keeps the spaces as typed and only the letters are raised.
    td::typeInto(page->signatureField(), "anna   maria smith ");
    QTest::mouseClick(page->termsAgreeRow(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(page->privacySwitch(), Qt::LeftButton);
    QVERIFY(tt::waitForTask(page->pressSubmit()));
    // The code page takes the place of "/driver-registration" instead of lying above it, so going
    // back cannot lead to a form already submitted.
    QTRY_COMPARE(_window->routes(), QStringList({"/login", ""}));
    auto* code = qobject_cast<DriverStep10Success*>(_window->navigator->currentPage());
    QVERIFY(code);
    QVERIFY(SideSheetRoute::openSheets().isEmpty());
    // The record keeps the form it had; the server received the ISO date.
    QCOMPARE(recordString(record, "birthdate"), QString("3/7/1990"));
    QCOMPARE(recordString(record, "signatureName"), QString("ANNA   MARIA SMITH "));
    // The time must carry milliseconds and a numeric offset such as +02:00; a plain local time or
    // a trailing Z does not match.
    QVERIFY(recordString(record, "agreedAt")
                .contains(
                    QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)")));
    QVERIFY(!recordString(record, "signatureDateTime").isEmpty());
    // The stored record is copied out under withState(). A missing user gives a null value, which
    // the is_object() check rejects before any key is read.
    const auto stored = _server->server().withState([](ds::DevState& state) {
      const ds::User* user = state.users.byLogin("anna_maria");
      return user ? user->record : Json();
    });
    QVERIFY(stored.is_object());
    QVERIFY(stored["birthdate"] == Json("1990-03-07"));
    // The password is sent with the registration but must not be kept in the stored form.
    QVERIFY(!stored.contains("password"));
    QVERIFY(stored["companyName"] == Json(""));
    QVERIFY(stored["stripeAccountId"].is_null());
  }

  void submissionFailures_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("banner");
    QTest::newRow("user name taken")
        << "jonas_b"
        << "fresh1@mail.com" << 0 << "" << 0
        << "This username is already taken. Please choose a different username.";
    QTest::newRow("e-mail registered")
        << "fresh_two"
        << "jonas@drivers.com" << 0 << "" << 0
        << "This email is already registered. Please use a different email.";
    QTest::newRow("500 without JSON")
        << "fresh_three"
        << "f3@mail.com" << 500 << "<html>" << 0 << "Server error: 500";
    QTest::newRow("success false without message")
        << "fresh_four"
        << "f4@mail.com" << 0 << R"({"success":false})" << 0 << "Registration failed";
    // The failure comes with an ordinary 200 status, so the page has to read the message. The key
    // named in it, 'email', selects the same banner as a registered e-mail.
    QTest::newRow("duplicate in a 200 reply")
        << "fresh_five"
        << "f5@mail.com" << 0
        << R"({"success":false,"message":"Duplicate entry 'x' for key 'email'"})" << 0
        << "This email is already registered. Please use a different email.";
    QTest::newRow("truncated body")
        << "fresh_six"
        << "f6@mail.com" << 0 << "" << -1 << "Invalid response from server";
    QTest::newRow("no answer in time") << "fresh_seven"
                                       << "f7@mail.com" << 0 << "" << 1500 << "Request timeout";
  }
  void submissionFailures() {
    QFETCH(QString, username);
    QFETCH(QString, email);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(int, delayMs);
    QFETCH(QString, banner);
    DriverRecord record = filledRecord(username, email);
    DriverStep9Verification* page = openSignature(record);
    if (status || !body.isEmpty() || delayMs) {
      // The -1 marker becomes a delay of 0 here and sets truncateBody below. The fault applies to
      // one request only.
      ds::Fault fault{.status = status, .delayMs = std::max(0, delayMs), .times = 1};
      if (!body.isEmpty()) fault.replaceBody = body.toStdString();
      if (delayMs < 0) fault.truncateBody = true;
      // Only the 1500 ms row needs the short limit; the others keep 5000 ms, so a slow machine
      // does not turn them into time-outs.
      if (delayMs > 600) shortWaits();
      _server->server().setFault(kComplete, fault);
    }
    td::typeInto(page->signatureField(), "Anna Maria Smith");
    QTest::mouseClick(page->termsSwitch(), Qt::LeftButton);
    QTest::mouseClick(page->privacySwitch(), Qt::LeftButton);
    // The task is started but not yet waited for, because the loading sheet exists only while the
    // request is under way.
    QCoro::Task<void> submitted = page->pressSubmit();
    QTRY_VERIFY(td::openSheet("driver_loading_sheet"));
    QVERIFY(tt::waitForTask(std::move(submitted), 5000));
    QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
    QCOMPARE(td::bannerText(), banner);
    QCOMPARE(_window->routes(), QStringList({"/login", "/driver-registration"}));
    // The page stays with everything as it was; the signature keys are in the record.
    QCOMPARE(page->signatureField()->text(), QString("ANNA MARIA SMITH"));
    QVERIFY(page->agreesToTerms() && page->agreesToPrivacy());
    // The signature is written before sending and stays after a failure, unlike a submission
    // stopped by the page's own checks, which writes nothing.
    QCOMPARE(recordString(record, "signatureName"), QString("ANNA MARIA SMITH"));
  }

  void typingMovesBoxByBoxAndTheEighthDigitVerifies() {
    QString code;
    DriverStep10Success* page = openCode(pendingDriver(&code));
    // Also catches a refused registration, for which the code would be empty.
    QCOMPARE(code.size(), 8);
    // Opening the page must not put the cursor into a box by itself; the case sets the focus on
    // the first one.
    QVERIFY(QApplication::focusWidget() == nullptr ||
            !qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    const int before = requests(kVerifyCode);
    page->codeBox(0)->editor()->setFocus();
    for (int i = 0; i < 7; ++i) {
      // The key goes to whichever widget has the focus, as from a real keyboard, so a digit that
      // fails to move the focus on is caught at once.
      QTest::keyClick(QApplication::focusWidget(), code.at(i).toLatin1());
      QCOMPARE(QApplication::focusWidget(), page->codeBox(i + 1)->editor());
    }
    QTest::keyClick(QApplication::focusWidget(), code.at(7).toLatin1());
    QVERIFY(!page->codeBox(7)->editor()->hasFocus());
    // Exactly one request, though nobody pressed the button: the eighth digit alone starts the
    // verification.
    QTRY_COMPARE(requests(kVerifyCode), before + 1);
    // After the sign-in the main page is the only route left; the sign-in page is removed too.
    QTRY_COMPARE(_window->routes(), QStringList({"/movexa-main"}));
  }

  void backspace_data() {
    QTest::addColumn<QString>("filled");  // the digits of boxes 0..7, "." for empty
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("focused");
    // Box 4 is empty, so the key acts on box 3: its 4 disappears and the focus moves there. In the
    // next row box 4 holds the 5, which goes while the focus stays.
    QTest::newRow("empty fifth box clears the fourth") << "1234...." << 4 << "123....." << 3;
    QTest::newRow("filled box deletes its own digit") << "12345..." << 4 << "1234...." << 4;
    QTest::newRow("empty first box does nothing") << "........" << 0 << "........" << 0;
  }
  void backspace() {
    QFETCH(QString, filled);
    QFETCH(int, at);
    QFETCH(QString, after);
    QFETCH(int, focused);
    DriverStep10Success* page = openCode(filledRecord("x_y", "x@y.example"));
    for (int i = 0; i < 8; ++i) {
      // No row fills all eight boxes, so the code stays incomplete throughout.
      page->codeBox(i)->setText(filled.at(i) == '.' ? QString() : QString(filled.at(i)));
    }
    page->codeBox(at)->editor()->setFocus();
    QLineEdit* edit = page->codeBox(at)->lineEdit();
    // Backspace removes the character to the left of the cursor, so the cursor has to stand behind
    // the digit.
    edit->setCursorPosition(edit->text().size());
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Rebuilds the boxes in the notation of the rows, with a dot for an empty one, so all eight
    // are compared at once.
    QString shown;
    for (int i = 0; i < 8; ++i) {
      shown += page->codeBox(i)->text().isEmpty() ? QString(".") : page->codeBox(i)->text();
    }
    QCOMPARE(shown, after);
    QVERIFY(page->codeBox(focused)->editor()->hasFocus());
  }

  void aBoxTakesOneDigitOnly() {
    DriverStep10Success* page = openCode(filledRecord("x_y", "x@y.example"));
    page->codeBox(2)->editor()->setFocus();
    QTest::keyClicks(page->codeBox(2)->lineEdit(), "a");
    QCOMPARE(page->codeBox(2)->text(), QString());
    // A pasted code is not spread over the boxes.
    page->codeBox(3)->setText("4");
    page->codeBox(3)->editor()->setFocus();
    // The box already holds 4. A second digit neither replaces it nor runs over into box 4.
    QTest::keyClicks(page->codeBox(3)->lineEdit(), "5");
    QCOMPARE(page->codeBox(3)->text(), QString("4"));
    QCOMPARE(page->codeBox(4)->text(), QString());
  }

  void sevenDigitsSendNothing() {
    DriverStep10Success* page = openCode(pendingDriver());
    for (int i = 0; i < 7; ++i) page->codeBox(i)->setText("1");
    const int before = requests(kVerifyCode);
    // The length is checked on the page itself, so the request count stays the same and the busy
    // state is not left on.
    QVERIFY(tt::waitForTask(page->pressVerify()));
    QCOMPARE(td::bannerText(), QString("Please enter the 8-digit code"));
    QCOMPARE(requests(kVerifyCode), before);
    QVERIFY(!page->isVerifying());
  }

  void verifyFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("banner");
    QTest::newRow("wrong code") << 0 << 0 << "Invalid code. Please check and try again.";
    QTest::newRow("500") << 500 << 0 << "Server error. Please try again or contact support.";
    QTest::newRow("503") << 503 << 0 << "Verification failed. Please try again.";
    QTest::newRow("time-out") << 0 << 1500
                              << "Connection timeout. Please check your internet and try again.";
  }
  void verifyFailures() {
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(QString, banner);
    QString code;
    DriverStep10Success* page = openCode(pendingDriver(&code));
    if (status || delayMs) {
      _server->server().setFault(kVerifyCode,
                                 ds::Fault{.status = status, .delayMs = delayMs, .times = 1});
      if (delayMs > 600) shortWaits();
    }
    // The rows with a fault enter the right code, so their failure can come only from the fault;
    // the "wrong code" row has no fault and enters zeros.
    const QString entered = status || delayMs ? code : QString("00000000");
    for (int i = 0; i < 8; ++i) page->codeBox(i)->setText(entered.mid(i, 1));
    // Started without waiting, so that the busy state and the hidden button can be seen before the
    // reply arrives.
    QCoro::Task<void> verifying = page->pressVerify();
    QVERIFY(page->isVerifying());
    QVERIFY(page->verifyButton()->isHidden());
    QVERIFY(tt::waitForTask(std::move(verifying), 5000));
    QCOMPARE(td::bannerText(), banner);
    QVERIFY(!page->isVerifying());
    // The digits stay in the boxes after a failure, so the driver can correct one or try again
    // without typing all eight.
    QCOMPARE(page->code(), entered);
    QCOMPARE(_window->routes(), QStringList({"/login", ""}));
  }

  void fiveWrongTriesVoidTheCode() {
    QString code;
    DriverRecord record = pendingDriver(&code);
    DriverStep10Success* page = openCode(record);
    // Each of the five tries gets the same banner; the page does not tell the driver when the code
    // has become void.
    for (int attempt = 0; attempt < 5; ++attempt) {
      for (int i = 0; i < 8; ++i) page->codeBox(i)->setText("9");
      QVERIFY(tt::waitForTask(page->pressVerify()));
      QCOMPARE(td::bannerText(), QString("Invalid code. Please check and try again."));
    }
    // The right code comes too late: the code is void.
    for (int i = 0; i < 8; ++i) page->codeBox(i)->setText(code.mid(i, 1));
    QVERIFY(tt::waitForTask(page->pressVerify()));
    QCOMPARE(td::bannerText(), QString("Invalid code. Please check and try again."));
    QCOMPARE(_window->routes(), QStringList({"/login", ""}));
  }

  void resend_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("banner");
    QTest::newRow("sent") << 0 << 0 << "Verification code sent! Please check your inbox.";
    QTest::newRow("500") << 500 << 0 << "Server error. Please try again or contact support.";
    QTest::newRow("400") << 400 << 0 << "Failed to resend code. Please try again.";
    QTest::newRow("time-out") << 0 << 1500 << "Connection timeout. Please check your internet.";
  }
  void resend() {
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(QString, banner);
    QString code;
    DriverRecord record = pendingDriver(&code);
    DriverStep10Success* page = openCode(record);
    // A digit already entered, checked again further down: asking for a new code must not clear
    // the boxes.
    page->codeBox(0)->setText("7");
    if (status || delayMs) {
      _server->server().setFault(kResend,
                                 ds::Fault{.status = status, .delayMs = delayMs, .times = 1});
      if (delayMs > 600) shortWaits();
    }
    QCoro::Task<void> resending = page->pressResend();
    QVERIFY(page->isResending());
    QVERIFY(page->resendButton()->isHidden());
    QVERIFY(tt::waitForTask(std::move(resending), 5000));
    QCOMPARE(td::bannerText(), banner);
    QVERIFY(!page->isResending());
    QVERIFY(!page->resendButton()->isHidden());
    QCOMPARE(page->codeBox(0)->text(), QString("7"));
    // Only the row without a fault has a new code to try. It is read from the server after the
    // resend and carries the driver through to the main page.
    if (!status && !delayMs) {
      // The old code no longer works; the new one does.
      const QString fresh = QString::fromStdString(mailed(recordString(record, "email")));
      QCOMPARE(fresh.size(), 8);
      for (int i = 0; i < 8; ++i) page->codeBox(i)->setText(fresh.mid(i, 1));
      QVERIFY(tt::waitForTask(page->pressVerify()));
      QTRY_COMPARE(_window->routes(), QStringList({"/movexa-main"}));
    }
  }

  void loginThatCannotOpenASession_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reply");  // injected login answer, "" for the stand-in's
    QTest::addColumn<bool>("loginSent");
    QTest::newRow("no password in the record") << ""
                                               << "" << false;
    QTest::newRow("no token") << "secret1"
                              << R"({"success":true,"user":{"id":5}})" << true;
    QTest::newRow("no user") << "secret1"
                             << R"({"success":true,"token":"a.b.c"})" << true;
    QTest::newRow("user without id")
        << "secret1"
        << R"({"success":true,"token":"a.b.c","user":{"name":"A"}})" << true;
  }
  // The code itself is right in every row, so verification succeeds and only the sign-in that
  // follows can fail. The driver then stays on the code page and can still leave by the return
  // button.
  void loginThatCannotOpenASession() {
    QFETCH(QString, password);
    QFETCH(QString, reply);
    QFETCH(bool, loginSent);
    QString code;
    // Registration comes first and the password is changed afterwards, so an empty one affects
    // only the automatic sign-in.
    DriverRecord record = pendingDriver(&code);
    (*record)["password"] = password.toStdString();
    DriverStep10Success* page = openCode(record);
    if (!reply.isEmpty()) {
      _server->server().setFault(kLogin, ds::Fault{.replaceBody = reply.toStdString(), .times = 1});
    }
    const int before = requests(kLogin);
    for (int i = 0; i < 8; ++i) page->codeBox(i)->setText(code.mid(i, 1));
    QVERIFY(tt::waitForTask(page->pressVerify(), 5000));
    // Without a password no login request may leave at all; the other rows send exactly one and
    // have its answer replaced.
    QCOMPARE(requests(kLogin) - before, loginSent ? 1 : 0);
    QCOMPARE(td::bannerText(),
             QString("Login failed. Please use \"Return to Login\" button to login manually."));
    QVERIFY(!page->isVerifying());
    QCOMPARE(_window->routes(), QStringList({"/login", ""}));
    // Nothing of a session was recorded.
    QVERIFY(_host->secureStorage().empty());
    // A session leaves traces in three places: secure storage, preferences and the settings in
    // memory. An incomplete login answer must touch none of them.
    QVERIFY(!PreferenceStore::instance().getString("user_data"));
    QVERIFY(!AppSettings::instance().isLoggedIn());
    // The way back to the sign-in page stays open.
    td::press(page->returnButton());
    QTRY_COMPARE(_window->routes(), QStringList({"/login"}));
  }

  void aGoodLoginIsRecordedEvenWhenThePageHasGone() {
    QString code;
    DriverRecord record = pendingDriver(&code);
    DriverStep10Success* page = openCode(record);
    // The delay holds the login answer back for 300 ms, long enough to leave the page while it is
    // pending.
    _server->server().setFault(kLogin, ds::Fault{.delayMs = 300, .times = 1});
    for (int i = 0; i < 8; ++i) page->codeBox(i)->setText(code.mid(i, 1));
    QCoro::Task<void> verifying = page->pressVerify();
    // Counting after the start is in order here: the login follows the reply to the code, which
    // cannot have been handled before the event loop runs.
    const int before = requests(kLogin);
    QTRY_COMPARE(requests(kLogin), before + 1);
    // The driver leaves while the sign-in is on its way.
    td::press(page->returnButton());
    QTRY_COMPARE(_window->routes(), QStringList({"/login"}));
    // Forces the page's pending deletion now. Without it the page could still be alive when the
    // login answer arrives, and the case would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(AppSettings::instance().isLoggedIn());
    // The coroutine has to run to its end although its page is gone; the case holds the task, so
    // it can still be waited for.
    QVERIFY(tt::waitForTask(std::move(verifying), 3000));
    QTRY_COMPARE(AppSettings::instance().userType(), QString("Driver"));
    QVERIFY(!_host->secureStorage()["auth_token"].isEmpty());
    QCOMPARE(PreferenceStore::instance().getBool("is_movexa_mode").value_or(false), true);
    // No route opened for a page that is gone.
    QCOMPARE(_window->routes(), QStringList({"/login"}));
  }

  // With the delays at 0 and 30 ms per animation from init(), all three values reach their end of
  // 1.0 soon after the page opens, without any input.
  void animationsRunOnce() {
    DriverStep10Success* page = openCode(filledRecord("x_y", "x@y.example"));
    QTRY_COMPARE(page->scaleValue(), 1.0);
    QTRY_COMPARE(page->checkValue(), 1.0);
    QTRY_COMPARE(page->confettiValue(), 1.0);
  }
};

TELLUMO_TEST_MAIN(TestDriverSignatureCode)
#include "test_driver_signature_code.moc"
