// The Orders tab against the stand-in: a silent first load, then the banners of later loads;
// read marks sent once; failures that keep the list; an older slow reply losing; the empty
// texts; the page going away during a slow load.
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// A missing line and an empty one both give an empty string, so only a comparison with a non-empty
// text also proves that the line exists.
QString ordersPageTextOf(const QWidget* root, const char* name) {
  auto* line = root->findChild<QuillonTextLine*>(QString::fromLatin1(name));
  return line ? line->text() : QString();
}

// Returns a pointer into the server's own list, so a caller changes the order in place; use it
// inside the withState() callback only. Ids are compared as JSON values: once 55 has become the
// text "55", a search for 55 no longer finds it. The callers use the result without a null check,
// so the id they ask for must be in the state.
Json* ordersPageFind(devserver::DevState& state, std::int64_t id) {
  for (Json& order : state.businessOrders) {
    if (order.value("id", Json()) == Json(id)) return &order;
  }
  return nullptr;
}

// Turns an id into the position that openOrder() expects, or -1 when the order is not loaded. The
// id is compared as text, so a number and the same digits as text both match.
int ordersPageIndexOf(const OrdersPage* page, const QString& id) {
  for (int i = 0; i < int(page->orders().size()); ++i) {
    if (orders::orderIdText(page->orders()[size_t(i)]) == id) return i;
  }
  return -1;
}

}  // namespace

class TestOrdersPage final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void firstLoadIsSilentThenLoadsAnnounce();
  void openingMarksReadOnce();
  void failuresKeepTheList();
  void expiredSessionShowsOneBanner();
  void olderSlowReplyLoses();
  void failedFirstLoadThenSilentGoodLoad();
  void emptyFilterSaysNoOrdersFound();
  void pageGoesDuringASlowLoad();
  void pollingReloads();
  void unchangedReplyKeepsTheCards();
  void longListGrowsAsItScrolls();
  void narrowColumnKeepsWholeChips();

 private:
  OrdersPage* openPage();
  void reload(OrdersPage* page);

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestOrdersPage::init() { _env = std::make_unique<SellerEnvironment>(); }

// The window goes first, so its page is gone before the server it talks to. The check interval is
// static and outlives a page; it is put back here so that the 60 ms of pollingReloads() do not
// reach the next test.
void TestOrdersPage::cleanup() {
  _window.reset();
  OrdersPage::setOrderCheckIntervalForTesting(0);
  _env.reset();
}

OrdersPage* TestOrdersPage::openPage() {
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new OrdersPage());
  // QTRY_COMPARE leaves its function with a bare return, which a function returning a pointer does
  // not allow, so it stands in a lambda. When the wait fails, the test is marked as failed but the
  // page is still returned.
  [&] { QTRY_COMPARE(page->loadsFinished(), 1); }();
  return page;
}

// Starts a load and waits until the finished count has gone up by exactly one. Failed loads count
// as well, which lets the failure tests use it. No other load may be running or polling meanwhile,
// since a second one could carry the count past the awaited value.
void TestOrdersPage::reload(OrdersPage* page) {
  const int before = page->loadsFinished();
  page->_loadOrders();
  QTRY_COMPARE(page->loadsFinished(), before + 1);
}

