// The Account tab against the stand-in: the first load and its three outcomes, the token
// lookup and renewal, the profile update, the logo upload's limits and refusals, the
// verification card, and a page that goes away early or mid-load.
#include <QFile>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/image_picker.h"
#include "shared/widgets/app_settings_sheet/settings_option_sheets.h"
#include "shared/widgets/desktop_sheet_stack.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_text_line.h"
#include "tellumo/devserver/dev_state.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// Gives an empty string when no line has that object name, so a missing line shows up as a plain
// text mismatch in the calling check and not as a null access. A line that is there but blank
// looks the same from here.
QString accountTextOf(const QWidget* root, const char* name) {
  auto* line = root->findChild<QuillonTextLine*>(QString::fromLatin1(name));
  return line ? line->text() : QString();
}

// Looks through the descendants of every open side sheet, because the name belongs to the sheet's
// content and not to the route that carries it. It answers for this moment only; a caller that
// expects the sheet to come later has to poll.
bool accountSheetOpen(const char* name) {
  for (SideSheetRoute* route : SideSheetRoute::openSheets()) {
    if (route->findChild<QWidget*>(QString::fromLatin1(name))) return true;
  }
  return false;
}

// A file of `size` bytes that starts like a PNG.
QString accountFileOfSize(const QTemporaryDir& dir, qint64 size) {
  // The size is part of the name, so files of different sizes can lie side by side in one
  // directory.
  const QString path = dir.filePath(QStringLiteral("logo-%1.png").arg(size));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  // Only these eight bytes are real. A check of the leading bytes accepts the file, but it holds
  // no image that could be decoded.
  QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
  // The signature counts towards the size: a request for 64 gives 8 signature bytes and 56 filler
  // bytes. The size must be at least 8, or the signature itself is cut.
  bytes.resize(size, 'x');
  // The QFile is closed when the function returns, so the bytes are written out before a caller
  // hands the path on.
  file.write(bytes);
  return path;
}

}  // namespace

// Each case builds a fresh environment, arranges the server's state or faults, opens the page in a
// window and then compares three things: what the page holds, what the banner says and how many
// requests the server counted. The order matters: a fault set before openAccount() hits the first
// profile load, one set after it only touches later requests.
class TestAccountPage final : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this before each test function and again before each data row, so no row works
  // with the environment of the one before.
  void init() { _env = std::make_unique<SellerEnvironment>(); }
  void cleanup() {
    // The window goes before the environment, so the server and the plugins are still there while
    // the widgets are torn down.
    _window.reset();
    // The handler is static and would outlive the case. Left in place, it would answer a later
    // pick with a path from a temporary directory that is already gone.
    ImagePicker::setHandlerForTesting(nullptr);
    _env.reset();
  }

  void firstLoadShowsTheProfile();
  void tokenLookupOrder();
  void loadOutcomes_data();
  void loadOutcomes();
  void failedReloadKeepsTheProfile();
  void updateSendsTheFieldsAndMerges();
  void placeholdersNeverReachTheUpdate();
  void refreshTokenNeedsASession();
  void logoSizeLimit_data();
  void logoSizeLimit();
  void logoRefusals();
  void followerRemoval();
  void pageGoneEarlyOrMidLoad();
  void sheetsStandUnderTheirTitles_data();
  void sheetsStandUnderTheirTitles();

 private:
  BusinessAccountPage* openAccount();

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

// Returns once the first profile load has finished, whatever its outcome; loadOutcomes() relies on
// that with failing answers. Other loads, such as the followers, may still be under way.
BusinessAccountPage* TestAccountPage::openAccount() {
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new BusinessAccountPage());
  // On failure QTRY_COMPARE leaves the enclosing function with a bare return, which does not
  // compile in a function that returns a pointer. The lambda gives it a void function to leave.
  // The failure is still recorded, but openAccount() goes on and returns the page.
  [&] { QTRY_COMPARE(page->profileLoadsFinished(), 1); }();
  return page;
}

