/*
 * Runs the view controller and the engine with small test modules and checks what starts, when,
 * and what is left after a failure. The first tests build a controller from a project, attach a
 * handler to the channel test/module and wait for the steps the module reports. With a usable
 * start module there is content at once, while the application module waits for a shown frame or,
 * in the end, starts without one. The later tests make an engine without an application and check
 * frame callbacks, registrars and window message delegates. Much of this happens in the event
 * loop, so many checks wait in QTRY macros.
 */
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include "support/test_main.h"

#include "tellumo/engine/engine.h"
#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/engine/view.h"

using namespace tellumo;
using namespace tellumo::engine;

namespace {

// TELLUMO_TEST_MODULES must name the folder with the built test modules; when it is unset, the
// result is a path at the root, such as /test_good_module.so.
QString modulePath(const QString& name) {
  return qEnvironmentVariable("TELLUMO_TEST_MODULES") + "/" + name + ".so";
}

// The data folder is named but need not exist. With an empty entry the good module is expected to
// report main, with custom_entry it reports custom.
EngineProject projectFor(const QString& module, const std::string& entry = {}) {
  EngineProject project = EngineProject::fromDataFolder(QDir::tempPath() + "/no-such-data");
  project.aotLibraryPath = module;
  project.entrypoint = entry;
  return project;
}

EngineProject stagedProjectFor(const QString& start, const QString& module) {
  EngineProject project = projectFor(module);
  project.startLibraryPath = start;
  return project;
}

// Searches the whole widget tree under the view by object name; null means there is no view or no
// start module has put its content there.
QWidget* startContent(const ViewController& controller) {
  return controller.view() ? controller.view()->findChild<QWidget*>("test_start_content") : nullptr;
}

// Records the steps the test module reports on its channel.
QStringList* listenForSteps(Engine* engine) {
  // The caller owns the list, while the handler keeps just the pointer, so the list must live as
  // long as the module may still call.
  auto* steps = new QStringList;
  // The channel object is a temporary; the handler stays with the messenger and goes on receiving
  // calls after this statement.
  MethodChannel(engine->messenger(), Side::Native, "test/module")
      .setMethodCallHandler([steps](const MethodCall& call, std::unique_ptr<MethodResult> r) {
        steps->append(QString::fromStdString(call.method));
        r->success();
      });
  return steps;
}

}  // namespace

class TestViewController final : public QObject {
  Q_OBJECT

