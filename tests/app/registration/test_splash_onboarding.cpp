/*
 * Follows a first start through a real Navigator, from the splash over the onboarding to the
 * login, and checks the route stack, the haptics and the stored completion flag. start() shows a
 * first page and supplies the factory for the routes behind it; from then on the pages navigate by
 * themselves and stackNames() tells where they have arrived. The timers run at a twentieth of
 * their length, and what depends on them is polled with QTRY macros. The pages point to the
 * settings, so cleanup destroys the window before the settings.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>

#include "auth/pages/register/register_pager.h"
#include "onboarding_page.h"
#include "shared/navigation/navigator.h"
#include "shared/services/app_settings.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "splash_screen.h"
#include "support/fake_plugin_host.h"

using namespace tellumo::app;
namespace tt = tellumo::test;

namespace {

// A blank page for a route whose content does not matter here.
QWidget* namedView(const QString& name) {
  auto* w = new QWidget();
  w->setObjectName(name);
  return w;
}

}  // namespace

class TestSplashOnboarding final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<AppSettings> _settings;
  std::unique_ptr<QWidget> _window;
  // Owned by _window as its child, so cleanup sets it to null once the window is gone.
  Navigator* _nav = nullptr;

  // A fresh installation's first screen in a navigator with the routes it leads to.
  void start(QWidget* first, const QString& name) {
    _window = std::make_unique<QWidget>();
    _window->resize(1400, 900);
    _nav = new Navigator(_window.get());
    _nav->resize(_window->size());
    // Without a transition the old page does not linger beside the new one.
    _nav->setTransitionDurationMs(0);
    // Copied into a local so that the lambda captures the settings pointer and not the whole test
    // object.
    AppSettings* settings = _settings.get();
    _nav->setRouteFactory([settings](const RouteSettings& route) -> QWidget* {
      if (route.name == "/onboarding") return new OnboardingPage(nullptr, settings);
      if (route.name == "/login") return namedView("/login");
      return nullptr;
    });
    _nav->setInitialPage(first, {name, nullptr});
    _window->show();
  }

  // A single name in the result shows that the earlier page was replaced and not just covered.
  QStringList stackNames() const {
    QStringList names;
    for (const RouteSettings& s : _nav->stack()) names << s.name;
    return names;
  }

 private slots:
  // Every case: empty preferences, fresh settings, times at a twentieth.
  void init() {
    _host = std::make_unique<tt::FakePluginHost>();
    _prefs = std::make_unique<QTemporaryDir>();
    // Has to precede AppSettings, which would otherwise start from another folder's values.
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    _settings = std::make_unique<AppSettings>();
    SplashScreen::setTimeScaleForTesting(0.05);
    OnboardingPage::setTimeScaleForTesting(0.05);
  }
  void cleanup() {
    _window.reset();
    _nav = nullptr;
    // Pages removed by the navigator may still wait for deleteLater; they must go before the
    // settings do.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _settings.reset();
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
    SplashScreen::setTimeScaleForTesting(1.0);
    OnboardingPage::setTimeScaleForTesting(1.0);
  }

  void splashOnboardingLoginStoresCompletion() {
    auto* splash = new SplashScreen(nullptr, _settings.get());
    QPointer<SplashScreen> alive(splash);
    // What the logo looks like at each haptic: the fade-out starts at the first medium one,
    // and the route changes right after the second. Timers may fire late on a busy machine,
    // so only what holds however late they are is checked.
    QList<QuillonHaptics::Kind> haptics;
    // Fade-in, scale and fade-out at each haptic, in that order, so looks[1] is the moment of the
    // first medium one.
    QList<std::array<double, 3>> looks;
    // Declared after both lists and so destroyed before them, since the lambda holds references to
    // them.
    QObject listening;  // ends the connection with this case, also when a check fails
    // Connected before start(), so that the first, light haptic is not missed.
    connect(&QuillonHaptics::instance(), &QuillonHaptics::requested, &listening,
            [&haptics, &looks, alive](QuillonHaptics::Kind kind) {
              haptics << kind;
              if (alive) looks.append({alive->fadeIn(), alive->scale(), alive->fadeOut()});
            });
    start(splash, "/");
    // Nothing has waited since start(), so these are the values before the animation moves.
    QCOMPARE(alive->fadeIn(), 0.0);
    QCOMPARE(alive->scale(), 0.5);
    QTRY_COMPARE(stackNames(), QStringList({"/onboarding"}));
    disconnect(&QuillonHaptics::instance(), nullptr, &listening, nullptr);
    QCOMPARE(haptics, QList<QuillonHaptics::Kind>({QuillonHaptics::Kind::LightImpact,
                                                   QuillonHaptics::Kind::MediumImpact,
                                                   QuillonHaptics::Kind::MediumImpact}));
    // Looks are recorded only while the splash lives; three of them mean that it was still there
    // at the last haptic.
    QCOMPARE(looks.size(), 3);
    QCOMPARE(looks[1][0], 1.0);
    QCOMPARE(looks[1][1], 1.0);
    QCOMPARE(looks[1][2], 1.0);  // fully shown when the fade-out starts
    QTRY_VERIFY(alive.isNull());

    auto* onboarding = qobject_cast<OnboardingPage*>(_nav->currentPage());
    QVERIFY(onboarding);
    // isVisibleTo asks about the button's own state below the page, whatever the window's state
    // is.
    QVERIFY(!onboarding->backButton()->isVisibleTo(onboarding));
    QCOMPARE(onboarding->mainButton()->options().label, QString("Continue"));
    onboarding->nextPage();
    QTRY_COMPARE(onboarding->currentIndex(), 1);
    QVERIFY(onboarding->backButton()->isVisibleTo(onboarding));
    QVERIFY(onboarding->stepView(1)->showsAccountCards());
    onboarding->nextPage();
    QTRY_COMPARE(onboarding->currentIndex(), 2);
    QCOMPARE(onboarding->mainButton()->options().label, QString("Get Started"));
    // Reaching the last step is not enough; the flag may be stored only when that step is left.
    QVERIFY(!PreferenceStore::instance().getBool("onboarding_completed").value_or(false));
    onboarding->nextPage();
    QTRY_COMPARE(stackNames(), QStringList({"/login"}));
    QVERIFY(_settings->onboardingCompleted());
    // A second store on the same folder reads what was written there, not the values the shared
    // instance keeps in memory.
    QCOMPARE(PreferenceStore(_prefs->path()).getBool("onboarding_completed"),
             std::optional<bool>(true));
  }

  void splashGoneEarlyNavigatesNowhere() {
    auto* splash = new SplashScreen(nullptr, _settings.get());
    QPointer<SplashScreen> alive(splash);
    start(splash, "/");
    // The splash leaves the stack before its time is up.
    _nav->setInitialPage(namedView("/login"), {"/login", nullptr});
    QTRY_VERIFY(alive.isNull());
    // 3.2 s at a scale of 0.05 are 160 ms, so after 300 ms a leftover timer would have fired and
    // changed the stack.
    QTest::qWait(300);  // beyond the scaled 3.2 s
    QCOMPARE(stackNames(), QStringList({"/login"}));
  }

  // The colours follow the settings' theme while the page is shown.
  void onboardingFollowsThemeChange() {
    QVERIFY(_settings->setSelectedTheme("Light"));
    auto* page = new OnboardingPage(nullptr, _settings.get());
    start(page, "/onboarding");
    QCOMPARE(page->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(_settings->setSelectedTheme("Dark"));
    // Compared without waiting: the new colours must be in place when setSelectedTheme returns, in
    // the page's children as well.
    QCOMPARE(page->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(page->stepView(0)->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(page->backButton()->palette().color(QPalette::Window), QColor(Qt::black));
  }

  void backAndDragReplayTheEntrance() {
    auto* page = new OnboardingPage(nullptr, _settings.get());
    start(page, "/onboarding");
    QTRY_COMPARE(page->scaleValue(), 1.0);
    // The count tells a replayed entrance from one that was merely left at its end value.
    const int played = page->entrancesPlayed();
    // A mouse drag to the left turns to the next page.
    RegisterPager* pager = page->pager();
    // Starts at three quarters of the width and moves left by a twelfth per step. With a width of
    // 1200 it goes from 900 to 100 in eight steps and stays inside the pager.
    const QPoint from(pager->width() * 3 / 4, pager->height() / 2);
    QTest::mousePress(pager, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step) {
      QTest::mouseMove(pager, from - QPoint(step * pager->width() / 12, 0));
    }
    QTest::mouseRelease(pager, Qt::LeftButton, Qt::NoModifier,
                        from - QPoint(pager->width() * 2 / 3, 0));
    QTRY_COMPARE(page->currentIndex(), 1);
    QVERIFY(page->entrancesPlayed() > played);
    // Right after the turn the scale must be below 1.0 again, which shows the entrance starting
    // anew.
    QVERIFY(page->scaleValue() < 1.0);
    QTRY_COMPARE(page->scaleValue(), 1.0);
    page->previousPage();
    QTRY_COMPARE(page->currentIndex(), 0);
    QVERIFY(!page->backButton()->isVisibleTo(page));
    // Turning pages happens inside the onboarding and leaves the route stack alone.
    QCOMPARE(stackNames(), QStringList({"/onboarding"}));
  }
};

TELLUMO_TEST_MAIN(TestSplashOnboarding)
#include "test_splash_onboarding.moc"
