/*
 * Drives the runner's window classes through a scripted window system that records what is asked
 * of it but still makes real native windows. The system is installed before each test and removed
 * after it, while the windows are locals of the test and so are gone before the system is deleted.
 * Tests of the basic window use a small subclass with a plain child widget. The others build a
 * MainWindow around an engine whose module is picked by name, and check plug-in registration,
 * showing on the first frame and who sees window messages first.
 */
#include <QTest>
#include "support/test_main.h"

#include "main_window.h"
#include "platform/native_window.h"
#include "platform/win32_shim.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/engine/view.h"
#include "tellumo/plugins/channel_names.h"
#include "win32_window.h"

using namespace tellumo;
using namespace tellumo::runner;

namespace {

// The real window system, but with a monitor DPI of the test's choosing and a
// record of what was asked of it.
class ScriptedWindowSystem final : public platform::WindowSystem {
 public:
  // At 96 logical and physical sizes are equal. A test that wants another scale must set this
  // before Create.
  int dpi = 96;
  // The geometry asked for at the last creation; later resizes do not change it.
  QRect lastPhysicalGeometry;
  QSet<QString> classes;
  // Stays empty until a title bar theme is set, so a test can tell "never asked" from "asked for
  // light".
  std::optional<bool> dark;

  // Registrations are not counted: a single unregisterClass drops the name, however often it was
  // registered. Keeping the class while windows still need it is therefore up to Win32Window.
  bool registerClass(const QString& name) override {
    classes.insert(name);
    return true;
  }
  void unregisterClass(const QString& name) override { classes.remove(name); }
  bool isClassRegistered(const QString& name) const override { return classes.contains(name); }
  int monitorDpiNear(const QPoint&) const override { return dpi; }
  platform::NativeWindow* createWindow(const platform::CreateParams& params) override {
    // A window of an unregistered class cannot be made, so a caller that skips the registration
    // fails here.
    if (!classes.contains(params.className)) return nullptr;
    lastPhysicalGeometry = params.physicalGeometry;
    auto* window = new platform::NativeWindow(params.className, params.procedure);
    window->setPhysicalGeometry(params.physicalGeometry);
    // Create is sent once the geometry is set but before the caller has the pointer. The answer to
    // it is not looked at here.
    engine::WindowMessage create{engine::WindowMessage::Kind::Create};
    window->sendMessage(create);
    return window;
  }
  void destroyWindow(platform::NativeWindow* window) override {
    if (window) window->destroyWindow();
  }
  void setDarkTitleBar(platform::NativeWindow*, bool isDark) override { dark = isDark; }
};

class ChildWindow final : public Win32Window {
 public:
  // Made without a parent; it passes to the native window through SetChildContent and is deleted
  // with it.
  QWidget* child = new QWidget;
  bool createResult = true;

 protected:
  // The content is attached before the result is returned, so a failing creation is tested with a
  // child already in place.
  bool OnCreate() override {
    SetChildContent(child);
    return createResult;
  }
};

engine::EngineProject projectWithModule(const QString& name) {
  engine::EngineProject project = engine::EngineProject::fromDataFolder("data");
  // Only the module path is replaced. A name without a matching file gives a project whose module
  // cannot be loaded, which mainWindowFailsWithoutModule uses.
  project.aotLibraryPath = qEnvironmentVariable("TELLUMO_TEST_MODULES") + "/" + name + ".so";
  return project;
}

}  // namespace

class TestRunnerWindow final : public QObject {
  Q_OBJECT

  ScriptedWindowSystem* _system = nullptr;

 private slots:
  // Every case starts with a fresh scripted window system at 96 DPI.
  void init() {
    _system = new ScriptedWindowSystem;
    platform::setWindowSystem(_system);
  }
  void cleanup() {
    // Uninstalled before it is deleted, so the installed pointer never refers to a dead object.
    platform::setWindowSystem(nullptr);
    delete _system;
    _system = nullptr;
  }

