// How the sign-in screens look and move: a theme switch recolours the open login page and its
// sheets at once, the signed-in home slides in over the login page with its own timing, and
// every screen renders in both themes (the PNGs are kept for a person to look at).
#include "support/test_main.h"
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QSet>
#include <QVariantAnimation>
#include <QtTest>

#include "auth/pages/auto_login_modal_content.h"
#include "auth/pages/login_two_factor_sheet.h"
#include "auth/pages/password_reset_sheets.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "signin_test_support.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// Sets only window, base and button roles with their texts, in pure black and white. The other
// roles keep Qt's defaults. Without a colour group, setColor covers active, inactive and disabled
// alike.
QPalette themePalette(bool dark) {
  QPalette palette;
  const QColor background = dark ? QColor(Qt::black) : QColor(Qt::white);
  const QColor foreground = dark ? QColor(Qt::white) : QColor(Qt::black);
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    palette.setColor(role, background);
  }
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, foreground);
  }
  return palette;
}

QColor labelColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// The pixel of the window's picture at the centre of `widget`, left of its content.
QColor pixelBeside(const QImage& shot, const QWidget* widget, const QWidget* window, int dx) {
  // `dx` counts from the widget's left edge and must land inside it. Widget coordinates serve
  // directly as image pixels, which holds at a device pixel ratio of 1.
  const QPoint at = widget->mapTo(window, QPoint(dx, widget->height() / 2));
  return shot.pixelColor(at);
}

// True once the page's entrance fade has ended (it takes its effect away then).
bool entranceDone(const QWidget* page) {
  // Searches the whole tree below the page, so one nested widget still fading is enough to answer
  // false. A page without opacity effects counts as done.
  for (const QWidget* child : page->findChildren<QWidget*>()) {
    if (qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect())) return false;
  }
  return true;
}

// Looks at direct children only, so an animation inside a page or field is not taken for the
// owner's own. Returns null when nothing runs, which callers must check.
QVariantAnimation* runningAnimation(const QObject* owner) {
  for (QVariantAnimation* animation : owner->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly)) {
    if (animation->state() == QAbstractAnimation::Running) return animation;
  }
  return nullptr;
}

}  // namespace

class TestSignInLooks : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init and cleanup around every test function and every data row, so no row
  // inherits another's window or stored user.
  void init();
  void cleanup();

  void loginPageFollowsAThemeSwitch();
  void homeSlidesInOverTheLoginPage();
  void screensRenderInBothThemes_data();
  void screensRenderInBothThemes();

 private:
  // Kept out of the slots section, since Qt Test would run a private slot as a test.
  app::LoginPage* openLogin(bool dark);

  std::unique_ptr<SignInEnvironment> _env;
};

void TestSignInLooks::init() {
  // A fresh stand-in, window and preferences for every case.
  _env = std::make_unique<SignInEnvironment>();
  QVERIFY(_env->server.isRunning());
  // The preferences load has to finish before a test opens a page.
  QVERIFY(waitForTask(app::AppSettings::instance().loadUserData()));
}

// Destroys the old environment before the next init builds one. Assignment in init alone would
// have both alive for a moment.
void TestSignInLooks::cleanup() { _env.reset(); }

app::LoginPage* TestSignInLooks::openLogin(bool dark) {
  // The palette goes on before the route starts, so the page first appears in the wanted theme
  // instead of switching to it.
  _env->window->setPalette(themePalette(dark));
  _env->window->start(QStringLiteral("/login"));
  return _env->window->page<app::LoginPage>();
}