void TestAccountPage::firstLoadShowsTheProfile() {
  // Starts before the page exists, so the token check at the end covers the output of the whole
  // load.
  BusinessConsoleCapture console;
  // A seller whose profile names no payment customer: the profile alone gives half.
  _env->server.server().withState([](devserver::DevState& state) {
    // Taken by reference, because the erase has to change the server's own entries and not copies
    // of them.
    for (Json& entry : state.businessProfiles) {
      if (entry.contains("user")) entry["user"].erase("stripeCustomerId");
    }
  });
  // openAccount() is not used here: it waits for the load, and the loading state must be looked at
  // before that wait.
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new BusinessAccountPage());
  QVERIFY(page->isLoading());
  // The stack stands on 0 during the load and on 2 once the real profile is shown.
  QCOMPARE(page->findChild<QStackedWidget*>()->currentIndex(), 0);
  QTRY_COMPARE(page->profileLoadsFinished(), 1);
  QVERIFY(page->showsRealProfile());
  QCOMPARE(page->findChild<QStackedWidget*>()->currentIndex(), 2);
  QCOMPARE(accountTextOf(page, "summary_business_name"), QStringLiteral("Lindqvist Orchard Goods"));
  QCOMPARE(accountTextOf(page, "summary_handle"), QStringLiteral("@demo.seller"));
  QCOMPARE(page->userData().at("business_country"), Json("Sweden"));
  // The saved method counts for the tab, though the profile alone gives half.
  QTRY_VERIFY(page->hasPaymentSetup());
  QCOMPARE(accountTextOf(page, "verification_badge"), QStringLiteral("Fully Verified"));
  // The score comes from the record passed in, so it stays at 50 while the badge above already
  // says fully verified.
  QCOMPARE(BusinessAccountPage::calculateVerificationScore(page->userData()), 50);
  QVERIFY(!console.contains(_env->token));
}

void TestAccountPage::tokenLookupOrder() {
  auto& store = _env->plugins.secureStorage();
  // Removes what the environment stored for the signed-in seller, so only the two keys set below
  // can answer.
  store.clear();
  store[QStringLiteral("token")] = QStringLiteral("third");
  // With a value under "token" as well, a lookup that skipped empty texts would return "third" and
  // fail the next check.
  store[QStringLiteral("business_auth_token")] = QStringLiteral("");
  // An empty text counts as present.
  QCOMPARE(waitForTask(BusinessAccountPage::_getStoredToken()).value(), std::optional(QString()));
  store.erase(QStringLiteral("business_auth_token"));
  // waitForTask() adds an optional of its own around the result. value() takes that layer off, and
  // the optional left over is the task's answer.
  QCOMPARE(waitForTask(BusinessAccountPage::_getStoredToken()).value(),
           std::optional(QStringLiteral("third")));
  store.clear();
  // The session's own token is the last resort.
  QCOMPARE(waitForTask(BusinessAccountPage::_getStoredToken()).value(),
           AppSettings::instance().authToken());
}

void TestAccountPage::loadOutcomes_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("truncated");
  QTest::addColumn<QString>("businessName");
  // The two failures lead to different records, and the business name tells them apart.
  QTest::newRow("refused: settings record") << 500 << false << "My Business";
  QTest::newRow("broken body: demo record") << 0 << true << "Demo Business";
}

void TestAccountPage::loadOutcomes() {
  QFETCH(int, status);
  QFETCH(bool, truncated);
  QFETCH(QString, businessName);
  devserver::Fault fault;
  fault.status = status;
  fault.truncateBody = truncated;
  // Must stand before openAccount(), which already runs the first load.
  _env->server.server().setFault("/api/users/profile", fault);
  BusinessAccountPage* page = openAccount();
  QVERIFY(!page->showsRealProfile());
  QCOMPARE(page->userData().at("businessName"), Json(businessName.toStdString()));
  QVERIFY(!page->hasPaymentSetup());
  // The stand-in records give no user to send.
  QCOMPARE(page->userData().at("iban"), Json());
}

// The same broken body that gives the demo record on a first load must leave a profile alone that
// is already there.
void TestAccountPage::failedReloadKeepsTheProfile() {
  BusinessAccountPage* page = openAccount();
  devserver::Fault fault;
  fault.truncateBody = true;
  _env->server.server().setFault("/api/users/profile", fault);
  QVERIFY(waitForTask(page->_refreshData()));
  QVERIFY(page->showsRealProfile());
  QCOMPARE(page->userData().at("businessName"), Json("Lindqvist Orchard Goods"));
}