void TestOrdersPage::firstLoadIsSilentThenLoadsAnnounce() {
  BusinessConsoleCapture console;
  // The capture and the spy exist before the page does, so that they also cover its first load,
  // which must give no impulse.
  QSignalSpy haptics(&QuillonHaptics::instance(), &QuillonHaptics::requested);
  OrdersPage* page = openPage();
  QCOMPARE(int(page->orders().size()), 14);
  QCOMPARE(page->totalOrders(), 14);
  QCOMPARE(page->totalRevenue(), 245.0 + 890.0);
  QCOMPARE(currentBannerText(), QString());
  QCOMPARE(haptics.count(), 0);
  QCOMPARE(ordersPageTextOf(page, "orders_revenue"),
           AppSettings::instance().formatCurrency(1135.0));
  // The default filter shows the orders that still need the seller's information.
  const auto rows = page->findChildren<QWidget*>(QStringLiteral("order_row"));
  // Of the 14 loaded orders, the default filter leaves five cards, while the totals above still
  // cover the whole list.
  QCOMPARE(rows.size(), 5);
  // The card keeps its own id, 1043, as a property but shows the number of the order it was split
  // from, with its part: 1042 and part 2 give #1042.2.
  QCOMPARE(rows[1]->property("orderId").toString(), QStringLiteral("1043"));
  QCOMPARE(ordersPageTextOf(rows[1], "card_number"), QStringLiteral("#1042.2"));

  // A new order is announced with a heavy impulse.
  _env->server.server().withState([](devserver::DevState& state) {
    // The amount is sent as text on purpose: "12.5" must still reach the banner as a formatted
    // 12.5.
    state.businessOrders.push_back(Json{{"id", 55},
                                        {"seller_id", 1001},
                                        {"status", "pending"},
                                        {"username", "new.buyer"},
                                        {"amount", "12.5"}});
  });
  reload(page);
  QCOMPARE(currentBannerText(), QStringLiteral("🎉 New Order From #55 from @new.buyer - ") +
                                    AppSettings::instance().formatCurrency(12.5));
  QCOMPARE(haptics.count(), 1);
  QCOMPARE(haptics.last().first().value<QuillonHaptics::Kind>(), QuillonHaptics::Kind::HeavyImpact);

  // The same order with its id as text is not new; a driver's acceptance is.
  TopNotification::resetForTesting();
  _env->server.server().withState([](devserver::DevState& state) {
    (*ordersPageFind(state, 55))["id"] = "55";
    (*ordersPageFind(state, 1053))["status"] = "driver_accepted";
  });
  reload(page);
  QCOMPARE(currentBannerText(), QStringLiteral("🚀 Order Accepted By Driver #1053"));
  // One more than before: the acceptance gave its light impulse, and the order whose id turned
  // into text gave none.
  QCOMPARE(haptics.count(), 2);
  QCOMPARE(haptics.last().first().value<QuillonHaptics::Kind>(), QuillonHaptics::Kind::LightImpact);

  // Nothing changed: nothing announced.
  TopNotification::resetForTesting();
  reload(page);
  // The banner was cleared before the reload, so an empty text means that this load raised none,
  // not that an old one was replaced.
  QCOMPARE(currentBannerText(), QString());
  // Covers the four loads of this test: no captured line may hold the environment's token or
  // either of the two texts below. A failure prints just the first 80 characters of the line.
  for (const QString& line : BusinessConsoleCapture::lines()) {
    QVERIFY2(!line.contains(_env->token), qPrintable(line.left(80)));
    QVERIFY2(!line.contains(QStringLiteral("Keizersgracht")), qPrintable(line.left(80)));
    QVERIFY2(!line.contains(QStringLiteral("482913")), qPrintable(line.left(80)));
  }
}

// Opens an unread order twice and a read one once, and expects one request in total. The mark is
// then checked in the page, in the stored preferences and in the server's state.
void TestOrdersPage::openingMarksReadOnce() {
  OrdersPage* page = openPage();
  const int unread = ordersPageIndexOf(page, "1042");
  const int read = ordersPageIndexOf(page, "1050");
  QVERIFY(unread >= 0 && read >= 0);
  // Requests are compared with this starting count, so what the server has already counted does
  // not matter.
  const int before = _env->server.server().requestCount("/api/business/orders/:id/read");

  page->openOrder(unread);
  // Checked without waiting: the page takes the id over at once, while the request is awaited on
  // the next line.
  QVERIFY(page->readOrderIds().contains("1042"));
  QTRY_COMPARE(_env->server.server().requestCount("/api/business/orders/:id/read"), before + 1);
  page->openOrder(unread);
  // Already read on the backend: neither stored nor sent.
  page->openOrder(read);
  // Gives a wrong second request time to arrive. Without the wait the count could be read too
  // early and pass.
  QTest::qWait(100);
  QCOMPARE(_env->server.server().requestCount("/api/business/orders/:id/read"), before + 1);
  // The exact list shows that 1042 is stored once despite being opened twice, and that 1050 is not
  // stored.
  QCOMPARE(PreferenceStore::instance().getStringList("read_order_ids").value_or(QStringList()),
           QStringList{"1042"});
  // withState() hands back what the callback returns, here whether the request has set the number
  // 1 on the order.
  const bool marked = _env->server.server().withState(
      [](devserver::DevState& state) { return (*ordersPageFind(state, 1042))["is_read"] == 1; });
  QVERIFY(marked);

  // A new page reads the stored ids: the card carries no NEW badge.
  _window.reset();
  OrdersPage* again = openPage();
  QVERIFY(again->readOrderIds().contains("1042"));
  for (QWidget* row : again->findChildren<QWidget*>(QStringLiteral("order_row"))) {
    if (row->property("orderId").toString() == QLatin1String("1042")) {
      QVERIFY(!row->findChild<QWidget*>(QStringLiteral("card_new")));
    }
  }
}

