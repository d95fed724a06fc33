#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "support/test_main.h"

#include "app_main.h"
#include "app_themes.h"
#include "config/api_config.h"
#include "my_app.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/frame_scheduler.h"
#include "start_screen.h"
#include "support/fake_plugin_host.h"
#include "support/test_config.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/view.h"

using namespace tellumo::app;

namespace {

// What the program's view shows at one moment.
enum class StartViewShows { Nothing, StartScreen, RootView };

StartViewShows startViewShows(QWidget* view) {
  if (view->findChild<MyApp*>()) return StartViewShows::RootView;
  for (auto* screen : view->findChildren<StartScreen*>()) {
    if (screen->isVisible() && screen->showsLogo()) return StartViewShows::StartScreen;
  }
  return StartViewShows::Nothing;
}

}  // namespace

// The program's start against a backend that accepts and never answers: from its first frame
// until discovery gives up, the window shows the start screen, then the root view takes over.
class TestStartBeforeDiscovery final : public QObject {
  Q_OBJECT

 private slots:
  void startScreenShowsWhileDiscoveryGetsNoAnswer() {
    QApplication::setPalette(AppThemes::palette(Brightness::Light));
    QTemporaryDir prefs;
    PreferenceStore::setDirectoryForTesting(prefs.path());
    QTemporaryDir assets;
    QDir(assets.path()).mkpath("images");
    const QString source = qEnvironmentVariable("TELLUMO_SOURCE_DIR") + "/app/assets/images/";
    for (const char* name : {"tellumo_logo_light.png", "tellumo_logo_dark.png"}) {
      QVERIFY(QFile::copy(source + name, assets.filePath(QString("images/") + name)));
    }
    MyApp::setAssetsDirectoryForTesting(assets.path());

    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    tellumo::test::TestConfig config(QString("http://127.0.0.1:%1").arg(silent.serverPort()));
    constexpr int kProbeMs = 150;
    ApiConfig::resetForTesting();
    ApiConfig::setProbeTimeoutMs(kProbeMs);
    const int candidates = int(ApiConfig::candidates().size());
    QVERIFY(candidates >= 1);

    auto engine = tellumo::engine::Engine::createWithoutApplication({}, QSize(1400, 900));
    QWidget* view = engine->view();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // The binding first, so that the settings talk to the stand-in plug-ins.
    AppBinding::ensureInitialized(engine.get());
    auto host = std::make_unique<tellumo::test::FakePluginHost>();

    QElapsedTimer clock;
    clock.start();
    QCoro::Task<void> start = tellumo::app::main(engine.get());
    // Before anything is awaited the view holds the start screen: the first frame shows it.
    QCOMPARE(startViewShows(view), StartViewShows::StartScreen);
    QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    view->render(&frame);
    QCOMPARE(frame.pixelColor(5, 5), QColor(Qt::white));
    QCOMPARE(frame.pixelColor(1394, 894), QColor(Qt::white));
    // The logo stands above the middle, the spinner below it.
    int logoPixels = 0;
    for (int y = 200; y < 450; y += 2) {
      for (int x = 590; x < 810; x += 2) {
        if (frame.pixelColor(x, y).lightness() < 200) ++logoPixels;
      }
    }
    QVERIFY2(logoPixels > 0, "the logo is drawn in the middle");

    // Every look at the view until the root view comes shows the start screen, never nothing.
    QList<StartViewShows> seen;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, [&] { seen << startViewShows(view); });
    sampler.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(startViewShows(view) == StartViewShows::RootView,
                             candidates * kProbeMs + 5000);
    sampler.stop();
    const qint64 waited = clock.elapsed();
    QVERIFY2(waited >= candidates * kProbeMs,
             qPrintable(QString("root view after %1 ms").arg(waited)));
    seen.removeAll(StartViewShows::RootView);
    QVERIFY(seen.size() >= 3);
    QVERIFY(!seen.contains(StartViewShows::Nothing));
    QCOMPARE(ApiConfig::baseUrl(), ApiConfig::defaultBaseUrl());

    // The root view opens on the same start screen while its settings load.
    auto* root = view->findChild<MyApp*>();
    QVERIFY(root->isLoading() || root->firstScreen());

    host.reset();
    FrameScheduler::setEngine(nullptr);
    engine.reset();
    MyApp::setAssetsDirectoryForTesting({});
    PreferenceStore::setDirectoryForTesting({});
    ApiConfig::resetForTesting();
  }
};

TELLUMO_TEST_MAIN(TestStartBeforeDiscovery)
#include "test_start_before_discovery.moc"
