// The profile photo sheet over the stand-in on loopback: its options, a photo picked through the
// file dialog, scaled and uploaded for real, its removal, their failures, and the Account tab's
// reload of the driver's record, statistics and group afterwards.
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_image_modal.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "movexa_test_support.h"
#include "shared/services/console_log.h"
#include "support/log_capture.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

// Runs the photo sheet and the Account tab together as real widgets against a local server, one
// fresh environment per case. init() signs the driver in, openPage() waits for the loaded page,
// and openSheet() opens the sheet through the page's own handler. A picture or a cancelled dialog
// is queued before the gallery button is clicked, and a server fault is set before the request it
// should hit. Results are then read in three places: the top notification, the page's account map,
// and the server's stored state and request counts.
class TestMovexaProfilePhoto final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  // Declared after _env and reset before it in cleanup(), so the page is gone while the
  // environment it loads from still stands.
  std::unique_ptr<app::MovexaAccountPage> _page;
  // Lives as long as the test object, so the picture written once in initTestCase() serves all
  // upload cases.
  QTemporaryDir _pictures;
  QString _png;
  // The handler init() replaced; cleanup() puts it back, which keeps the capture within one case.
  QtMessageHandler _previousHandler = nullptr;

  // Valid between init() and cleanup() alone, because _env is empty outside them.
  ds::DevServer& server() { return _env->server.server(); }

  // A wait that runs out returns from this helper and not from the calling case: the failure is
  // recorded, but the case's next lines still run.
  void openPage() {
    _page = std::make_unique<app::MovexaAccountPage>();
    _page->resize(1100, 950);
    _page->show();
    // The map is behind a pointer, so this wait also covers the cases, which dereference
    // accountMap() without checking it.
    QTRY_VERIFY_WITH_TIMEOUT(
        !_page->isLoading() && _page->accountMap() && _page->findChild<QWidget*>("account_avatar"),
        20000);
    // The groups load has answered: the page knows the demo driver's group.
    QTRY_VERIFY_WITH_TIMEOUT(!_page->groups().empty(), 20000);
  }

  // Returns null when no sheet appears within 20 seconds, so callers check the result before using
  // it.
  app::ProfileImageUploadModal* openSheet() {
    _page->_showProfileImageModal();
    app::ProfileImageUploadModal* sheet = nullptr;
    // The QTRY macros contain a bare return, which would not compile in a function returning a
    // pointer; the lambda gives them a void body. The single "=" in the condition is an
    // assignment, repeated at each poll until the sheet is found.
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(
          sheet = topSheet<app::ProfileImageUploadModal>("profile_image_sheet"), 20000);
    }();
    return sheet;
  }

 private slots:
  void initTestCase() {
    // The extension is in capitals to take the upload through the lower-casing of file extensions
    // as well.
    _png = _pictures.filePath("Me.PNG");
    // Both sides are longer than 512, so the picture cannot pass through unscaled.
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(QColor(0xE5, 0x39, 0x35));
    QVERIFY(picture.save(_png, "PNG"));
  }

  // A signed-in demo driver on the Account tab; console lines are kept for the case.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    // Signing in comes before any page is made, since the page loads the signed-in driver's data.
    _env->signIn();
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::accountsheet::setEntranceScaleForTesting(0);
    // The notifier is shared by the whole process. Starting from false is what lets
    // optionsFollowTheStoredPhoto() tell that the sheet left it alone.
    app::bottomSheetOpenNotifier().setValue(false);
    // Cleared before the handler goes in, so no line of an earlier case can satisfy or spoil a
    // check here.
    capturedLogLines().clear();
    _previousHandler = qInstallMessageHandler(captureLogLine);
  }
  void cleanup() {
    qInstallMessageHandler(_previousHandler);
    _page.reset();
    app::accountsheet::setEntranceScaleForTesting(1);
    _env.reset();
  }

  void optionsFollowTheStoredPhoto() {
    openPage();
    app::ProfileImageUploadModal* sheet = openSheet();
    QVERIFY(sheet);
    // The demo driver has no photo: no Remove. The frame's flag is not touched.
    QVERIFY(sheet->findChild<QWidget*>("photo_camera"));
    QVERIFY(sheet->findChild<QWidget*>("photo_gallery"));
    QVERIFY(!sheet->findChild<QWidget*>("photo_remove"));
    QVERIFY(!app::bottomSheetOpenNotifier().value());
    QVERIFY(!_page->isHeaderHidden());
    click(sheet->findChild<QWidget*>("photo_cancel"));
    // The first sheet must be gone before the next openSheet(), which would otherwise be able to
    // find the old one.
    QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 0, 20000);
    (*_page->accountMap())["profileImage"] = "/uploads/profile-images/x.jpg";
    // Only the page's map was given an address, not the server's record, so a Remove button here
    // shows that the options come from the map when the sheet is opened.
    sheet = openSheet();
    QVERIFY(sheet->findChild<QWidget*>("photo_remove"));
  }

  void anUploadedPhotoReloadsTheDriver() {
    openPage();
    // The counter is shared and keeps its value between cases, so only the difference to this
    // reading is checked.
    const int refreshes = app::refreshUserDataNotifier().value();
    // The earnings merge lands after the page has shown: its pending payout is what must stay.
    QTRY_COMPARE_WITH_TIMEOUT((*_page->accountMap())["pendingPayout"], Json(412.75), 20000);
    // A copy, not a reference: the reload rebuilds the map, and the old pending payout is compared
    // with the new one below.
    const Json before = *_page->accountMap();
    app::ProfileImageUploadModal* sheet = openSheet();
    QVERIFY(sheet);
    _env->plugins.queueOpenFile(_png);
    clickChild(sheet, "photo_gallery");
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Profile image updated successfully!"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 0, 20000);
    // Read from the server's record and not from the page, which proves that the photo was stored
    // and not merely shown.
    const std::string address = demoDriverMember(server(), "profile").value("profile_image", "");
    // rfind with position 0 is a prefix test. 2001 is the demo driver's user_id; what follows the
    // dash is left open.
    QVERIFY2(address.rfind("/uploads/profile-images/2001-", 0) == 0, address.c_str());
    // The photo went out as a PNG of at most 512 x 512.
    const std::string path = address.substr(strlen("/uploads/"));
    // Uploads are keyed by the address without "/uploads/", as in "profile-images/2001-...". The
    // lambda returns a copy, so the upload can be read after withState() has ended; at() throws if
    // the key is missing.
    const auto upload =
        server().withState([&path](ds::DevState& state) { return state.accountUploads.at(path); });
    QCOMPARE(upload.contentType, std::string("image/png"));
    const QImage sent = QImage::fromData(QByteArray::fromStdString(upload.bytes));
    // The longer side sets the scale: 512 / 1600 = 0.32, and 1000 x 0.32 = 320, so the proportions
    // are kept.
    QCOMPARE(sent.size(), QSize(512, 320));
    // Exactly one more: a second announcement for the same upload would fail here.
    QCOMPARE(app::refreshUserDataNotifier().value(), refreshes + 1);
    // The reload builds the map again from the driver's record: name, address and group stay,
    // the statistics come in and the wallet's pending payout keeps its value.
    QTRY_COMPARE_WITH_TIMEOUT((*_page->accountMap())["stats"].value("rating", Json()), Json(4.8),
                              20000);
    // Taken after the statistics have arrived, so the checks below read one settled state.
    const Json map = *_page->accountMap();
    QCOMPARE(map["profileImage"], Json(address));
    QCOMPARE(map["profile_image"], Json(address));
    QCOMPARE(map["firstName"], Json("Jonas"));
    QCOMPARE(map["userId"], Json("demo.driver"));
    QCOMPARE(map["address"]["street"], Json("Prinsengracht 263"));
    QCOMPARE(map["totalDeliveries"], Json(868));
    // Waited for separately, because the payout is merged by a different load than the statistics
    // and may come later.
    QTRY_COMPARE_WITH_TIMEOUT((*_page->accountMap())["pendingPayout"], before["pendingPayout"],
                              20000);
    QTRY_VERIFY_WITH_TIMEOUT(!_page->groups().empty(), 20000);
    QVERIFY(!_page->isLoading());
    // The record carries bank details; none of it reaches the console.
    for (const QString& line : capturedLogLines()) {
      QVERIFY2(!line.contains("NL91ABNA0417164300"), qPrintable(line));
    }
  }

  void uploadFailuresKeepTheSheet_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<QString>("banner");
    // A status of 0 asks for no error status, so this refusal arrives as an ordinary 200 and must
    // be recognised by its body.
    QTest::addRow("200 refused") << 0 << R"({"success":false})" << false
                                 << "Failed to upload image: Exception: Upload failed";
    QTest::addRow("server error") << 500 << "" << false
                                  << "Failed to upload image: Exception: Upload failed";
    QTest::addRow("refused with a message") << 0 << R"({"message":"Too dark"})" << false
                                            << "Failed to upload image: Exception: Too dark";
    // The rest of this message is the parser's or the transport's own wording, so the row holds
    // just the fixed beginning.
    QTest::addRow("cut-off answer") << 0 << "" << true << "Failed to upload image: ";
  }
  void uploadFailuresKeepTheSheet() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, truncate);
    QFETCH(QString, banner);
    ds::Fault fault{.status = status, .truncateBody = truncate, .times = 1};
    // Left unset for an empty column, so the cut-off row shortens the server's real answer and not
    // an empty replacement.
    if (!body.isEmpty()) fault.replaceBody = body.toStdString();
    server().setFault("/api/movexa/profile-image", fault);
    openPage();
    app::ProfileImageUploadModal* sheet = openSheet();
    QVERIFY(sheet);
    _env->plugins.queueOpenFile(_png);
    clickChild(sheet, "photo_gallery");
    QTRY_VERIFY_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting().startsWith(banner),
                             20000);
    // For the cut-off row the text must go on after the fixed beginning, so a bare "Failed to
    // upload image: " fails. For the other rows the second half is already true.
    QVERIFY(app::TopNotification::latestMessageForTesting().size() > banner.size() || !truncate);
    // The notification may show before the busy state ends, so the flag is waited for and not read
    // at once.
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isBusy(), 20000);
    QCOMPARE(openSheetCount(), 1);
    QVERIFY(!sheet->findChild<QWidget*>("photo_busy"));
    // The page keeps its map: no address reached it.
    QVERIFY(!(*_page->accountMap()).contains("profileImage") ||
            (*_page->accountMap())["profileImage"] == Json(""));
  }

  void withoutAUserNameNothingIsSent() {
    openPage();
    // Removed after the page has loaded, so that the upload is the step that misses the name.
    app::PreferenceStore::instance().remove("username");
    app::ProfileImageUploadModal* sheet = openSheet();
    QVERIFY(sheet);
    _env->plugins.queueOpenFile(_png);
    clickChild(sheet, "photo_gallery");
    QTRY_COMPARE_WITH_TIMEOUT(
        app::TopNotification::latestMessageForTesting(),
        QString("Failed to upload image: Exception: Username not found. Please log in again."),
        20000);
    // The failure must come before the network: not one request may have reached the route.
    QCOMPARE(server().requestCount("/api/movexa/profile-image"), 0);
  }

  void noCameraAndACancelledDialog() {
    openPage();
    app::ProfileImageUploadModal* sheet = openSheet();
    QVERIFY(sheet);
    clickChild(sheet, "photo_camera");
    QTRY_VERIFY_WITH_TIMEOUT(
        app::TopNotification::latestMessageForTesting().startsWith("Camera access failed: "),
        20000);
    const QString shown = app::TopNotification::latestMessageForTesting();
    // An empty optional plays a dialog closed without a choice.
    _env->plugins.queueOpenFile(std::nullopt);
    clickChild(sheet, "photo_gallery");
    // There is no event to wait for when nothing should happen, so a fixed pause gives a wrong
    // notification or request time to show up.
    QTest::qWait(100);
    QCOMPARE(app::TopNotification::latestMessageForTesting(), shown);
    QCOMPARE(openSheetCount(), 1);
    QCOMPARE(server().requestCount("/api/movexa/profile-image"), 0);
  }

  void removalClearsThePhoto() {
    // The record is changed before the page opens, so the address reaches the map through the
    // normal load.
    server().withState([](ds::DevState& state) {
      for (Json& driver : state.movexaDrivers) {
        if (driver.value("user_id", Json()) == Json(2001)) {
          driver["profile"]["profile_image"] = "/uploads/profile-images/old.jpg";
        }
      }
    });
    openPage();
    QCOMPARE((*_page->accountMap())["profileImage"], Json("/uploads/profile-images/old.jpg"));
    const int refreshes = app::refreshUserDataNotifier().value();
    app::ProfileImageUploadModal* sheet = openSheet();
    QVERIFY(sheet);
    clickChild(sheet, "photo_remove");
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Profile image removed successfully!"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 0, 20000);
    // The default "x" separates an emptied member from a missing one: without the member this
    // would read "x" and fail.
    QCOMPARE(demoDriverMember(server(), "profile").value("profile_image", "x"), std::string());
    QCOMPARE((*_page->accountMap())["profileImage"], Json(""));
    QCOMPARE((*_page->accountMap())["profile_image"], Json(""));
    QCOMPARE(app::refreshUserDataNotifier().value(), refreshes + 1);
    QTRY_VERIFY_WITH_TIMEOUT((*_page->accountMap()).contains("groupAggregation"), 20000);
  }

  void removalFailures() {
    openPage();
    (*_page->accountMap())["profileImage"] = "/uploads/profile-images/x.jpg";
    app::ProfileImageUploadModal* sheet = openSheet();
    QVERIFY(sheet);
    // The 404's own message must win over the general text, giving "Exception: No photo".
    server().setFault(
        "/api/movexa/profile-image",
        ds::Fault{
            .status = 404, .replaceBody = std::string(R"({"message":"No photo"})"), .times = 1});
    clickChild(sheet, "photo_remove");
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Failed to remove image: Exception: No photo"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isBusy(), 20000);
    // All three keys have to go, as any one left could still name the driver.
    for (const char* key : {"user_id", "userId", "id"}) _page->accountMap()->erase(key);
    clickChild(sheet, "photo_remove");
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Failed to remove image: Exception: User ID not found"),
                              20000);
    // Still the one request from the first attempt; the second stopped at the missing id.
    QCOMPARE(server().requestCount("/api/movexa/profile-image"), 1);
  }

  void aRefusedReloadKeepsTheNewAddress() {
    openPage();
    // Set after openPage(), so that the single fault is kept for the reload.
    server().setFault("/api/driver/user-data/:name",
                      ds::Fault{.replaceBody = std::string(R"({"success":false})"), .times = 1});
    // Calls the page's handler directly, with no sheet or upload, to test the reload on its own.
    _page->_onProfileImageUpdated(QStringLiteral("/uploads/profile-images/new.jpg"));
    QTRY_COMPARE_WITH_TIMEOUT(server().requestCount("/api/driver/user-data/:name"), 1, 20000);
    // The count rises when the request arrives at the server; the page still needs a moment to
    // handle the answer.
    QTest::qWait(100);
    QCOMPARE((*_page->accountMap())["profileImage"], Json("/uploads/profile-images/new.jpg"));
    QVERIFY(!_page->isLoading());
    // The statistics are asked for after the record is accepted, so a refused record must end the
    // chain here.
    QCOMPARE(server().requestCount("/api/delivery-stats"), 0);
  }

  void aSheetClosedDuringTheUpload() {
    openPage();
    // The delay keeps the request open long enough to check the busy state and close the sheet
    // before the answer.
    server().setFault("/api/movexa/profile-image", ds::Fault{.delayMs = 800, .times = 1});
    app::ProfileImageUploadModal* sheet = openSheet();
    QVERIFY(sheet);
    // QPointer turns null when the sheet is destroyed; the plain pointer would dangle after the
    // close.
    QPointer<app::ProfileImageUploadModal> watched(sheet);
    _env->plugins.queueOpenFile(_png);
    clickChild(sheet, "photo_gallery");
    // Closed once the request is on its way.
    QTRY_VERIFY_WITH_TIMEOUT(capturedLogLines().contains("📤 Uploading profile image..."), 20000);
    QVERIFY(sheet->isBusy());
    // Cancel rests while busy; the sheet can still be closed from outside.
    click(sheet->findChild<QWidget*>("photo_cancel"));
    QCOMPARE(openSheetCount(), 1);
    for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) route->closeWith(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!watched, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(server().requestCount("/api/movexa/profile-image"), 1, 20000);
    // Longer than the 800 ms delay, so the late answer has about 400 ms to do harm before the map
    // is checked.
    QTest::qWait(1200);
    // The answer came to no sheet: the page heard nothing.
    QVERIFY((*_page->accountMap())["profileImage"].is_null() ||
            (*_page->accountMap())["profileImage"] == Json(""));
  }
};

// The .moc include below has to stay: Q_OBJECT stands in a .cpp file here, and its generated code
// needs the full class above it.
TELLUMO_TEST_MAIN(TestMovexaProfilePhoto)
#include "test_movexa_profile_photo.moc"
