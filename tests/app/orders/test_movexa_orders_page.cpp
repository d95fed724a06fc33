// The Orders tab over the stand-in on loopback: the loads and what each tab lists, the request
// announcements, the running-navigation check with its clearing rules, the hand-off to the
// navigation screen, and the bearer token and refusals on every call.
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "orders_test_support.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_button.h"

using namespace tellumo;
using namespace tellumo::test;

class TestMovexaOrdersPage final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  std::unique_ptr<OrdersBoard> _board;

 private slots:
  // A signed-in demo driver and a fresh board per test; the clock is the real one.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    _env->queuePositions();
    _board = std::make_unique<OrdersBoard>(*_env);
  }
  void cleanup() {
    _board.reset();
    // batchRunsAndTheLimit() fixes the clock for the whole process; it is set back after the page
    // has gone, so the next test runs on real time.
    app::Clock::reset();
    _env.reset();
  }

  void loadsFillTheTabs() {
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    QVERIFY(!page.errorMessage());
    // Every acceptance of the driver, in the server's order; another driver's order is not here.
    QVERIFY(!_board->ids(page.allOrders()).contains("7101"));
    QCOMPARE(_board->ids(page._filterOrdersByType("open")),
             QStringList({"7001", "7002", "7003", "7004"}));
    QCOMPARE(_board->ids(page._filterOrdersByType("delivered")), QStringList({"7005", "7006"}));
    QCOMPARE(page._filterOrdersByType("all").size(), 6u);
    // The count follows a narrower rule than the Open tab: it gives 2 while the tab lists four
    // orders, so one cannot stand for the other.
    QCOMPARE(page._getOpenOrdersCount(), 2);
    // The inbox arrives as JSON text; its ids are normalised to integers.
    QCOMPARE(_board->ids(page.driverRequests()), QStringList({"9101", "9102"}));
    // The ids are compared as Json values elsewhere, and there a text "9101" would not equal the
    // number 9101.
    QVERIFY(page.driverRequests().front()->value("order_id", Json()).is_number_integer());
    QVERIFY(page.pricingSettingsLoaded());
    QVERIFY(page.refreshRunning());
    // The saved batch run of the demo driver is offered for resuming with a placeholder order.
    QVERIFY(page.hasActiveNavigation());
    // A batch run has no single order behind it, so the page makes up a record with the batch's
    // own id and a zero amount.
    QCOMPARE(page.activeNavigationOrder()->value("order_id", Json()), Json("multi_1765800000000"));
    QCOMPARE(page.activeNavigationOrder()->value("amount", Json()), Json("0.00"));
    // The stand-in answers these routes only with a session token: every load above carried it.
    app::ApiRequest unsignedCall;
    unsignedCall.path = "/api/movexa/driver-acceptances/2001";
    // Sends the call without the session token. The path is the one the page has just loaded with
    // success, so the 401 can only come from the missing token.
    unsignedCall.signedIn = false;
    QCOMPARE(waitForTask(app::ApiClient::send(std::move(unsignedCall)))->status, 401);
  }

  // Hundreds of accepted orders: the open list shows its first cards at once and the others as
  // the driver scrolls down, each once and in the list's order.
  void longListGrowsAsItScrolls() {
    _env->server.server().withState([](devserver::DevState& state) {
      // Copied, not referenced: the list grows in the loop below, and its elements may move when
      // it does.
      const Json pattern = state.movexaBoardOrders.front();
      for (int i = 0; i < 40; ++i) {
        Json record = pattern;
        record["order_id"] = 8000 + i;
        record["status"] = "accepted";
        state.movexaBoardOrders.push_back(std::move(record));
      }
    });
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    const app::OrderRecords open = page._filterOrdersByType("open");
    // The driver's four open orders and the 40 added here, with ids 8000 to 8039.
    QCOMPARE(int(open.size()), 44);
    // A later check may build the page again: it is looked up each time.
    const auto cards = [&page] {
      QStringList ids;
      for (QWidget* card : page.pager()->page(0)->findChildren<QWidget*>()) {
        const QString name = card->objectName();
        // The order id is the third part of the name: order_anim_8000 gives 8000. Anything after a
        // further underscore is left out.
        if (name.startsWith("order_anim_")) ids << name.section('_', 2, 2);
      }
      return ids;
    };
    QTRY_VERIFY(!cards().isEmpty());
    QTest::qWait(50);
    // Checked after a short pause, so that a list which fills itself up without any scrolling
    // would be caught.
    QVERIFY2(cards().size() < 44, qPrintable(QString::number(cards().size())));
    const auto scrollToEnd = [&page] {
      auto* scroll = page.pager()->page(0)->findChild<QScrollArea*>("orders_list");
      if (scroll) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    };
    // Each try scrolls to the end as it is at that moment and then counts. One jump is not enough,
    // because every batch of added cards moves the end further down.
    QTRY_VERIFY((scrollToEnd(), cards().size() == 44));
    // Comparing the whole lists catches a card built twice or out of order, which the count alone
    // could miss.
    QCOMPARE(cards(), _board->ids(open));
  }

  void failedLoadShowsTheErrorView() {
    _env->server.server().setFault("/api/movexa/driver-acceptances/:driver", {.status = 503});
    // The start succeeds although the orders cannot be loaded: a failed load is reported through
    // loadFinished just like a good one, and only errorMessage() tells them apart.
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    QVERIFY(page.errorMessage().has_value());
    QVERIFY(page.allOrders().empty());
    page.rebuild();
    auto* message = page.findChild<QLabel*>("orders_error_message");
    QVERIFY(message);
    QVERIFY(message->text().startsWith("HTTP 503: "));
    // The fault has no limit on its calls, so it must be lifted before the retry, or that would
    // fail as well.
    _env->server.server().clearFaults();
    auto* retry = page.findChild<QWidget*>("orders_retry");
    QVERIFY(retry);
    click(retry);
    QVERIFY(ordersWaitFor(*_board->spy, "orders", 2));
    QVERIFY(!page.errorMessage());
    QCOMPARE(page._filterOrdersByType("open").size(), 4u);
  }

  void tabsApplyEachPassedPage() {
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    // The start has already loaded the requests once, so the checks compare with this number and
    // not with zero.
    const int before = _board->count("requests");
    page._changeFilterByIndex(0);  // already shown: nothing
    QCOMPARE(_board->count("requests"), before);
    page._changeFilterByIndex(3);
    QCOMPARE(page.currentFilter(), QStringLiteral("requests"));
    QVERIFY(ordersWaitFor(*_board->spy, "requests", before + 1));
    // The pager's jump back to Open reports each page it passes.
    QStringList passed;
    connect(page.pager(), &app::BoardPager::pageChanged, this,
            [&passed](int index) { passed << QString::number(index); });
    page.pager()->jumpToPage(3);
    // Drops what the jump itself reported, so that the list holds only the pages of the animated
    // way back.
    passed.clear();
    page.pager()->animateToPage(0, 120);
    QTRY_COMPARE(passed, QStringList({"2", "1", "0"}));
    // The filter follows each reported page, so it ends on the last one, page 0.
    QCOMPARE(page.currentFilter(), QStringLiteral("open"));
  }

  // A press on a segment of the selector, with the pager's animation on, as the driver does it.
  void requestsTabLoadsTheInbox_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("loads");
    QTest::addRow("from the neighbouring All") << 2 << 1;
    // At once, and again on arriving: the pages passed on the way take their own filters.
    QTest::addRow("from Open") << 0 << 2;
  }
  void requestsTabLoadsTheInbox() {
    QFETCH(int, from);
    QFETCH(int, loads);
    // The fixture switched animations off when it was built, so this has to come after init() and
    // before the page is started.
    app::MovexaOrdersPage::setAnimationsForTesting(true);
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    const auto choose = [&page](int index) {
      // The header is built again with every update: the selector shown now.
      QWidget* selector = nullptr;
      QTRY_VERIFY([&] {
        // More than one selector can exist while an old header waits for its deletion, so only a
        // visible one is taken, and the search is repeated until there is one.
        for (QWidget* w : page.findChildren<QWidget*>("orders_tab_selector")) {
          if (w->isVisible()) selector = w;
        }
        return selector != nullptr;
      }());
      // Presses the middle of one of four equal segments: index 0 lies at 1/8 of the width, index
      // 3 at 7/8.
      QTest::mouseClick(selector, Qt::LeftButton, {},
                        QPoint(selector->width() * (2 * index + 1) / 8, selector->height() / 2));
      QTRY_VERIFY(!page.pager()->isAnimating() && page.pager()->currentPage() == index);
    };
    const auto inboxLoads = [this] {
      // Counted at the server, because the number of requests sent is what matters here; the key
      // is the route's pattern, not a filled-in path.
      return _env->server.server().requestCount("/api/movexa/driver-requests/:who");
    };
    if (from != 0) choose(from);
    // The inbox load from the start or from the first press must be over, or it could be counted
    // as one of the loads under test.
    QTRY_VERIFY(!page.isLoadingRequests());
    const int before = inboxLoads();
    choose(3);
    QCOMPARE(page.currentFilter(), QStringLiteral("requests"));
    QTRY_COMPARE(inboxLoads() - before, loads);
    QTRY_VERIFY(!page.isLoadingRequests());
    QCoreApplication::processEvents();
    // Checked again once the last load has ended and its events are handled, since the wait above
    // would accept the right number even with one more load to follow.
    QCOMPARE(inboxLoads() - before, loads);
    QCOMPARE(page.pager()->currentPage(), 3);
  }

  // The list is built again after a change of a card; it stays where the driver scrolled it,
  // also under the details and chat sheets.
  void listKeepsItsPlace_data() {
    QTest::addColumn<bool>("upload");
    QTest::addRow("a certificate uploaded") << true;
    QTest::addRow("orders selected for a run") << false;
  }
  void listKeepsItsPlace() {
    QFETCH(bool, upload);
    // The selection row runs without the demo driver's saved batch run, so its cards are those of
    // a driver with no run under way.
    if (!upload) _board->setNavigation("null");
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    // Looked up on every call: a rebuild may replace the scroll area, and a kept pointer would
    // then refer to the old one.
    const auto list = [&page] {
      return page.pager()->page(0)->findChild<QScrollArea*>("orders_list");
    };
    // The list must be able to scroll beyond 300, otherwise setValue() would cut the position
    // short and the later comparisons would fail for the wrong reason.
    QTRY_VERIFY(list() && list()->verticalScrollBar()->maximum() > 300);
    // The codes of the picked-up card arrive and the list is built once more.
    QTest::qWait(200);
    list()->verticalScrollBar()->setValue(300);
    // Gives -1 while there is no list, which can never pass for the expected 300.
    const auto place = [&list] { return list() ? list()->verticalScrollBar()->value() : -1; };
    const auto settled = [] {
      for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    };
    // A control of a card in view, pressed where the driver sees it.
    const auto inView = [&list](const char* name) -> QWidget* {
      for (QWidget* w : list()->widget()->findChildren<QWidget*>(name)) {
        // The control's box is converted to the viewport's coordinates and must lie wholly inside,
        // so one cut off at the edge is passed over and the click needs no scrolling, which would
        // itself change the place.
        const QRect box(w->mapTo(list()->viewport(), QPoint(0, 0)), w->size());
        if (w->isVisible() && list()->viewport()->rect().contains(box)) return w;
      }
      return nullptr;
    };
    QWidget* details = inView("order_details_button");
    QVERIFY(details);
    click(details);
    QTRY_VERIFY(topSheet<QWidget>("order_details_sheet"));
    click(topSheet<QWidget>("details_message_customer"));
    QVERIFY(ordersWaitFor(*_board->spy, "chat"));
    closeTopSheet();
    // A single close has to leave no sheet open, so the details sheet must not remain behind the
    // chat that was opened from it.
    QTRY_COMPARE(openSheetCount(), 0);
    QCOMPARE(place(), 300);

    if (upload) {
      QTemporaryDir dir;
      QImage picture(64, 48, QImage::Format_RGB32);
      picture.fill(QColor(20, 160, 90));
      QVERIFY(picture.save(dir.filePath("cert.jpg")));
      // The path answers the file dialog. The folder is a local of this block and has to stay
      // until the upload below has finished reading the file.
      _env->plugins.queueOpenFile(dir.filePath("cert.jpg"));
      app::OrderRecord order;
      for (const auto& o : page.allOrders()) {
        if (app::orderboard::orderId(*o) == Json(7002)) order = o;
      }
      QVERIFY(waitForTask(page._pickAndUploadCertificate(order, "full_truck", false)));
      settled();
      QTRY_VERIFY(inView("certificate_view"));
    } else {
      click(page.findChild<QWidget*>("orders_multi_select"));
      settled();
      // Entering the selection changes the cards as well, so the place is checked here already and
      // again after an order is selected.
      QCOMPARE(place(), 300);
      auto* select = qobject_cast<app::QuillonButton*>(inView("order_navigation_button"));
      QVERIFY(select);
      QCOMPARE(select->options().label, QStringLiteral("Select"));
      click(select);
      settled();
      // The button is looked up anew, because selecting the order builds the list again and the
      // earlier pointer may no longer be valid.
      QTRY_VERIFY(inView("order_navigation_button"));
      QCOMPARE(
          qobject_cast<app::QuillonButton*>(inView("order_navigation_button"))->options().label,
          QStringLiteral("Selected"));
    }
    QCOMPARE(place(), 300);
  }

  // In German: the card's Navigate label, and the details sheet's status.
  void germanTexts() {
    _board->setNavigation("null");
    // The page needs a parent window that carries the German texts, so this test does not call the
    // board's start(); the board's short timings still apply. The window owns the scope and the
    // page, and both go with it.
    QWidget window;
    new app::LocalizationScope(&window, app::AppLocalizations(app::Locale("de", "DE")));
    auto* page = new app::MovexaOrdersPage(&window);
    // Connected before the window is shown and before events are handled, so the first reports are
    // not missed.
    QSignalSpy loads(page, &app::MovexaOrdersPage::loadFinished);
    (new QVBoxLayout(&window))->addWidget(page);
    // The program's window, and so its sheets' width.
    window.resize(1400, 900);
    window.show();
    QVERIFY(ordersWaitFor(loads, "orders") && ordersWaitFor(loads, "navigation"));
    page->rebuild();
    const auto labels = [page] {
      QStringList shown;
      for (auto* button : page->findChildren<app::QuillonButton*>("order_navigation_button")) {
        // Buttons of cards that are not shown are left out, as they say nothing about what the
        // driver sees.
        if (button->isVisible()) shown << button->options().label;
      }
      return shown;
    };
    QTRY_VERIFY(!labels().isEmpty());
    QCOMPARE(labels().front(), QStringLiteral("Navigieren"));
    // The details' long German status stays inside the sheet.
    app::OrderRecord accepted;
    for (const auto& order : page->allOrders()) {
      if (app::orderboard::orderId(*order) == Json(7001)) accepted = order;
    }
    QVERIFY(accepted);
    QVERIFY(waitForTask(page->_openOrderDetailsModal(accepted)));
    QWidget* sheet = nullptr;
    // The assignment is part of the condition: it is repeated until the sheet is found, and the
    // pointer is kept for the size check below.
    QTRY_VERIFY(sheet = topSheet<QWidget>("order_details_sheet"));
    auto* status = topSheet<QLabel>("details_status");
    QCOMPARE(status->text(), QString::fromUtf8("Angenommen – bereit zur Abholung"));
    QTRY_VERIFY(status->isVisible() && status->width() > 0);
    // The label's box in the sheet's coordinates. A text too long for the sheet would push its
    // right edge past the sheet's, and the message then prints both numbers.
    const QRect shown(status->mapTo(sheet, QPoint(0, 0)), status->size());
    QVERIFY2(sheet->rect().contains(shown),
             qPrintable(QStringLiteral("%1 in %2").arg(shown.right()).arg(sheet->width())));
  }

  void announcementsSurviveAFailedLoad() {
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    // The two requests already waiting at the start are taken as known and not announced; only
    // what turns up later counts as new.
    QVERIFY(_board->announcements.empty());
    QCOMPARE(page.knownRequestIds().size(), 2);
    _env->server.server().setFault("/api/movexa/driver-requests/:who", {.status = 500, .times = 1});
    QVERIFY(waitForTask(page._loadDriverRequests()));
    // The refused load must leave the known ids alone, since the following loads are compared with
    // them.
    QCOMPARE(page.knownRequestIds().size(), 2);
    // The request that shows from the stand-in's third poll on is announced once, by its seller.
    QVERIFY(waitForTask(page._loadDriverRequests()));
    // This is the second poll the server counts: the start made the first, and the refused one in
    // between was not counted. The third request is therefore not listed yet.
    QVERIFY(_board->announcements.empty());
    QVERIFY(waitForTask(page._loadDriverRequests()));
    QCOMPARE(_board->announcements.size(), 1u);
    QCOMPARE(_board->announcements[0].title, QStringLiteral("New delivery request"));
    QCOMPARE(_board->announcements[0].body,
             QStringLiteral("You received a new request from Molen Noord."));
    // The new request is still in the inbox, but by now it is known, so listing it again announces
    // nothing.
    QVERIFY(waitForTask(page._loadDriverRequests()));
    QCOMPARE(_board->announcements.size(), 1u);
  }

  // Each row gives a stored run, whether the orders fail to load, and what the check must make of
  // it: the run offered under activeId, cleared through clearPath, or neither. A row with active
  // and cleared both false means the run is left alone.
  void activeNavigationCheck_data() {
    QTest::addColumn<QString>("navigation");
    QTest::addColumn<bool>("acceptancesFail");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("activeId");
    QTest::addColumn<QString>("clearPath");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("started single run")
        << R"({"order_id": 7003, "navigation_started": true, "current_phase": "to_delivery"})"
        << false << true << "7003"
        << "/api/navigation/clear/7003" << false;
    // The text "7002" has to match the order's number 7002, and driver_started_driving is enough
    // to count as started without navigation_started.
    QTest::newRow("numeric text id")
        << R"({"order_id": "7002", "driver_started_driving": true})" << false << true << "7002"
        << "/api/navigation/clear/7002" << false;
    QTest::newRow("prefixed stage counts as its plain stage")
        << R"({"order_id": 7004, "navigation_started": true})" << false << true << "7004"
        << "/api/navigation/clear/7004" << false;
    // A run that was never started is not offered, but it is not cleared either.
    QTest::newRow("not started") << R"({"order_id": 7003})" << false << false << ""
                                 << "/api/navigation/clear/7003" << false;
    // The phase alone decides: the run is cleared although order 7003 itself is still under way.
    QTest::newRow("completed but not delivered")
        << R"({"order_id": 7003, "navigation_started": true, "current_phase": "completed"})"
        << false << false << ""
        << "/api/navigation/clear/7003" << true;
    QTest::newRow("delivered order")
        << R"({"order_id": 7005, "navigation_started": true})" << false << false << ""
        << "/api/navigation/clear/7005" << true;
    // The orders did load and 7999 is not among them, so the run has nothing left to lead to and
    // is cleared.
    QTest::newRow("order no longer the driver's")
        << R"({"order_id": 7999, "navigation_started": true})" << false << false << ""
        << "/api/navigation/clear/7999" << true;
    // The same record as in the row before, but with no list of orders to compare with. A missing
    // id then proves nothing, so the stored run must survive.
    QTest::newRow("acceptances unavailable keep the run")
        << R"({"order_id": 7999, "navigation_started": true})" << true << false << ""
        << "/api/navigation/clear/7999" << false;
    // A batch id never appears among the orders, so its absence there must not lead to a clearing.
    QTest::newRow("restored batch run")
        << R"({"order_id": "multi_42", "navigation_started": true})" << false << true << "multi_42"
        << "/api/navigation/clear/multi_42" << false;
    QTest::newRow("completed batch run")
        << R"({"order_id": "multi_42", "navigation_started": true, "current_phase": "completed"})"
        << false << false << ""
        << "/api/navigation/clear/multi_42" << true;
  }
  void activeNavigationCheck() {
    QFETCH(QString, navigation);
    QFETCH(bool, acceptancesFail);
    QFETCH(QString, clearPath);
    // Started without a run, so the checks made during the start find nothing. A clearing they
    // sent would use up the one allowed per id.
    _board->setNavigation("null");
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    _board->setNavigation(navigation.toUtf8().constData());
    if (acceptancesFail) {
      _env->server.server().setFault("/api/movexa/driver-acceptances/:driver", {.status = 503});
      // Loads again under the fault, so the page knows its orders are unavailable before it judges
      // the run.
      QVERIFY(waitForTask(page._loadAcceptedOrders()));
    }
    QVERIFY(waitForTask(page._checkActiveNavigation()));
    // Compares with the column named active of the current row.
    QTEST(page.hasActiveNavigation(), "active");
    QFETCH(QString, activeId);
    if (!activeId.isEmpty()) {
      QVERIFY(page.activeNavigationOrder());
      QCOMPARE(app::orderboard::idText(app::orderboard::orderId(*page.activeNavigationOrder())),
               activeId);
    }
    QFETCH(bool, cleared);
    // The clearing request is sent after the check returns; on a loaded machine it lands later.
    QTRY_COMPARE_WITH_TIMEOUT(_env->server.server().requestCount(clearPath.toStdString()),
                              cleared ? 1 : 0, 20000);
    // The request count shows that the clearing was sent, this shows that it took effect; for the
    // other rows the record must still be there.
    QCOMPARE(_board->navigationStored(), !cleared);
    if (cleared) {
      // Once per id: a second check sends no second clearing.
      _board->setNavigation(navigation.toUtf8().constData());
      QVERIFY(waitForTask(page._checkActiveNavigation()));
      QCOMPARE(_env->server.server().requestCount(clearPath.toStdString()), 1);
    }
  }

  void clearedOrderStaysHiddenUntilDelivered() {
    _board->setNavigation("null");
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    _board->setNavigation(
        R"({"order_id": 7003, "navigation_started": true, "current_phase": "completed"})");
    QVERIFY(waitForTask(page._checkActiveNavigation()));
    // The id is remembered on the page, and the following loads use it to leave the order out.
    QVERIFY(page.clearedNavigationOrderIds().contains(Json(7003)));
    QVERIFY(waitForTask(page._loadAcceptedOrders()));
    // The server still lists 7003 as undelivered; it is the page that hides it.
    QVERIFY(!_board->ids(page.allOrders()).contains("7003"));
    _env->server.server().withState([](devserver::DevState& state) {
      for (Json& order : state.movexaBoardOrders) {
        // The delivered status ends the hiding, here in its prefixed form, and the next load lists
        // the order again.
        if (order["order_id"] == Json(7003)) order["status"] = "movexa_delivered";
      }
    });
    QVERIFY(waitForTask(page._loadAcceptedOrders()));
    QVERIFY(_board->ids(page.allOrders()).contains("7003"));
  }

  void foregroundChecksOnce() {
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    // The start's check and the one after the first load.
    QVERIFY(ordersWaitFor(*_board->spy, "navigation", 2));
    QTest::qWait(100);
    const int checks = _board->count("navigation");
    const int loads = _board->count("orders");
    // The page is first taken out of the foreground, so that the next call is a real return and
    // not a repeat of the state it is in.
    page.onApplicationStateChanged(Qt::ApplicationInactive);
    page.onApplicationStateChanged(Qt::ApplicationActive);
    QVERIFY(ordersWaitFor(*_board->spy, "navigation", checks + 1));
    // Three times the 20 ms delays set by the fixture, so a second, delayed check would have shown
    // up by now.
    QTest::qWait(60);
    QCOMPARE(_board->count("navigation"), checks + 1);
    // Coming back checks the run only; the orders are not loaded again.
    QCOMPARE(_board->count("orders"), loads);
  }

  void singleRunHandOff() {
    _board->setNavigation("null");
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    QVERIFY(!page.hasActiveNavigation());
    const app::OrderRecord order = page.allOrders().front();
    // With no run under way the screen opens within this call, which is why the checks below do
    // not wait.
    page._openNavigationModal(order);
    QVERIFY(page.hasActiveNavigation());
    QVERIFY(page.isHeaderHidden());
    QVERIFY(app::navigationModalOpenNotifier().value());
    app::NavigationModal* modal = app::NavigationModal::current();
    QVERIFY(modal);
    // The screen works on the board's own record and not on a copy, so a status set there is at
    // once the status on the board.
    QCOMPARE(modal->order.get(), order.get());
    // Completion marks the order delivered at once and reloads 300 ms (here 20) later.
    const int loads = _board->count("orders");
    modal->completeForTesting();
    // Read before any reload could have finished, so the status was set on the page's side and did
    // not come from the server.
    QCOMPARE(order->value("status", Json()), Json("delivered"));
    QVERIFY(!page.hasActiveNavigation());
    QVERIFY(ordersWaitFor(*_board->spy, "orders", loads + 1));
    // Closing: the header returns, the notifier drops, one load now and a check and a load later.
    const int checks = _board->count("navigation");
    // Counted just before closing, so the reload caused by the completion is not taken for one of
    // the two that closing brings.
    const int loadsBefore = _board->count("orders");
    modal->close();
    QTRY_VERIFY(!app::navigationModalOpenNotifier().value());
    QVERIFY(!page.isHeaderHidden());
    QVERIFY(ordersWaitFor(*_board->spy, "orders", loadsBefore + 2));
    QVERIFY(ordersWaitFor(*_board->spy, "navigation", checks + 1));
  }

  void batchRunsAndTheLimit() {
    _board->setNavigation("null");
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    // A batch id is made from the current time in milliseconds, so a fixed clock makes it
    // predictable: multi_ followed by 1765800000123.
    app::Clock::setNow(QDateTime::fromMSecsSinceEpoch(1765800000123));
    const app::OrderRecords open = page._filterOrdersByType("open");
    QCOMPARE(open.size(), 4u);
    page._toggleMultiSelect();
    QVERIFY(page.isMultiSelectMode());
    // Four orders are tried. The fourth is refused with the banner, so three stay selected.
    for (int i = 0; i < 4; ++i) page._toggleSelection(app::orderboard::orderId(*open[i]));
    QCOMPARE(page.selectedOrderIds().size(), 3);
    QCOMPARE(bannerText(), QStringLiteral("Maximum 3 orders can be navigated at once"));
    // The run takes the orders passed in, two here, and not the three still selected; starting it
    // also ends the selection.
    page._startMultiOrderNavigation({open[0], open[1]});
    QVERIFY(!page.isMultiSelectMode());
    QVERIFY(page.selectedOrderIds().empty());
    const app::OrderRecord batch = page.activeNavigationOrder();
    QCOMPARE(batch->value("order_id", Json()), Json("multi_1765800000123"));
    QCOMPARE((*batch)["batch_orders"].size(), 2u);
    app::NavigationModal* modal = app::NavigationModal::current();
    QVERIFY(modal);
    // The screen gets the board's own maps.
    QCOMPARE(modal->batchOrders.size(), 2u);
    // The same pointer, not an equal copy, which is what lets completing the run change the
    // board's orders directly.
    QCOMPARE(modal->batchOrders[0].get(), open[0].get());
    modal->close();
    QTRY_VERIFY(!page.isHeaderHidden());
    // A third order joins the run; a fourth is refused.
    page._addOrderToExistingNavigation(open[2], {open[0], open[1]});
    QCOMPARE((*page.activeNavigationOrder())["batch_orders"].size(), 3u);
    // current() is asked again because the first screen was closed and this is a new one.
    QCOMPARE(app::NavigationModal::current()->batchOrders.size(), 3u);
    app::NavigationModal::current()->completeForTesting();
    // Completing a batch marks each of its three orders as delivered; the order outside the run
    // keeps its status, as the next check shows.
    for (int i = 0; i < 3; ++i) QCOMPARE(open[i]->value("status", Json()), Json("delivered"));
    QCOMPARE(open[3]->value("status", Json()), Json("movexa_ready_for_pickup"));
    app::NavigationModal::current()->close();
    QTRY_VERIFY(!page.isHeaderHidden());
  }

  void addToRouteSheetCounts() {
    _board->setNavigation("null");
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    const app::OrderRecords open = page._filterOrdersByType("open");
    // Nothing is under way yet, so the first order opens the screen directly, without the question
    // that the second one brings.
    page._openNavigationModal(open[0]);
    // The driver started the run before closing the screen: the checks keep it running.
    _board->setNavigation(R"({"order_id": 7001, "navigation_started": true})");
    // Counted before closing, so the wait below is for a check made after the started run was
    // stored.
    const int checks = _board->count("navigation");
    app::NavigationModal::current()->close();
    QTRY_VERIFY(!page.isHeaderHidden());
    QVERIFY(ordersWaitFor(*_board->spy, "navigation", checks + 1));
    // A check sent before the run started may answer first; the one after closing settles it.
    QTRY_VERIFY(page.hasActiveNavigation());
    // Now a run is active, so opening another order asks first whether to add it to the route.
    page._openNavigationModal(open[1]);
    QTRY_VERIFY(topSheet<QWidget>("add_to_route_sheet"));
    QCOMPARE(topSheet<QLabel>("add_to_route_count")->text(),
             QStringLiteral("1 order already in route"));
    click(topSheet<QWidget>("add_to_route_confirm"));
    QTRY_VERIFY(app::NavigationModal::current());
    // The order already in the route and the one just confirmed.
    QCOMPARE(app::NavigationModal::current()->batchOrders.size(), 2u);
  }

  // The page rebuilds on every load and check; one of them landing between the press and the
  // release of Resume must not swallow the click.
  void resumeTakesTheFirstClick() {
    QVERIFY(_board->start());
    app::MovexaOrdersPage& page = *_board->page;
    QVERIFY(page.hasActiveNavigation());
    // The rebuild may delete the pressed button, and a QPointer turns null then instead of
    // dangling.
    QPointer<QWidget> resume;
    QTRY_VERIFY(resume = page.findChild<QWidget*>(QStringLiteral("orders_resume")));
    QTRY_VERIFY(resume->isVisible());
    // Worked out in the page's coordinates before the press, because after the rebuild the old
    // button can no longer be asked for its place.
    const QPoint at = resume->mapTo(&page, resume->rect().center());
    QTest::mousePress(resume, Qt::LeftButton, {}, resume->rect().center());
    page.rebuild();
    // Deletes the replaced widgets at once, so the release meets only what the rebuild has left in
    // place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* under = page.childAt(at);
    QVERIFY(under);
    // The release goes to whatever widget now lies at the pressed point, with the position
    // converted to its own coordinates, since it may differ from the one that got the press.
    QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFrom(&page, at));
    QTRY_VERIFY_WITH_TIMEOUT(app::NavigationModal::current(), 2000);
  }

  void refusalsForAnotherDriver() {
    QVERIFY(_board->start());
    // One call and its body; a null body means that none is sent.
    struct Case {
      QByteArray method;
      QString path;
      Json body;
    };
    // The signed-in driver is 2001. Each case names either another driver or order 7101, which is
    // not this driver's, so a valid token alone must not be enough.
    const std::vector<Case> cases = {
        {"GET", "/api/movexa/orders/7101", nullptr},
        {"GET", "/api/movexa/orders/7101/security-code", nullptr},
        {"GET", "/api/messages/order/7101", nullptr},
        {"GET", "/api/movexa/driver-acceptances/2999", nullptr},
        {"GET", "/api/movexa/driver-requests/another.driver", nullptr},
        {"GET", "/api/navigation/active/2999", nullptr},
        {"GET", "/api/movexa/driver/2999/pricing-settings", nullptr},
        {"POST", "/api/movexa/accept-order", Json{{"orderId", 9101}, {"driverId", "2999"}}},
        {"POST", "/api/movexa/orders/join",
         Json{{"security_code", "JOIN42"}, {"driver_id", "2999"}}},
        {"POST", "/api/messages/send",
         Json{{"sender_id", "2001"},
              {"sender_type", "driver"},
              {"recipient_type", "customer"},
              {"order_id", 7101},
              {"message", "hi"}}},
    };
    for (const Case& c : cases) {
      app::ApiRequest request;
      request.method = c.method;
      request.path = c.path;
      if (!c.body.is_null()) request.body = c.body;
      const std::optional<app::ApiResponse> reply =
          waitForTask(app::ApiClient::send(std::move(request)));
      QVERIFY(reply);
      // The message names the path and the status, because all cases share this one line and a
      // bare failure would not tell which was answered wrongly.
      QVERIFY2(reply->status == 403, qPrintable(c.path + " " + QString::number(reply->status)));
    }
    // Unknown things are 404, malformed ones 400.
    const auto status = [](QByteArray method, QString path, Json body) {
      app::ApiRequest request;
      request.method = method;
      request.path = path;
      request.body = body;
      return waitForTask(app::ApiClient::send(std::move(request)))->status;
    };
    QCOMPARE(status("GET", "/api/movexa/orders/123456", nullptr), 404);
    // The driver's id is left out, so the call is refused as malformed before the question of
    // whose order it is.
    QCOMPARE(status("POST", "/api/movexa/accept-order", Json{{"orderId", 1}}), 400);
    // The price is a text where a number is needed; the path is the driver's own, so this is no
    // matter of permission.
    QCOMPARE(status("PUT", "/api/movexa/driver/2001/pricing-settings",
                    Json{{"price_per_km", "x"}, {"cleaning_certificate_price", 1}}),
             400);
    // The driver's id is right and the call well formed, so the 409 sets this refusal apart from
    // the 403 for another driver and the 400 for a malformed call.
    QCOMPARE(status("POST", "/api/movexa/orders/join",
                    Json{{"security_code", "TMQ4R8"}, {"driver_id", "2001"}}),
             409);
  }
};

TELLUMO_TEST_MAIN(TestMovexaOrdersPage)
#include "test_movexa_orders_page.moc"