void TestAccountPage::updateSendsTheFieldsAndMerges() {
  BusinessAccountPage* page = openAccount();
  // An empty text and a null are values to send, not fields to leave out. The page has to take
  // over the null, and the server has to keep the empty phone.
  const std::optional<bool> done =
      waitForTask(page->_updateUserData(Json{{"phone", ""}, {"profilePic", nullptr}}));
  QCOMPARE(done, std::optional(true));
  QVERIFY(page->userData().at("profilePic").is_null());
  QCOMPARE(currentBannerText(), QStringLiteral("Profile updated successfully!"));
  // The lambda returns a copy, so the record can be read after withState() has returned.
  const Json kept = _env->server.server().withState(
      [](devserver::DevState& state) { return state.accountProfiles[1001]; });
  QCOMPARE(kept.at("phone"), Json(""));
  // The id says whose profile is updated; it must not be stored as a field of that profile.
  QVERIFY(!kept.contains("userId"));

  // Another seller's id is refused and changes nothing here.
  const std::optional<bool> refused =
      waitForTask(page->_updateUserData(Json{{"userId", "2001"}, {"phone", "1"}}));
  QCOMPARE(refused, std::optional(false));
  // Still the empty phone from the first update: the refused "1" was not merged into the page's
  // data.
  QCOMPARE(page->userData().at("phone"), Json(""));
  QCOMPARE(currentBannerText(), QStringLiteral("Update failed. Please try again."));
}

void TestAccountPage::placeholdersNeverReachTheUpdate() {
  // The stored id goes first and the settings are loaded again after it, both before the page is
  // built, so the page finds no id in the settings either.
  PreferenceStore::instance().remove(QStringLiteral("user_id"));
  (void)waitForTask(AppSettings::instance().loadUserData());
  devserver::Fault fault;
  fault.status = 503;
  _env->server.server().setFault("/api/users/profile", fault);
  BusinessAccountPage* page = openAccount();
  // Counted after the page has opened, so the comparison below measures the update alone.
  const int before = _env->server.server().requestCount("/api/business/profile");
  const std::optional<bool> done = waitForTask(page->_updateUserData(Json{{"phone", "1"}}));
  QCOMPARE(done, std::optional(false));
  // The update is given up before anything is sent, since neither the settings nor the failed
  // profile load supplied an id.
  QCOMPARE(_env->server.server().requestCount("/api/business/profile"), before);
  QCOMPARE(currentBannerText(), QStringLiteral("Error updating profile: User ID not found"));
}

void TestAccountPage::refreshTokenNeedsASession() {
  BusinessAccountPage* page = openAccount();
  const int before = _env->server.server().requestCount("/api/auth/refresh-token");
  _env->plugins.secureStorage().erase(QStringLiteral("auth_token"));
  // The renewal gives an empty optional here, and the unchanged count below shows that it did not
  // ask the server at all.
  QCOMPARE(waitForTask(page->_refreshToken()).value(), std::optional<QString>());
  QCOMPARE(_env->server.server().requestCount("/api/auth/refresh-token"), before);

  _env->plugins.secureStorage()[QStringLiteral("auth_token")] = _env->token;
  const std::optional<QString> fresh = waitForTask(page->_refreshToken()).value();
  QVERIFY(fresh && !fresh->isEmpty());
  QCOMPARE(_env->server.server().requestCount("/api/auth/refresh-token"), before + 1);
  // The new token replaces the old one under the same key, so whoever reads the store next gets
  // the renewed one.
  QCOMPARE(_env->plugins.secureStorage()[QStringLiteral("auth_token")], *fresh);
}

void TestAccountPage::logoSizeLimit_data() {
  QTest::addColumn<qint64>("size");
  QTest::addColumn<bool>("uploaded");
  // 5 * 1024 * 1024 = 5242880. The limit itself still passes, and 5242881 is the first size to be
  // refused.
  QTest::newRow("exactly 5 MiB") << qint64(5242880) << true;
  QTest::newRow("one byte more") << qint64(5242881) << false;
}

