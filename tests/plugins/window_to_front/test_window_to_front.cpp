/*
 * Checks over the message channel that a request from the app side brings the program's window
 * back to the front, whatever state it was left in, and what is answered when there is no window.
 * Each test and data row gets its own engine, whose view sits in a plain window, and
 * PlatformChannels is pointed at that engine's messenger. Client calls then travel through the
 * messenger to the plug-in registered on the same engine.
 */
#include "support/test_main.h"
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "shared/platform/channel_client.h"
#include "shared/platform/window_to_front_client.h"
#include "support/task_wait.h"
#include "tellumo/engine/engine.h"
#include "tellumo/engine/view.h"
#include "tellumo/plugins/channel_names.h"
#include "window_to_front/window_to_front_plugin.h"

using tellumo::app::ChannelClient;
using tellumo::app::MethodResponse;
using tellumo::app::PlatformChannels;
using tellumo::app::WindowToFront;
using tellumo::engine::Engine;

namespace {


enum class Start { Minimized, MaximizedThenMinimized, Hidden, BehindAnother };

}  // namespace

// Lets a QVariant hold a Start, which the data table needs. The macro specialises a Qt template,
// so it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Start)

class TestWindowToFront final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void activateBringsWindowBack_data();
  void activateBringsWindowBack();
  void answersNoWindowAndUnknownMethods();

 private:
  std::unique_ptr<Engine> _engine;
  std::unique_ptr<QWidget> _window;
};

void TestWindowToFront::init() {
  // A shown program window holding the engine's view, the app side talking to its plug-in.
  _engine = Engine::createWithoutApplication();
  _window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(_window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_engine->view());
  tellumo::plugins::WindowToFrontPluginRegisterWithRegistrar(
      _engine->GetRegistrarForPlugin(tellumo::plugins::kWindowToFrontPlugin));
  PlatformChannels::setMessenger(_engine->messenger());
  _window->setGeometry(100, 100, 400, 300);
  _window->show();
  QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

void TestWindowToFront::cleanup() {
  // Nothing of one test's window or channels reaches the next.
  PlatformChannels::setMessenger(nullptr);
  // The engine goes first: the layout made its view a child of _window, so resetting the window
  // first would delete the view under a living engine.
  _engine.reset();
  _window.reset();
}

void TestWindowToFront::activateBringsWindowBack_data() {
  QTest::addColumn<Start>("start");
  QTest::addColumn<bool>("maximized");
  QTest::newRow("minimized") << Start::Minimized << false;
  QTest::newRow("maximized, then minimized") << Start::MaximizedThenMinimized << true;
  QTest::newRow("hidden") << Start::Hidden << false;
  QTest::newRow("behind another window") << Start::BehindAnother << false;
}

void TestWindowToFront::activateBringsWindowBack() {
  QFETCH(Start, start);
  QFETCH(bool, maximized);
  QWidget other;
  other.setGeometry(120, 120, 300, 200);
  other.show();
  other.activateWindow();
  // Activation is asynchronous, hence the polling. Another active window is needed in every row,
  // or the final check could pass without the plug-in doing anything.
  QTRY_VERIFY(other.isActiveWindow());
  switch (start) {
    case Start::Minimized:
      _window->showMinimized();
      break;
    case Start::MaximizedThenMinimized:
      _window->showMaximized();
      // showMinimized keeps the maximized flag, so both are set now and only the minimized one may
      // be cleared later.
      _window->showMinimized();
      break;
    case Start::Hidden:
      _window->hide();
      break;
    case Start::BehindAnother:
      break;
  }
  QVERIFY(!_window->isActiveWindow());

  QCOMPARE(tellumo::test::waitForTask(WindowToFront().activate()), std::optional<bool>(true));
  QVERIFY(_window->isVisible());
  QVERIFY(!_window->isMinimized());
  // Restoring with showNormal would pass the checks above but fail here in the maximized row.
  QCOMPARE(_window->isMaximized(), maximized);
  QTRY_VERIFY(_window->isActiveWindow());
}

void TestWindowToFront::answersNoWindowAndUnknownMethods() {
  ChannelClient client(tellumo::plugins::kWindowToFrontChannel);
  const auto unknown = tellumo::test::waitForTask(client.invoke("minimize"));
  QVERIFY(unknown);
  QCOMPARE(unknown->kind, MethodResponse::Kind::NotImplemented);

  // This engine's view is never put into a window, so the plug-in has nothing to raise.
  auto bare = Engine::createWithoutApplication();
  tellumo::plugins::WindowToFrontPluginRegisterWithRegistrar(
      bare->GetRegistrarForPlugin(tellumo::plugins::kWindowToFrontPlugin));
  PlatformChannels::setMessenger(bare->messenger());
  const auto response = tellumo::test::waitForTask(client.invoke("activate"));
  QVERIFY(response);
  QCOMPARE(response->code, std::string("no-window"));
  // The typed client turns the error answer into a plain false.
  QCOMPARE(tellumo::test::waitForTask(WindowToFront().activate()), std::optional<bool>(false));
}

TELLUMO_TEST_MAIN(TestWindowToFront)
#include "test_window_to_front.moc"
