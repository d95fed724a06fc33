// Page 1 against the stand-in over real HTTP: the live checks of e-mail address and user
// name, Continue with its field checks and its backend checks (the blocking user-name check
// with its loading sheet), the three sheets, and the restore from the record.
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "support/test_main.h"

#include "auth/pages/driver_registration/driver_registration_sheets.h"
#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step1_personal_info.h"
#include "auth/pages/register/availability_check.h"
#include "auth/pages/register/register_countries.h"
#include "auth/pages/register/register_picker_sheets.h"
#include "config/api_config.h"
#include "driver_test_support.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_wheel_date_picker.h"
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
using F = DriverStep1PersonalInfo::Field;

namespace {

// Used both to count requests and to place faults, so these must match the paths the page really
// calls. With a wrong path the counts would stay at 0 and the checks that expect no request would
// pass without testing anything.
constexpr const char* kCheckEmail = "/api/auth/check-email";
constexpr const char* kCheckUsername = "/api/auth/check-username";

QString recordText(const DriverRecord& record, const char* key) {
  const auto it = record->find(key);
  return it == record->end() || !it->is_string() ? QString("<none>")
                                                 : QString::fromStdString(it->get<std::string>());
}

}  // namespace

// The helpers above the slots carry most cases: open builds a page on a record, fill makes a valid
// form, settled waits for the live checks, and the case then changes one thing and presses
// Continue. Faults are placed on the server just ahead of the request they should hit, and
// requests are counted as differences, since the server lives through the whole suite. The waits
// in the cases are chosen against the pause of 60 ms and the time-out of 1500 ms set in init.
class TestDriverPersonalInfo final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;
  // This and the two members below are built anew for the cases, unlike the server and the
  // configuration above.
  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<td::ScopedWindow> _window;
  // A shared handle: the page writes into the same record the case reads afterwards.
  DriverRecord _record;
  int _nexts = 0;

  // Without a record the page starts on an empty one. A second call within a case replaces the
  // window, and the earlier page must not be used after that.
  DriverStep1PersonalInfo* open(DriverRecord record = nullptr) {
    _record = record ? record : driver_record::create();
    _window = std::make_unique<td::ScopedWindow>(QSize(1000, 900));
    auto* page = new DriverStep1PersonalInfo(
        _record, [this] { ++_nexts; }, _window->widget());
    _window->show(page);
    return page;
  }

  // The total since the server started, not since the case began. Callers take the value before an
  // action and compare the difference.
  int requests(const char* path) { return _server->server().requestCount(path); }

  // Every field valid; the e-mail address and the user name typed, the rest set.
  void fill(DriverStep1PersonalInfo* page, const QString& username, const QString& email) {
    // Typing into these two starts their live checks, so a caller runs settled before it counts
    // requests or presses Continue. Otherwise an answer could still arrive in the middle of the
    // case.
    td::typeInto(page->input(F::Username), username);
    td::typeInto(page->input(F::Email), email);
    page->input(F::FirstName)->setText("Anna");
    page->input(F::LastName)->setText("Berg");
    page->input(F::Birthdate)->setText("03/07/1990");
    // Typed, not set, so that the input groups the digits as it does for a driver: 5551234567
    // becomes (555) 123-4567, the form the record is later expected to hold.
    td::typeInto(page->input(F::Phone), "5551234567");
    page->input(F::Password)->setText("secret1");
    page->input(F::Confirm)->setText("secret1");
    page->input(F::Street)->setText("Main Street");
    page->input(F::StreetNumber)->setText("5");
    page->input(F::Zip)->setText("94105");
    page->input(F::City)->setText("San Francisco");
    chooseCountry(page, "United States");
  }

  // Through the country sheet, as a tap on a row does.
  void chooseCountry(DriverStep1PersonalInfo* page, const QString& name) {
    // The QTRY macros return only from this helper when they fail. The calling case is marked as
    // failed but goes on, so the first message in its output is the one that matters.
    page->countryCard()->click();
    QTRY_VERIFY(td::openSheet<DriverChoiceSheet>("driver_choice_sheet"));
    auto* sheet = td::openSheet<DriverChoiceSheet>("driver_choice_sheet");
    // If no row carries the name, the loop ends without a click, the sheet stays open, and the
    // wait below fails.
    for (int i = 0; i < sheet->rowCount(); ++i) {
      if (sheet->rowText(i) == name) {
        QTest::mouseClick(sheet->row(i), Qt::LeftButton, Qt::NoModifier,
                          sheet->row(i)->rect().center());
        break;
      }
    }
    QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
    QTRY_COMPARE(page->selectedCountry().value_or(""), name);
  }

  // A check counts as running from the edit on, through the pause as well as the request. Waiting
  // for both to stop is therefore enough to know that a request due for the typed text has been
  // sent and answered or given up.
  void settled(DriverStep1PersonalInfo* page) {
    QTRY_VERIFY(!page->emailCheck()->isRunning() && !page->usernameCheck()->isRunning());
  }

 private slots:
  void initTestCase() {
    _server = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_server->isRunning());
    // Needs the address of the running server, so it follows the fixture; cleanupTestCase takes
    // the two down in the opposite order.
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
    // A driver whose name a new one cannot take (fixture names carry dots, which drivers'
    // names cannot).
    _server->server().withState([](ds::DevState& state) {
      // Both name and address are registered, so the cases can provoke a refusal on either field.
      // The user stays in the server's state for the whole suite.
      ds::User user;
      user.userType = "Driver";
      user.username = "jonas_b";
      user.email = "jonas@drivers.com";
      state.users.add(std::move(user));
    });
  }
  void cleanupTestCase() {
    // Connections kept open for reuse are dropped before the server behind them goes away.
    backendNetwork().clearConnectionCache();
    _config.reset();
    _server.reset();
  }
  // Every case: the stand-in without faults, short waits, no banner or sheet, no clock set.
  void init() {
    // Set again for each case because cleanup resets it.
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    _server->server().clearFaults();
    _host = std::make_unique<tt::FakePluginHost>();
    // A fresh folder per case, so preferences written in one case cannot be read in the next.
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    DriverRegistrationTimings timings;
    // The cases depend on these values: waits of 120 to 200 ms are at least twice the pause, so an
    // unwanted request would have gone out by then. A delay of 2500 ms lies beyond the time-out of
    // 1500, while one of 500 stays within it.
    timings.debounceMs = 60;
    timings.checkTimeoutMs = 1500;
    DriverRegistrationTimings::setForTesting(timings);
    SideSheetRoute::setAnimationScaleForTesting(0);
    TopNotification::resetForTesting();
    _nexts = 0;
  }
  void cleanup() {
    TopNotification::resetForTesting();
    // The page goes first, together with the deletions it has queued, while the plugin host, clock
    // and preference folder it may use are still in place.
    _window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _host.reset();
    Clock::reset();
    PreferenceStore::setDirectoryForTesting({});
    ApiConfig::resetForTesting();
  }

  void liveChecks_data() {
    QTest::addColumn<bool>("email");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("error");
    QTest::newRow("free address") << true << "new.driver@mail.com" << 1
                                  << "✓ Email is available" << false;
    QTest::newRow("registered address")
        << true << "jonas@drivers.com" << 1 << "✗ Email is already registered" << true;
    // This row and the two below it are turned down by the page itself: no request, no status and
    // no red card, since the driver may still be typing.
    QTest::newRow("no dot after the at-sign") << true << "anna@localhost" << 0 << "" << false;
    QTest::newRow("last label too long") << true << "anna@mail.exampl" << 0 << "" << false;
    // The text is judged as typed. The trailing space is not cut off, so the address does not
    // count as complete.
    QTest::newRow("trailing space") << true << "anna@mail.com " << 0 << "" << false;
    QTest::newRow("free name") << false << "anna_b" << 1 << "✓ Username is available" << false;
    QTest::newRow("taken name") << false << "jonas_b" << 1 << "✗ Username is already taken" << true;
    // Too short to ask about, which is not an error while typing.
    QTest::newRow("two letters") << false << "an" << 0 << "" << false;
  }
  void liveChecks() {
    QFETCH(bool, email);
    QFETCH(QString, typed);
    QFETCH(int, sent);
    QFETCH(QString, status);
    QFETCH(bool, error);
    DriverStep1PersonalInfo* page = open();
    const char* path = email ? kCheckEmail : kCheckUsername;
    const int before = requests(path);
    td::typeInto(page->input(email ? F::Email : F::Username), typed);
    // Compared straight after typing, so the text has to appear with the edit and not only when
    // the request leaves.
    if (sent)
      QCOMPARE(email ? page->emailStatus() : page->usernameStatus(),
               QString("Checking availability..."));
    settled(page);
    // Twice the pause of 60 ms. In the rows that expect no request this gives a wrongly scheduled
    // one time to show up in the count.
    QTest::qWait(120);
    QCOMPARE(requests(path) - before, sent);
    QCOMPARE(email ? page->emailStatus() : page->usernameStatus(), status);
    QCOMPARE(page->hasError(email ? F::Email : F::Username), error);
  }

  void oneRequestPerPauseAndNoneForCaretMoves() {
    DriverStep1PersonalInfo* page = open();
    const int before = requests(kCheckEmail);
    // The address arrives as a series of edits, each of which starts the pause afresh, so the
    // whole text leads to one request.
    td::typeInto(page->input(F::Email), "anna@mail.com");
    settled(page);
    QCOMPARE(requests(kCheckEmail) - before, 1);
    // Caret moves and focus changes send nothing.
    QTest::keyClick(page->input(F::Email)->lineEdit(), Qt::Key_Home);
    page->input(F::Username)->editor()->setFocus();
    // More than three pauses long, so a check started by the caret or the focus change would have
    // been sent.
    QTest::qWait(200);
    QCOMPARE(requests(kCheckEmail) - before, 1);
    // An edit forgets the answer, so undoing it asks once more, after the pause.
    td::typeInto(page->input(F::Email), "x");
    // The text is the same as before the x, yet its earlier answer no longer counts. That is why
    // the total rises to 2.
    QTest::keyClick(page->input(F::Email)->lineEdit(), Qt::Key_Backspace);
    settled(page);
    QCOMPARE(requests(kCheckEmail) - before, 2);
    QCOMPARE(page->emailStatus(), QString("✓ Email is available"));
  }

  void lateAnswerForAnOlderTextChangesNothing() {
    DriverStep1PersonalInfo* page = open();
    // The answer for the taken name is held back until after the next one.
    _server->server().setFault(kCheckUsername, ds::Fault{.delayMs = 500, .times = 1});
    // The fault holds for one request only, so the first name is answered after 500 ms and the
    // next one at once.
    const int before = requests(kCheckUsername);
    td::typeInto(page->input(F::Username), "jonas_b");
    // The first request must have reached the server before the text changes. Typing on within the
    // pause would replace the check before it was sent, and there would be no late answer to test.
    QTRY_COMPARE(requests(kCheckUsername), before + 1);
    const int sent = requests(kCheckUsername);
    // Typing adds to what is there, which makes the name jonas_bx, and that one is free.
    td::typeInto(page->input(F::Username), "x");
    QTRY_COMPARE(requests(kCheckUsername), sent + 1);
    settled(page);
    QCOMPARE(page->usernameStatus(), QString("✓ Username is available"));
    // Longer than the delay of 500 ms, so the answer for jonas_b is due within this wait. If the
    // page took it over, the status would turn to taken and the card red.
    QTest::qWait(600);
    QCOMPARE(page->usernameStatus(), QString("✓ Username is available"));
    QVERIFY(!page->hasError(F::Username));
  }

  void failedLiveCheckShowsNothing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("html");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("503") << 503 << false << 0;
    QTest::newRow("not JSON") << 0 << true << 0;
    // The answer would come after 2500 ms, but the check gives up after 1500.
    QTest::newRow("time-out") << 0 << false << 2500;
  }
  void failedLiveCheckShowsNothing() {
    QFETCH(int, status);
    QFETCH(bool, html);
    QFETCH(int, delayMs);
    DriverStep1PersonalInfo* page = open();
    // Used up by one request, so nothing of it is left for later ones.
    ds::Fault fault{.status = status, .delayMs = delayMs, .times = 1};
    if (html) fault.replaceBody = std::string("<html>down</html>");
    _server->server().setFault(kCheckEmail, fault);
    td::typeInto(page->input(F::Email), "anna@mail.com");
    QTRY_VERIFY_WITH_TIMEOUT(!page->emailCheck()->isRunning(), 4000);
    // Undetermined is kept apart from available and taken. The page stays silent about it, and
    // Continue uses it as the sign to ask again.
    QCOMPARE(page->emailCheck()->availability(), Availability::Undetermined);
    QCOMPARE(page->emailStatus(), QString());
    QCOMPARE(td::bannerText(), QString());
  }

  void continueMarksWhatIsWrong_data() {
    QTest::addColumn<QString>("field");  // what is changed from a valid form
    QTest::addColumn<QString>("value");
    // The fields that must turn red; an empty list means that the form is accepted and the page
    // moves on.
    QTest::addColumn<QList<int>>("marked");
    // Two marks from one change: 12345 is too short, and the confirmation still holds secret1 and
    // no longer matches.
    QTest::newRow("five-letter password") << "password"
                                          << "12345" << QList<int>{F::Password, F::Confirm};
    QTest::newRow("empty confirmation") << "confirm"
                                        << "" << QList<int>{F::Confirm};
    QTest::newRow("other confirmation") << "confirm"
                                        << "secret2" << QList<int>{F::Confirm};
    // Names are not trimmed before the check, so three spaces count as filled.
    QTest::newRow("spaces fill a name") << "firstName"
                                        << "   " << QList<int>{};
    QTest::newRow("empty city") << "city"
                                << "" << QList<int>{F::City};
    QTest::newRow("no birth date") << "birthdate"
                                   << "" << QList<int>{F::Birthdate};
  }
  void continueMarksWhatIsWrong() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QList<int>, marked);
    DriverStep1PersonalInfo* page = open();
    fill(page, "anna_b", "anna@mail.com");
    settled(page);
    // Turns the column's name into a field. A name that is not listed here makes at() throw, so a
    // new row needs its entry.
    const std::map<QString, F> fields{{"password", F::Password},
                                      {"confirm", F::Confirm},
                                      {"firstName", F::FirstName},
                                      {"city", F::City},
                                      {"birthdate", F::Birthdate}};
    // Changed only after the live checks have settled. None of these fields has a live check, so
    // the answers already held for address and name stay valid.
    page->input(fields.at(field))->setText(value);
    QVERIFY(tt::waitForTask(page->pressContinue()));
    // Goes through all fields, not just the expected ones, so a mark too many fails as well. The
    // message gives the field's number.
    for (int f = 0; f < F::FieldCount; ++f) {
      QVERIFY2(page->hasError(F(f)) == marked.contains(f), qPrintable(QString::number(f)));
    }
    QCOMPARE(_nexts, marked.isEmpty() ? 1 : 0);
    // Only red cards: no banner for an invalid form.
    if (!marked.isEmpty()) QCOMPARE(td::bannerText(), QString());
  }

  void emptyFormMarksEverything() {
    DriverStep1PersonalInfo* page = open();
    // Both paths are added up, since neither check may go out. The field checks have to stop
    // Continue before the backend is asked.
    const int before = requests(kCheckEmail) + requests(kCheckUsername);
    QVERIFY(tt::waitForTask(page->pressContinue()));
    for (int f = 0; f < F::FieldCount; ++f)
      QVERIFY2(page->hasError(F(f)), qPrintable(QString::number(f)));
    QCOMPARE(requests(kCheckEmail) + requests(kCheckUsername), before);
    QCOMPARE(_nexts, 0);
  }

  void takenAnswerBlocksWithoutRequest_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("banner");
    QTest::newRow("address registered")
        << "anna_b"
        << "jonas@drivers.com"
        << "This email is already registered. Please use a different email.";
    // The row above blocks through the address and this one through the name; the other field is
    // free in each, so the banner shows which check stopped the page.
    QTest::newRow("name taken")
        << "jonas_b"
        << "anna@mail.com"
        << "This username is already taken. Please choose a different username.";
  }
  void takenAnswerBlocksWithoutRequest() {
    QFETCH(QString, username);
    QFETCH(QString, email);
    QFETCH(QString, banner);
    DriverStep1PersonalInfo* page = open();
    fill(page, username, email);
    // Leaves the page with a definite answer for both fields, and that is what Continue falls back
    // on here.
    settled(page);
    const int before = requests(kCheckEmail) + requests(kCheckUsername);
    QVERIFY(tt::waitForTask(page->pressContinue()));
    QCOMPARE(td::bannerText(), banner);
    QVERIFY(td::bannerIs(NotificationType::error));
    // An unchanged count shows that Continue used the answer it already had instead of asking
    // again.
    QCOMPARE(requests(kCheckEmail) + requests(kCheckUsername), before);
    QCOMPARE(_nexts, 0);
  }

  void unknownAddressIsCheckedAgainOnContinue() {
    DriverStep1PersonalInfo* page = open();
    _server->server().setFault(kCheckEmail,
                               ds::Fault{.replaceBody = std::string("<html>x</html>"), .times = 1});
    // The address is registered, but the spoiled answer keeps the page from learning that while
    // the driver types. The fault is used up by then, so the next request gets the true answer.
    fill(page, "anna_b", "jonas@drivers.com");
    settled(page);
    QCOMPARE(page->emailCheck()->availability(), Availability::Undetermined);
    const int before = requests(kCheckEmail);
    QVERIFY(tt::waitForTask(page->pressContinue()));
    // One more request for the address: an undetermined answer is not taken as available.
    QCOMPARE(requests(kCheckEmail), before + 1);
    QCOMPARE(td::bannerText(),
             QString("This email is already registered. Please use a different email."));
    QVERIFY(page->hasError(F::Email));
    QCOMPARE(_nexts, 0);
  }

  void blockingCheck_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<bool>("movesOn");
    // The only row that holds the driver back. An answer that fails in some way below shows its
    // banner but still lets the page move on, so trouble on the network does not block a
    // registration.
    QTest::newRow("answer false") << "jonas_b" << 0 << "" << 0
                                  << "Username \"jonas_b\" is already taken. Please choose a "
                                     "different one."
                                  << false;
    // An answer without the available key is read as available.
    QTest::newRow("answer without available")
        << "anna_b" << 0 << "{}" << 0 << "Username \"anna_b\" is available!" << true;
    QTest::newRow("time-out")
        << "anna_b" << 0 << "" << 2500
        << "Error checking username: Connection timeout. Please check your internet connection."
        << true;
    QTest::newRow("503") << "anna_b" << 503 << "" << 0
                         << "Error checking username: Exception: Failed to check username: 503"
                         << true;
    // The body is cut-off HTML, so reading it as JSON fails, which gives a text different from the
    // one for a bad status.
    QTest::newRow("not JSON") << "anna_b" << 0 << "<html>" << 0
                              << "Error checking username: Invalid response from server." << true;
  }
  void blockingCheck() {
    QFETCH(QString, username);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(int, delayMs);
    QFETCH(QString, banner);
    QFETCH(bool, movesOn);
    DriverStep1PersonalInfo* page = open();
    // The live check fails, so Continue asks again with the blocking check.
    _server->server().setFault(kCheckUsername,
                               ds::Fault{.replaceBody = std::string("<html>x</html>"), .times = 1});
    fill(page, username, "anna@mail.com");
    settled(page);
    QCOMPARE(page->usernameCheck()->availability(), Availability::Undetermined);
    // Placed only after the live check has ended. Set any earlier, it would be used up by the live
    // check, and Continue would get an ordinary answer.
    ds::Fault second{.status = status, .delayMs = delayMs, .times = 1};
    if (!body.isEmpty()) second.replaceBody = body.toStdString();
    _server->server().setFault(kCheckUsername, second);
    // Held instead of awaited at once, so that the loading sheet can be seen while the check is
    // under way.
    QCoro::Task<void> pressed = page->pressContinue();
    // The loading sheet covers the page while the check runs.
    QTRY_VERIFY(td::openSheet("driver_loading_sheet"));
    // Leaves room for the row that runs into the time-out of 1500 ms.
    QVERIFY(tt::waitForTask(std::move(pressed), 6000));
    QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
    QCOMPARE(td::bannerText(), banner);
    QCOMPARE(_nexts, movesOn ? 1 : 0);
    // Red only for a name that is really taken; a failed check leaves the card as it was.
    QCOMPARE(page->hasError(F::Username), !movesOn);
    // The blocking check leaves the live status as it was.
    QCOMPARE(page->usernameStatus(), QString());
  }

  void continueWritesTwelveKeysAndTheNextVisitRestoresThem() {
    DriverStep1PersonalInfo* page = open();
    fill(page, "anna_b", "anna@mail.com");
    settled(page);
    QVERIFY(tt::waitForTask(page->pressContinue()));
    QCOMPARE(_nexts, 1);
    // Keeps hold of the record while open replaces the window and _record further down. It is the
    // same record and not a copy.
    const DriverRecord record = _record;
    // The phone entry is the dial code, a space and the grouped number. The restore needs that
    // space to take the two apart again.
    const std::map<std::string, QString> expected{
        {"firstName", "Anna"},          {"lastName", "Berg"},         {"birthdate", "03/07/1990"},
        {"email", "anna@mail.com"}, {"username", "anna_b"},       {"password", "secret1"},
        {"phone", "+1 (555) 123-4567"}, {"country", "United States"}, {"street", "Main Street"},
        {"streetNumber", "5"},          {"zipCode", "94105"},         {"city", "San Francisco"}};
    // Comparing the size as well catches a key written in excess, which the loop over the expected
    // keys would miss.
    QCOMPARE(record->size(), expected.size());
    for (const auto& [key, value] : expected) QCOMPARE(recordText(record, key.c_str()), value);

    // The page built anew from the record: everything but the passwords comes back, and
    // nothing is checked until the driver types.
    const int before = requests(kCheckEmail) + requests(kCheckUsername);
    DriverStep1PersonalInfo* again = open(record);
    QCOMPARE(again->input(F::Email)->text(), QString("anna@mail.com"));
    QCOMPARE(again->input(F::Username)->text(), QString("anna_b"));
    QCOMPARE(again->input(F::Birthdate)->text(), QString("03/07/1990"));
    QCOMPARE(again->input(F::Phone)->text(), QString("(555) 123-4567"));
    // The record does hold the password, but the page does not put it back, so the driver has to
    // type it again.
    QCOMPARE(again->input(F::Password)->text(), QString());
    QCOMPARE(again->input(F::Confirm)->text(), QString());
    QCOMPARE(again->selectedCountry().value_or(""), QString("United States"));
    QCOMPARE(again->dialCode(), QString("+1"));
    QCOMPARE(again->isoCode(), QString("US"));
    // More than twice the pause, so a check set off by filling the inputs would have been counted.
    QTest::qWait(150);
    QCOMPARE(requests(kCheckEmail) + requests(kCheckUsername), before);
    // Restored text has no answer yet, so Continue would have to ask about the address again.
    QCOMPARE(again->emailCheck()->availability(), Availability::Undetermined);
  }

  void restoredPhone_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("number");
    QTest::newRow("US number") << "+1 (555) 123-4567"
                               << "+1"
                               << "US"
                               << "(555) 123-4567";
    // The text is split at its space: +49 selects the German flag, and 030123 stays without
    // grouping, unlike the American number above.
    QTest::newRow("German number") << "+49 030123"
                                   << "+49"
                                   << "DE"
                                   << "030123";
    // No country has the code +999, so the code is taken over but the flag stays at its start
    // value US.
    QTest::newRow("unknown code keeps the flag") << "+999 12"
                                                 << "+999"
                                                 << "US"
                                                 << "12";
    // With no space there is nothing to split, so code, flag and the empty number all keep their
    // start values.
    QTest::newRow("no space restores nothing") << "+49030123"
                                               << "+1"
                                               << "US"
                                               << "";
  }
  void restoredPhone() {
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(QString, iso);
    QFETCH(QString, number);
    // Only the phone is in the record. The page has to cope with the other keys missing.
    DriverRecord record = driver_record::create();
    (*record)["phone"] = phone.toStdString();
    DriverStep1PersonalInfo* page = open(record);
    QCOMPARE(page->dialCode(), code);
    QCOMPARE(page->isoCode(), iso);
    QCOMPARE(page->input(F::Phone)->text(), number);
  }

  void codeSheetEmptiesTheNumberAndCountrySheetLeavesTheCode() {
    DriverStep1PersonalInfo* page = open();
    td::typeInto(page->input(F::Phone), "5551234567");
    QTest::mouseClick(page->dialCodeButton(), Qt::LeftButton, Qt::NoModifier,
                      page->dialCodeButton()->rect().center());
    QTRY_VERIFY(td::openSheet<DriverChoiceSheet>("driver_choice_sheet"));
    auto* sheet = td::openSheet<DriverChoiceSheet>("driver_choice_sheet");
    QCOMPARE(sheet->rowCount(), 32);
    // With "+1" the United States and Canada both show as chosen.
    QCOMPARE(sheet->selectedRows(), QList<int>({0, 1}));
    // Checks the text before choosing by index, so a reordered country list fails here and not
    // with a puzzling dial code later.
    QCOMPARE(sheet->rowText(15), QString("Germany (+49)"));
    sheet->choose(15);
    QTRY_COMPARE(page->dialCode(), QString("+49"));
    QCOMPARE(page->isoCode(), QString("DE"));
    // The number was grouped for the old code, so a change of code empties it instead of carrying
    // it over.
    QCOMPARE(page->input(F::Phone)->text(), QString());
    QCOMPARE(page->input(F::Phone)->options().hint, QString("Phone Number"));
    // Under +49 the input keeps only the digits and adds no grouping: 030-12 34 becomes 0301234.
    td::typeInto(page->input(F::Phone), "030-12 34");
    QCOMPARE(page->input(F::Phone)->text(), QString("0301234"));
    chooseCountry(page, "France");
    // The country of the address and the dial code are independent. France does not turn the code
    // into +33, and the number stays.
    QCOMPARE(page->dialCode(), QString("+49"));
    QCOMPARE(page->input(F::Phone)->text(), QString("0301234"));
  }

  void dateSheetOffersEighteenCalendarYears() {
    // A leap day is the hard case. The latest date lies 18 years back, but 2006 has no 29
    // February, so it becomes the 28th. The earliest is 1 January of 2024 - 100 = 1924.
    Clock::setNow(QDateTime(QDate(2024, 2, 29), QTime(10, 0)));
    DriverStep1PersonalInfo* page = open();
    // Text that cannot be read as a date makes the sheet start on the latest date allowed, which
    // is why confirming without a turn gives 02/28/2006.
    page->input(F::Birthdate)->setText("not a date");
    QTest::mouseClick(page->dateCard(), Qt::LeftButton, Qt::NoModifier,
                      page->dateCard()->rect().center());
    QTRY_VERIFY(td::openSheet<BirthdateSheet>("birthdate_sheet"));
    auto* sheet = td::openSheet<BirthdateSheet>("birthdate_sheet");
    QCOMPARE(sheet->picker()->minimumDate(), QDate(1924, 1, 1));
    QCOMPARE(sheet->picker()->maximumDate(), QDate(2006, 2, 28));
    QCOMPARE(sheet->selectedDate(), QDate(2006, 2, 28));
    td::press(sheet->findChild<QuillonButton*>("confirm_button"));
    QTRY_COMPARE(page->input(F::Birthdate)->text(), QString("02/28/2006"));
    QVERIFY(!page->hasError(F::Birthdate));
  }

  void datesSheetStartsOnTheInputAndLeavesItWhenClosed() {
    DriverStep1PersonalInfo* page = open();
    // Month first: 07/04 is the 4th of July, as the selected date below confirms. A day-first
    // reading would give the 7th of April.
    page->input(F::Birthdate)->setText("07/04/1985");
    QTest::mouseClick(page->dateCard(), Qt::LeftButton, Qt::NoModifier,
                      page->dateCard()->rect().center());
    QTRY_VERIFY(td::openSheet<BirthdateSheet>("birthdate_sheet"));
    auto* sheet = td::openSheet<BirthdateSheet>("birthdate_sheet");
    QCOMPARE(sheet->selectedDate(), QDate(1985, 7, 4));
    // Moves the wheel away from the input's date, so a sheet that wrote its choice on closing
    // would be noticed.
    sheet->picker()->turn(QuillonWheelDatePicker::Column::Year, 1);
    // Closing with an empty Json stands for leaving without a choice, unlike the confirm button in
    // the case above.
    SideSheetRoute::openSheets().last()->closeWith(Json());
    QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
    QCOMPARE(page->input(F::Birthdate)->text(), QString("07/04/1985"));
  }

  void oneEyeShowsBothPasswords() {
    DriverStep1PersonalInfo* page = open();
    QVERIFY(page->input(F::Password)->isObscured());
    QVERIFY(page->input(F::Confirm)->isObscured());
    // A single switch governs both inputs, so they can never differ in what they show after a
    // press.
    td::press(page->passwordEye());
    QVERIFY(!page->input(F::Password)->isObscured());
    QVERIFY(!page->input(F::Confirm)->isObscured());
    QVERIFY(page->showsPasswords());
  }
};

// As the class with Q_OBJECT is defined in this source file, its moc output must be included below
// it, or linking fails.
TELLUMO_TEST_MAIN(TestDriverPersonalInfo)
#include "test_driver_personal_info.moc"