void TestAccountPage::logoSizeLimit() {
  QFETCH(qint64, size);
  QFETCH(bool, uploaded);
  QTemporaryDir dir;
  const QString path = accountFileOfSize(dir, size);
  // The path is captured by value, since the page calls the handler later, from inside the upload.
  ImagePicker::setHandlerForTesting([path](ImageSource, ImagePickOptions options) {
    // The picker is asked for the logo's limits.
    ImagePickResult result;
    // Any other limits turn into a picker error, and then the banner check fails in both rows.
    if (options.maxWidth == 800 && options.maxHeight == 800 && options.quality == 85) {
      result.path = path;
    } else {
      result.error = QStringLiteral("wrong limits");
    }
    return result;
  });
  BusinessAccountPage* page = openAccount();
  const int before = _env->server.server().requestCount("/api/business/upload-logo");
  // This holds for the refused size too, so it says nothing about success. The request count and
  // the banner do.
  QVERIFY(waitForTask(page->_uploadProfilePicture(BusinessAccountPage::LogoSource::gallery)));
  QCOMPARE(_env->server.server().requestCount("/api/business/upload-logo"),
           before + (uploaded ? 1 : 0));
  if (uploaded) {
    QCOMPARE(currentBannerText(), QStringLiteral("Business logo uploaded successfully!"));
    const QString logo =
        QString::fromStdString(page->userData().at("profilePic").get<std::string>());
    QVERIFY(logo.startsWith(QStringLiteral("/uploads/business-logos/")));
  } else {
    QCOMPARE(currentBannerText(), QStringLiteral("Image size must be less than 5MB"));
  }
}

void TestAccountPage::logoRefusals() {
  QTemporaryDir dir;
  // 64 bytes are far below the size limit, so size cannot be the reason for any refusal here.
  const QString path = accountFileOfSize(dir, 64);
  ImagePicker::setHandlerForTesting([path](ImageSource source, ImagePickOptions) {
    ImagePickResult result;
    if (source == ImageSource::camera) {
      result.error = QStringLiteral("No camera");
    } else {
      result.path = path;
    }
    return result;
  });
  BusinessAccountPage* page = openAccount();
  // 201 is no success for this upload.
  devserver::Fault created;
  created.status = 201;
  _env->server.server().setFault("/api/business/upload-logo", created);
  QVERIFY(waitForTask(page->_uploadProfilePicture(BusinessAccountPage::LogoSource::gallery)));
  QCOMPARE(currentBannerText(), QStringLiteral("Failed to upload logo: Server error: 201"));

  // The camera's failure is the picker's reason.
  QVERIFY(waitForTask(page->_uploadProfilePicture(BusinessAccountPage::LogoSource::camera)));
  // The 201 fault is still set at this point. The picker's own reason in the banner shows that the
  // attempt ended before the upload.
  QCOMPARE(currentBannerText(), QStringLiteral("Error uploading logo: No camera"));

  // A refused session drops the token and asks for a new login.
  devserver::Fault refused;
  refused.status = 403;
  _env->server.server().setFault("/api/business/upload-logo", refused);
  QVERIFY(waitForTask(page->_uploadProfilePicture(BusinessAccountPage::LogoSource::gallery)));
  // The token is gone by the time the upload task ends, so this needs no wait; the sheet may open
  // a little later and is polled.
  QVERIFY(!_env->plugins.secureStorage().count(QStringLiteral("auth_token")));
  QTRY_VERIFY(accountSheetOpen("session_expired_sheet"));
}

void TestAccountPage::followerRemoval() {
  BusinessAccountPage* page = openAccount();
  // The followers have their own load, which may still be running when openAccount() returns.
  QTRY_COMPARE(page->followers().size(), std::size_t(3));
  QCOMPARE(page->followerCount("followers_count"), QStringLiteral("3"));
  // A copy, because the entry is about to leave the page's list and is needed again for the second
  // attempt.
  const Json first = page->followers().at(0);

  // Refused: the follower and the count come back.
  devserver::Fault refused;
  refused.status = 500;
  const std::string path =
      "/business/followers/" + BusinessAccountPage::followerKey(first).toStdString();
  _env->server.server().setFault(path, refused);
  page->_takeFollowerOut(first, 0, nullptr);
  // Checked without a wait: the follower leaves the list at once, 3 to 2, before the server has
  // answered. The polling check below then sees the refusal bring it back.
  QCOMPARE(page->followers().size(), std::size_t(2));
  QCOMPARE(page->followerCount("followers_count"), QStringLiteral("2"));
  QTRY_COMPARE(page->followers().size(), std::size_t(3));
  QCOMPARE(page->followerCount("followers_count"), QStringLiteral("3"));
  QCOMPARE(currentBannerText(), QStringLiteral("Failed to remove follower"));

  // Accepted: gone here and at the backend.
  _env->server.server().clearFaults();
  page->_takeFollowerOut(first, 0, nullptr);
  // Two requests in all: the refused one, which is counted although a fault answered it, and the
  // accepted one.
  QTRY_COMPARE(_env->server.server().requestCount(path), 2);
  // The count rises when the request arrives, before the page has handled the answer. The pause
  // gives a wrong rollback time to show.
  QTest::qWait(50);
  QCOMPARE(page->followers().size(), std::size_t(2));
  // Loading the list again shows that the server dropped the follower too, not just the page.
  QVERIFY(waitForTask(page->_loadFollowers()));
  QCOMPARE(page->followers().size(), std::size_t(2));
  QCOMPARE(page->followerCount("followers_count"), QStringLiteral("2"));
}