// Tries four kinds of bad reply: an error status, a body cut short, a page of HTML, and valid JSON
// whose order list holds the number 1 instead of an object. The last one claims success, so the
// status and the success flag are not enough to accept a list.
void TestOrdersPage::failuresKeepTheList() {
  OrdersPage* page = openPage();
  const std::vector<Json> before = page->orders();
  for (const devserver::Fault& fault :
       {devserver::Fault{.status = 500}, devserver::Fault{.truncateBody = true},
        devserver::Fault{.replaceBody = std::string("<html>busy</html>")},
        devserver::Fault{.replaceBody = std::string(R"({"success": true, "orders": [1]})")}}) {
    _env->server.server().setFault("/api/business/orders", fault);
    reload(page);
    // Compares the complete orders, so a reply applied in part would show even if the count stayed
    // at 14.
    QCOMPARE(page->orders(), before);
    QCOMPARE(page->totalOrders(), 14);
    QCOMPARE(page->totalRevenue(), 1135.0);
  }
  QCOMPARE(currentBannerText(), QString());
}

void TestOrdersPage::expiredSessionShowsOneBanner() {
  OrdersPage* page = openPage();
  const int renewals = _env->server.server().requestCount("/api/auth/refresh-token");
  _env->server.server().setFault("/api/business/orders", devserver::Fault{.status = 401});
  reload(page);
  QCOMPARE(currentBannerText(), QStringLiteral("Session expired - please log in again"));
  // The 401 leads to one attempt to renew the session, not to a series of them.
  QCOMPARE(_env->server.server().requestCount("/api/auth/refresh-token"), renewals + 1);
  QCOMPARE(int(page->orders().size()), 14);
  TopNotification::resetForTesting();
  // The fault is still set, so the session fails again. The first banner was cleared above, which
  // is why an empty text proves that the message is not repeated.
  reload(page);
  QCOMPARE(currentBannerText(), QString());
}

void TestOrdersPage::olderSlowReplyLoses() {
  OrdersPage* page = openPage();
  // The fault is used up by one request, so the first load gets the slow reply with a single order
  // and the second the normal list. The delay also has to stay below the five seconds that
  // QTRY_COMPARE waits by default.
  _env->server.server().setFault(
      "/api/business/orders",
      // Long enough that the newer load ends first even on a loaded machine.
      devserver::Fault{.delayMs = 3000,
                       .replaceBody = std::string(R"({"success": true, "orders": [{"id": 1}]})"),
                       .times = 1});
  const int before = page->loadsFinished();
  page->_loadOrders();
  // Lets the first request reach the server before the second is sent. Otherwise the newer load
  // could take the one-time fault and the roles would be swapped.
  QTest::qWait(50);
  page->_loadOrders();
  // Both loads count as finished, also the one whose reply is dropped. Had the old reply been
  // applied, the list would hold one order instead of 14.
  QTRY_COMPARE(page->loadsFinished(), before + 2);
  QCOMPARE(page->loadsDropped(), 1);
  QCOMPARE(int(page->orders().size()), 14);
}

// A failed load counts as finished, so openPage() returns here too. The good load after it is the
// first with orders and must stay silent, or all 14 would be announced as new.
void TestOrdersPage::failedFirstLoadThenSilentGoodLoad() {
  _env->server.server().setFault("/api/business/orders",
                                 devserver::Fault{.status = 500, .times = 1});
  OrdersPage* page = openPage();
  QVERIFY(page->orders().empty());
  QCOMPARE(ordersPageTextOf(page, "empty_title"), QStringLiteral("Failed To Load Orders"));
  reload(page);
  QCOMPARE(int(page->orders().size()), 14);
  QCOMPARE(currentBannerText(), QString());
}

