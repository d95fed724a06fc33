#include "support/test_main.h"
#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "auth/pages/register/availability_check.h"
#include "auth/pages/register/register_format.h"
#include "auth/pages/register/register_pager.h"
#include "auth/pages/register_page.h"
#include "config/api_config.h"
#include "register_test_support.h"
#include "shared/navigation/navigator.h"
#include "shared/services/api_client.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/page_indicator.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_wheel_date_picker.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/task_wait.h"
#include "support/test_config.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/engine/engine.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace ds = tellumo::devserver;
using F = RegisterPage::Field;

namespace {

constexpr const char* kCheckUsername = "/api/auth/check-username";
constexpr const char* kRegister = "/api/auth/register";

// Json converts to anything, which QCOMPARE cannot take: compare texts.
QString text(const Json& value) {
  // dump() would put quotes round a string, so strings are taken out directly. Other values
  // compare by their JSON form, and a null reads as "null".
  return value.is_string() ? QString::fromStdString(value.get<std::string>())
                           : QString::fromStdString(value.dump());
}

// The sheet open over the page, found by its content's name once it is on screen.
QWidget* openSheet(const QString& name) {
  // Null comes back while no sheet is open or while the topmost one holds other content, so
  // callers can poll this until their sheet is there.
  const QList<SideSheetRoute*> sheets = SideSheetRoute::openSheets();
  if (sheets.isEmpty()) return nullptr;
  return sheets.last()->panel()->findChild<QWidget*>(name);
}

// The rows of a picker sheet, top to bottom, and which of them carries the check mark.
QList<QuillonListTile*> rowsOf(QWidget* sheet, const QString& name) {
  // findChildren() follows the object tree, which need not be the order on screen. Sorting by the
  // height within the sheet makes index 0 the top row. The sheet must be an ancestor of the rows,
  // as mapTo() demands.
  QList<QuillonListTile*> rows;
  for (auto* tile : sheet->findChildren<QuillonListTile*>(name)) rows << tile;
  std::sort(rows.begin(), rows.end(), [sheet](QWidget* a, QWidget* b) {
    return a->mapTo(sheet, QPoint()).y() < b->mapTo(sheet, QPoint()).y();
  });
  return rows;
}

// Returning every marked index, not just the first, lets a case prove that exactly one row is
// marked. The mark is searched by object name, so a hidden one would count too.
QList<int> checkedRows(const QList<QuillonListTile*>& rows) {
  QList<int> marked;
  for (int i = 0; i < rows.size(); ++i) {
    if (rows.at(i)->findChild<QWidget*>("selected_mark")) marked << i;
  }
  return marked;
}

void tapRow(QuillonListTile* row) {
  // The point is in the row's own coordinates: 20 pixels from its left edge, at half its height.
  // Without it mouseClick() would aim at the centre.
  QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(20, row->height() / 2));
}

// An empty widget is enough for the login and main pages, as the cases only read the route names
// on the stack and never look into these pages.
QWidget* named(const QString& name) {
  auto* w = new QWidget();
  w->setObjectName(name);
  return w;
}

}  // namespace

