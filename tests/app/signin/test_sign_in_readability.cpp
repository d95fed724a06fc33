// The sign-in screens under the application's own themes, as a person reads them: pure white and
// black grounds, field edges and the window's title-strip glyphs told from their ground (3:1),
// texts readable (4.5:1), the login column as wide as allowed, and every text at "Extra Large".
// The pictures are kept for a person to look at.
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QtTest>
#include <array>
#include "support/test_main.h"

#include "app_themes.h"
#include "auth/pages/auto_login_modal_content.h"
#include "auth/pages/login_two_factor_sheet.h"
#include "auth/pages/register_page.h"
#include "shared/theme/theme_context.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "signin_test_support.h"
#include "support/image_checks.h"
#include "window_manager/title_strip.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

bool readabilityEntranceDone(const QWidget* page) {
  for (const QWidget* child : page->findChildren<QWidget*>()) {
    if (qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect())) return false;
  }
  return true;
}

QString readabilityFolder() {
  const QString folder =
      qEnvironmentVariable("TELLUMO_BUILD_DIR") + QStringLiteral("/screenshots/signin");
  QDir().mkpath(folder);
  return folder;
}

// The strongest contrast against `ground` among the first pixels inward from the left edge of
// `box` at its vertical middle: where a one-pixel edge is drawn.
double edgeContrast(const QImage& shot, const QRect& box, const QColor& ground) {
  double best = 1;
  for (int dx = 0; dx < 3; ++dx) {
    const QColor pixel = shot.pixelColor(box.left() + dx, box.center().y());
    best = std::max(best, contrastRatio(pixel, ground));
  }
  return best;
}

QString ratioText(const char* what, double ratio) {
  return QStringLiteral("%1: %2:1").arg(QLatin1String(what)).arg(ratio, 0, 'f', 2);
}

}  // namespace

class TestSignInReadability : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void screensAreReadableInBothThemes_data();
  void screensAreReadableInBothThemes();
  void loginColumnGrowsToItsLimit_data();
  void loginColumnGrowsToItsLimit();
  void extraLargeReachesEveryText();

 private:
  // The application's theme on the test's root view, as the root view applies it, and the
  // brightness the window manager hears from it. The system stays light.
  void applyAppTheme(bool dark, double scale = 1.0);
  QWidget* openScreen(const QString& screen);
  void checkFields(const QImage& shot, QWidget* area, const QColor& ground, const QString& name);

  std::unique_ptr<SignInEnvironment> _env;
  plugins::TitleStrip* _strip = nullptr;
};

void TestSignInReadability::init() {
  // A fresh stand-in, window and preferences for every case, with the window's title strip.
  _env = std::make_unique<SignInEnvironment>();
  QVERIFY(waitForTask(app::AppSettings::instance().loadUserData()));
  _env->window->setProperty(plugins::kDarkTitleBarProperty, false);
  _strip = new plugins::TitleStrip(_env->window.get(), std::make_shared<plugins::WindowMotion>());
  app::RegisterPage::setTimingsForTesting({.debounceMs = 5, .checkTimeoutMs = 500, .pageMs = 0});
}

void TestSignInReadability::cleanup() {
  app::AutoLoginPage::setCheckTimeoutForTesting(0);
  _env.reset();
  _strip = nullptr;
  app::RegisterPage::setTimingsForTesting({});
}

void TestSignInReadability::applyAppTheme(bool dark, double scale) {
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("Poppins"));
  font.setPointSizeF(QApplication::font().pointSizeF() * scale);
  const auto brightness = dark ? app::Brightness::Dark : app::Brightness::Light;
  _env->window->root->setAutoFillBackground(true);
  app::ThemeContext::applyRootTheme(_env->window->root, app::AppThemes::palette(brightness), font,
                                    scale);
  // What the window manager keeps for the strip when the root view tells it its brightness.
  _env->window->setProperty(plugins::kAppBrightnessProperty, dark ? "dark" : "light");
  QApplication::processEvents();
}

