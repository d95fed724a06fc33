// The Orders tab's looks in both themes, saved as PNG files under the build folder: the Open and
// Requests tabs, the empty and error views, and the details, pricing and chat sheets.
#include <QApplication>
#include <QDir>
#include <QtTest>
#include "support/test_main.h"

#include "orders_test_support.h"
#include "shared/services/app_settings.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// Background and text roles get exact opposites, so the checks of the pictures can measure drawn
// content against a plain black or white ground.
QPalette ordersLooksPalette(bool dark) {
  QPalette palette;
  const QColor background = dark ? QColor(Qt::black) : QColor(Qt::white);
  const QColor foreground = dark ? QColor(Qt::white) : QColor(Qt::black);
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
    palette.setColor(role, background);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, foreground);
  }
  return palette;
}

// Saves the window's picture under the build folder and returns it as well, so the checks work on
// the image in memory and do not need the file.
QImage ordersLooksShot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/screenshots/orders";
  QDir().mkpath(folder);
  // Several rounds, because handling a layout event can post further layout and paint events that
  // the picture should include.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QImage image = window->grab().toImage();
  image.save(folder + "/" + name + ".png");
  return image;
}

}  // namespace

class TestMovexaOrdersLooks final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  std::unique_ptr<OrdersBoard> _board;
  std::unique_ptr<QWidget> _window;

  // Does the work of OrdersBoard::start() with the page inside a window that carries the theme's
  // palette. A null result means a load did not report in time, so callers have to check it. The
  // pricing load is not waited for.
  app::MovexaOrdersPage* open(bool dark) {
    (void)app::AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    _window = std::make_unique<QWidget>();
    _window->setPalette(ordersLooksPalette(dark));
    _window->resize(900, 1000);
    auto* layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    _board->page = std::make_unique<app::MovexaOrdersPage>();
    _board->spy =
        std::make_unique<QSignalSpy>(_board->page.get(), &app::MovexaOrdersPage::loadFinished);
    // The layout makes the window the page's parent, so from here on both the window and
    // _board->page own it, until cleanup() settles it.
    layout->addWidget(_board->page.get());
    _window->show();
    if (!ordersWaitFor(*_board->spy, "orders") || !ordersWaitFor(*_board->spy, "requests") ||
        !ordersWaitFor(*_board->spy, "navigation")) {
      return nullptr;
    }
    _board->page->rebuild();
    return _board->page.get();
  }

 private slots:
  // A fresh stand-in and signed-in driver per test.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    _env->queuePositions();
    _board = std::make_unique<OrdersBoard>(*_env);
  }
  void cleanup() {
    // The window deletes the page as its child. Releasing the pointer first keeps the board from
    // deleting the same page again; the board then still resets the test hooks after the page is
    // gone.
    if (_board) _board->page.release();
    _window.reset();
    _board.reset();
    _env.reset();
  }

  void themes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }

  void themes() {
    QFETCH(bool, dark);
    const QString theme = dark ? "dark" : "light";
    const QColor ground = dark ? Qt::black : Qt::white;
    app::MovexaOrdersPage* page = open(dark);
    QVERIFY(page);
    // The header fades in with its entrance: taken once it has settled.
    QImage shot;
    // Each try takes a new picture, overwrites the file and keeps the image in shot, so the check
    // after it looks at the very picture that passed.
    QTRY_VERIFY_WITH_TIMEOUT(
        inkShare(shot = ordersLooksShot(_window.get(), "open_" + theme), QRect(0, 0, 900, 200),
                 ground) > 0.02,
        5000);
    QVERIFY(inkShare(shot, QRect(0, 260, 900, 700), ground) > 0.05);
    QVERIFY(page->findChild<QWidget*>("orders_resume"));

    page->_changeFilterByIndex(3);
    // The filter and the pager are moved separately: the line above selects the requests, this one
    // shows their page without an animation.
    page->pager()->jumpToPage(3);
    QVERIFY(ordersWaitFor(*_board->spy, "requests", 2));
    page->rebuild();
    // Widgets replaced by the rebuild may still be waiting for deletion; removing them now keeps
    // findChild from returning an old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shot = ordersLooksShot(_window.get(), "requests_" + theme);
    QVERIFY(page->findChild<QWidget*>("orders_pricing_settings"));
    QVERIFY(!page->findChild<QWidget*>("orders_join") ||
            !page->findChild<QWidget*>("orders_join")->isVisible());
    QVERIFY(inkShare(shot, QRect(0, 260, 900, 500), ground) > 0.05);

    (void)waitForTask(page->_openOrderDetailsModal(page->allOrders()[2]));
    QTRY_VERIFY(topSheet<QWidget>("order_details_sheet"));
    QTest::qWait(50);
    ordersLooksShot(_window.get(), "details_" + theme);
    // Deleted outright instead of closed, so the next topSheet lookup and the next picture cannot
    // meet this sheet again.
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;

    QVERIFY(waitForTask(page->_openPricingSettings()));
    QTRY_VERIFY(topSheet<QWidget>("pricing_sheet"));
    ordersLooksShot(_window.get(), "pricing_" + theme);
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;

    page->_showMessageBottomSheet(page->allOrders()[2], "@dairy.coop", "customer");
    QVERIFY(ordersWaitFor(*_board->spy, "chat"));
    QTest::qWait(50);
    ordersLooksShot(_window.get(), "chat_" + theme);
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
  }

  void emptyAndError_data() { themes_data(); }
  void emptyAndError() {
    QFETCH(bool, dark);
    const QString theme = dark ? "dark" : "light";
    // Has to happen before open(), since the page reads the orders as soon as it starts.
    _env->server.server().withState([](devserver::DevState& state) {
      state.movexaBoardOrders.clear();
      state.movexaMapAcceptances.clear();
    });
    app::MovexaOrdersPage* page = open(dark);
    QVERIFY(page);
    QCOMPARE(page->findChild<QLabel*>("orders_empty_title")->text(),
             QStringLiteral("No Open Orders"));
    ordersLooksShot(_window.get(), "empty_" + theme);
    // Without a times value the fault stays in force. The load task still completes, and the
    // failure shows only in the page's state.
    _env->server.server().setFault("/api/movexa/driver-acceptances/:driver", {.status = 500});
    QVERIFY(waitForTask(page->_loadAcceptedOrders()));
    page->rebuild();
    // The earlier load had succeeded with an empty list, so this also shows that an error takes
    // the place of the empty view.
    QVERIFY(page->findChild<QWidget*>("orders_error_state"));
    ordersLooksShot(_window.get(), "error_" + theme);
  }
};

TELLUMO_TEST_MAIN(TestMovexaOrdersLooks)
#include "test_movexa_orders_looks.moc"
