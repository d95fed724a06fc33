/*
 * Gives the board tests a fixture that shows the orders page in a window of its own against the
 * local test server, and a helper that waits for the page's load reports. Building OrdersBoard
 * sets process-wide test hooks, start() creates the page with its spy and blocks until the first
 * loads have reported, and the destructor undoes the hooks. What the page has finished is read
 * from the spy, what is stored from the server's DevState.
 */
#pragma once

#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "modules/movexa/navigation_modal/navigation_modal.h"
#include "modules/movexa/pages/movexa_orders_page/board_pager.h"
#include "modules/movexa/pages/movexa_orders_page/movexa_orders_page.h"
#include "movexa_test_support.h"
#include "shared/services/local_notifications.h"
#include "tellumo/devserver/dev_state.h"

namespace tellumo::test {

// Waits until the page has reported `which` `times` times (counted from the spy's start).
inline bool ordersWaitFor(QSignalSpy& spy, const QString& which, int times = 1,
                          int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    int seen = 0;
    // The whole recording is counted on each pass, so reports from before the wait count too; to
    // await a new one, pass the earlier count plus one.
    for (const QList<QVariant>& call : spy) seen += call.at(0).toString() == which ? 1 : 0;
    if (seen >= times) return true;
    QTest::qWait(5);
  }
  return false;
}

// The demo driver's board, shown in a window of its own, with short timings.
struct OrdersBoard {
  explicit OrdersBoard(DriverEnvironment& env) : env(env) {
    app::MovexaOrdersPage::setAnimationsForTesting(false);
    app::MovexaOrdersPage::setTimingForTesting(3600000, 20, 20, 20);
    app::LocalNotifications::setRecorderForTesting(
        [this](const app::LocalNotifications::Announcement& a) { announcements.push_back(a); });
  }
  ~OrdersBoard() {
    // The page goes while the short timings and the recorder are still set; the recorder captures
    // this fixture and must not outlive it.
    page.reset();
    app::LocalNotifications::setRecorderForTesting(nullptr);
    app::MovexaOrdersPage::setTimingForTesting(0, 0, 0, 0);
    app::MovexaOrdersPage::setAnimationsForTesting(true);
  }
  // Starts the page and waits for its first loads.
  bool start() {
    page = std::make_unique<app::MovexaOrdersPage>();
    spy = std::make_unique<QSignalSpy>(page.get(), &app::MovexaOrdersPage::loadFinished);
    page->resize(900, 1000);
    page->show();
    return ordersWaitFor(*spy, "orders") && ordersWaitFor(*spy, "requests") &&
           ordersWaitFor(*spy, "navigation") && ordersWaitFor(*spy, "pricing");
  }
  int count(const QString& which) const {
    int seen = 0;
    for (const QList<QVariant>& call : *spy) seen += call.at(0).toString() == which ? 1 : 0;
    return seen;
  }
  QStringList ids(const app::OrderRecords& list) const {
    QStringList out;
    for (const auto& record : list)
      out << app::orderboard::idText(app::orderboard::orderId(*record));
    return out;
  }
  void setNavigation(const char* json) {
    const Json record = Json::parse(json);
    env.server.server().withState([&record](devserver::DevState& state) {
      // The text "null" removes the driver's stored run; any other record replaces the list with
      // that one entry.
      if (record.is_null()) {
        state.movexaNavigationSessions.erase(2001);
      } else {
        state.movexaNavigationSessions[2001] = std::vector<Json>{record};
      }
    });
  }
  bool navigationStored() {
    return env.server.server().withState(
        [](devserver::DevState& state) { return state.movexaNavigationSessions.count(2001) > 0; });
  }

  DriverEnvironment& env;
  std::unique_ptr<app::MovexaOrdersPage> page;
  std::unique_ptr<QSignalSpy> spy;
  std::vector<app::LocalNotifications::Announcement> announcements;
};

}  // namespace tellumo::test
