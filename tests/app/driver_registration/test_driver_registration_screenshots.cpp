// Pictures of the driver registration in both themes, kept in the build folder for a person
// to look at: pages 1, 7 (its three US cards and the local card), 8, 9 and 10, and the legal
// sheets. Each is checked for what must be on it, so a blank or wrongly coloured screen fails.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include "support/test_main.h"

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step10_success.h"
#include "auth/pages/driver_registration/driver_step1_personal_info.h"
#include "auth/pages/driver_registration/driver_step7_consent.h"
#include "auth/pages/driver_registration/driver_step8_company.h"
#include "auth/pages/driver_registration/driver_step9_verification.h"
#include "auth/pages/driver_registration/legal_info_bottom_sheet.h"
#include "config/api_config.h"
#include "driver_test_support.h"
#include "shared/services/network_access.h"
#include "shared/services/preference_store.h"
#include "shared/theme/theme_context.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"
#include "support/devserver_fixture.h"
#include "support/fake_plugin_host.h"
#include "support/image_checks.h"
#include "support/task_wait.h"
#include "support/test_config.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace td = tellumo::test::driver;
using P = DriverStep1PersonalInfo::Field;
using C = DriverStep8Company::Field;

namespace {

// Callers can save straight to the returned path, because the folder is made on the way. With
// TELLUMO_BUILD_DIR unset the pictures go under the system's temporary folder.
QString driverShotPath(const QString& name) {
  const QString dir = qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath()) +
                      QStringLiteral("/screenshots/driver_registration");
  // The result is not looked at here: a folder that cannot be made shows up as a failed save,
  // which the callers verify.
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}


// The mean lightness of the clearly inked pixels of `area`: text on a dark page is light.
int driverInkLightness(const QImage& image, QRect area, const QColor& background) {
  // Clipping keeps pixelColor() inside the image. An area wholly outside becomes empty, the loops
  // do not run and the fallback below answers.
  area = area.intersected(image.rect());
  qint64 sum = 0;
  int count = 0;
  // Every second pixel in both directions is read, about a quarter of the area, which is enough
  // for a mean.
  for (int y = area.top(); y <= area.bottom(); y += 2) {
    for (int x = area.left(); x <= area.right(); x += 2) {
      const QColor c = image.pixelColor(x, y);
      // Lightness runs from 0 to 255. On a ground of 255 a pixel of 194 counts and one of 195 does
      // not, so faint edges and light borders stay out of the mean.
      if (std::abs(c.lightness() - background.lightness()) > 60) {
        sum += c.lightness();
        ++count;
      }
    }
  }
  // With no inked pixel the ground's own lightness comes back. This avoids a division by zero, and
  // a blank light page then fails the "below 128" check of shoot().
  return count ? static_cast<int>(sum / count) : background.lightness();
}

// Only the country differs between cases. The names matter on page 9, where the typed signature
// "lena vogel" has to match them.
DriverRecord screenshotRecord(const char* country) {
  DriverRecord record = driver_record::create();
  Json& r = *record;
  r["firstName"] = "Lena";
  r["lastName"] = "Vogel";
  r["email"] = "lena.vogel@mail.com";
  r["username"] = "lena_vogel";
  r["password"] = "secret1";
  r["country"] = country;
  return record;
}

}  // namespace