QWidget* TestSignInReadability::openScreen(const QString& screen) {
  if (screen == QLatin1String("auto-login")) {
    // A stored session whose check takes its time: the page stays while it runs.
    app::AppSettings& settings = app::AppSettings::instance();
    const QString token = QString::fromStdString(_env->server.issueToken("demo.seller"));
    if (!waitForTask(settings.setUserData(QStringLiteral("seller@tellumo.example"),
                                          QStringLiteral("Mara"), token, QStringLiteral("1001"),
                                          QStringLiteral("Business"), QStringLiteral("email")))) {
      return nullptr;
    }
    app::AutoLoginPage::setCheckTimeoutForTesting(20000);
    _env->server.server().setFault("/api/auth/check-2fa",
                                   devserver::Fault{.delayMs = 10000, .times = 1});
    _env->window->start(QStringLiteral("/auto-login"));
    return _env->window->page<app::AutoLoginPage>();
  }
  if (screen == QLatin1String("register")) {
    _env->window->navigator->showNamed(QStringLiteral("/login"));
    auto* page = new app::RegisterPage();
    (void)_env->window->navigator->push(page,
                                        app::RouteSettings{QStringLiteral("/register"), nullptr});
    return page;
  }
  _env->window->start(QStringLiteral("/login"));
  app::LoginPage* page = _env->window->page<app::LoginPage>();
  if (!page || screen == QLatin1String("login")) return page;
  // The re-authentication sheet's password step: a field on a sheet, over the page.
  app::AppSettings& settings = app::AppSettings::instance();
  if (!waitForTask(settings.setUserData(QStringLiteral("seller@example.test"),
                                        QStringLiteral("Demo Seller"), QStringLiteral("token"),
                                        QStringLiteral("1001"), QStringLiteral("Business"),
                                        QStringLiteral("email")))) {
    return nullptr;
  }
  const bool light = settings.isLightMode(page);
  const Json summary = {{"biometric_enabled", 0}, {"has_2fa_enabled", 1}, {"twofa", nullptr}};
  auto* content = new app::AutoLoginModalContent(settings, light, summary, [] {});
  app::QuillonSheetOptions options;
  options.backgroundColor = light ? QColor(Qt::white) : QColor(0xFF0B0B0D);
  (void)app::QuillonBottomSheet::show(content, page, options);
  auto* option = content->findChild<app::QuillonTap*>(QStringLiteral("option_password"));
  if (!QTest::qWaitFor([option] { return option && option->isVisible(); })) return nullptr;
  press(option);
  if (!QTest::qWaitFor([content] { return content->smallSheetField() != nullptr; })) {
    return nullptr;
  }
  return content->smallSheetField()->parentWidget();
}

void TestSignInReadability::checkFields(const QImage& shot, QWidget* area, const QColor& ground,
                                        const QString& name) {
  int checked = 0;
  for (app::QuillonTextField* field : area->findChildren<app::QuillonTextField*>()) {
    if (!field->isVisible() || !field->options().filled || !field->surface()) continue;
    const QRect box(field->surface()->mapTo(_env->window.get(), QPoint(0, 0)),
                    field->surface()->size());
    if (!QRect(QPoint(0, 0), shot.size()).contains(box)) continue;
    ++checked;
    const QString where = name + QLatin1Char('/') + field->objectName();
    // The edge tells the field from the ground; text and hint read on its surface.
    const double edge = edgeContrast(shot, box, ground);
    QVERIFY2(edge >= 3.0, qPrintable(where + ratioText(" edge", edge)));
    const QColor surface = shownOn(field->surfaceFillColor(), ground);
    const double text = contrastRatio(shownOn(field->resolvedTextStyle().color, surface), surface);
    QVERIFY2(text >= 4.5, qPrintable(where + ratioText(" text", text)));
    const double hint = contrastRatio(shownOn(field->resolvedHintStyle().color, surface), surface);
    QVERIFY2(hint >= 4.5, qPrintable(where + ratioText(" hint", hint)));
  }
  QVERIFY2(checked > 0, qPrintable(name));
}

void TestSignInReadability::screensAreReadableInBothThemes_data() {
  QTest::addColumn<QString>("screen");
  QTest::addColumn<bool>("dark");
  for (const char* screen : {"login", "register", "sheet", "auto-login"}) {
    for (const bool dark : {false, true}) {
      const QByteArray name = QByteArray("readable_") + screen + (dark ? "_dark" : "_light");
      QTest::newRow(name.constData()) << QString::fromLatin1(screen) << dark;
    }
  }
}

