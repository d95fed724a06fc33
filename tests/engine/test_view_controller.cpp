#include "support/test_main.h"
#include <QTest>

#include "tellumo/engine/engine.h"
#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/engine/view.h"

using namespace tellumo;
using namespace tellumo::engine;

namespace {

QString modulePath(const QString& name) {
  return qEnvironmentVariable("TELLUMO_TEST_MODULES") + "/" + name + ".so";
}

EngineProject projectFor(const QString& module, const std::string& entry = {}) {
  EngineProject project = EngineProject::fromDataFolder(QDir::tempPath() + "/no-such-data");
  project.aotLibraryPath = module;
  project.entrypoint = entry;
  return project;
}

// Records the steps the test module reports on its channel.
QStringList* listenForSteps(Engine* engine) {
  auto* steps = new QStringList;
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
    QTest::newRow("missing file") << QDir::tempPath() + "/absent/app.so" << "";
    QTest::newRow("no entry symbol") << modulePath("test_no_entry_module") << "";
    QTest::newRow("named entry missing") << modulePath("test_good_module") << "no_such_entry";
  }
  void failsCleanlyWithoutModule() {
    QFETCH(QString, module);
    QFETCH(QString, entry);
    ViewController controller(640, 480, projectFor(module, entry.toStdString()));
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
    ViewController controller(100, 100, projectFor(modulePath("test_good_module"), "custom_entry"));
    QVERIFY(controller.engine());
    std::unique_ptr<QStringList> steps(listenForSteps(controller.engine()));
    QTRY_COMPARE(*steps, QStringList({"registrant", "custom"}));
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
    QCOMPARE(engine->GetRegistrarForPlugin("A"), a);
    QCOMPARE(engine->registeredPlugins(), (std::vector<std::string>{"A", "B"}));
    QCOMPARE(a->messenger(), engine->messenger());
    QCOMPARE(a->view(), static_cast<QWidget*>(engine->view()));
    // Until the view is embedded in a window there is no window.
    QVERIFY(!a->window());
    QWidget top;
    engine->view()->setParent(&top);
    QCOMPARE(a->window(), &top);
  }

  void windowMessageDelegatesNewestFirst() {
    auto engine = Engine::createWithoutApplication();
    QStringList seen;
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