// Each case opens a themed window, brings one page into the wanted state and hands it to shoot()
// or shootSheet(). The server and its configuration live for the whole class; host, preferences
// and window are renewed per case.
class TestDriverRegistrationScreenshots final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::DevServerFixture> _server;
  std::unique_ptr<tt::TestConfig> _config;
  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<td::ScopedWindow> _window;

  // The theme is painted before the caller builds its page on the returned widget. The pointer
  // holds until the next open() or cleanup(), which replace or drop the window.
  QWidget* open(bool dark, QSize size = {1100, 1000}) {
    _window = std::make_unique<td::ScopedWindow>(size);
    td::paintTheme(_window->widget(), dark);
    return _window->widget();
  }

  // Saves the window and the page's whole scrolling column, and checks the window: ground
  // in the theme's colour, and the page's texts and controls inked in its foreground.
  void shoot(QWidget* page, const QString& name, bool dark, double minimumInk = 0.015) {
    // Runs the event loop for a moment so that layout and pending paints are done before the
    // window is grabbed.
    QTest::qWait(200);
    const QColor bg = td::driverGround(dark);
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    const QImage shot = _window->widget()->grab().toImage();
    QVERIFY(shot.save(driverShotPath(name + "_" + theme)));
    // The window shows only what fits. The scroll area's inner widget is grabbed as a whole,
    // including what lies below the visible part; a page without a scroll area gets the first
    // picture only.
    if (auto* scroll = page->findChild<QScrollArea*>()) {
      QVERIFY(scroll->widget()->grab().toImage().save(driverShotPath(name + "_full_" + theme)));
    }
    // The colour is compared exactly, two pixels in from the bottom left corner, so a window left
    // in the other theme's ground fails here.
    QCOMPARE(shot.pixelColor(2, shot.height() - 2).rgb(), bg.rgb());
    // The left edge: a long page's scroll bar stands at the right one.
    QCOMPARE(shot.pixelColor(2, 2).rgb(), bg.rgb());
    const double ink = tt::inkShare(shot, shot.rect(), bg);
    // A failed check returns from this helper only, but Qt Test still marks the running case as
    // failed.
    QVERIFY2(ink > minimumInk, qPrintable(QString("%1 ink %2").arg(name).arg(ink)));
    const int lightness = driverInkLightness(shot, shot.rect(), bg);
    // 128 splits the lightness scale: dark pages need a mean above it, light pages one below it.
    // This catches dark text left on a dark page, which the ink share alone could accept.
    QVERIFY2(dark ? lightness > 128 : lightness < 128,
             qPrintable(QString("%1 ink lightness %2").arg(name).arg(lightness)));
  }

  // The topmost sheet: its own ground, and ink in its foreground.
  void shootSheet(const QString& contentName, const QString& name, bool dark) {
    QTRY_VERIFY(td::openSheet(contentName));
    QTest::qWait(200);
    // Looked up again after the wait rather than held across it, since events run in between.
    QWidget* content = td::openSheet(contentName);
    const QImage shot = _window->widget()->grab().toImage();
    QVERIFY(shot.save(driverShotPath(name + (dark ? "_dark" : "_light"))));
    // The picture covers the whole window, so the sheet's corner is converted to window
    // coordinates before its area is measured.
    const QRect area(content->mapTo(_window->widget(), QPoint(0, 0)), content->size());
    QVERIFY(area.width() > 250 && area.height() > 150);
    // The sheet's ground is sampled just inside its top right corner, and ink is then measured
    // against that sample. The size check above makes sure the sheet is not collapsed before this
    // is read.
    const QColor panel = shot.pixelColor(area.right() - 2, area.top() + 2);
    QCOMPARE(panel.lightness() < 128, dark);
    QVERIFY(tt::inkShare(shot, area, panel) > 0.01);
    const int lightness = driverInkLightness(shot, area, panel);
    QVERIFY2(dark ? lightness > 128 : lightness < 128, qPrintable(QString::number(lightness)));
  }

 private slots:
  void initTestCase() {
    _server = std::make_unique<tt::DevServerFixture>();
    QVERIFY(_server->isRunning());
    _config = std::make_unique<tt::TestConfig>(_server->baseUrl());
  }
  void cleanupTestCase() {
    // Kept connections are dropped while the server still exists; then the configuration made from
    // its address goes, and the server last.
    backendNetwork().clearConnectionCache();
    _config.reset();
    _server.reset();
  }
  // Every case: the stand-in, fresh preferences, no sheet or banner, still animations.
  void init() {
    ApiConfig::setBaseUrlForTesting(_server->baseUrl());
    _host = std::make_unique<tt::FakePluginHost>();
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    // The entrance animations are nearly instant, but the confetti runs for 4000 ms so that
    // emailCode() can picture it in flight.
    DriverRegistrationTimings timings;
    timings.debounceMs = 20;
    timings.scaleDelayMs = timings.checkDelayMs = timings.confettiDelayMs = 0;
    timings.scaleMs = timings.checkMs = 20;
    timings.confettiMs = 4000;
    DriverRegistrationTimings::setForTesting(timings);
    SideSheetRoute::setAnimationScaleForTesting(0);
    TopNotification::resetForTesting();
  }
  void cleanup() {
    for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) sheet->closeWith(Json());
    QTest::qWait(20);
    _window.reset();
    // Objects given to deleteLater() die only when this event is delivered. Flushing it here
    // destroys them before the host is reset and the preference folder is unset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    ApiConfig::resetForTesting();
  }

  // Shared by the cases that differ only in theme. Because the name ends in _data, Qt Test does
  // not run it as a case.
  void theme_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }

  void personalData_data() { theme_data(); }
  void personalData() {
    QFETCH(bool, dark);
    QWidget* window = open(dark, {1100, 1500});
    auto* page = new DriverStep1PersonalInfo(
        driver_record::create(), [] {}, window);
    _window->show(page);
    td::typeInto(page->input(P::FirstName), "Lena");
    td::typeInto(page->input(P::LastName), "Vogel");
    page->input(P::Birthdate)->setText("04/12/1991");
    td::typeInto(page->input(P::Email), "lena.vogel@mail.com");
    td::typeInto(page->input(P::Phone), "5551234567");
    td::typeInto(page->input(P::Username), "lena_vogel");
    td::typeInto(page->input(P::Password), "secret1");
    td::typeInto(page->input(P::Street), "Lindenallee");
    td::typeInto(page->input(P::StreetNumber), "12");
    // Both status lines depend on the debounce and on a server reply, so they are polled rather
    // than read once.
    QTRY_COMPARE(page->emailStatus(), QString("✓ Email is available"));
    QTRY_COMPARE(page->usernameStatus(), QString("✓ Username is available"));
    // Continue marks what is missing: the confirmation, ZIP, city and country.
    QVERIFY(tt::waitForTask(page->pressContinue()));
    QVERIFY(page->hasError(P::Confirm) && page->hasError(P::Country));
    shoot(page, "page1_personal_data", dark);
  }

  void taxCards_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("card");
    for (bool dark : {false, true}) {
      for (const char* card : {"start", "in_progress", "completed", "local"}) {
        QTest::addRow("%s %s", card, dark ? "dark" : "light") << dark << QString(card);
      }
    }
  }
  void taxCards() {
    QFETCH(bool, dark);
    QFETCH(QString, card);
    QWidget* window = open(dark, {1100, 1250});
    // The country separates the local card from the three US cards; the keys set below then
    // separate those three from each other.
    DriverRecord record = screenshotRecord(card == "local" ? "Germany" : "United States");
    // An account and a form address without a status make the form "in progress". The "completed"
    // row sets the status alone, and "start" sets none of these keys.
    if (card == "in_progress") {
      (*record)["stripeAccountId"] = "acct_1";
      (*record)["taxFormUrl"] = "http://127.0.0.1:3006/stand-in/tax-form/x";
    }
    if (card == "completed") (*record)["taxFormStatus"] = "completed";
    if (card != "start") (*record)["agreeTerms"] = true;
    auto* page = new DriverStep7Consent(
        record, [] {}, [] {}, window);
    _window->show(page);
    // Proves that the record led to the intended card before it is pictured; a wrong card could
    // pass the colour checks.
    QVERIFY(page->findChild<QWidget*>("tax_card_" + card));
    shoot(page, "page7_tax_" + card, dark);
  }

  void company_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("single");
    for (bool dark : {false, true}) {
      QTest::addRow("company %s", dark ? "dark" : "light") << dark << false;
      QTest::addRow("single %s", dark ? "dark" : "light") << dark << true;
    }
  }
  void company() {
    QFETCH(bool, dark);
    QFETCH(bool, single);
    QWidget* window = open(dark, {1100, 1700});
    auto* page = new DriverStep8Company(
        screenshotRecord("United States"), [] {}, [] {}, window);
    _window->show(page);
    if (single) {
      QTest::mouseClick(page->singleDriverTile(), Qt::LeftButton);
    } else {
      td::typeInto(page->input(C::Usdot), "1234567");
      td::typeInto(page->input(C::Mc), "123456");
      page->input(C::CompanyName)->setText("Vogel Freight LLC");
      td::typeInto(page->input(C::CompanyPhone), "5551234567");
      td::press(page->continueButton());
      // The number was typed, yet an error is expected on it after Continue, so this picture shows
      // the form in its error state.
      QVERIFY(page->hasError(C::Usdot));
    }
    shoot(page, single ? "page8_single_driver" : "page8_company", dark);
  }

  void signature_data() { theme_data(); }
  void signature() {
    QFETCH(bool, dark);
    QWidget* window = open(dark, {1100, 1600});
    auto* page = new DriverStep9Verification(
        screenshotRecord("Germany"), [] {}, window);
    _window->show(page);
    // The signature matches the record despite its lower case and the terms are switched on, so
    // the missing privacy agreement is the one error to show.
    td::typeInto(page->signatureField(), "lena vogel");
    QTest::mouseClick(page->termsSwitch(), Qt::LeftButton);
    QVERIFY(tt::waitForTask(page->pressSubmit()));
    QVERIFY(page->hasPrivacyError());
    // Removes any banner, so that the ink measured belongs to the page.
    TopNotification::resetForTesting();
    shoot(page, "page9_signature", dark);
  }

  void emailCode_data() { theme_data(); }
  void emailCode() {
    QFETCH(bool, dark);
    QWidget* window = open(dark, {1100, 1300});
    auto* page = new DriverStep10Success(screenshotRecord("Germany"), window);
    _window->show(page);
    // Boxes 0 to 4 receive 2 to 6. Three boxes stay empty, so the code is incomplete, and the
    // sixth gets the focus for the picture.
    for (int i = 0; i < 5; ++i) page->codeBox(i)->setText(QString::number(i + 2));
    page->codeBox(5)->editor()->setFocus();
    QTRY_COMPARE(page->checkValue(), 1.0);
    // Waits until the confetti is more than a quarter through its run, so that it is spread over
    // the page when the picture is taken.
    QTRY_VERIFY(page->confettiValue() > 0.25);
    shoot(page, "page10_email_code", dark);
  }

  void legalSheets_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("row");  // -1: the menu
    QTest::addColumn<QString>("content");
    for (bool dark : {false, true}) {
      const char* theme = dark ? "dark" : "light";
      QTest::addRow("menu %s", theme) << dark << -1 << "legal_menu_sheet";
      QTest::addRow("terms %s", theme) << dark << 0 << "legal_document_sheet";
      QTest::addRow("privacy %s", theme) << dark << 1 << "legal_document_sheet";
      QTest::addRow("agreement %s", theme) << dark << 2 << "legal_document_sheet";
      QTest::addRow("contact %s", theme) << dark << 3 << "legal_contact_sheet";
    }
  }
  void legalSheets() {
    QFETCH(bool, dark);
    QFETCH(int, row);
    QFETCH(QString, content);
    QWidget* window = open(dark, {1400, 900});
    auto* page = new DriverStep9Verification(
        screenshotRecord("Germany"), [] {}, window);
    _window->show(page);
    td::press(page->legalButton());
    QTRY_VERIFY(td::openSheet("legal_menu_sheet"));
    // Indexed by the same number as the menu's rows, so this order must follow the menu.
    static const char* names[] = {"terms", "privacy", "agreement", "contact"};
    QString name = QStringLiteral("legal_menu");
    if (row >= 0) {
      const QList<QuillonTap*> rows =
          td::openSheet("legal_menu_sheet")->findChildren<QuillonTap*>("legal_row");
      // Checked before at(row), which must not be given an index outside the list.
      QCOMPARE(rows.size(), 4);
      QTest::mouseClick(rows.at(row), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
      name = QStringLiteral("legal_") + names[row];
      // The chosen sheet opens above the menu, which stays open beneath it, hence two.
      QTRY_COMPARE(SideSheetRoute::openSheets().size(), 2);
    }
    // Three rows share the content name "legal_document_sheet", so the file name is passed
    // separately to keep their pictures apart.
    shootSheet(content, name, dark);
    if (row >= 0) {
      // Closing the document shows the menu again.
      td::press(td::openSheet(content)->findChild<QuillonButton*>("close_button"));
      QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
      QVERIFY(td::openSheet("legal_menu_sheet"));
    }
  }
};

// A Q_OBJECT class defined in a .cpp file needs its generated moc code included after the class,
// as the next line does.
TELLUMO_TEST_MAIN(TestDriverRegistrationScreenshots)
#include "test_driver_registration_screenshots.moc"