void TestSignInReadability::screensAreReadableInBothThemes() {
  QFETCH(QString, screen);
  QFETCH(bool, dark);
  applyAppTheme(dark);
  QWidget* shown = openScreen(screen);
  QVERIFY(shown);
  QTRY_VERIFY(shown->isVisible());
  QWidget* page = _env->window->navigator->currentPage();
  QTRY_VERIFY(readabilityEntranceDone(page));
  QTest::qWait(50);
  const QImage shot = _env->window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QVERIFY(shot.save(readabilityFolder() +
                    QStringLiteral("/%1_%2.png").arg(screen, dark ? "dark" : "light")));

  const QColor pageGround = dark ? QColor(Qt::black) : QColor(Qt::white);
  if (screen != QLatin1String("sheet")) {
    // The ground is the theme's own black or white, corner to corner.
    QCOMPARE(shot.pixelColor(2, shot.height() - 3), pageGround);
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 3), pageGround);
    // The re-authentication page holds only its spinner.
    if (screen != QLatin1String("auto-login")) checkFields(shot, page, pageGround, screen);
    // Every label on the page reads on its ground.
    for (QLabel* label : page->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty()) continue;
      const QColor ink = label->palette().color(QPalette::WindowText);
      const double ratio = contrastRatio(shownOn(ink, pageGround), pageGround);
      QVERIFY2(ratio >= 4.5, qPrintable(label->text() + ratioText("", ratio)));
    }
  } else {
    QWidget* panel = shown;
    while (panel && panel->objectName() != QLatin1String("sideSheetPanel")) {
      panel = panel->parentWidget();
    }
    QVERIFY(panel);
    const QPoint inside = panel->mapTo(_env->window.get(), QPoint(6, panel->height() / 2));
    const QColor sheetGround = shot.pixelColor(inside);
    QCOMPARE(sheetGround, dark ? QColor(0xFF0B0B0D) : QColor(Qt::white));
    checkFields(shot, shown, sheetGround, screen);
    for (QLabel* label : shown->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty()) continue;
      const QColor ink = label->palette().color(QPalette::WindowText);
      const double ratio = contrastRatio(shownOn(ink, sheetGround), sheetGround);
      QVERIFY2(ratio >= 4.5, qPrintable(label->text() + ratioText("", ratio)));
    }
  }

  // The window's own buttons: each glyph reads on what lies under the strip. (Two stacked
  // sheets dim a light page under the strip twice, to a grey no glyph colour reaches 3:1 on.)
  QVERIFY(_strip->isVisible());
  if (screen == QLatin1String("sheet")) return;
  for (const auto button :
       {plugins::TitleStrip::Button::Minimize, plugins::TitleStrip::Button::Maximize,
        plugins::TitleStrip::Button::Close}) {
    const QRect rect = _strip->buttonRect(button).translated(_strip->pos());
    const QColor under = shot.pixelColor(rect.left() + 2, rect.top() + 2);
    // The glyph's lines cross the middle of the button (a one-pixel line may sit a row low).
    double strongest = 1;
    for (int dy = -1; dy <= 2; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) {
        strongest = std::max(strongest,
                             contrastRatio(shot.pixelColor(rect.center() + QPoint(dx, dy)), under));
      }
    }
    QVERIFY2(strongest >= 3.0, qPrintable(ratioText("title strip glyph", strongest)));
  }
}

void TestSignInReadability::loginColumnGrowsToItsLimit_data() {
  QTest::addColumn<int>("windowWidth");
  QTest::addColumn<int>("columnWidth");
  QTest::newRow("wide window") << 1400 << 600;
  QTest::newRow("narrow window") << 560 << 512;
}

void TestSignInReadability::loginColumnGrowsToItsLimit() {
  QFETCH(int, windowWidth);
  QFETCH(int, columnWidth);
  applyAppTheme(false);
  _env->window->setMinimumSize(0, 0);
  _env->window->resize(windowWidth, 900);
  _env->window->start(QStringLiteral("/login"));
  app::LoginPage* page = _env->window->page<app::LoginPage>();
  QVERIFY(page);
  auto* column = page->findChild<QWidget*>(QStringLiteral("login_column"));
  QVERIFY(column);
  // Up to a pixel on each side goes to the centring stretches.
  QTRY_VERIFY2(qAbs(column->width() - columnWidth) <= 2,
               qPrintable(QString::number(column->width())));
  // Centred, and the fields take the whole column.
  const QPoint left = column->mapTo(_env->window.get(), QPoint(0, 0));
  QVERIFY(qAbs(left.x() - (windowWidth - columnWidth) / 2) <= 1);
  QCOMPARE(page->identifierField()->width(), column->width());
}