void TestSignInLooks::loginPageFollowsAThemeSwitch() {
  app::LoginPage* page = openLogin(false);
  QVERIFY(page);
  QTRY_VERIFY(entranceDone(page));
  typeInto(page->identifierField(), QStringLiteral("demo.seller"));
  typeInto(page->passwordField(), QStringLiteral("x"));
  // Revealed text, typed text and focus are the state that both theme switches below must leave
  // alone.
  page->passwordField()->setObscured(false);
  QVERIFY(page->passwordField()->isFocused());
  auto* title = page->findChild<QLabel*>(QStringLiteral("login_title"));
  QVERIFY(title);
  // Taken before any switch, as the reference: the dark pass must differ from it and the return to
  // light must match it again.
  const QColor lightButton = page->signInButton()->targetBackground();

  // The page starts light, so dark comes first as a real change. The second pass proves that the
  // way back works too.
  for (const bool dark : {true, false}) {
    _env->window->setPalette(themePalette(dark));
    QApplication::processEvents();
    const QColor foreground = dark ? QColor(Qt::white) : QColor(Qt::black);
    for (app::QuillonTextField* field : {page->identifierField(), page->passwordField()}) {
      // The dark fill is opaque, the light one is black at alpha 13 of 255. Over white that gives
      // a grey of 255 - 13 = 242.
      QCOMPARE(field->surfaceFillColor(), dark ? QColor(0xFF111111) : QColor(0, 0, 0, 13));
      const app::QuillonTextStyle hint = field->resolvedHintStyle();
      QCOMPARE(hint.pixelSize, 15.0);
      // rgb() leaves the alpha out, so this checks the hue alone and the opacity gets its own
      // check.
      QCOMPARE(hint.color.rgb(), foreground.rgb());
      // The foreground at 40 %, or as much more as it takes to read on the field (4.5:1).
      QVERIFY(hint.color.alphaF() > 0.39);
      // Contrast needs opaque colours, so the fill is laid over the page and then the hint over
      // the result. In light, black at 40 % on grey 242 gives about 145, only some 2.8:1, which is
      // why the hint's alpha may exceed 0.4.
      const QColor surface = shownOn(field->surfaceFillColor(), dark ? Qt::black : Qt::white);
      QVERIFY(contrastRatio(shownOn(hint.color, surface), surface) >= 4.5);
    }
    // Rebuilding a field for the new colours loses nothing the user sees or typed.
    QCOMPARE(page->identifierField()->text(), QStringLiteral("demo.seller"));
    QCOMPARE(page->passwordField()->text(), QStringLiteral("x"));
    QVERIFY(!page->passwordField()->isObscured());
    QVERIFY(page->passwordField()->isFocused());
    QCOMPARE(labelColour(title).rgb(), foreground.rgb());
    QCOMPARE(page->signInButton()->targetBackground() == lightButton, !dark);

    // The Google box and the divider are a shade of the new foreground over the new background.
    const QImage shot = _env->window->grab().toImage();
    auto* google = page->findChild<QWidget*>(QStringLiteral("google_box"));
    auto* line = page->findChild<QWidget*>(QStringLiteral("divider_line"));
    QVERIFY(google && line);
    const int box = qGray(pixelBeside(shot, google, _env->window.get(), 8).rgb());
    const int rule = qGray(pixelBeside(shot, line, _env->window.get(), 4).rgb());
    // A point in the window's corner, clear of the page's content, gives the plain background to
    // compare with.
    const int around = qGray(shot.pixelColor(2, 2).rgb());
    QCOMPARE(around, dark ? 0 : 255);
    for (const int shade : {box, rule}) {
      if (dark) {
        // Both themes allow the same distance from the ground: above 0 and below 40 here, below
        // 255 and above 215 in light. Equal to the ground would mean an invisible box or line.
        QVERIFY2(shade > around && shade < 40, qPrintable(QStringLiteral("%1 %2").arg(box).arg(rule)));
      } else {
        QVERIFY2(shade < around && shade > 215, qPrintable(QString::number(shade)));
      }
    }
  }

  // A sheet open over the page follows as well.
  auto* sheet = new app::LoginTwoFactorSheet(Json("1001"), false, page);
  // The page is the parent during construction only. From here until show takes it, the sheet has
  // no owner.
  sheet->setParent(nullptr);
  (void)app::QuillonBottomSheet::show(sheet, page);
  QTRY_VERIFY(sheet->isVisible());
  auto* description = sheet->findChild<QLabel*>(QStringLiteral("sheet_description"));
  QVERIFY(description);
  // The loop above ended in light, so the description starts out black.
  QCOMPARE(labelColour(description).rgb(), QColor(Qt::black).rgb());
  _env->window->setPalette(themePalette(true));
  QApplication::processEvents();
  QCOMPARE(labelColour(description).rgb(), QColor(Qt::white).rgb());
  QVERIFY(qAbs(labelColour(description).alphaF() - 0.7) < 0.01);
}