// Server and config live as long as the class; plugin host, preference directory and window are
// made anew for each case.
class TestRegisterPage final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;
  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<QWidget> _window;
  // A child of _window and deleted with it, so this pointer is valid only from open() until
  // cleanup() drops the window.
  Navigator* _nav = nullptr;

  // The registration shown above the login page, as the login page opens it.
  RegisterPage* open() {
    // Returns null when the route is refused or the page has another type, which is why cases
    // check the result before using it. A second call within a case would destroy the first window
    // and the page in it.
    _window = std::make_unique<QWidget>();
    _window->resize(1000, 900);
    _nav = new Navigator(_window.get());
    _nav->setTransitionDurationMs(0);
    _nav->setRouteFactory([](const RouteSettings& route) -> QWidget* {
      if (route.name == "/register") return new RegisterPage();
      if (route.name == "/main" || route.name == "/login") return named(route.name);
      return nullptr;
    });
    // The login page lies at the bottom, so that leaving the registration has somewhere to go and
    // the stack can be compared afterwards.
    _nav->setInitialPage(named("/login"), {"/login", nullptr});
    // No layout manages the navigator, so it takes the window's size by hand.
    _nav->resize(_window->size());
    _window->show();
    if (!_nav->showNamed("/register")) return nullptr;
    return qobject_cast<RegisterPage*>(_nav->currentPage());
  }

  // Bottom route first: "/login", "/main" means that the main page has taken the place of the
  // registration.
  QStringList stackNames() const {
    QStringList names;
    for (const RouteSettings& s : _nav->stack()) names << s.name;
    return names;
  }

  // Reads the code straight from the server's state, where it is filed under the user's id as text
  // and its purpose. An unknown user gives nullopt. The lambda names its return type because
  // nullopt and a code would be deduced as different types. Reading leaves the code valid, so a
  // case can still enter it.
  std::optional<std::string> mailedCode(const std::string& username) {
    return _server->server().withState([&](ds::DevState& state) -> std::optional<std::string> {
      const ds::User* user = state.users.byLogin(username);
      if (!user) return std::nullopt;
      return state.codes.peek(std::to_string(user->id), "email_verification");
    });
  }

  // Needs valid fields, as next() checks the page it leaves. Each step waits for its page, because
  // the second next() must act on page 1. A failed comparison returns only from this helper: the
  // test counts as failed, but the calling case runs on.
  void goToReview(RegisterPage* page) {
    page->next();
    QTRY_COMPARE(page->currentPage(), 1);
    page->next();
    QTRY_COMPARE(page->currentPage(), 2);
  }

 private slots:
  void initTestCase() {
    // The server comes first because the config needs its address. If it is not running, the
    // failed check here keeps all cases from starting.
    _server = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
  }
  void cleanupTestCase() {
    // Taken down in reverse: connections kept open are dropped first, then the config that carries
    // the server's address, then the server.
    backendNetwork().clearConnectionCache();
    _config.reset();
    _server.reset();
  }
  // Every case: the stand-in as backend with no faults, short waits, empty stores, no banner.
  void init() {
    // Runs before every data row as well. The address has to be set each time because cleanup()
    // resets it.
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    _server->server().clearFaults();
    _host = std::make_unique<tt::FakePluginHost>();
    // A new directory for each case, so that a case expecting no stored username cannot find one
    // from an earlier registration.
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    // A check waits 150 ms after typing and gives up after 3 seconds; page moves take no time.
    // Setting this for every case also undoes the 300 ms move that the focus case uses.
    RegisterPage::setTimingsForTesting({.debounceMs = 150, .checkTimeoutMs = 3000, .pageMs = 0});
    SideSheetRoute::setAnimationScaleForTesting(0);
    TopNotification::resetForTesting();
  }
  void cleanup() {
    TopNotification::resetForTesting();
    // The window goes first and takes navigator and page with it, while the host and the stores
    // they work with still exist.
    _window.reset();
    _nav = nullptr;
    // Objects handed to deleteLater() are destroyed now; otherwise they could outlive the host and
    // the preference directory and end in the middle of the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    ApiConfig::resetForTesting();
  }

  void usernameFieldFiltersInput() {
    RegisterPage* page = open();
    QVERIFY(page);
    // Typed keys pass the field's filters: A, C and the blank are dropped, which leaves b._1x. A
    // plain setText() goes past them.
    tt::typeInto(page->field(F::Username), "Ab.C_1 x");
    QCOMPARE(page->field(F::Username)->text(), QString("b._1x"));
  }

  void checksStartOnlyForWorthyText_data() {
    QTest::addColumn<bool>("email");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sent");
    QTest::newRow("two-letter name") << false << "ab" << false;
    QTest::newRow("three-letter name") << false << "abc" << true;
    // The username filter drops the blank while typing, so this is still a two-letter name, one
    // short of the three that start a check.
    QTest::newRow("blank-padded two letters") << false << "ab " << false;
    QTest::newRow("mail without at-sign") << true << "ada.example" << false;
    QTest::newRow("mail with at-sign") << true << "ada@x.example" << true;
  }
  void checksStartOnlyForWorthyText() {
    QFETCH(bool, email);
    QFETCH(QString, typed);
    QFETCH(bool, sent);
    RegisterPage* page = open();
    QVERIFY(page);
    const std::string path = email ? "/api/auth/check-email" : kCheckUsername;
    // The server has answered earlier cases and rows, so only the difference from this count
    // matters.
    const int before = _server->server().requestCount(path);
    tt::typeInto(page->field(email ? F::Email : F::Username), typed);
    AvailabilityCheck* check = email ? page->emailCheck() : page->usernameCheck();
    // A check counts as running from the keystroke on, including the wait before its request is
    // sent. Text that is not worth a check must not start even that wait.
    QCOMPARE(check->isRunning(), sent);
    QTRY_VERIFY(!check->isRunning());
    QTest::qWait(50);
    QCOMPARE(_server->server().requestCount(path) - before, sent ? 1 : 0);
    QCOMPARE(check->availability(), sent ? Availability::Free : Availability::Undetermined);
  }

  void debounceSendsOnceAndLateAnswerNeverOverwritesNewer() {
    RegisterPage* page = open();
    QVERIFY(page);
    // The first answer (for a taken name) is held back until after the second.
    _server->server().setFault(kCheckUsername, ds::Fault{.delayMs = 400, .times = 1});
    tt::typeInto(page->field(F::Username), "demo.seller");
    // The first request has to be out before more is typed. Within the 150 ms both texts would
    // merge into one request, and there would be no late answer to test.
    QTRY_COMPARE(_server->server().requestCount(kCheckUsername), 1);
    QVERIFY(page->usernameCheck()->isRunning());
    // The text becomes demo.sellerx, a free name. The fault holds one answer only, so this one
    // arrives first, and the 600 ms wait further down outlasts the 400 ms of the held one.
    tt::typeInto(page->field(F::Username), "x");
    QTRY_COMPARE(_server->server().requestCount(kCheckUsername), 2);
    QTRY_VERIFY(!page->usernameCheck()->isRunning());
    QCOMPARE(page->usernameCheck()->availability(), Availability::Free);
    // The held answer ("taken") arrives now and must change nothing.
    QTest::qWait(600);
    QCOMPARE(page->usernameCheck()->availability(), Availability::Free);
    QCOMPARE(_server->server().requestCount(kCheckUsername), 2);
  }

  void takenAnswersBlockContinue_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("error");
    QTest::newRow("name taken") << "demo.seller"
                                << "new1@x.example"
                                << "Username is already taken";
    QTest::newRow("mail registered") << "fresh.one"
                                     << "seller@tellumo.example"
                                     << "Email is already registered";
  }
  void takenAnswersBlockContinue() {
    QFETCH(QString, username);
    QFETCH(QString, email);
    QFETCH(QString, error);
    RegisterPage* page = open();
    QVERIFY(page);
    tt::fillValid(page, username, email);
    // Both answers must be in before Continue; with a check still running, the case would test
    // something else.
    QTRY_VERIFY(!page->usernameCheck()->isRunning() && !page->emailCheck()->isRunning());
    page->next();
    QCOMPARE(tt::bannerText(), error);
    QCOMPARE(page->currentPage(), 0);
  }

  void failedCheckDoesNotBlock() {
    RegisterPage* page = open();
    QVERIFY(page);
    // HTML in place of JSON makes the check fail. The name is one that the server reports as
    // taken, so moving on below shows that only a real "taken" answer blocks and that an
    // undetermined one lets the user through.
    _server->server().setFault(kCheckUsername,
                               ds::Fault{.replaceBody = std::string("<html>down</html>")});
    tt::fillValid(page, "demo.seller", "solo@x.example");
    QTRY_VERIFY(!page->usernameCheck()->isRunning());
    QCOMPARE(page->usernameCheck()->availability(), Availability::Undetermined);
    page->next();
    QTRY_COMPARE(page->currentPage(), 1);
  }

  void emptyFieldReachedThroughIndicatorIsRefused_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    // The page that submit() must lead back to: 0 for the personal data and password, 1 for the
    // address.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("error");
    // Two blanks count as empty, so the value is trimmed before it is tested.
    QTest::newRow("street empty") << int(F::Street) << "  " << 1 << "Street is required";
    QTest::newRow("city empty") << int(F::City) << "" << 1 << "City is required";
    QTest::newRow("last name empty") << int(F::LastName) << "" << 0 << "Please fill in all fields";
    // Seven characters, one below the limit.
    QTest::newRow("short password")
        << int(F::Password) << "1234567" << 0 << "Password must be at least 8 characters";
  }
  void emptyFieldReachedThroughIndicatorIsRefused() {
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(int, page);
    QFETCH(QString, error);
    RegisterPage* reg = open();
    QVERIFY(reg);
    // The field's number goes into name and mail, so each row registers under its own.
    tt::fillValid(reg, QString("skip.%1").arg(field), QString("skip%1@x.example").arg(field));
    reg->field(F(field))->setText(value);
    // The dots jump straight to the review, past the checks of Continue.
    reg->indicator()->tapDot(2);
    QTRY_COMPARE(reg->currentPage(), 2);
    reg->toggleTerms();
    // submit() repeats the checks of the earlier pages itself. The first one that fails shows its
    // message, moves back to the page of that field and keeps any request from being sent.
    QVERIFY(tt::waitForTask(reg->submit()));
    QCOMPARE(_server->server().requestCount(kRegister), 0);
    QVERIFY(tt::bannerIsError());
    QCOMPARE(tt::bannerText(), error);
    QTRY_COMPARE(reg->currentPage(), page);
  }

  void termsMustBeAccepted() {
    RegisterPage* page = open();
    QVERIFY(page);
    tt::fillValid(page, "terms.later", "terms@x.example");
    goToReview(page);
    // All fields are valid and only the terms are left open, so nothing else can cause the
    // refusal.
    QVERIFY(tt::waitForTask(page->submit()));
    QCOMPARE(tt::bannerText(), QString("Please accept the terms first"));
    QCOMPARE(_server->server().requestCount(kRegister), 0);
  }

  void reviewAndBody() {
    RegisterPage* page = open();
    QVERIFY(page);
    // The blank at the end of the mail must go but its capitals must stay, whereas the username is
    // both trimmed and lower-cased.
    tt::fillValid(page, "body", "Body@X.example ");
    // Set as a program would, past the field's filters: the body still lower-cases it.
    page->field(F::Username)->setText(" Body.Check ");
    page->field(F::Region)->setText("BE");
    page->setPhoneCountry(registerCountryNamed("Germany", page->phoneCountry()));
    // The dash is filtered out, and the ten digits 0301234567 are grouped the German way as
    // 3-3-2-2.
    tt::typeInto(page->field(F::Phone), "030-1234567");
    QCOMPARE(page->field(F::Phone)->text(), QString("(030) 123 45 67"));
    // Russia allows ten digits: the phone is cut and regrouped.
    tt::typeInto(page->field(F::Phone), "891");
    page->setPhoneCountry(registerCountryNamed("Russia", page->phoneCountry()));
    QCOMPARE(page->field(F::Phone)->text(), QString("(030) 123 45 67"));
    goToReview(page);
    const Json body = page->registrationBody();
    QStringList keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
    // The comparison covers the order of the keys as well as their names, so moving a key in the
    // body fails here too.
    QCOMPARE(keys,
             QStringList({"username", "firstname", "lastname", "email", "password", "birthdate",
                          "companyName", "businessDescription", "businessAddress",
                          "businessCountry", "businessSize", "phone", "website", "ein"}));
    QCOMPARE(text(body["username"]), QString("body.check"));
    QCOMPARE(text(body["firstname"]), QString("Ada"));
    QCOMPARE(text(body["email"]), QString("Body@X.example"));
    // Empty fields are not all sent alike: the description goes out as an empty string, website
    // and ein as null.
    QCOMPARE(text(body["businessDescription"]), QString(""));
    // The address still ends in United States although the phone went from Germany to Russia, as
    // the business country is a value of its own.
    QCOMPARE(text(body["businessAddress"]), QString("Main St 5, 10115 Berlin, BE, United States"));
    QCOMPARE(text(body["businessSize"]), QString("1-10 employees"));
    QCOMPARE(text(body["phone"]), QString("(+7) (030) 123 45 67"));
    QVERIFY(body["website"].is_null());
    QVERIFY(body["ein"].is_null());
    const auto rows = page->summaryRows();
    QCOMPARE(rows.size(), 10);  // no website row without a website
    QCOMPARE(rows.at(1).second, QString("Ada Lovelace"));
  }

  // The steps build on each other and have to stay in this order: the code needs the registration,
  // the second code needs the resend, and the stored token needs the right code.
  void wholeRegistrationAgainstTheStandIn() {
    RegisterPage* page = open();
    QVERIFY(page);
    tt::fillValid(page, "new.seller", "new.seller@x.example");
    QTRY_VERIFY(!page->usernameCheck()->isRunning() && !page->emailCheck()->isRunning());
    QCOMPARE(page->usernameCheck()->availability(), Availability::Free);
    goToReview(page);
    page->toggleTerms();
    QVERIFY(tt::waitForTask(page->submit()));
    QTRY_COMPARE(page->currentPage(), 3);
    QCOMPARE(page->registeredUsername(), QString("new.seller"));
    QCOMPARE(page->registeredEmail(), QString("new.seller@x.example"));
    const std::optional<std::string> first = mailedCode("new.seller");
    QVERIFY(first && first->size() == 8);

    // Seven digits are refused without a request.
    const int verifyBefore = _server->server().requestCount("/api/auth/verify-email");
    page->codeField()->setText("1234567");
    QVERIFY(tt::waitForTask(page->verifyCode()));
    QCOMPARE(tt::bannerText(), QString("Please enter the 8-digit code"));
    QCOMPARE(_server->server().requestCount("/api/auth/verify-email"), verifyBefore);

    // A wrong code: the server says so and the page stays.
    const QString wrong = *first == "00000000" ? "11111111" : "00000000";
    // The text must differ from the mailed code, so it is 11111111 in the one case where that code
    // is 00000000.
    page->codeField()->setText(wrong);
    QVERIFY(tt::waitForTask(page->verifyCode()));
    QCOMPARE(tt::bannerText(), QString("Invalid verification code"));
    QCOMPARE(page->currentPage(), 3);
    // The refused code stays in the field, where the user can correct it.
    QCOMPARE(page->codeField()->text(), wrong);

    // A resend empties the boxes and mails a new code.
    QVERIFY(tt::waitForTask(page->resendCode()));
    QCOMPARE(tt::bannerText(), QString("New code sent to new.seller@x.example"));
    QCOMPARE(page->codeField()->text(), QString());
    const std::optional<std::string> second = mailedCode("new.seller");
    QVERIFY(second);

    // The right code, pasted with a blank inside, as a user would.
    tt::typeInto(page->codeField(),
                 QString::fromStdString(second->substr(0, 4) + " " + second->substr(4)));
    QCOMPARE(page->codeField()->text(), QString::fromStdString(*second));
    // The boxes mirror the one hidden field; box 7 is the last and shows the eighth digit.
    QCOMPARE(page->codeBox(7)->digit(), QString::fromStdString(second->substr(7)));
    QVERIFY(tt::waitForTask(page->verifyCode()));
    // The main page replaces the registration instead of lying above it, so going back cannot
    // reach the finished form.
    QTRY_COMPARE(stackNames(), QStringList({"/login", "/main"}));

    const QString token = _host->secureStorage()["auth_token"];
    QVERIFY(!token.isEmpty());
    PreferenceStore& prefs = PreferenceStore::instance();
    QCOMPARE(prefs.getString("username").value_or(""), QString("new.seller"));
    QCOMPARE(prefs.getString("company_name").value_or(""), QString("Ada Farms"));
    QCOMPARE(prefs.getString("email").value_or(""), QString("new.seller@x.example"));

    // The stored token is a live session, and the password signs the new seller in.
    ApiRequest settings{.path = "/api/user-settings", .token = token};
    const auto session = tt::waitForTask(ApiClient::send(settings));
    QVERIFY(session);
    QCOMPARE(session->status, 200);
    ApiRequest login{
        .method = "POST",
        .path = "/api/auth/login",
        .body = Json{{"email", "new.seller"}, {"password", "Secret#2025"}, {"isMovexaMode", false}},
        .signedIn = false};
    // The key says email but carries the username; the server accepts it for signing in.
    const auto signIn = tt::waitForTask(ApiClient::send(login));
    QVERIFY(signIn);
    QCOMPARE(signIn->status, 200);
    QCOMPARE(text(signIn->json["user"]["user_type"]), QString("Business"));
  }

  void unconfirmedSellerCannotSignIn() {
    RegisterPage* page = open();
    QVERIFY(page);
    tt::fillValid(page, "not.confirmed", "nc@x.example");
    goToReview(page);
    page->toggleTerms();
    QVERIFY(tt::waitForTask(page->submit()));
    QTRY_COMPARE(page->currentPage(), 3);
    ApiRequest login{.method = "POST",
                     .path = "/api/auth/login",
                     .body = Json{{"email", "not.confirmed"}, {"password", "Secret#2025"}},
                     .signedIn = false};
    // The password is right and the account exists. Only the code was never entered, and that
    // alone must give 403.
    const auto reply = tt::waitForTask(ApiClient::send(login));
    QVERIFY(reply);
    QCOMPARE(reply->status, 403);
  }

  void successWithoutUserStoresNothing() {
    RegisterPage* page = open();
    QVERIFY(page);
    tt::fillValid(page, "half.reply", "half@x.example");
    goToReview(page);
    page->toggleTerms();
    QVERIFY(tt::waitForTask(page->submit()));
    QTRY_COMPARE(page->currentPage(), 3);
    _server->server().setFault(
        "/api/auth/verify-email",
        ds::Fault{.replaceBody = std::string(R"({"success":true,"token":"t.t.t"})")});
    // The code entered is the right one, so the failure below comes from the reply, which reports
    // success and has a token but no user.
    page->codeField()->setText(QString::fromStdString(*mailedCode("half.reply")));
    QVERIFY(tt::waitForTask(page->verifyCode()));
    QCOMPARE(tt::bannerText(), QString("Connection error"));
    // The reply counts as a whole or not at all. Were the token stored before the user part is
    // read, a session would stay behind without a name to go with it.
    QVERIFY(!_host->secureStorage().count("auth_token"));
    QVERIFY(!PreferenceStore::instance().containsKey("username"));
    QCOMPARE(stackNames(), QStringList({"/login", "/register"}));
    QVERIFY(!page->isVerifying());
  }

  // After the 300 ms move to the code page, the hidden code field has the keyboard: digits typed
  // right away fill the boxes.
  void codeFieldTakesTheFocusAfterTheMove() {
    RegisterPage::setTimingsForTesting({.debounceMs = 150, .checkTimeoutMs = 3000, .pageMs = 300});
    // Frames come from the engine, as in the program: its view draws one when asked to.
    const std::unique_ptr<tellumo::engine::Engine> engine =
        tellumo::engine::Engine::createWithoutApplication({}, QSize(200, 100));
    FrameScheduler::setEngine(engine.get());
    // Declared after the engine and so run before the engine is destroyed, also when a failed
    // check leaves the case early. The scheduler never keeps a pointer to a dead engine.
    const auto detach = qScopeGuard([] { FrameScheduler::setEngine(nullptr); });
    RegisterPage* page = open();
    QVERIFY(page);
    // QApplication::focusWidget() is null as long as no window of the program is active, so the
    // focus could not be tested earlier.
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    tt::fillValid(page, "focus.seller", "focus.seller@x.example");
    goToReview(page);
    page->toggleTerms();
    QVERIFY(tt::waitForTask(page->submit()));
    QTRY_COMPARE(page->currentPage(), 3);
    QWidget* editor = page->codeField()->editor();
    QVERIFY(editor);
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    // The keys go to whatever holds the focus, not to the code field by name, so the case fails if
    // the focus ended up elsewhere.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345678"));
    QCOMPARE(page->codeField()->text(), QStringLiteral("12345678"));
    QCOMPARE(page->codeBox(0)->digit(), QStringLiteral("1"));
    QCOMPARE(page->codeBox(7)->digit(), QStringLiteral("8"));
  }

  // What the register answer decides: the success test, the names the code calls use, the text.
  void registerAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("registered");
    // With 200, success alone is not enough: without requiresVerification the page stays on the
    // review and shows the message as an error.
    QTest::newRow("200 without requiresVerification")
        << 200 << R"({"success":true,"message":"Wait for approval"})" << 2 << "Wait for approval"
        << "";
    // The answer has no names, so they come from the fields: the username trimmed and lower-cased,
    // the mail only trimmed.
    QTest::newRow("200 with requiresVerification, names from the fields")
        << 200 << R"({"success":true,"requiresVerification":true})" << 3 << ""
        << "answer.case|Answer@X.example";
    // With 201, success is enough without the flag, and names in the answer win over those in the
    // fields.
    QTest::newRow("201 names from the answer")
        << 201 << R"({"success":true,"username":"srv.name","email":"srv@x.example"})" << 3 << ""
        << "srv.name|srv@x.example";
    // The flag does not make up for the missing success, and without a message the page shows its
    // own text.
    QTest::newRow("201 without success")
        << 201 << R"({"requiresVerification":true})" << 2 << "Registration failed"
        << "";
    QTest::newRow("error page") << 502 << "<html>bad gateway</html>" << 2 << "Connection error"
                                << "";
  }
  void registerAnswers() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(int, page);
    QFETCH(QString, banner);
    QFETCH(QString, registered);
    RegisterPage* reg = open();
    QVERIFY(reg);
    tt::fillValid(reg, "answer", "Answer@X.example ");
    reg->field(F::Username)->setText(" Answer.Case ");
    goToReview(reg);
    reg->toggleTerms();
    _server->server().setFault(kRegister,
                               ds::Fault{.status = status, .replaceBody = body.toStdString()});
    QVERIFY(tt::waitForTask(reg->submit()));
    QTRY_COMPARE(reg->currentPage(), page);
    QCOMPARE(tt::bannerText(), banner);
    if (!banner.isEmpty()) QVERIFY(tt::bannerIsError());
    const QString names = reg->registeredUsername() + "|" + reg->registeredEmail();
    // Rows that expect a refusal leave this column empty, and then two empty texts are compared;
    // the names matter only after a registration.
    QCOMPARE(registered.isEmpty() ? QString() : names, registered);
    QVERIFY(!reg->isSubmitting());
    // The button must have its handler back after every answer, or the user could not try again.
    QVERIFY(reg->primaryButton()->options().onPressed);
    // A failed registration keeps what was entered.
    if (page == 2) QCOMPARE(reg->field(F::Password)->text(), QString("Secret#2025"));
  }

  // The code page reached through the dots, with no registration behind it, and answers the
  // verify call can give.
  void verifyAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("banner");
    // Status 0 sets no fault, so this row gets the server's own answer to an empty name.
    QTest::newRow("nothing registered: empty name sent") << 0 << ""
                                                         << "username and code are required";
    QTest::newRow("refused with a message")
        << 200 << R"({"success":false,"message":"Code expired"})"
        << "Code expired";
    QTest::newRow("refused without a message") << 200 << R"({"success":false})"
                                               << "Invalid code";
    // Success counts only with status 200. This 202 carries no message, so the page's own text
    // appears.
    QTest::newRow("success but not 200") << 202 << R"({"success":true,"token":"a.b.c","user":{}})"
                                         << "Invalid code";
    QTest::newRow("not JSON") << 200 << "<html>busy</html>"
                              << "Connection error";
  }
  void verifyAnswers() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, banner);
    RegisterPage* page = open();
    QVERIFY(page);
    page->indicator()->tapDot(3);
    QTRY_COMPARE(page->currentPage(), 3);
    if (status) {
      _server->server().setFault("/api/auth/verify-email",
                                 ds::Fault{.status = status, .replaceBody = body.toStdString()});
    }
    tt::typeInto(page->codeField(), "12345678");
    QVERIFY(tt::waitForTask(page->verifyCode()));
    QCOMPARE(tt::bannerText(), banner);
    QVERIFY(tt::bannerIsError());
    // A refusal or a broken reply leaves the typed code where it is.
    QCOMPARE(page->codeField()->text(), QString("12345678"));
    QVERIFY(!_host->secureStorage().count("auth_token"));
    QCOMPARE(stackNames(), QStringList({"/login", "/register"}));
    QVERIFY(!page->isVerifying());
    QVERIFY(page->primaryButton()->options().onPressed);
  }

  void resendWithoutRegistrationSendsEmptyName() {
    RegisterPage* page = open();
    QVERIFY(page);
    page->indicator()->tapDot(3);
    QTRY_COMPARE(page->currentPage(), 3);
    tt::typeInto(page->codeField(), "1234");
    QVERIFY(tt::waitForTask(page->resendCode()));
    QCOMPARE(tt::bannerText(), QString("username is required"));
    // Only a successful resend empties the code field; after this refusal the four digits stay.
    QCOMPARE(page->codeField()->text(), QString("1234"));
    QVERIFY(!page->isResending());
  }

  // The phone's country and the business country are chosen apart, and rows match by name.
  void countryPickersAreIndependent() {
    RegisterPage* page = open();
    QVERIFY(page);
    page->indicator()->tapDot(1);
    QTRY_COMPARE(page->currentPage(), 1);
    // Thirteen digits are typed but +1 keeps ten, 4930123456. Canada shares that dial code, so the
    // choice below leaves the text as it is.
    tt::typeInto(page->field(F::Phone), "4930123456789");
    // The task ends only when the sheet closes, so the case must find the sheet and tap a row
    // before it waits for the task.
    auto phoneTask = page->showCountryPicker();
    QWidget* sheet = nullptr;
    QTRY_VERIFY((sheet = openSheet("country_picker_sheet")));
    QList<QuillonListTile*> rows = rowsOf(sheet, "country_row");
    QCOMPARE(rows.size(), 31);
    QCOMPARE(checkedRows(rows), QList<int>({0}));
    tapRow(rows.at(1));
    QTRY_VERIFY(phoneTask.isReady());
    QCOMPARE(page->phoneCountry().name, QString("Canada"));
    QCOMPARE(page->phoneCountry().dialCode, QString("+1"));
    QCOMPARE(page->businessCountry(), QString("United States"));
    // Cut to the ten digits of +1 and grouped for it.
    QCOMPARE(page->field(F::Phone)->text(), QString("(493) 012 3456"));

    // Only Canada carries the mark now, though the United States share its dial code.
    auto again = page->showCountryPicker();
    // The first sheet must have left the list; the count of one keeps the case from reading rows
    // of a sheet that is on its way out.
    QTRY_VERIFY(SideSheetRoute::openSheets().size() == 1 &&
                (sheet = openSheet("country_picker_sheet")));
    QCOMPARE(checkedRows(rowsOf(sheet, "country_row")), QList<int>({1}));
    // A null result closes the sheet without a choice, and the country chosen before must stay.
    SideSheetRoute::openSheets().last()->closeWith(Json());
    QTRY_VERIFY(again.isReady());
    QCOMPARE(page->phoneCountry().name, QString("Canada"));

    auto businessTask = page->pickBusinessCountry();
    QTRY_VERIFY(SideSheetRoute::openSheets().size() == 1 &&
                (sheet = openSheet("country_picker_sheet")));
    rows = rowsOf(sheet, "country_row");
    QCOMPARE(checkedRows(rows), QList<int>({0}));
    // The last of the 31 rows, Russia.
    tapRow(rows.at(30));
    QTRY_VERIFY(businessTask.isReady());
    QCOMPARE(page->businessCountry(), QString("Russia"));
    QCOMPARE(page->field(F::BusinessCountry)->text(), QString("Russia"));
    QCOMPARE(page->phoneCountry().name, QString("Canada"));
  }

  void businessSizePicker() {
    RegisterPage* page = open();
    QVERIFY(page);
    auto task = page->pickBusinessSize();
    QWidget* sheet = nullptr;
    QTRY_VERIFY((sheet = openSheet("business_size_sheet")));
    const QList<QuillonListTile*> rows = rowsOf(sheet, "size_row");
    QCOMPARE(rows.size(), 5);
    QCOMPARE(checkedRows(rows), QList<int>({0}));
    tapRow(rows.at(3));
    QTRY_VERIFY(task.isReady());
    // One tap has to reach three places: the page's value, the text shown in the field and the
    // registration body.
    QCOMPARE(page->businessSize(), QString("101-500 employees"));
    QCOMPARE(page->field(F::BusinessSize)->text(), QString("101-500 employees"));
    QCOMPARE(text(page->registrationBody()["businessSize"]), QString("101-500 employees"));
  }

  // Done without a turn writes the opening date; Cancel writes nothing; a chosen date reopens.
  void birthdatePicker() {
    RegisterPage* page = open();
    QVERIFY(page);
    // With an empty field this is 25 years before today, worked out by the same function the
    // page's picker is expected to follow.
    const QDate opening = initialBirthdate(Clock::now().date(), QString());
    auto first = page->pickBirthdate();
    QWidget* sheet = nullptr;
    QTRY_VERIFY((sheet = openSheet("birthdate_sheet")));
    auto* wheels = sheet->findChild<QuillonWheelDatePicker*>();
    QVERIFY(wheels);
    QCOMPARE(wheels->date(), opening);
    QCOMPARE(wheels->minimumDate(), QDate(1900, 1, 1));
    QCOMPARE(wheels->maximumDate(), Clock::now().date());
    QTest::mouseClick(sheet->findChild<QuillonButton*>("done_button"), Qt::LeftButton);
    QTRY_VERIFY(first.isReady());
    QCOMPARE(page->field(F::Birthdate)->text(), formatDateYmd(opening));

    auto second = page->pickBirthdate();
    QTRY_VERIFY(SideSheetRoute::openSheets().size() == 1 && (sheet = openSheet("birthdate_sheet")));
    // Each opening builds its own sheet, so the wheels are looked up again; the pointer from
    // before belongs to a closed one.
    wheels = sheet->findChild<QuillonWheelDatePicker*>();
    // Turning the wheels three years back makes a difference that Cancel has to throw away.
    wheels->turn(QuillonWheelDatePicker::Column::Year, -3);
    QTest::mouseClick(sheet->findChild<QuillonButton*>("cancel_button"), Qt::LeftButton);
    QTRY_VERIFY(second.isReady());
    QCOMPARE(page->field(F::Birthdate)->text(), formatDateYmd(opening));

    page->field(F::Birthdate)->setText("1971-11-30");
    auto third = page->pickBirthdate();
    QTRY_VERIFY(SideSheetRoute::openSheets().size() == 1 && (sheet = openSheet("birthdate_sheet")));
    wheels = sheet->findChild<QuillonWheelDatePicker*>();
    QCOMPARE(wheels->date(), QDate(1971, 11, 30));
    // 30 November becomes 30 October. October has a day 30, so only the month changes.
    wheels->turn(QuillonWheelDatePicker::Column::Month, -1);
    QTest::mouseClick(sheet->findChild<QuillonButton*>("done_button"), Qt::LeftButton);
    QTRY_VERIFY(third.isReady());
    QCOMPARE(page->field(F::Birthdate)->text(), QString("1971-10-30"));
  }

  void backFromFirstPageReturnsToLogin() {
    RegisterPage* page = open();
    QVERIFY(page);
    // There is no earlier page within the registration, so back() takes the whole route off the
    // stack.
    page->back();
    QTRY_COMPARE(stackNames(), QStringList({"/login"}));
  }
};

TELLUMO_TEST_MAIN(TestRegisterPage)
#include "test_register_page.moc"