void TestOrdersPage::emptyFilterSaysNoOrdersFound() {
  // Leaves just the delivered order. The default filter does not show it, so the page has an order
  // but no card, and the empty text must differ from the one after a failed load.
  _env->server.server().withState([](devserver::DevState& state) {
    std::erase_if(state.businessOrders,
                  [](const Json& order) { return order.value("status", "") != "delivered"; });
  });
  OrdersPage* page = openPage();
  QCOMPARE(int(page->orders().size()), 1);
  QCOMPARE(ordersPageTextOf(page, "empty_title"), QStringLiteral("No Orders Found"));
  page->setSelectedFilter("completed");
  QCOMPARE(page->findChildren<QWidget*>(QStringLiteral("order_row")).size(), 1);
  // Pins lead the list and survive a reload.
  page->setSelectedFilter("all");
  page->togglePin("1054");
  reload(page);
  QVERIFY(page->pinnedOrderIds().contains("1054"));
  // One order is left, so the pin found after the reload can only be on its card.
  QVERIFY(page->findChild<QWidget*>(QStringLiteral("card_pin")));
}

void TestOrdersPage::pageGoesDuringASlowLoad() {
  _env->server.server().setFault("/api/business/orders", devserver::Fault{.delayMs = 300});
  // openPage() is not used because it waits for the load to end, and here the page has to go while
  // the load is still running.
  _window = std::make_unique<BusinessWindow>();
  QPointer<OrdersPage> page = _window->host(new OrdersPage());
  QTest::qWait(50);
  // Deleting a child widget takes it out of its parent, so the window does not delete it a second
  // time. The 50 ms before let the request start, and the 400 ms after outlast the 300 ms delay,
  // so the reply arrives with no page left to receive it.
  delete page.data();
  QTest::qWait(400);
  QVERIFY(!page);
  _env->server.server().clearFaults();
}

void TestOrdersPage::pollingReloads() {
  // Set before the page is created, so that its timer starts with the short interval.
  OrdersPage::setOrderCheckIntervalForTesting(60);
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new OrdersPage());
  QTRY_VERIFY(page->orderCheckTimer());
  QVERIFY(page->orderCheckTimer()->isActive());
  // Asks for at least three loads, since polling may pass an exact count between two looks. For
  // the same reason openPage(), which waits for exactly one, is not used here.
  QTRY_VERIFY(page->loadsFinished() >= 3);
}

void TestOrdersPage::unchangedReplyKeepsTheCards() {
  OrdersPage* page = openPage();
  QSignalSpy changed(page, &OrdersPage::ordersChanged);
  // A QPointer turns null when its widget is destroyed, so it shows whether the card was kept or
  // replaced.
  const QPointer<QWidget> row = page->findChild<QWidget*>(QStringLiteral("order_row"));
  QVERIFY(row);
  reload(page);
  // A widget given to deleteLater() lives until this event is handled. Sending the events now
  // makes a discarded card really go; otherwise the check below could pass on a card about to be
  // deleted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(row);
  QCOMPARE(changed.count(), 0);

  // One amount changed: the list is drawn again, and the order's own card, kept, shows the new
  // figure.
  QCOMPARE(row->property("orderId").toString(), QStringLiteral("1042"));
  _env->server.server().withState(
      [](devserver::DevState& state) { (*ordersPageFind(state, 1042))["amount"] = 190.5; });
  reload(page);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(row);
  QCOMPARE(changed.count(), 1);
  QWidget* card = nullptr;
  for (QWidget* candidate : page->findChildren<QWidget*>(QStringLiteral("order_row"))) {
    if (candidate->property("orderId").toString() == QLatin1String("1042")) card = candidate;
  }
  // The same pointer, not just the same id: the card was reused although the list was drawn again,
  // and the next line shows that its amount was updated.
  QCOMPARE(card, row.data());
  QCOMPARE(ordersPageTextOf(card, "card_amount"), AppSettings::instance().formatCurrency(190.5));
}