void TestSignInLooks::homeSlidesInOverTheLoginPage() {
  app::Navigator* navigator = _env->window->navigator;
  app::LoginPage* page = openLogin(false);
  QVERIFY(page);
  // The navigator deletes the page after the slide. The QPointer turns null then, while `page`
  // would dangle.
  QPointer<app::LoginPage> login(page);
  // Slides only run with the navigator's animations on; the home's own timing then applies.
  navigator->setTransitionDurationMs(260);
  typeInto(page->identifierField(), QStringLiteral("demo.seller"));
  typeInto(page->passwordField(), QStringLiteral("SellerDemo#2025"));
  press(page->signInButton());
  // The routes change as the slide begins, so the animation can still be caught running right
  // after this.
  QTRY_COMPARE_WITH_TIMEOUT(_env->window->routes(), QStringList{"/main"}, 10000);

  QVariantAnimation* slide = runningAnimation(navigator);
  QVERIFY(slide);
  QCOMPARE(slide->duration(), 380);
  QCOMPARE(slide->easingCurve().type(), QEasingCurve::InOutCubic);
  // Off the stack already, but still in sight beneath the incoming page.
  QVERIFY(login && login->isVisible());
  QWidget* home = navigator->currentPage();
  // While the slide runs the home is still right of its place. The second half covers a slide that
  // has already ended.
  QVERIFY(home->x() > 0 || slide->state() != QAbstractAnimation::Running);
  QTRY_VERIFY_WITH_TIMEOUT(!login, 5000);
  QCOMPARE(home->x(), 0);

  // Popped, the same route leaves in 320 ms.
  navigator->showNamed(QStringLiteral("/register"));
  // Entry and exit times differ, so the duration measured after the pop tells which one was used.
  app::RouteTransition timing;
  timing.enterMs = 380;
  timing.exitMs = 320;
  timing.curve = QEasingCurve(QEasingCurve::InOutCubic);
  // The predicate accepts the first route it is asked about, so nothing is removed and the new
  // route simply lands on top.
  QVERIFY(navigator->showNamedAndRemoveUntil(
      QStringLiteral("/movexa-main"), [](const app::RouteSettings&) { return true; }, nullptr,
      timing));
  QCOMPARE(_env->window->routes(), (QStringList{"/main", "/register", "/movexa-main"}));
  navigator->pop();
  QVariantAnimation* leaving = runningAnimation(navigator);
  QVERIFY(leaving);
  QCOMPARE(leaving->duration(), 320);
  // The popped route is off the list at once, although its page is still sliding out.
  QCOMPARE(_env->window->routes(), (QStringList{"/main", "/register"}));
}

void TestSignInLooks::screensRenderInBothThemes_data() {
  QTest::addColumn<QString>("screen");
  QTest::addColumn<bool>("dark");
  for (const char* screen :
       {"login", "two_factor_email", "forgot_password", "verify_reset_code", "new_password",
        "re_authentication", "re_authentication_password", "re_authentication_offline"}) {
    // Eight screens in two themes make 16 rows. A row's name, such as login_dark, is also the name
    // of its picture.
    for (const bool dark : {false, true}) {
      const QByteArray name = QByteArray(screen) + (dark ? "_dark" : "_light");
      QTest::newRow(name.constData()) << QString::fromLatin1(screen) << dark;
    }
  }
}