void TestAccountPage::pageGoneEarlyOrMidLoad() {
  // Gone within the entrance's delay: the timer goes with it.
  _window = std::make_unique<BusinessWindow>();
  auto* early = _window->host(new BusinessAccountPage());
  delete early;
  // Waits past the moment the entrance would have started. A timer that outlived the page would
  // fire here, on a deleted object.
  QTest::qWait(BusinessAccountPage::kEntranceDelayMs + 50);

  // Gone while the profile is on its way: the reply changes nothing.
  devserver::Fault slow;
  slow.delayMs = 200;
  _env->server.server().setFault("/api/users/profile", slow);
  const int before = _env->server.server().requestCount("/api/users/profile");
  auto* page = _window->host(new BusinessAccountPage());
  // Waits until the request has arrived. With the answer held back for 200 ms, the delete below
  // falls between the two.
  QTRY_COMPARE(_env->server.server().requestCount("/api/users/profile"), before + 1);
  delete page;
  // Longer than the 200 ms delay, so the late answer comes in while the test is still watching.
  QTest::qWait(300);
}

void TestAccountPage::sheetsStandUnderTheirTitles_data() {
  QTest::addColumn<QString>("sheet");
  QTest::addColumn<QString>("first");
  QTest::newRow("join group") << "join_group_sheet"
                              << "field_input";
  QTest::newRow("change password") << "change_password_sheet"
                                   << "password_current";
  QTest::newRow("option sheet") << "settings_option_sheet"
                                << "settings_option";
}

// In the shell's tall sheet panel a form stays under its title as drawn: the first field a few
// lines below the title, not spread down the panel.
void TestAccountPage::sheetsStandUnderTheirTitles() {
  QFETCH(QString, sheet);
  QFETCH(QString, first);
  BusinessAccountPage* page = openAccount();
  // The shell's panel beside the page, as tall as the window.
  std::unique_ptr<QWidget> panel(QuillonBottomSheet::buildDesktopPanelHost(false, 560));
  // The height leaves plenty of empty room below a short form, which is what would let a wrong
  // layout spread it out.
  panel->resize(560, 900);
  panel->show();
  if (sheet == "join_group_sheet") {
    page->_showJoinGroupModal(true);
  } else if (sheet == "change_password_sheet") {
    page->_showChangePasswordModal(page, true);
  } else {
    settings_sheets::showOptions(
        page, true, [](const QString&) {},
        {QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")},
        QStringLiteral("System"), QStringLiteral("Theme"));
  }
  const auto entries = TellumoDesktopSheetStackController::instance().entries();
  QCOMPARE(entries.size(), 1);
  QWidget* content = entries.first()->content;
  QCOMPARE(content->objectName(), sheet);
  auto* field = content->findChild<QWidget*>(first);
  QVERIFY(field);
  QTRY_VERIFY(field->isVisible());
  // Delivers layout requests that are still queued, so the position is measured after the layout
  // has settled.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // The content must sit in the panel built above and not in a window of its own.
  QCOMPARE(content->window(), panel.get());
  // mapTo() gives the field's top edge measured from the content's top edge, so the place of the
  // panel on screen plays no part.
  QTRY_VERIFY2(field->mapTo(content, QPoint(0, 0)).y() < 150,
               qPrintable(QString::number(field->mapTo(content, QPoint(0, 0)).y())));
}

// The class has Q_OBJECT in a .cpp file, so moc's output has to be included in this same file,
// after the class.
TELLUMO_TEST_MAIN(TestAccountPage)
#include "test_account_page.moc"
