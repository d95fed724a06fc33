// Pictures of the splash, the onboarding, the four registration pages and their sheets in both
// themes, kept in the build folder for a person to look at; each is checked for what must be on
// it, so a blank or wrongly coloured screen fails.
#include "support/test_main.h"
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "auth/pages/register/register_pager.h"
#include "auth/pages/register/register_picker_sheets.h"
#include "auth/pages/register/register_widgets.h"
#include "auth/pages/register_page.h"
#include "onboarding_page.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/page_indicator.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"
#include "splash_screen.h"
#include "support/fake_plugin_host.h"
#include "support/image_checks.h"

using namespace tellumo::app;
namespace tt = tellumo::test;
using F = RegisterPage::Field;

namespace {

// Names such as "splash_dark" become screenshots/registration/splash_dark.png under
// TELLUMO_BUILD_DIR, or under the temporary folder when that variable is not set. A later run
// overwrites the picture.
QString shotPath(const QString& name) {
  const QString dir = qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath()) +
                      QStringLiteral("/screenshots/registration");
  // QImage::save does not create folders, so the path must exist before the caller saves.
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// The exact colour expected behind the pages. themedWindow paints with it and the corner checks
// compare against it without tolerance.
QColor ground(bool dark) { return dark ? QColor(Qt::black) : QColor(Qt::white); }

using tellumo::test::inkShare;

// The mean lightness of the clearly inked pixels of `area`: text and icons on a dark page must be
// light, and dark on a light one.
int inkLightness(const QImage& image, QRect area, const QColor& background) {
  // Keeps pixelColor inside the image. An area wholly outside becomes empty, the loops do not run
  // and the fallback below is returned.
  area = area.intersected(image.rect());
  qint64 sum = 0;
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Lightness runs from 0 to 255, so on white a pixel counts below 195 and on black above 60.
      // Faint tints and soft glyph edges stay out of the mean.
      if (std::abs(c.lightness() - background.lightness()) > 60) {
        sum += c.lightness();
        ++count;
      }
    }
  }
  // Without ink the background's own lightness comes back: 255 on white and 0 on black. Both fail
  // the callers' comparisons with 128, so a blank area cannot pass as correctly coloured.
  return count ? static_cast<int>(sum / count) : background.lightness();
}