 private slots:
  void failsCleanlyWithoutModule_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("entry");
    QTest::newRow("missing file") << QDir::tempPath() + "/absent/app.so"
                                  << "";
    QTest::newRow("no entry symbol") << modulePath("test_no_entry_module") << "";
    QTest::newRow("named entry missing") << modulePath("test_good_module") << "no_such_entry";
  }
  void failsCleanlyWithoutModule() {
    QFETCH(QString, module);
    QFETCH(QString, entry);
    ViewController controller(640, 480, projectFor(module, entry.toStdString()));
    // A failed start leaves neither engine nor view, so a caller can test either pointer and read
    // the reason from error().
    QVERIFY(!controller.engine());
    QVERIFY(!controller.view());
    QVERIFY(!controller.error().isEmpty());
  }

  void runsRegistrantThenEntryFromTheEventLoop() {
    ViewController controller(640, 480, projectFor(modulePath("test_good_module")));
    QVERIFY2(controller.engine(), qPrintable(controller.error()));
    QVERIFY(controller.view());
    QCOMPARE(controller.view()->size(), QSize(640, 480));
    // Handlers installed right after creation still see the start: it waits for the loop.
    std::unique_ptr<QStringList> steps(listenForSteps(controller.engine()));
    QTRY_COMPARE(*steps, QStringList({"registrant", "main"}));
  }

  void namedEntryPointIsUsed() {
    // The name replaces just the entry: the registrant still runs before it.
    ViewController controller(100, 100, projectFor(modulePath("test_good_module"), "custom_entry"));
    QVERIFY(controller.engine());
    std::unique_ptr<QStringList> steps(listenForSteps(controller.engine()));
    QTRY_COMPARE(*steps, QStringList({"registrant", "custom"}));
  }

  // The start module draws while the controller is made; the application module waits until
  // that frame is on screen and starts with it.
  void startModuleDrawsBeforeTheApplicationModuleLoads() {
    ViewController controller(
        320, 200,
        stagedProjectFor(modulePath("test_start_module"), modulePath("test_good_module")));
    Engine* engine = controller.engine();
    QVERIFY2(engine, qPrintable(controller.error()));
    QVERIFY(startContent(controller));
    std::unique_ptr<QStringList> steps(listenForSteps(engine));
    // The loop runs for 100 ms while the view is still hidden, so a start that waited merely for
    // the event loop would show up here.
    QTest::qWait(100);
    QVERIFY(steps->isEmpty());
    QVERIFY(!engine->applicationStarted());

    // Set after the engine's own: runs in the same turn, once the frame is on screen.
    std::optional<bool> startedWithTheFrame;
    // The optional tells a callback that has not run, which leaves it empty, from one that ran too
    // early, which stores false.
    engine->AfterFirstShownFrame([&]() { startedWithTheFrame = engine->applicationStarted(); });
    controller.view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(controller.view()));
    QTRY_VERIFY(startedWithTheFrame.has_value());
    QVERIFY(*startedWithTheFrame);
    QTRY_COMPARE(*steps, QStringList({"registrant", "main"}));
  }

  // A window that never reaches the screen does not keep the application from starting.
  void applicationModuleStartsWithoutAShownFrame() {
    ViewController controller(
        320, 200,
        stagedProjectFor(modulePath("test_start_module"), modulePath("test_good_module")));
    QVERIFY(controller.engine());
    std::unique_ptr<QStringList> steps(listenForSteps(controller.engine()));
    // The wait is 20 seconds instead of the five that QTRY_COMPARE allows, since no shown frame
    // triggers the start here.
    QTRY_COMPARE_WITH_TIMEOUT(*steps, QStringList({"registrant", "main"}), 20000);
    QVERIFY(!controller.engine()->firstFrameShown());
  }

  // created is whether the constructor yields an engine, startDrawn whether start content is there
  // at once, and failsLater whether applicationFailed comes once the window is shown.
  void stagedStartFailures_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("startDrawn");
    QTest::addColumn<bool>("failsLater");
    QTest::addColumn<QStringList>("steps");
    const QString start = modulePath("test_start_module");
    const QStringList both{"registrant", "main"};
    // Missing is found at once, as without a start module.
    QTest::newRow("application module missing")
        << start << QDir::tempPath() + "/absent/app.so" << false << false << false << QStringList();
    // Only loading tells; that happens after the frame.
    QTest::newRow("application module without entry")
        << start << modulePath("test_no_entry_module") << true << true << true << QStringList();
    // An unusable start module is passed over: the application module loads at once.
    QTest::newRow("start module without entry")
        << modulePath("test_no_entry_module") << modulePath("test_good_module") << true << false
        << false << both;
  }
  void stagedStartFailures() {
    QFETCH(QString, start);
    QFETCH(QString, module);
    QFETCH(bool, created);
    QFETCH(bool, startDrawn);
    QFETCH(bool, failsLater);
    QFETCH(QStringList, steps);
    ViewController controller(320, 200, stagedProjectFor(start, module));
    QCOMPARE(bool(controller.engine()), created);
    // A case without an engine ends in this branch, because the checks below need both an engine
    // and a view.
    if (!created) {
      QVERIFY(!controller.view());
      QVERIFY(!controller.error().isEmpty());
      return;
    }
    Engine* engine = controller.engine();
    QCOMPARE(bool(startContent(controller)), startDrawn);
    // The spy is attached after the constructor, which is early enough as the failure comes from
    // the event loop.
    QSignalSpy failed(engine, &Engine::applicationFailed);
    std::unique_ptr<QStringList> seen(listenForSteps(engine));
    controller.view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(controller.view()));
    if (failsLater) {
      QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
      QVERIFY(!failed.first().first().toString().isEmpty());
      QVERIFY(!engine->applicationStarted());
    } else {
      QTRY_COMPARE(*seen, steps);
    }
    // Another 50 ms gives a second failure or a late step the chance to appear before the final
    // counts.
    QTest::qWait(50);
    QCOMPARE(*seen, steps);
    QCOMPARE(failed.count(), failsLater ? 1 : 0);
  }

  void firstFrameIsDrawnWhileHidden() {
    auto engine = Engine::createWithoutApplication({}, QSize(200, 100));
    QVERIFY(!engine->view()->isVisible());
    int frames = 0;
    engine->SetNextFrameCallback([&]() { ++frames; });
    engine->ForceRedraw();
    QTRY_COMPARE(frames, 1);
    // One-shot: later frames do not call it again.
    engine->ForceRedraw();
    QTest::qWait(30);
    QCOMPARE(frames, 1);
  }

  // The runner's show-on-first-frame and the application's own wait must both run.
  void nextFrameCallbacksAddUpInOrder() {
    auto engine = Engine::createWithoutApplication();
    QStringList order;
    engine->SetNextFrameCallback([&]() { order << "runner"; });
    engine->SetNextFrameCallback([&]() {
      order << "app";
      // Set from inside a callback, this one waits for the following frame; were it run in the
      // same round, the first comparison would see later as well.
      engine->SetNextFrameCallback([&]() { order << "later"; });
    });
    engine->ForceRedraw();
    QTRY_COMPARE(order, (QStringList{"runner", "app"}));
    engine->ForceRedraw();
    QTRY_COMPARE(order, (QStringList{"runner", "app", "later"}));
  }

  void visibleViewReportsPaintedFrames() {
    auto engine = Engine::createWithoutApplication({}, QSize(200, 100));
    engine->view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(engine->view()));
    bool drawn = false;
    engine->SetNextFrameCallback([&]() { drawn = true; });
    engine->ForceRedraw();
    QTRY_VERIFY(drawn);
  }

  // A page that fills its background and covers the view paints in the view's place; the
  // frame counts all the same.
  void coveredViewReportsFrames_data() {
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
  }

  void coveredViewReportsFrames() {
    QFETCH(bool, shown);
    auto engine = Engine::createWithoutApplication({}, QSize(200, 100));
    auto* page = new QWidget(engine->view());
    page->setAutoFillBackground(true);
    page->setGeometry(engine->view()->rect());
    if (shown) {
      engine->view()->show();
      QVERIFY(QTest::qWaitForWindowExposed(engine->view()));
    }
    int frames = 0;
    // Three rounds show that reporting goes on after the first frame; each round sets its callback
    // anew because it fires once.
    for (int i = 1; i <= 3; ++i) {
      engine->SetNextFrameCallback([&]() { ++frames; });
      engine->ForceRedraw();
      QTRY_COMPARE(frames, i);
    }
  }

  void registrarsKeepFirstRequestOrder() {
    auto engine = Engine::createWithoutApplication();
    PluginRegistrar* a = engine->GetRegistrarForPlugin("A");
    engine->GetRegistrarForPlugin("B");
    // Asking again gives the same registrar and adds no second A to the list.
    QCOMPARE(engine->GetRegistrarForPlugin("A"), a);
    QCOMPARE(engine->registeredPlugins(), (std::vector<std::string>{"A", "B"}));
    QCOMPARE(a->messenger(), engine->messenger());
    QCOMPARE(a->view(), static_cast<QWidget*>(engine->view()));
    // Until the view is embedded in a window there is no window.
    QVERIFY(!a->window());
    QWidget top;
    // The window is looked up when asked for: the registrar was made before the parent was set and
    // still finds it.
    engine->view()->setParent(&top);
    QCOMPARE(a->window(), &top);
  }

  void windowMessageDelegatesNewestFirst() {
    auto engine = Engine::createWithoutApplication();
    QStringList seen;
    // A delegate that returns a value ends the round, and one that returns nullopt passes the
    // message on. Here the older one answers, so asking it first would leave second out of the
    // list.
    const int first = engine->RegisterTopLevelWindowProcDelegate(
        [&](WindowMessage&) -> std::optional<WindowMessageResult> {
          seen << "first";
          return 1;
        });
    const int second = engine->RegisterTopLevelWindowProcDelegate(
        [&](WindowMessage&) -> std::optional<WindowMessageResult> {
          seen << "second";
          return std::nullopt;
        });
    WindowMessage message{WindowMessage::Kind::Size};
    QCOMPARE(engine->HandleTopLevelWindowProc(message), std::optional<WindowMessageResult>(1));
    QCOMPARE(seen, QStringList({"second", "first"}));
    engine->UnregisterTopLevelWindowProcDelegate(first);
    engine->UnregisterTopLevelWindowProcDelegate(second);
    QVERIFY(!engine->HandleTopLevelWindowProc(message));
  }
};

TELLUMO_TEST_MAIN(TestViewController)
#include "test_view_controller.moc"