  // Origin and size are both multiplied by dpi / 96 and cut to whole pixels. At 120 DPI the factor
  // is 1.25, so 10 becomes 12.5 and then 12; at 168 DPI it is 1.75, so 10 becomes 17.5 and then
  // 17, while 1280 gives exactly 2240. Rounding would give 13 and 18 and fail these rows.
  void createScalesByMonitorDpi_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QRect>("physical");
    QTest::newRow("96") << 96 << QRect(10, 10, 1280, 720);
    QTest::newRow("120") << 120 << QRect(12, 12, 1600, 900);
    QTest::newRow("144") << 144 << QRect(15, 15, 1920, 1080);
    QTest::newRow("168 cuts toward zero") << 168 << QRect(17, 17, 2240, 1260);
  }
  void createScalesByMonitorDpi() {
    QFETCH(int, dpi);
    QFETCH(QRect, physical);
    _system->dpi = dpi;
    ChildWindow window;
    QVERIFY(window.Create("t", {10, 10}, {1280, 720}));
    QCOMPARE(_system->lastPhysicalGeometry, physical);
    // Create alone leaves the window hidden; showing it is a separate step.
    QVERIFY(!window.GetHandle()->isVisible());
  }

  void classIsRegisteredOnceAndDroppedWithTheLastWindow() {
    QCOMPARE(Win32Window::liveWindowCount(), 0);
    auto first = std::make_unique<ChildWindow>();
    auto second = std::make_unique<ChildWindow>();
    // The count covers constructed objects, so it is 2 before either has a native window.
    QCOMPARE(Win32Window::liveWindowCount(), 2);
    QVERIFY(first->Create("a", {0, 0}, {100, 100}));
    QVERIFY(second->Create("b", {0, 0}, {100, 100}));
    QVERIFY(_system->classes.contains(Win32Window::kWindowClassName));
    first.reset();
    // The second window still uses the class, so destroying the first must not drop it.
    QVERIFY(_system->classes.contains(Win32Window::kWindowClassName));
    second.reset();
    QCOMPARE(Win32Window::liveWindowCount(), 0);
    QVERIFY(!_system->classes.contains(Win32Window::kWindowClassName));
    QVERIFY(!Win32Window::isClassRegistered());
  }

  void failedOnCreateFailsCreate() {
    ChildWindow window;
    window.createResult = false;
    QVERIFY(!window.Create("t", {0, 0}, {100, 100}));
  }

  void childFillsClientAreaAndTakesFocus() {
    ChildWindow window;
    QVERIFY(window.Create("t", {0, 0}, {300, 200}));
    QCOMPARE(window.child->geometry(), QRect(0, 0, 300, 200));
    window.child->setFocusPolicy(Qt::StrongFocus);
    QVERIFY(window.Show());
    // A widget has keyboard focus only while its window is active, so activation is awaited before
    // focus is checked.
    QVERIFY(QTest::qWaitForWindowActive(window.GetHandle()));
    window.GetHandle()->resize(500, 400);
    // A shown window gets its resize event within resize(), so the child is compared without
    // waiting.
    QCOMPARE(window.child->geometry(), QRect(0, 0, 500, 400));
    QTRY_VERIFY(window.child->hasFocus());
  }

  void themeFollowsThePalette() {
    ChildWindow window;
    QVERIFY(window.Create("t", {0, 0}, {100, 100}));
    // The theme must have been set by Create itself, as the window is never shown here.
    QVERIFY(_system->dark.has_value());
    // Lightness runs from 0 to 255, so a window colour below the middle counts as dark: black
    // gives 0 and is dark, white gives 255 and is light. Working it out from the current palette
    // lets the test pass on light and dark desktops alike.
    const bool paletteDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    QCOMPARE(*_system->dark, paletteDark);
  }

  void closeDestroysTheWindowOnce() {
    ChildWindow window;
    QVERIFY(window.Create("t", {0, 0}, {100, 100}));
    // QPointers turn null when their objects are deleted, so both can still be tested after the
    // close.
    QPointer<platform::NativeWindow> handle = window.GetHandle();
    QPointer<QWidget> child = window.child;
    handle->close();
    // The handle must be cleared as soon as close() returns, while the native window itself may be
    // deleted later from the event loop. When the ChildWindow is then destroyed it has no handle
    // left to destroy a second time.
    QVERIFY(!window.GetHandle());
    QTRY_VERIFY(!handle);
    QVERIFY(!child);  // the content went with its window
  }

  void mainWindowRegistersPluginsAndShowsOnFirstFrame() {
    MainWindow window(projectWithModule("test_good_module"));
    QVERIFY(window.Create("tellumo_business", {10, 10}, {1280, 720}));
    engine::Engine* engine = window.controller()->engine();
    // The lists are compared whole, so the order of registration counts as well as the names.
    const std::vector<std::string> expected = {
        plugins::kWebviewWindowPlugin, plugins::kFileSelectorPlugin,
        plugins::kFirebaseAuthPlugin,  plugins::kFirebaseCorePlugin,
        plugins::kSecureStoragePlugin, plugins::kGeolocationPlugin,
        plugins::kLocalAuthPlugin,     plugins::kPermissionHandlerPlugin,
        plugins::kPrintingPlugin,      plugins::kScreenInfoPlugin,
        plugins::kUrlLauncherPlugin,   plugins::kWindowManagerPlugin,
        plugins::kWindowToFrontPlugin};
    QCOMPARE(engine->registeredPlugins(), expected);
    // Registered before the first show; the window waits for the engine's frame.
    QVERIFY(!window.GetHandle()->isVisible());
    QCOMPARE(engine->view()->parentWidget(), static_cast<QWidget*>(window.GetHandle()));
    // Nothing here calls Show: the polling runs the event loop until the first frame arrives and
    // makes the window visible.
    QTRY_VERIFY(window.GetHandle()->isVisible());
  }

  // The plug-ins with libraries of their own are modules loaded on the first call. Two calls sent
  // before the module is there are both answered by the plug-in itself (the stand-in answers
  // "unavailable"), which is registered once, and so is the call after them.
  void pluginModulesLoadOnFirstCall_data() {
    QTest::addColumn<QByteArray>("plugin");
    QTest::addColumn<QByteArray>("channel");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("arguments");
    // The member the answer holds (a text answer when empty), or the plug-in's own error code.
    QTest::addColumn<QByteArray>("resultMember");
    QTest::addColumn<QByteArray>("errorCode");
    QTest::newRow("printing") << QByteArray(plugins::kPrintingPlugin)
                              << QByteArray(plugins::kPrintingChannel) << QByteArray("info")
                              << QByteArray("null") << QByteArray("canPrint") << QByteArray();
    // A key-less read is refused before the keyring is asked.
    QTest::newRow("secure storage")
        << QByteArray(plugins::kSecureStoragePlugin) << QByteArray(plugins::kSecureStorageChannel)
        << QByteArray("read") << QByteArray("{}") << QByteArray() << QByteArray("invalid-argument");
    // With both last columns empty the call must succeed and answer with a text.
    QTest::newRow("geolocation") << QByteArray(plugins::kGeolocationPlugin)
                                 << QByteArray(plugins::kGeolocationChannel)
                                 << QByteArray("checkPermission") << QByteArray("null")
                                 << QByteArray() << QByteArray();
    QTest::newRow("permission handler")
        << QByteArray(plugins::kPermissionHandlerPlugin)
        << QByteArray(plugins::kPermissionHandlerChannel) << QByteArray("checkPermissionStatus")
        << QByteArray(R"({"permission":"storage"})") << QByteArray() << QByteArray();
  }
  void pluginModulesLoadOnFirstCall() {
    QFETCH(QByteArray, plugin);
    QFETCH(QByteArray, channel);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, arguments);
    QFETCH(QByteArray, resultMember);
    QFETCH(QByteArray, errorCode);
    MainWindow window(projectWithModule("test_good_module"));
    QVERIFY(window.Create("tellumo_business", {10, 10}, {1280, 720}));
    engine::Engine* engine = window.controller()->engine();
    // Plays the app's end of the plug-in's channel on the engine's own messenger.
    engine::MethodChannel app(engine->messenger(), engine::Side::App, channel.toStdString());
    const Json args = Json::parse(arguments.toStdString());
    std::vector<engine::MethodResponse> answers;
    const auto collect = [&answers](const engine::MethodResponse& r) { answers.push_back(r); };
    app.invokeMethod(method.toStdString(), args, collect);
    app.invokeMethod(method.toStdString(), args, collect);
    QTRY_COMPARE(answers.size(), size_t(2));
    // By now the module has answered, so this call takes the path of a plug-in already loaded.
    app.invokeMethod(method.toStdString(), args, collect);
    QTRY_COMPARE(answers.size(), size_t(3));
    for (const engine::MethodResponse& answer : answers) {
      if (!errorCode.isEmpty()) {
        QVERIFY(!answer.ok());
        QCOMPARE(QByteArray::fromStdString(answer.code), errorCode);
        // An expected error has no result to look at.
        continue;
      }
      QVERIFY2(answer.ok(), answer.message.c_str());
      if (resultMember.isEmpty()) {
        QVERIFY(answer.result.is_string());
      } else {
        QVERIFY(answer.result.is_object());
        QVERIFY(answer.result.contains(resultMember.toStdString()));
      }
    }
    // A plug-in object per registration: a second registration would show here.
    QVERIFY(engine->GetRegistrarForPlugin(plugin.toStdString())->children().size() <= 1);
  }

  void mainWindowFailsWithoutModule() {
    MainWindow window(projectWithModule("no_such_module"));
    QVERIFY(!window.Create("tellumo_business", {10, 10}, {1280, 720}));
  }

  void engineSeesWindowMessagesFirst() {
    MainWindow window(projectWithModule("test_good_module"));
    QVERIFY(window.Create("t", {0, 0}, {400, 300}));
    engine::Engine* engine = window.controller()->engine();
    QWidget* view = engine->view();
    QCOMPARE(view->size(), QSize(400, 300));
    // Hidden windows get their resize events only once shown.
    QVERIFY(window.Show());
    QVERIFY(QTest::qWaitForWindowExposed(window.GetHandle()));
    // Returning a value, even 0, marks the message as handled and keeps it from the window's own
    // code; nullopt passes it on. Only Size messages are held back here.
    const int id = engine->RegisterTopLevelWindowProcDelegate(
        [](engine::WindowMessage& m) -> std::optional<engine::WindowMessageResult> {
          if (m.kind == engine::WindowMessage::Kind::Size) return 0;
          return std::nullopt;
        });
    window.GetHandle()->resize(600, 500);
    QCOMPARE(view->size(), QSize(400, 300));  // handled by the engine, not resized
    engine->UnregisterTopLevelWindowProcDelegate(id);
    // The size has to differ from 600 by 500, as resizing to the current size sends no event and
    // the view would stay at 400 by 300.
    window.GetHandle()->resize(700, 500);
    QCOMPARE(view->size(), QSize(700, 500));
  }
};

TELLUMO_TEST_MAIN(TestRunnerWindow)
#include "test_runner_window.moc"