// `w` must be a descendant of `window`, as mapTo demands. The result is used directly as pixel
// coordinates in a grab of that window, which fits a device pixel ratio of 1.
QRect rectIn(const QWidget* w, const QWidget* window) {
  return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The application's root view in miniature: a window in the theme's colours.
std::unique_ptr<QWidget> themedWindow(bool dark, QSize size) {
  auto window = std::make_unique<QWidget>();
  QPalette p = window->palette();
  p.setColor(QPalette::Window, ground(dark));
  p.setColor(QPalette::Base, ground(dark));
  p.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
  p.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
  window->setPalette(p);
  window->setAutoFillBackground(true);
  // With no margins the page reaches the window's edges, so the corner pixels tested later belong
  // to the page and not to a frame around it.
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  window->resize(size);
  return window;
}

// A stand-in logo, a filled bar, so the splash has something to draw.
void writeLogo(const QString& path, const QColor& color) {
  // The bar is 400 x 80 within 440 x 160 pixels. Shown 220 wide, everything halves and the bar
  // becomes 200 x 40, the size that splash() measures.
  QImage logo(440, 160, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  QPainter p(&logo);
  p.fillRect(QRect(20, 40, 400, 80), color);
  // The painter has to let go of the image before it is saved.
  p.end();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QVERIFY returns from this helper alone; the calling slot goes on, though the test is already
  // marked as failed.
  QVERIFY(logo.save(path));
}

}  // namespace

// The slots share one pattern: set the theme, put the page into a themedWindow, wait until it is
// exposed and settled, grab it, save the picture, then measure pixels. Saving comes before the
// pixel checks, so a picture that fails them can still be looked at.
class TestRegistrationScreenshots final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::FakePluginHost> _host;
  // Not reset in cleanup but replaced by the next init, after the preference store has been
  // pointed away from it.
  std::unique_ptr<QTemporaryDir> _prefs;
  // Pages hold this as a raw pointer. The windows are locals of the slots, so they are gone before
  // cleanup resets it.
  std::unique_ptr<AppSettings> _settings;

  // Called before the page is built, so the first paint already has the right colours.
  void useTheme(bool dark) {
    QVERIFY(_settings->setSelectedTheme(dark ? QStringLiteral("Dark") : QStringLiteral("Light")));
  }

  static void fill(RegisterPage* page) {
    page->field(F::Username)->setText("ada.farms");
    page->field(F::FirstName)->setText("Ada");
    page->field(F::LastName)->setText("Lovelace");
    page->field(F::Email)->setText("ada@farms.example");
    page->field(F::Birthdate)->setText("1990-05-17");
    page->field(F::Password)->setText("Secret#2025");
    page->field(F::CompanyName)->setText("Ada Farms and Orchards of the Upper Rhine Valley");
    page->field(F::Description)->setText("Apples, pears and cider");
    page->field(F::Street)->setText("Hauptstrasse");
    page->field(F::HouseNumber)->setText("15a");
    page->field(F::Zip)->setText("79098");
    page->field(F::City)->setText("Freiburg im Breisgau");
    page->field(F::Region)->setText("Baden-Wuerttemberg");
    page->field(F::Website)->setText("https://ada-farms.example");
    // The phone number is typed key by key and so passes through the field's input handling,
    // whereas setText would replace the whole content at once.
    QTest::keyClicks(page->field(F::Phone)->lineEdit(), "7615551234");
  }

 private slots:
  void init() {
    _host = std::make_unique<tt::FakePluginHost>();
    _prefs = std::make_unique<QTemporaryDir>();
    // Must come before AppSettings is built, so that the settings start from an empty folder and
    // not from what an earlier row stored.
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    _settings = std::make_unique<AppSettings>();
    // A debounce of 60 seconds outlasts the slot, so typing in fill() sets off no server check
    // that could change the picture. Pages turn without animation.
    RegisterPage::setTimingsForTesting({.debounceMs = 60000, .checkTimeoutMs = 100, .pageMs = 0});
    SideSheetRoute::setAnimationScaleForTesting(0);
    OnboardingPage::setTimeScaleForTesting(0.05);
    TopNotification::resetForTesting();
  }
  void cleanup() {
    TopNotification::resetForTesting();
    // Carries out pending deleteLater calls now, while the settings and the plugin host still
    // exist for the objects being destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _settings.reset();
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    // These overrides are static and would carry over into the next case. init sets no scale for
    // the splash, so in this class it plays at its full length.
    SplashScreen::setTimeScaleForTesting(1.0);
    SplashScreen::setAssetsDirectoryForTesting({});
    OnboardingPage::setTimeScaleForTesting(1.0);
  }

  // QtTest does not run slots ending in _data as tests of their own; the other _data slots call
  // this one to get the same two rows.
  void theme_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }

  void registerPages_data() { theme_data(); }
  void registerPages() {
    QFETCH(bool, dark);
    useTheme(dark);
    auto window = themedWindow(dark, {900, 1000});
    auto* page = new RegisterPage(nullptr, _settings.get());
    window->layout()->addWidget(page);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    fill(page);
    const QColor bg = ground(dark);
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    for (int i = 0; i < 4; ++i) {
      // The duration is zero, yet the current page is still awaited, because the picture must not
      // show the page before.
      page->pager()->animateToPage(i, 0, QEasingCurve::Linear);
      QTRY_COMPARE(page->currentPage(), i);
      // A toggle, so it is guarded: a second call would take the consent back.
      if (i == 2 && !page->termsAccepted()) page->toggleTerms();
      // Four digits for the four boxes; the last, at index 3, must then show "5".
      if (i == 3) page->codeField()->setText("2025");
      QTest::qWait(250);  // the check box and the boxes have settled
      const QImage shot = window->grab().toImage();
      QVERIFY(shot.save(shotPath(QStringLiteral("register_%1_%2").arg(i + 1).arg(theme))));
      // Ground in the theme's colour, at the corners and behind the page.
      QCOMPARE(shot.pixelColor(2, shot.height() - 2).rgb(), bg.rgb());
      // A second sample halfway down the right edge catches a ground that is right at the bottom
      // left corner alone.
      QCOMPARE(shot.pixelColor(shot.width() - 2, shot.height() / 2).rgb(), bg.rgb());
      // The page's title and controls are drawn in the theme's foreground.
      QWidget* shown = page->pager()->page(i);
      const QRect area = rectIn(shown, window.get());
      // More than one pixel in a hundred must stand out from the ground, otherwise the page counts
      // as blank.
      QVERIFY2(inkShare(shot, area, bg) > 0.01, qPrintable(QString("page %1 blank").arg(i + 1)));
      const int light = inkLightness(shot, area, bg);
      QVERIFY2(dark ? light > 128 : light < 128,
               qPrintable(QString("page %1 ink lightness %2").arg(i + 1).arg(light)));
      if (i == 2) {
        // The review rows: labels and values in the foreground on the card's tint.
        auto* card = page->findChild<QWidget*>("summary_card");
        const QRect cardArea = rectIn(card, window.get());
        // Sampled 6 pixels inside the left edge at mid-height, where the card's own colour is
        // expected and not its text.
        const QColor tint = shot.pixelColor(cardArea.left() + 6, cardArea.center().y());
        QVERIFY(tint != bg);
        // Measured against the tint and not the window's ground, so that the card's surface does
        // not count as ink itself.
        QVERIFY(inkShare(shot, cardArea, tint) > 0.03);
        const int rows = inkLightness(shot, cardArea, tint);
        QVERIFY2(dark ? rows > 128 : rows < 128,
                 qPrintable(QString("rows lightness %1").arg(rows)));
      }
      if (i == 3) QCOMPARE(page->codeBox(3)->digit(), QString("5"));
      // The primary button and the header are there.
      QVERIFY(inkShare(shot, rectIn(page->primaryButton(), window.get()), bg) > 0.3);
      // The indicator is sparse, hence 2 percent here against 30 percent for the filled button.
      QVERIFY(inkShare(shot, rectIn(page->indicator(), window.get()), bg) > 0.02);
    }
  }

  // Each sheet as it opens over the company page.
  void pickerSheets_data() {
    // Two themes by three sheets make six rows, named like "birthdate_sheet dark".
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("sheet");
    for (bool dark : {false, true}) {
      for (const char* sheet : {"country_picker_sheet", "business_size_sheet", "birthdate_sheet"}) {
        QTest::addRow("%s %s", sheet, dark ? "dark" : "light") << dark << QString(sheet);
      }
    }
  }
  void pickerSheets() {
    QFETCH(bool, dark);
    QFETCH(QString, sheet);
    useTheme(dark);
    auto window = themedWindow(dark, {1400, 900});
    auto* page = new RegisterPage(nullptr, _settings.get());
    window->layout()->addWidget(page);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    fill(page);
    page->pager()->animateToPage(1, 0, QEasingCurve::Linear);
    // The coroutine runs until its sheet is open and then waits for an answer. The task is kept so
    // that its end can be awaited at the bottom of the slot.
    QCoro::Task<void> task = sheet == "country_picker_sheet"  ? page->pickBusinessCountry()
                             : sheet == "business_size_sheet" ? page->pickBusinessSize()
                                                              : page->pickBirthdate();
    QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
    QTest::qWait(100);
    // The row's text is also the object name of the sheet's content, so this proves that the right
    // sheet opened.
    auto* content = window->findChild<QWidget*>(sheet);
    QVERIFY(content);
    const QImage shot = window->grab().toImage();
    QVERIFY(shot.save(
        shotPath(QStringLiteral("sheet_%1_%2")
                     .arg(sheet, dark ? QStringLiteral("dark") : QStringLiteral("light")))));
    const QRect area = rectIn(content, window.get());
    // A sheet squeezed to almost nothing would make the ink shares meaningless.
    QVERIFY(area.width() > 200 && area.height() > 150);
    // The sheet shows its title and rows in the theme's foreground on its own ground.
    const QColor panel = shot.pixelColor(area.right() - 2, area.top() + 2);
    // Dark theme and dark panel must go together: the comparison yields true or false and has to
    // equal the row's flag.
    QCOMPARE(panel.lightness() < 128, dark);
    QVERIFY(inkShare(shot, area, panel) > 0.01);
    const int light = inkLightness(shot, area, panel);
    QVERIFY2(dark ? light > 128 : light < 128, qPrintable(QString("ink lightness %1").arg(light)));
    // Answers the waiting coroutine with a default Json. It has to finish before the page it
    // belongs to is destroyed at the end of the slot.
    SideSheetRoute::openSheets().last()->closeWith(tellumo::Json());
    QTRY_VERIFY(task.isReady());
  }

  void splash_data() { theme_data(); }
  void splash() {
    QFETCH(bool, dark);
    useTheme(dark);
    QTemporaryDir assets;
    // The file names tell the logo's colour, not the theme's: the last check wants light ink on
    // the dark theme, so the white file belongs there.
    writeLogo(assets.filePath("images/tellumo_logo_dark.png"), Qt::black);
    writeLogo(assets.filePath("images/tellumo_logo_light.png"), Qt::white);
    // Set before the splash is built. The folder is declared before the window and therefore
    // outlives it.
    SplashScreen::setAssetsDirectoryForTesting(assets.path());
    auto window = themedWindow(dark, {1000, 700});
    auto* splash = new SplashScreen(nullptr, _settings.get());
    window->layout()->addWidget(splash);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Photographed between the end of the growth and the start of the fade-out.
    QTRY_VERIFY(splash->scale() == 1.0 && splash->fadeIn() == 1.0);
    const QImage shot = window->grab().toImage();
    // Read after the grab: if the fade-out has not begun by now, it had not begun in the picture
    // either.
    QVERIFY(splash->fadeOut() == 1.0);
    QVERIFY(shot.save(shotPath(QStringLiteral("splash_%1").arg(dark ? "dark" : "light"))));
    const QColor bg = ground(dark);
    QCOMPARE(shot.pixelColor(5, 5).rgb(), bg.rgb());
    // The logo, 220 wide, in the centre: the bar covers 200 x 40 of it.
    const QPoint c = shot.rect().center();
    // A 180 x 30 field inside the 200 x 40 bar, leaving 10 pixels at the sides and 5 above and
    // below, so blurred edges do not matter.
    QVERIFY(inkShare(shot, QRect(c.x() - 90, c.y() - 15, 180, 30), bg) > 0.95);
    // Half of 220 is 110, so a strip from 130 to 120 left of the centre lies outside the logo and
    // must be empty.
    QVERIFY(inkShare(shot, QRect(c.x() - 130, c.y() - 60, 10, 120), bg) < 0.01);
    QCOMPARE(inkLightness(shot, QRect(c.x() - 90, c.y() - 15, 180, 30), bg) > 128, dark);
  }

  void onboarding_data() { theme_data(); }
  void onboarding() {
    QFETCH(bool, dark);
    useTheme(dark);
    auto window = themedWindow(dark, {1280, 800});
    auto* page = new OnboardingPage(nullptr, _settings.get());
    window->layout()->addWidget(page);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QColor bg = ground(dark);
    for (int i = 0; i < 3; ++i) {
      // The first pass photographs the page as it opened; the later two turn the page first.
      if (i > 0) page->nextPage();
      QTRY_COMPARE(page->currentIndex(), i);
      // Both values reach 1.0 when the entrance is over; an earlier picture would show the content
      // shrunken or shifted.
      QTRY_VERIFY(page->scaleValue() == 1.0 && page->slideValue() == 1.0);
      QTest::qWait(400);  // the page dots have moved
      const QImage shot = window->grab().toImage();
      QVERIFY(shot.save(
          shotPath(QStringLiteral("onboarding_%1_%2").arg(i + 1).arg(dark ? "dark" : "light"))));
      QCOMPARE(shot.pixelColor(3, 3).rgb(), bg.rgb());
      const QRect view = rectIn(page->stepView(i), window.get());
      QVERIFY(inkShare(shot, view, bg) > 0.02);
      // Logo or tile on the left and the texts on the right are both drawn.
      QVERIFY(inkShare(shot, view.adjusted(0, 0, -view.width() / 2, 0), bg) > 0.01);
      // The right half has a lower limit than the left, since lines of text cover less ground than
      // a logo or tile.
      QVERIFY(inkShare(shot, view.adjusted(view.width() / 2, 0, 0, 0), bg) > 0.003);
      QVERIFY(inkShare(shot, rectIn(page->mainButton(), window.get()), bg) > 0.3);
    }
  }
};

TELLUMO_TEST_MAIN(TestRegistrationScreenshots)
#include "test_registration_screenshots.moc"
