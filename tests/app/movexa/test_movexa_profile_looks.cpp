// How the driver's profile and account settings sheets look, in both themes: the three steps of
// the profile edit and its list, date and source sheets, the profile photo sheet, the account
// settings sheet and every sheet it opens. The PNGs are kept under the build folder for a person
// to look at.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_modal.h"
#include "modules/movexa/pages/movexa_account_page/security/account_settings_modal.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "movexa_test_support.h"
#include "shared/widgets/quillon_tap.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::test;

// Walks through the driver's sheets once per theme and keeps a picture of each stage. everySheet()
// opens a sheet, waits until it is on top and calls shoot(), which saves the window and checks
// that the top panel is not blank. The sheets stack on one page, so the order matters: a sub-sheet
// is closed before the next one opens, and closeAll() clears the stack between the profile edit,
// the photo sheet and the settings.
class TestMovexaProfileLooks final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  std::unique_ptr<app::MovexaAccountPage> _page;
  QTemporaryDir _pictures;
  QString _theme;
  // The theme's plain background, black or white, against which shoot() measures how much has been
  // drawn.
  QColor _ground;

  // Shoots the window and checks that the top sheet (or `part`) carries drawing.
  void shoot(const QString& name, QWidget* part = nullptr, double least = 0.02) {
    const QString folder =
        qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/screenshots/movexa_profile";
    QDir().mkpath(folder);
    // Gives layout and painting time to settle before the window is grabbed.
    QTest::qWait(60);
    QApplication::processEvents();
    const QImage shot = _page->grab().toImage();
    // Saved before the check, so a picture that fails it can still be looked at. The theme in the
    // name keeps the two rows from overwriting each other.
    shot.save(folder + "/" + name + "_" + _theme + ".png");
    if (!part) {
      const QList<app::SideSheetRoute*> open = app::SideSheetRoute::openSheets();
      QVERIFY(!open.isEmpty());
      part = open.last()->panel();
    }
    // The picture is of the whole page, so the part's rectangle is moved into page coordinates
    // first.
    const QRect area(part->mapTo(_page.get(), QPoint(0, 0)), part->size());
    QVERIFY2(inkShare(shot, area, _ground) > least, qPrintable(name));
  }

  // Closing takes a moment, so this waits for the count to reach zero; otherwise the next sheet
  // could open over one that is still leaving.
  void closeAll() {
    for (app::SideSheetRoute* s : app::SideSheetRoute::openSheets()) s->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);
  }

 private slots:
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    _env->plugins.setLocalAuthSupported(true);
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::accountsheet::setEntranceScaleForTesting(0);
    app::bottomSheetOpenNotifier().setValue(false);
  }
  void cleanup() {
    // A test that failed midway may leave sheets open. They are deleted outright, without waiting
    // for a close, and before the page they were opened on.
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
    _page.reset();
    app::accountsheet::setEntranceScaleForTesting(1);
    _env.reset();
  }

  void everySheet_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }
  void everySheet() {
    QFETCH(bool, dark);
    _theme = dark ? "dark" : "light";
    // Has to match the palette set on the page below, or the bare background would itself count as
    // drawing.
    _ground = dark ? Qt::black : Qt::white;
    (void)app::AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    _page = std::make_unique<app::MovexaAccountPage>();
    _page->setPalette(looksPalette(dark));
    _page->resize(1280, 900);
    _page->show();
    // The tab's sections are built: a sheet opened before would sit below them in this window.
    QTRY_VERIFY_WITH_TIMEOUT(!_page->isLoading() && _page->accountMap() &&
                                 _page->findChild<QWidget*>("account_row_edit"),
                             20000);

    (void)_page->_showProfileEditModal();
    auto* edit = topSheet<app::ProfileEditModal>("profile_edit_sheet");
    QTRY_VERIFY(edit = topSheet<app::ProfileEditModal>("profile_edit_sheet"));
    shoot("edit_personal");
    // The current step's dot is the wide one.
    QCOMPARE(edit->findChild<QWidget*>("step_dot_current")->size(), QSize(24, 8));
    // The primary button lies inside the sheet's panel.
    QWidget* next = edit->findChild<QWidget*>("profile_next");
    QWidget* panel = app::SideSheetRoute::openSheets().last()->panel();
    // The button's rectangle is mapped into the panel's coordinates and has to fit completely, so
    // a button cut off at the edge fails.
    QVERIFY(QRect(QPoint(0, 0), panel->size())
                .contains(QRect(next->mapTo(panel, QPoint(0, 0)), next->size())));
    click(edit->findChild<QWidget*>("profile_prefix"));
    waitForTopSheet("prefix_sheet");
    shoot("prefix_list");
    closeTopSheet();
    click(edit->findChild<QWidget*>("profile_date"));
    waitForTopSheet("date_sheet");
    shoot("date_wheels");
    closeTopSheet();
    // The country button and the next step belong to the edit sheet, so it has to be on top again
    // before the clicks go on.
    QTRY_VERIFY(topSheet<app::ProfileEditModal>("profile_edit_sheet"));
    click(edit->findChild<QWidget*>("profile_next"));
    shoot("edit_address");
    click(edit->findChild<QWidget*>("profile_country"));
    waitForTopSheet("country_sheet");
    shoot("country_list");
    closeTopSheet();
    QTRY_VERIFY(topSheet<app::ProfileEditModal>("profile_edit_sheet"));
    click(edit->findChild<QWidget*>("profile_next"));
    // One slot with a photo, one that failed, two empty.
    const QString photo = _pictures.filePath("licence.png");
    QImage picture(400, 260, QImage::Format_RGB32);
    picture.fill(QColor(0x1E, 0x88, 0xE5));
    QVERIFY(picture.save(photo, "PNG"));
    _env->plugins.queueOpenFile(photo);
    QWidget* slot = edit->findChild<QWidget*>("document_slot_front_id");
    click(slot->findChild<app::QuillonTap*>());
    QWidget* chooser = waitForTopSheet("document_source_sheet");
    shoot("document_source");
    click(chooser->findChild<QWidget*>("source_gallery"));
    // Waits for the first upload to succeed before the fault is set. The fault hits one request,
    // and set any earlier it could strike this photo instead of the licence.
    QTRY_VERIFY_WITH_TIMEOUT(edit->fields().documentUrls[0].has_value(), 20000);
    _env->server.server().setFault("/api/documents/upload-document",
                                   devserver::Fault{.status = 500, .times = 1});
    _env->plugins.queueOpenFile(photo);
    click(edit->findChild<QWidget*>("document_slot_back_license")->findChild<app::QuillonTap*>());
    click(waitForTopSheet("document_source_sheet")->findChild<QWidget*>("source_gallery"));
    QTRY_VERIFY_WITH_TIMEOUT(edit->uploadFailed(app::profile_edit::DocumentSlot::licenseBack),
                             20000);
    // shoot() takes the last open sheet, so the chooser must be gone for the picture to show the
    // documents step.
    QTRY_VERIFY(!topSheet<QWidget>("document_source_sheet"));
    shoot("edit_documents");
    closeAll();

    _page->_showProfileImageModal();
    waitForTopSheet("profile_image_sheet");
    shoot("profile_photo");
    closeAll();

    (void)_page->_showSettingsModal();
    app::AccountSettingsModal* settings = nullptr;
    // Waits for the settings' own loads as well, so the picture shows their values and not a
    // loading state. The pointer is assigned first, and a null one ends the condition before
    // loadsPending() is called.
    QTRY_VERIFY_WITH_TIMEOUT(
        (settings = topSheet<app::AccountSettingsModal>("account_settings_sheet")) &&
            settings->loadsPending() == 0,
        20000);
    shoot("account_settings");
    (void)settings->_showFreeWaitingTimeSelector();
    // The sheets from here on open over the settings sheet, which stays open until closeAll(), so
    // `settings` can be used throughout.
    waitForTopSheet("free_time_sheet");
    shoot("free_waiting_time");
    closeTopSheet();
    (void)settings->_showWaitingRateSelector();
    waitForTopSheet("rate_sheet");
    shoot("waiting_rate");
    closeTopSheet();
    (void)settings->_showAiRadiusSelector();
    waitForTopSheet("radius_sheet");
    shoot("search_radius");
    closeTopSheet();
    (void)settings->_showChangePasswordModal();
    QWidget* password = waitForTopSheet("change_password_sheet");
    // Submitted with nothing typed, so the picture shows how the sheet answers an empty form.
    click(password->findChild<QWidget*>("password_submit"));
    shoot("change_password");
    closeTopSheet();
    (void)settings->_show2FAModal();
    waitForTopSheet("two_factor_sheet");
    shoot("two_factor");
    closeTopSheet();
    (void)settings->_showLoginHistoryModal();
    waitForTopSheet("login_history_sheet");
    shoot("login_history");
    closeTopSheet();
    (void)settings->_showDeleteAccountConfirmation();
    waitForTopSheet("delete_account_sheet");
    shoot("delete_account");
    closeAll();
  }
};

TELLUMO_TEST_MAIN(TestMovexaProfileLooks)
#include "test_movexa_profile_looks.moc"