void TestOrdersPage::longListGrowsAsItScrolls() {
  _env->server.server().withState([](devserver::DevState& state) {
    // 150 orders on top of the 14 give the 164 cards expected below; their ids run from 20000 to
    // 20149.
    for (int i = 0; i < 150; ++i) {
      state.businessOrders.push_back(Json{{"id", 20000 + i},
                                          {"seller_id", 1001},
                                          {"status", "pending"},
                                          {"username", "bulk.buyer"},
                                          {"amount", 5}});
    }
  });
  OrdersPage* page = openPage();
  // The entrance moves the content while it plays; on a busy machine it could still be playing
  // when the place is read below.
  page->finishEntranceForTesting();
  page->setSelectedFilter("all");
  // Searches anew at each call, because cards are added while the list scrolls.
  const auto rows = [page] { return page->findChildren<QWidget*>(QStringLiteral("order_row")); };
  QTest::qWait(50);
  const int first = int(rows().size());
  // The first batch has to be a real list but clearly not the whole of it: at least 10 and fewer
  // than 100 of the 164.
  QVERIFY2(first >= 10 && first < 100, qPrintable(QString::number(first)));
  // Scrolled to the end again and again, the list reaches its last order, each card once and
  // in the list's order.
  QScrollBar* bar = page->scrollArea()->verticalScrollBar();
  // Each try first scrolls to the end and then counts. New cards raise the maximum, so the next
  // try scrolls further, until 164 are there. The inner parentheses keep the comma from splitting
  // the macro's argument.
  QTRY_VERIFY((bar->setValue(bar->maximum()), rows().size() == 164));
  const std::vector<int> shown = page->shownOrderIndices();
  const auto built = rows();
  for (int i = 0; i < int(built.size()); ++i) {
    // shownOrderIndices() gives, for each place in the list, the position in orders(): the card at
    // place i must carry the id of the order at shown[i].
    QCOMPARE(built[i]->property("orderId").toString(),
             orders::orderIdText(page->orders()[size_t(shown[size_t(i)])]));
  }
  // A poll with a change keeps the place: the cards scrolled through are there again.
  const int scrolled = bar->value();
  _env->server.server().withState(
      [](devserver::DevState& state) { (*ordersPageFind(state, 20000))["amount"] = 6; });
  reload(page);
  // Counted right after the reload without scrolling: falling back to the first batch would
  // shorten the content and lose the place.
  QCOMPARE(int(rows().size()), 164);
  // The bar may reach its value only after the new layout, so this is awaited.
  QTRY_COMPARE(bar->value(), scrolled);
}

TELLUMO_TEST_MAIN(TestOrdersPage)
#include "test_orders_page.moc"

// In the shell the page has a column of about 470 px: the chip strip scrolls instead of cutting
// the labels.
void TestOrdersPage::narrowColumnKeepsWholeChips() {
  OrdersPage* page = openPage();
  _window->resize(470, 900);
  // Resizing the window reaches the page through its layouts, so the new width is awaited before
  // anything is measured.
  QTRY_VERIFY(page->width() <= 470);
  auto* strip = page->findChild<QScrollArea*>(QStringLiteral("orders_chips"));
  QVERIFY(strip);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  for (const orders::FilterSpec& filter : orders::filters()) {
    auto* chip = strip->findChild<QWidget*>(QStringLiteral("filter_chip_") +
                                            QString::fromLatin1(filter.key));
    QVERIFY2(chip, filter.key);
    // A label narrower than its size hint would have its text cut, so the chips have to keep their
    // full width even in this column.
    for (auto* label : chip->findChildren<QuillonTextLine*>()) {
      QVERIFY2(label->width() >= label->sizeHint().width(), filter.key);
    }
  }
  // Whole chips do not fit in 470 px; a range above zero shows that the strip scrolls instead of
  // squeezing them.
  QVERIFY(strip->horizontalScrollBar()->maximum() > 0);

  // Choosing the last chip rebuilds the strip; the chosen chip is scrolled into view again.
  page->setSelectedFilter(QStringLiteral("cancelled"));
  // The strip is looked up again on each try and strip is set anew, because the earlier pointer
  // may belong to the strip that was replaced.
  QTRY_VERIFY((strip = page->findChild<QScrollArea*>(QStringLiteral("orders_chips"))) &&
              strip->horizontalScrollBar()->value() > 0);
  auto* last = strip->findChild<QWidget*>(QStringLiteral("filter_chip_cancelled"));
  QVERIFY(last);
  // Measured in the viewport's coordinates, so the whole chip has to be in view, not just its
  // edge.
  const QRect inView(last->mapTo(strip->viewport(), QPoint(0, 0)), last->size());
  QVERIFY(strip->viewport()->rect().contains(inView));
}