void TestSignInLooks::screensRenderInBothThemes() {
  QFETCH(QString, screen);
  QFETCH(bool, dark);
  app::LoginPage* page = openLogin(dark);
  QVERIFY(page);
  // Stays null for "login", which shows the bare page.
  QWidget* sheet = nullptr;
  if (screen == QLatin1String("two_factor_email")) {
    sheet = new app::LoginTwoFactorSheet(Json("1001"), false, page);
  } else if (screen == QLatin1String("forgot_password")) {
    sheet = new app::ForgotPasswordSheet(page);
  } else if (screen == QLatin1String("verify_reset_code")) {
    sheet = new app::VerifyResetCodeSheet(QStringLiteral("seller@example.test"), page);
  } else if (screen == QLatin1String("new_password")) {
    sheet = new app::NewPasswordSheet(QStringLiteral("seller@example.test"),
                                      QStringLiteral("12345678"), page);
  } else if (screen.startsWith(QLatin1String("re_authentication"))) {
    app::AppSettings& settings = app::AppSettings::instance();
    // The content is built from these settings, so the user must be stored first.
    QVERIFY(waitForTask(settings.setUserData(
        QStringLiteral("seller@example.test"), QStringLiteral("Demo Seller"),
        QStringLiteral("token"), QStringLiteral("1001"), QStringLiteral("Business"),
        QStringLiteral("email"))));
    const Json summary = {{"biometric_enabled", 0}, {"has_2fa_enabled", 1}, {"twofa", nullptr}};
    // The second argument is the light-mode flag, hence the negation.
    auto* content = new app::AutoLoginModalContent(settings, !dark, summary, [] {}, page);
    // Puts the sheet into its unreachable state directly, with no failing request needed.
    if (screen.endsWith(QLatin1String("offline"))) content->showServerUnreachable([] {});
    sheet = content;
    app::QuillonSheetOptions options;
    options.backgroundColor = dark ? QColor(0xFF0B0B0D) : QColor(Qt::white);
    content->setParent(nullptr);
    (void)app::QuillonBottomSheet::show(content, page, options);
    // "forgot_password" and "new_password" end the same way, but the enclosing branch keeps them
    // out.
    if (screen.endsWith(QLatin1String("password"))) {
      auto* option = content->findChild<app::QuillonTap*>(QStringLiteral("option_password"));
      QTRY_VERIFY(option && option->isVisible());
      press(option);
      QTRY_COMPARE(content->openSmallSheet(), app::AutoLoginModalContent::SmallSheet::Password);
    }
  }
  // The re-authentication sheets were already shown above, with their own background colour.
  if (sheet && !screen.startsWith(QLatin1String("re_authentication"))) {
    sheet->setParent(nullptr);
    (void)app::QuillonBottomSheet::show(sheet, page);
  }
  if (sheet) QTRY_VERIFY(sheet->isVisible());
  // The page's entrance and the sheets' slides are over.
  QTRY_VERIFY(entranceDone(page));
  // entranceDone watches the page only, and a sheet counts as visible from the start of its slide,
  // so a fixed wait covers the rest.
  QTest::qWait(100);

  // RGB32 pixels read back with full alpha, so they can be compared exactly with the qRgb value
  // below.
  const QImage shot = _env->window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The variable must be set: when it is empty the path begins at the file system's root.
  const QString folder =
      qEnvironmentVariable("TELLUMO_BUILD_DIR") + QStringLiteral("/screenshots/signin");
  QVERIFY(QDir().mkpath(folder));
  const QString name = screen + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
  QVERIFY(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));

  // Not blank: text in the theme's foreground and anti-aliased shades, over its background.
  QSet<QRgb> colours;
  int foreground = 0;
  const QRgb wanted = dark ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
  // Every second pixel in both directions reads a quarter of the picture, so 200 hits stand for
  // roughly 800 pixels of pure foreground.
  for (int y = 0; y < shot.height(); y += 2) {
    for (int x = 0; x < shot.width(); x += 2) {
      const QRgb pixel = shot.pixel(x, y);
      colours.insert(pixel);
      if (pixel == wanted) ++foreground;
    }
  }
  QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
  QVERIFY2(foreground > 200, qPrintable(QString::number(foreground)));
  // Beside a sheet the barrier dims the page; without one the corner is the theme's background.
  if (!sheet) QCOMPARE(qGray(shot.pixel(2, 2)), dark ? 0 : 255);
}

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
TELLUMO_TEST_MAIN(TestSignInLooks)
#include "test_sign_in_looks.moc"
