/*
 * Drives the window manager plug-in through its channel clients against a real, shown widget
 * window, and checks the geometry, flags, state, events and painted pixels that result. init
 * builds engine, window and plug-in anew and puts recorders in place of the window system's move
 * and resize, so _moves and _resizes tell who reacted to a press. Mouse events go to the native
 * window, not to a chosen widget, which lets the title strip, the resize edges and the content
 * compete for them. The fixed positions need a main display of 1920x1080 with a second one to its
 * right.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>
#include "support/test_main.h"

#include "shared/platform/channel_client.h"
#include "shared/platform/window_manager_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/engine/view.h"
#include "tellumo/plugins/channel_names.h"
#include "window_manager/edge_resizer.h"
#include "window_manager/title_strip.h"
#include "window_manager/title_strip_style.h"
#include "window_manager/window_manager_plugin.h"

using tellumo::Json;
using tellumo::app::ChannelClient;
using tellumo::app::MethodResponse;
using tellumo::app::PlatformChannels;
using tellumo::app::TitleBarStyle;
using tellumo::app::WindowEvent;
using tellumo::app::WindowManager;
using tellumo::app::WindowOptions;
using tellumo::engine::Engine;
using tellumo::plugins::TitleStrip;
using tellumo::plugins::WindowManagerPlugin;
using tellumo::plugins::WindowMotion;

namespace {

// Counts the presses that reach a widget.
class PressCounter final : public QObject {
 public:
  // The filter sees the event before the widget does. Qt drops it when the counter is destroyed,
  // so a counter may live on the stack of one test.
  explicit PressCounter(QWidget* target) { target->installEventFilter(this); }
  int presses = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++presses;
    // Lets the event go on to the widget, so counting does not change what the press does.
    return false;
  }
};

// False stands for a refusal as well as for a call that did not finish. A test that needs the
// error code uses call instead.
bool done(QCoro::Task<bool>&& task) {
  return tellumo::test::waitForTask(std::move(task)).value_or(false);
}

MethodResponse call(const std::string& method, const Json& arguments = nullptr) {
  ChannelClient client(tellumo::plugins::kWindowManagerChannel);
  // Without an answer this gives a default response, so tests compare the code or ok() and do not
  // have to unpack an optional.
  return tellumo::test::waitForTask(client.invoke(method, arguments)).value_or(MethodResponse());
}

// The darkest lightness near `centre`, where a one-pixel glyph line runs.
int darkestNear(const QImage& image, QPoint centre) {
  // 255 is the highest lightness, so the first pixel read replaces it or equals it.
  int darkest = 255;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      darkest = std::min(darkest, image.pixelColor(centre + QPoint(dx, dy)).lightness());
    }
  }
  return darkest;
}

}  // namespace

class TestWindowManager final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void answersNoWindowBeforeTheViewIsEmbedded();
  void readyToShowAppliesOptionsInOrder();
  void sizeAndMinimumSizeHold();
  void centersOnTheWindowsDisplay_data();
  void centersOnTheWindowsDisplay();
  void hiddenTitleBarAddsStripAboveContent();
  void stripButtonsActOnWindow_data();
  void stripButtonsActOnWindow();
  void maximizeButtonToggles();
  void hiddenButtonsLeaveDragAreaOnly();
  void dragAreaMovesAndDoubleClickMaximizes();
  void controlsUnderTheStripTakeTheirClicks();
  void resizeEdgesAt_data();
  void resizeEdgesAt();
  void edgePressResizesOnlyFramelessNormalWindow();
  void stripPaintsHoverAndAppearance();
  void backgroundColorFillsOrClears();
  void stateCommandsAndQuestions();
  void eventsReachApplication();
  void refusesBadArguments_data();
  void refusesBadArguments();

 private:
  std::unique_ptr<Engine> _engine;
  std::unique_ptr<QWidget> _window;
  // Belongs to the engine's registrar, so it is gone once _engine is reset.
  WindowManagerPlugin* _plugin = nullptr;
  // Drags and edge resizes asked of the window system since init, written by the callbacks set
  // there. The window itself does not move or change size through them.
  int _moves = 0;
  std::vector<Qt::Edges> _resizes;
};

void TestWindowManager::init() {
  // Every test starts with a shown 640x480 window at (100, 100) on the main display, the
  // engine's view filling it, and move and resize requests recorded instead of refused.
  _engine = Engine::createWithoutApplication();
  _window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(_window.get());
  // Without margins the view fills the window, so a point given in window coordinates is the same
  // point in the view.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_engine->view());
  auto* registrar = _engine->GetRegistrarForPlugin(tellumo::plugins::kWindowManagerPlugin);
  tellumo::plugins::WindowManagerPluginRegisterWithRegistrar(registrar);
  _plugin = registrar->findChild<WindowManagerPlugin*>();
  QVERIFY(_plugin);
  // One suite object serves all tests, so the records of the previous test are still here.
  _moves = 0;
  _resizes.clear();
  // Returning true says the request was taken. The strip then leaves the window where it is, which
  // keeps positions steady while tests press on it.
  _plugin->setWindowMotion(WindowMotion{[this](QWindow*) {
                                          ++_moves;
                                          return true;
                                        },
                                        [this](QWindow*, Qt::Edges edges) {
                                          _resizes.push_back(edges);
                                          return true;
                                        }});
  PlatformChannels::setMessenger(_engine->messenger());
  // Set before showing, so the window does not first appear somewhere else and send extra move or
  // resize events.
  _window->setGeometry(100, 100, 640, 480);
  _window->show();
  // The tests send mouse events to windowHandle(), which exists only once the window has been
  // shown.
  QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

void TestWindowManager::cleanup() {
  // No window, engine or channel of one test is seen by the next.
  PlatformChannels::setMessenger(nullptr);
  // The pointer is cleared first because the engine takes the plug-in with it. The engine goes
  // before the window: the layout made the window the view's parent, so destroying the window
  // first would delete the view while the engine is still there.
  _plugin = nullptr;
  _engine.reset();
  _window.reset();
}

void TestWindowManager::answersNoWindowBeforeTheViewIsEmbedded() {
  // A second engine whose view has no parent, since the one from init already sits in a window.
  auto bare = Engine::createWithoutApplication();
  tellumo::plugins::WindowManagerPluginRegisterWithRegistrar(
      bare->GetRegistrarForPlugin(tellumo::plugins::kWindowManagerPlugin));
  // Turns the clients to the bare engine for the rest of this test; cleanup clears the messenger
  // again.
  PlatformChannels::setMessenger(bare->messenger());
  const MethodResponse response = call("ensureInitialized");
  QCOMPARE(response.code, std::string("no-window"));
  // The typed client turns the same refusal into a plain false.
  QVERIFY(!done(WindowManager().show()));

  // Once the view sits in a window, the same plug-in finds it.
  QWidget holder;
  // Neither the holder nor the view is shown: being inside a window is enough, and the plug-in
  // finds it without being registered again.
  bare->view()->setParent(&holder);
  QVERIFY(done(WindowManager().ensureInitialized()));
}

void TestWindowManager::readyToShowAppliesOptionsInOrder() {
  // The state of the window at the moment a step is reported. The final state alone could not tell
  // in which order the options were applied.
  struct Snapshot {
    std::string step;
    bool frameless;
    QSize size;
    QPoint pos;
    QSize minimum;
    bool filled;
  };
  std::vector<Snapshot> seen;
  // Called after a step has taken effect, as the checks below show: the frame is already gone in
  // the first record and the new size already set in the second.
  _plugin->setStepObserver([&](const std::string& step) {
    seen.push_back({step, _window->windowFlags().testFlag(Qt::FramelessWindowHint), _window->size(),
                    _window->pos(), _window->minimumSize(), _window->autoFillBackground()});
  });

  WindowOptions options;
  options.titleBarStyle = TitleBarStyle::Hidden;
  options.windowButtonVisibility = true;
  options.size = QSize(1000, 700);
  options.center = true;
  options.minimumSize = QSize(900, 600);
  options.backgroundColor = QColor(10, 20, 30);
  QVERIFY(done(WindowManager().waitUntilReadyToShow(options)));

  // Five steps for six options, because the visibility of the buttons is part of the title bar
  // step.
  QCOMPARE(seen.size(), size_t(5));
  const QPoint start(100, 100);
  // (1920 - 1000) / 2 = 460 and (1080 - 700) / 2 = 190, computed from the new size. Centring
  // before resizing would give another point.
  const QPoint centred((1920 - 1000) / 2, (1080 - 700) / 2);
  QCOMPARE(seen[0].step, std::string("titleBarStyle"));
  QVERIFY(seen[0].frameless);
  QCOMPARE(seen[0].size, QSize(640, 480));
  QCOMPARE(seen[1].step, std::string("size"));
  QCOMPARE(seen[1].size, QSize(1000, 700));
  // Resizing keeps the top left corner, so the window is still off centre here.
  QCOMPARE(seen[1].pos, start);
  QCOMPARE(seen[2].step, std::string("center"));
  QCOMPARE(seen[2].pos, centred);
  // No minimum yet while centring, which shows that the minimum size is set after it.
  QCOMPARE(seen[2].minimum, QSize(0, 0));
  QCOMPARE(seen[3].step, std::string("minimumSize"));
  QCOMPARE(seen[3].minimum, QSize(900, 600));
  // The colour comes last; up to the step before it the window is not filled.
  QVERIFY(!seen[3].filled);
  QCOMPARE(seen[4].step, std::string("backgroundColor"));
  QVERIFY(seen[4].filled);

  // Still in force when the caller goes on to show the window.
  QVERIFY(_plugin->titleStrip());
  // The later steps have not undone the earlier ones: neither the minimum size nor the colour
  // moved or resized the window.
  QCOMPARE(_window->geometry(), QRect(centred, QSize(1000, 700)));
}

void TestWindowManager::sizeAndMinimumSizeHold() {
  WindowManager manager;
  QVERIFY(done(manager.setSize(QSize(900, 650))));
  // The wait wraps an answer that is itself optional. value_or(nullopt) folds the two, so no reply
  // and a reply without a size look the same.
  QCOMPARE(tellumo::test::waitForTask(manager.getSize()).value_or(std::nullopt),
           std::optional<QSize>(QSize(900, 650)));

  QVERIFY(done(manager.setMinimumSize(QSize(800, 600))));
  QVERIFY(done(manager.setSize(QSize(300, 200))));
  // The request for 300x200 succeeds but is raised to the minimum in both directions.
  QCOMPARE(tellumo::test::waitForTask(manager.getSize()).value_or(std::nullopt),
           std::optional<QSize>(QSize(800, 600)));
  // A resize that bypasses the plug-in is held too, so the minimum sits on the window itself and
  // not just in the handling of setSize.
  _window->resize(100, 100);
  QCOMPARE(_window->size(), QSize(800, 600));

  // Larger than the display is still granted.
  QVERIFY(done(manager.setSize(QSize(2400, 1300))));
  QCOMPARE(_window->size(), QSize(2400, 1300));
}

void TestWindowManager::centersOnTheWindowsDisplay_data() {
  QTest::addColumn<QPoint>("start");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QPoint>("expected");
  // Half of what is left over on each axis: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
  QTest::newRow("main display") << QPoint(100, 100) << QSize(800, 600) << QPoint(560, 240);
  // The window starts right of x 1920, so the second display counts. The result fits one of
  // 1280x1024 placed there: 1920 + (1280 - 800) / 2 = 2160 and (1024 - 600) / 2 = 212.
  QTest::newRow("side display") << QPoint(2000, 100) << QSize(800, 600) << QPoint(2160, 212);
  // 1920 - 801 = 1119 and 1080 - 601 = 479, both odd; the halves 559.5 and 239.5 are rounded down.
  QTest::newRow("odd remainder") << QPoint(10, 10) << QSize(801, 601) << QPoint(559, 239);
  // Plain centring would give (-240, -60). The position is held at the display's corner, so the
  // top left of the window stays reachable.
  QTest::newRow("larger than display") << QPoint(300, 300) << QSize(2400, 1200) << QPoint(0, 0);
}

void TestWindowManager::centersOnTheWindowsDisplay() {
  QFETCH(QPoint, start);
  QFETCH(QSize, size);
  QFETCH(QPoint, expected);
  // The expected points hold only for this set-up, so a run with another number of displays fails
  // here with a clear cause.
  QCOMPARE(QGuiApplication::screens().size(), 2);
  _window->setGeometry(QRect(start, size));
  QVERIFY(done(WindowManager().center()));
  QCOMPARE(_window->pos(), expected);
}

void TestWindowManager::hiddenTitleBarAddsStripAboveContent() {
  // Qt hides a shown widget when its window flags change. The checks below make sure the plug-in
  // brings it back, in the same place and size.
  const QRect before = _window->geometry();
  QVERIFY(done(WindowManager().setTitleBarStyle(TitleBarStyle::Hidden, true)));
  QVERIFY(_window->windowFlags().testFlag(Qt::FramelessWindowHint));
  QVERIFY(_window->isVisible());
  QCOMPARE(_window->geometry(), before);

  TitleStrip* strip = _plugin->titleStrip();
  QVERIFY(strip);
  // Full width, 32 pixels high, lying over the top of the content.
  QCOMPARE(strip->geometry(), QRect(0, 0, 640, 32));
  const QRect close = strip->buttonRect(TitleStrip::Button::Close);
  const QRect maximize = strip->buttonRect(TitleStrip::Button::Maximize);
  const QRect minimize = strip->buttonRect(TitleStrip::Button::Minimize);
  // The buttons are 46 wide and are counted from the right edge, so with a width of 640 they start
  // at 594, 548 and 502.
  QCOMPARE(close, QRect(640 - 46, 0, 46, 32));
  QCOMPARE(maximize, QRect(640 - 92, 0, 46, 32));
  QCOMPARE(minimize, QRect(640 - 138, 0, 46, 32));
  // childAt gives the topmost child at a point, so this tests the stacking as well as the
  // position.
  QCOMPARE(_window->childAt(close.center()), strip);
  QCOMPARE(_window->childAt(QPoint(10, 10)), strip);

  // A child added after the strip does not cover it.
  auto* sheet = new QWidget(_window.get());
  sheet->setGeometry(0, 0, 640, 200);
  sheet->show();
  QCOMPARE(_window->childAt(QPoint(10, 10)), strip);
  // Below the 32 rows of the strip the new child is on top as usual.
  QCOMPARE(_window->childAt(QPoint(10, 100)), sheet);
  // Nor does one that raises itself over everything afterwards (a page laid over the window), or
  // a child that was there before the strip (the view).
  sheet->raise();
  QCOMPARE(_window->childAt(close.center()), strip);
  _engine->view()->raise();
  QCOMPARE(_window->childAt(close.center()), strip);
  // Has to go before the clicks below, as it covers the point (300, 40) and would take the press
  // meant for the view.
  delete sheet;

  // The strip follows the width and leaves everything below it to the content.
  _window->resize(800, 500);
  QCOMPARE(strip->geometry(), QRect(0, 0, 800, 32));
  PressCounter viewPresses(_engine->view());
  // Row 40 is below the strip and reaches the view. The second click, in row 16, stays with the
  // strip, so the count does not change.
  QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, QPoint(300, 40));
  QCOMPARE(viewPresses.presses, 1);
  QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, QPoint(300, 16));
  QCOMPARE(viewPresses.presses, 1);

  // Back to the system title bar: frame and strip as before.
  QVERIFY(done(WindowManager().setTitleBarStyle(TitleBarStyle::Normal)));
  QVERIFY(!_window->windowFlags().testFlag(Qt::FramelessWindowHint));
  QVERIFY(_window->isVisible());
  QVERIFY(!_plugin->titleStrip());
  // The plug-in forgetting the strip would not be enough; it must be gone from the window too, or
  // it would go on taking clicks.
  QVERIFY(!_window->findChild<TitleStrip*>());
}

void TestWindowManager::stripButtonsActOnWindow_data() {
  // The columns after the button are the state expected once it has been clicked.
  QTest::addColumn<TitleStrip::Button>("button");
  QTest::addColumn<bool>("visible");
  QTest::addColumn<bool>("maximized");
  QTest::addColumn<bool>("minimized");
  QTest::newRow("close") << TitleStrip::Button::Close << false << false << false;
  QTest::newRow("maximize") << TitleStrip::Button::Maximize << true << true << false;
  QTest::newRow("minimize") << TitleStrip::Button::Minimize << true << false << true;
}

void TestWindowManager::stripButtonsActOnWindow() {
  QFETCH(TitleStrip::Button, button);
  QFETCH(bool, visible);
  QFETCH(bool, maximized);
  QFETCH(bool, minimized);
  QVERIFY(done(WindowManager().setTitleBarStyle(TitleBarStyle::Hidden, true)));
  bool closeSeen = false;
  QObject context;
  WindowManager().setEventHandler(&context, [&](WindowEvent event) {
    if (event == WindowEvent::Close) closeSeen = true;
  });

  // Read after the title bar is hidden, as the strip does not exist before. The click then goes to
  // the window, not to the strip directly.
  const QPoint at = _plugin->titleStrip()->buttonRect(button).center();
  QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, at);
  // A minimised widget still counts as visible in Qt, so being on screen takes both questions. For
  // the minimise row the two sides are true && !true, which is false.
  QTRY_COMPARE(_window->isVisible() && !_window->isMinimized(), visible && !minimized);
  QCOMPARE(_window->isMaximized(), maximized);
  QCOMPARE(_window->isMinimized(), minimized);
  // The event may arrive after the window has gone, so it is waited for and not read at once.
  if (!visible) QTRY_VERIFY(closeSeen);
  // A press on a button must not start a drag of the window as well.
  QCOMPARE(_moves, 0);
}

void TestWindowManager::maximizeButtonToggles() {
  QVERIFY(done(WindowManager().setTitleBarStyle(TitleBarStyle::Hidden, true)));
  // Remembered after the title bar is hidden, so it is the size of the frameless window that the
  // second click has to bring back.
  const QRect normal = _window->geometry();
  TitleStrip* strip = _plugin->titleStrip();
  QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {},
                    strip->buttonRect(TitleStrip::Button::Maximize).center());
  QTRY_VERIFY(_window->isMaximized());
  QTRY_COMPARE(_window->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
  // The strip spans the maximised window, so its buttons moved with the right edge.
  QTRY_COMPARE(strip->width(), _window->width());
  // The rectangle is asked for again: on a window 1920 wide this button starts at 1920 - 92 =
  // 1828, no longer at 548.
  QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {},
                    strip->buttonRect(TitleStrip::Button::Maximize).center());
  QTRY_VERIFY(!_window->isMaximized());
  QTRY_COMPARE(_window->geometry(), normal);
}

void TestWindowManager::hiddenButtonsLeaveDragAreaOnly() {
  QVERIFY(done(WindowManager().setTitleBarStyle(TitleBarStyle::Hidden, false)));
  TitleStrip* strip = _plugin->titleStrip();
  QVERIFY(strip);
  // An empty rectangle is how the strip says that it has no such button.
  QVERIFY(strip->buttonRect(TitleStrip::Button::Close).isEmpty());
  // Where the close button would be, a press drags instead.
  QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, QPoint(620, 16));
  // Column 620 lies within the 594 to 639 that the close button takes when shown. The window
  // staying visible shows that nothing was closed.
  QCOMPARE(_moves, 1);
  QVERIFY(_window->isVisible());

  // Turning them on keeps the hidden title bar.
  const MethodResponse response = call("setTitleBarStyle", Json{{"windowButtonVisibility", true}});
  QVERIFY(response.ok());
  // The call leaves the style out, and the hidden bar stays. The same strip object shows that the
  // buttons were switched on in place.
  QCOMPARE(_plugin->titleStrip(), strip);
  QVERIFY(!strip->buttonRect(TitleStrip::Button::Close).isEmpty());
}

void TestWindowManager::dragAreaMovesAndDoubleClickMaximizes() {
  QVERIFY(done(WindowManager().setTitleBarStyle(TitleBarStyle::Hidden, true)));
  // Column 200 is well left of the buttons, which start at 502, and row 16 is below the band that
  // resizes at the top edge.
  QTest::mousePress(_window->windowHandle(), Qt::LeftButton, {}, QPoint(200, 16));
  QTest::mouseRelease(_window->windowHandle(), Qt::LeftButton, {}, QPoint(200, 16));
  QCOMPARE(_moves, 1);
  QVERIFY(!_window->isMaximized());

  // A double click toggles between maximised and normal, just as the maximise button does.
  QTest::mouseDClick(_window->windowHandle(), Qt::LeftButton, {}, QPoint(200, 16));
  QTRY_VERIFY(_window->isMaximized());
  QTest::mouseDClick(_window->windowHandle(), Qt::LeftButton, {}, QPoint(200, 16));
  QTRY_VERIFY(!_window->isMaximized());

  // The window system refusing the move leaves the strip to move the window itself.
  _plugin->setWindowMotion(WindowMotion{[](QWindow*) { return false; }, {}});
  // From here the recorder refuses, so the window really moves. The pointer travels from (200, 16)
  // to (230, 26), and the window has to follow by (30, 10).
  const QPoint before = _window->pos();
  QTest::mousePress(_window->windowHandle(), Qt::LeftButton, {}, QPoint(200, 16));
  QTest::mouseMove(_window->windowHandle(), QPoint(230, 26));
  // The window moved under the pointer: the same screen point is where the press was.
  QTest::mouseRelease(_window->windowHandle(), Qt::LeftButton, {}, QPoint(200, 16));
  QTRY_COMPARE(_window->pos(), before + QPoint(30, 10));
}

void TestWindowManager::controlsUnderTheStripTakeTheirClicks() {
  QVERIFY(done(WindowManager().setTitleBarStyle(TitleBarStyle::Hidden, true)));
  // A control of the application's top row, under the strip's free part.
  auto* chip = new QPushButton(QStringLiteral("Tab"), _engine->view());
  // A clickable control at x 40 to 119 and y 8 to 31, entirely within the strip's rows. The plain
  // widget beside it has neither a button's behaviour nor a cursor of its own.
  chip->setCursor(Qt::PointingHandCursor);
  chip->setGeometry(40, 8, 80, 24);
  chip->show();
  auto* plain = new QWidget(_engine->view());
  plain->setGeometry(140, 8, 80, 24);
  plain->show();
  QSignalSpy clicks(chip, &QPushButton::clicked);
  // (60, 16) lies on the control: the click has to pass through the strip, and the strip must not
  // begin a drag as well.
  QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, QPoint(60, 16));
  QCOMPARE(clicks.count(), 1);
  QCOMPARE(_moves, 0);
  // Content that takes no clicks leaves the strip to drag the window.
  QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, QPoint(160, 16));
  QCOMPARE(_moves, 1);
  QCOMPARE(clicks.count(), 1);
  // The window buttons stay the strip's, whatever lies below them.
  chip->setGeometry(_window->width() - 40, 0, 40, 32);
  // Column 620 now belongs to both the moved control and the close button. The button wins: the
  // control's count stays at 1 and the window closes.
  QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, QPoint(_window->width() - 20, 16));
  QCOMPARE(clicks.count(), 1);
  QTRY_VERIFY(!_window->isVisible());
}

void TestWindowManager::resizeEdgesAt_data() {
  QTest::addColumn<QPoint>("point");
  QTest::addColumn<Qt::Edges>("edges");
  QTest::addColumn<Qt::CursorShape>("cursor");
  const Qt::Edges none;
  // The rows assume a window of 400x300 with a band six pixels deep along each side: columns 0 to
  // 5 and 394 to 399, rows 0 to 5 and 294 to 299. Those at the limits fix that depth to the pixel.
  QTest::newRow("middle") << QPoint(200, 150) << none << Qt::ArrowCursor;
  QTest::newRow("left edge") << QPoint(0, 150) << Qt::Edges(Qt::LeftEdge) << Qt::SizeHorCursor;
  QTest::newRow("left inner limit")
      << QPoint(5, 150) << Qt::Edges(Qt::LeftEdge) << Qt::SizeHorCursor;
  QTest::newRow("just inside left") << QPoint(6, 150) << none << Qt::ArrowCursor;
  QTest::newRow("right edge") << QPoint(399, 150) << Qt::Edges(Qt::RightEdge) << Qt::SizeHorCursor;
  QTest::newRow("right inner limit")
      << QPoint(394, 150) << Qt::Edges(Qt::RightEdge) << Qt::SizeHorCursor;
  QTest::newRow("just inside right") << QPoint(393, 150) << none << Qt::ArrowCursor;
  QTest::newRow("top edge") << QPoint(200, 0) << Qt::Edges(Qt::TopEdge) << Qt::SizeVerCursor;
  QTest::newRow("bottom edge") << QPoint(200, 299) << Qt::Edges(Qt::BottomEdge)
                               << Qt::SizeVerCursor;
  QTest::newRow("just inside bottom") << QPoint(200, 293) << none << Qt::ArrowCursor;
  // A corner is where two bands overlap, so both edges are reported and the cursor turns diagonal:
  // one diagonal for this corner and its opposite, the other for the remaining two.
  QTest::newRow("top left") << QPoint(2, 3) << (Qt::TopEdge | Qt::LeftEdge) << Qt::SizeFDiagCursor;
  QTest::newRow("bottom right") << QPoint(398, 297) << (Qt::BottomEdge | Qt::RightEdge)
                                << Qt::SizeFDiagCursor;
  QTest::newRow("top right") << QPoint(397, 1) << (Qt::TopEdge | Qt::RightEdge)
                             << Qt::SizeBDiagCursor;
  QTest::newRow("bottom left") << QPoint(0, 299) << (Qt::BottomEdge | Qt::LeftEdge)
                               << Qt::SizeBDiagCursor;
  // A point outside the window has no edge, even when it is only one pixel away.
  QTest::newRow("outside left") << QPoint(-1, 150) << none << Qt::ArrowCursor;
  QTest::newRow("outside below") << QPoint(200, 300) << none << Qt::ArrowCursor;
}

void TestWindowManager::resizeEdgesAt() {
  QFETCH(QPoint, point);
  QFETCH(Qt::Edges, edges);
  QFETCH(Qt::CursorShape, cursor);
  // The function needs only a size and a point, so the limits can be tested without moving a real
  // window.
  const Qt::Edges found = tellumo::plugins::resizeEdgesAt(QSize(400, 300), point);
  QCOMPARE(found, edges);
  QCOMPARE(tellumo::plugins::cursorForEdges(found), cursor);
}

void TestWindowManager::edgePressResizesOnlyFramelessNormalWindow() {
  QWindow* native = _window->windowHandle();
  PressCounter viewPresses(_engine->view());
  // With the system frame, the frame resizes and the content gets the press.
  QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(0, 200));
  QVERIFY(_resizes.empty());
  QCOMPARE(viewPresses.presses, 1);

  QVERIFY(done(WindowManager().setTitleBarStyle(TitleBarStyle::Hidden, true)));
  // Fetched again, because changing the window flags may give the widget a new native window.
  native = _window->windowHandle();
  QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(0, 200));
  // (639, 479) is the last pixel of a 640x480 window, so it lies in both the right and the bottom
  // band.
  QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(639, 479));
  // Over the strip the top edge still wins.
  QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(320, 2));
  QCOMPARE(_resizes.size(), size_t(3));
  QCOMPARE(_resizes[0], Qt::Edges(Qt::LeftEdge));
  QCOMPARE(_resizes[1], Qt::BottomEdge | Qt::RightEdge);
  QCOMPARE(_resizes[2], Qt::Edges(Qt::TopEdge));
  // Still the one press from before the frame was hidden: a press that starts a resize does not
  // reach the content.
  QCOMPARE(viewPresses.presses, 1);
  // The press at row 2 lies on the strip too, but it must count as a resize and not as a drag.
  QCOMPARE(_moves, 0);

  // The cursor shows the edge and comes back inside.
  QTest::mouseMove(native, QPoint(0, 200));
  // Moving the pointer without a button pressed is enough to change the cursor.
  QCOMPARE(_window->cursor().shape(), Qt::SizeHorCursor);
  QTest::mouseMove(native, QPoint(320, 240));
  QCOMPARE(_window->cursor().shape(), Qt::ArrowCursor);

  // A maximised window has no edges to drag.
  _window->showMaximized();
  QTRY_VERIFY(_window->isMaximized());
  QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(0, 200));
  // The same point that resized the normal window adds nothing now.
  QCOMPARE(_resizes.size(), size_t(3));
}

void TestWindowManager::stripPaintsHoverAndAppearance() {
  const auto& style = tellumo::plugins::TitleStripStyle::standard();
  QVERIFY(done(WindowManager().setTitleBarStyle(TitleBarStyle::Hidden, true)));
  TitleStrip* strip = _plugin->titleStrip();
  const QRect minimize = strip->buttonRect(TitleStrip::Button::Minimize);
  const QRect close = strip->buttonRect(TitleStrip::Button::Close);

  const QImage light = strip->grab().toImage();
  // The glyph is a thin line, so the darkest pixel nearby is what tells whether it was drawn dark.
  QVERIFY(darkestNear(light, minimize.center()) < 80);
  // Three pixels in from the corner there is only the button's background, clear of the glyph in
  // the middle.
  QVERIFY(light.pixelColor(close.topLeft() + QPoint(3, 3)) != style.closeHover);

  QTest::mouseMove(_window->windowHandle(), close.center());
  QTRY_COMPARE(strip->hoveredButton(), TitleStrip::Button::Close);
  const QImage hovered = strip->grab().toImage();
  QCOMPARE(hovered.pixelColor(close.topLeft() + QPoint(3, 3)), style.closeHover);
  // Leaves the strip for the content; without noticing that, the strip would keep the close button
  // lit.
  QTest::mouseMove(_window->windowHandle(), QPoint(320, 300));
  QTRY_COMPARE(strip->hoveredButton(), TitleStrip::Button::None);

  _window->setProperty(tellumo::plugins::kDarkTitleBarProperty, true);
  // No wait here: setting the property has to take effect at once, without a further call to the
  // plug-in.
  QVERIFY(strip->darkAppearance());
  const QImage dark = strip->grab().toImage();
  // The dark glyph is gone; a light one is drawn instead.
  QVERIFY(darkestNear(dark, minimize.center()) > 180);

  // The application draws light under the strip on a dark system: its word decides, both ways.
  QVERIFY(done(WindowManager().setBrightness(false)));
  // The property still says dark at this point, so light can only come from the call.
  QVERIFY(!strip->darkAppearance());
  QVERIFY(darkestNear(strip->grab().toImage(), minimize.center()) < 80);
  // The opposite case: the property says light and the call says dark, and the call wins again.
  _window->setProperty(tellumo::plugins::kDarkTitleBarProperty, false);
  QVERIFY(done(WindowManager().setBrightness(true)));
  QVERIFY(strip->darkAppearance());
  QVERIFY(darkestNear(strip->grab().toImage(), minimize.center()) > 180);
}

void TestWindowManager::backgroundColorFillsOrClears() {
  WindowManager manager;
  QVERIFY(done(manager.setBackgroundColor(QColor(10, 20, 30))));
  QVERIFY(_window->autoFillBackground());
  QCOMPARE(_window->palette().color(QPalette::Window), QColor(10, 20, 30));
  QVERIFY(done(manager.setBackgroundColor(QColor(0, 0, 0, 0))));
  // An alpha of 0 switches the filling off instead of filling with black.
  QVERIFY(!_window->autoFillBackground());
}

void TestWindowManager::stateCommandsAndQuestions() {
  WindowManager manager;
  using Flag = std::optional<bool>;
  // Folds the two optionals into one. A failed question gives an empty value, which equals neither
  // Flag(true) nor Flag(false), so it cannot pass for "no".
  const auto ask = [](QCoro::Task<std::optional<bool>>&& task) {
    return tellumo::test::waitForTask(std::move(task)).value_or(std::nullopt);
  };

  QVERIFY(done(manager.hide()));
  QCOMPARE(ask(manager.isVisible()), Flag(false));
  QVERIFY(done(manager.show()));
  QCOMPARE(ask(manager.isVisible()), Flag(true));

  // Another window has to take the focus away first, or focus() would have nothing to change.
  QWidget other;
  other.show();
  other.activateWindow();
  QTRY_VERIFY(other.isActiveWindow());
  QCOMPARE(ask(manager.isFocused()), Flag(false));
  QVERIFY(done(manager.focus()));
  QTRY_VERIFY(_window->isActiveWindow());
  QCOMPARE(ask(manager.isFocused()), Flag(true));

  QVERIFY(done(manager.maximize()));
  QCOMPARE(ask(manager.isMaximized()), Flag(true));
  QVERIFY(done(manager.unmaximize()));
  QCOMPARE(ask(manager.isMaximized()), Flag(false));
  QVERIFY(done(manager.minimize()));
  QCOMPARE(ask(manager.isMinimized()), Flag(true));
  QVERIFY(done(manager.restore()));
  QCOMPARE(ask(manager.isMinimized()), Flag(false));

  // Restoring a minimised maximised window brings it back maximised; once more makes it normal.
  QVERIFY(done(manager.maximize()));
  QVERIFY(done(manager.minimize()));
  // Undoes only the minimising; the window still remembers that it was maximised. A second restore
  // is needed to reach the normal size.
  QVERIFY(done(manager.restore()));
  QCOMPARE(ask(manager.isMinimized()), Flag(false));
  QCOMPARE(ask(manager.isMaximized()), Flag(true));
  QVERIFY(done(manager.restore()));
  QCOMPARE(ask(manager.isMaximized()), Flag(false));

  QVERIFY(done(manager.setTitle(QStringLiteral("Tellumo Business – Händler"))));
  // The dash and the umlaut show that text beyond ASCII comes through the channel unchanged.
  QCOMPARE(_window->windowTitle(), QStringLiteral("Tellumo Business – Händler"));
  QVERIFY(done(manager.startDragging()));
  // Dragging started by a command goes through the same recorder as a press on the strip.
  QCOMPARE(_moves, 1);

  // Comes last, because closing hides the window the other commands need.
  QVERIFY(done(manager.close()));
  QVERIFY(!_window->isVisible());
}

void TestWindowManager::eventsReachApplication() {
  std::vector<WindowEvent> events;
  QObject context;
  WindowManager manager;
  manager.setEventHandler(&context, [&](WindowEvent event) { events.push_back(event); });
  // Events are collected and not cleared, so this answers "at any time so far". A check that
  // something has not happened must therefore come before the step that causes it.
  const auto seen = [&](WindowEvent event) {
    return std::find(events.begin(), events.end(), event) != events.end();
  };

  QVERIFY(done(manager.maximize()));
  QTRY_VERIFY(seen(WindowEvent::Maximize));
  QTRY_VERIFY(seen(WindowEvent::Resize));
  QVERIFY(done(manager.unmaximize()));
  QTRY_VERIFY(seen(WindowEvent::Unmaximize));
  QVERIFY(done(manager.minimize()));
  QTRY_VERIFY(seen(WindowEvent::Minimize));
  // Leaving the maximised state has already been reported above as Unmaximize; it must not have
  // come as Restore too.
  QVERIFY(!seen(WindowEvent::Restore));
  QVERIFY(done(manager.restore()));
  QTRY_VERIFY(seen(WindowEvent::Restore));

  QWidget other;
  other.show();
  other.activateWindow();
  QTRY_VERIFY(seen(WindowEvent::Blur));
  // The window had the focus before the handler was set, and none of the steps so far may have
  // reported gaining it.
  QVERIFY(!seen(WindowEvent::Focus));
  QVERIFY(done(manager.focus()));
  QTRY_VERIFY(seen(WindowEvent::Focus));

  // Closes the widget directly and not through the client, so the event has to come from watching
  // the window, not from handling a command.
  _window->close();
  QTRY_VERIFY(seen(WindowEvent::Close));
}

void TestWindowManager::refusesBadArguments_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("arguments");
  QTest::addColumn<QString>("code");
  QTest::newRow("size as text") << "setSize"
                                << R"({"width":"wide","height":10})"
                                << "bad-arguments";
  // A missing side is refused and not read as 0.
  QTest::newRow("size missing height") << "setSize"
                                       << R"({"width":10})"
                                       << "bad-arguments";
  QTest::newRow("negative minimum") << "setMinimumSize"
                                    << R"({"width":-1,"height":10})"
                                    << "bad-arguments";
  // Colour parts run from 0 to 255; 300 is refused, not cut down to fit.
  QTest::newRow("colour out of range") << "setBackgroundColor"
                                       << R"({"a":300,"r":0,"g":0,"b":0})"
                                       << "bad-arguments";
  // A fraction is refused as well, so it is not rounded silently to a whole number.
  QTest::newRow("colour fraction") << "setBackgroundColor"
                                   << R"({"a":255,"r":0.5,"g":0,"b":0})"
                                   << "bad-arguments";
  QTest::newRow("unknown style") << "setTitleBarStyle"
                                 << R"({"titleBarStyle":"fancy"})"
                                 << "bad-arguments";
  QTest::newRow("brightness unknown") << "setBrightness"
                                      << R"({"brightness":"dim"})"
                                      << "bad-arguments";
  QTest::newRow("title not text") << "setTitle"
                                  << R"({"title":5})"
                                  << "bad-arguments";
  QTest::newRow("arguments not object") << "setSize"
                                        << R"([1,2])"
                                        << "bad-arguments";
  // One wrong option applies none of the others.
  QTest::newRow("one bad option")
      << "waitUntilReadyToShow"
      << R"({"options":{"titleBarStyle":"hidden","size":{"width":800,"height":600},)"
         R"("center":true,"backgroundColor":{"a":255,"r":1,"g":2}}})"
      << "bad-arguments";
  // A method the plug-in does not know has its own code, which lets a caller tell it from a known
  // method called wrongly.
  QTest::newRow("unknown method") << "setOpacity"
                                  << R"({"opacity":0.5})"
                                  << "not-implemented";
}

void TestWindowManager::refusesBadArguments() {
  QFETCH(QString, method);
  QFETCH(QString, arguments);
  QFETCH(QString, code);
  const QRect before = _window->geometry();
  const Json json = Json::parse(arguments.toStdString(), nullptr, false);
  QVERIFY(!json.is_discarded());
  // Sent through the raw channel, since the typed client would not let most of these arguments be
  // written.
  const MethodResponse response = call(method.toStdString(), json);
  QVERIFY(!response.ok());
  QCOMPARE(QString::fromStdString(response.code), code);
  // These three checks matter most for the row with one bad option: its hidden title bar and its
  // size of 800x600 are valid, but the colour lacks "b". Had options been applied while reading
  // them, size and frame would already have changed.
  QCOMPARE(_window->geometry(), before);
  QVERIFY(!_window->windowFlags().testFlag(Qt::FramelessWindowHint));
  QVERIFY(!_window->autoFillBackground());
}

TELLUMO_TEST_MAIN(TestWindowManager)
#include "test_window_manager.moc"