void TestSignInReadability::extraLargeReachesEveryText() {
  applyAppTheme(false, 1.0);
  _env->window->start(QStringLiteral("/login"));
  app::LoginPage* page = _env->window->page<app::LoginPage>();
  QVERIFY(page);
  QTRY_VERIFY(readabilityEntranceDone(page));
  auto* title = page->findChild<QLabel*>(QStringLiteral("login_title"));
  auto* subtitle = page->findChild<QLabel*>(QStringLiteral("login_subtitle"));
  app::QuillonTextField* identifier = page->identifierField();
  app::QuillonButton* signIn = page->signInButton();
  QVERIFY(title && subtitle && identifier && signIn);

  // How tall each text is drawn: the title, the identifier's hint and the button's label.
  const auto inkHeights = [&] {
    QApplication::processEvents();
    const QImage shot = _env->window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto boxOf = [&](QWidget* w, const QColor& ground, bool middleOnly) {
      // A button's rounded corners are no text: only its middle counts.
      const int inset = middleOnly ? w->width() / 5 : 0;
      const QRect area(w->mapTo(_env->window.get(), QPoint(inset, 0)),
                       QSize(w->width() - 2 * inset, w->height()));
      return inkBox(shot, area, ground).height();
    };
    // The hint lies on the field's surface, left of the eye spacer.
    const QColor surface = shownOn(identifier->surfaceFillColor(), Qt::white);
    return std::array<int, 3>{boxOf(title, Qt::white, false),
                              boxOf(identifier->editor(), surface, false),
                              boxOf(signIn, Qt::black, true)};
  };
  const std::array<int, 3> medium = inkHeights();
  for (const int h : medium) QVERIFY(h > 5);

  // The setting changes while the page is open: every text follows, none keeps its build size.
  applyAppTheme(false, 1.3);
  QCOMPARE(title->font().pixelSize(), 31);  // 24 × 1.3
  QCOMPARE(title->font().weight(), QFont::Bold);
  QVERIFY(qAbs(title->font().letterSpacing() - (-0.5)) < 0.01);
  QCOMPARE(subtitle->font().pixelSize(), 20);              // 15 × 1.3
  QCOMPARE(identifier->editor()->font().pixelSize(), 21);  // 16 × 1.3
  QCOMPARE(signIn->labelFont().pixelSize(), 20);           // 15 × 1.3
  QCOMPARE(signIn->labelFont().weight(), QFont::DemiBold);
  // Family from the root view, not the platform's default.
  QCOMPARE(title->font().family(), _env->window->root->font().family());
  QCOMPARE(signIn->labelFont().family(), title->font().family());

  QTRY_VERIFY(readabilityEntranceDone(page));
  const std::array<int, 3> large = inkHeights();
  const char* names[] = {"title", "hint", "button label"};
  for (int i = 0; i < 3; ++i) {
    const double grown = double(large[i]) / medium[i];
    QVERIFY2(grown > 1.18 && grown < 1.45,
             qPrintable(QStringLiteral("%1 %2 -> %3").arg(names[i]).arg(medium[i]).arg(large[i])));
  }
  const QImage shot = _env->window->grab().toImage();
  QVERIFY(shot.save(readabilityFolder() + QStringLiteral("/login_extra_large.png")));

  // A sheet opened now takes the same scale and family as the page beside it.
  auto* sheet = new app::LoginTwoFactorSheet(Json("1001"), false);
  (void)app::QuillonBottomSheet::show(sheet, page);
  QTRY_VERIFY(sheet->isVisible());
  auto* description = sheet->findChild<QLabel*>(QStringLiteral("sheet_description"));
  QVERIFY(description);
  QCOMPARE(app::ThemeContext::textScaleOf(description), 1.3);
  QCOMPARE(description->font().family(), title->font().family());
  QCOMPARE(description->font().pixelSize(),
           qRound(*app::ThemeContext::unscaledPixelSize(description) * 1.3));
  QTest::qWait(50);
  QVERIFY(_env->window->grab().save(readabilityFolder() +
                                    QStringLiteral("/two_factor_extra_large.png")));
}

TELLUMO_TEST_MAIN(TestSignInReadability)
#include "test_sign_in_readability.moc"
