// The Orders tab's cards across reloads, pins and filter switches: a card kept for its order
// must show what a card built anew for the new record shows, a removed order's card must go,
// and the cards must stand in the order the filter and the pins give.
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

Json* ordersCardsFind(devserver::DevState& state, std::int64_t id) {
  for (Json& order : state.businessOrders) {
    if (order.value("id", Json()) == Json(id)) return &order;
  }
  return nullptr;
}

// What the event loop does before the next paint: deletions asked for, layouts. A part added to
// or taken from a card asks for a layout of the card, which then asks its list, and so on up:
// each hop is an event of its own, so a single pass of the loop may end halfway.
void ordersCardsSettle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (int hop = 0; hop < 6; ++hop) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

// The rows the user sees, top first.
QList<QWidget*> ordersCardsShownRows(const QWidget* page) {
  QList<QWidget*> rows;
  for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("order_row"))) {
    if (row->isVisibleTo(page)) rows << row;
  }
  std::stable_sort(rows.begin(), rows.end(), [page](const QWidget* a, const QWidget* b) {
    return a->mapTo(page, QPoint(0, 0)).y() < b->mapTo(page, QPoint(0, 0)).y();
  });
  return rows;
}

QStringList ordersCardsShownIds(const QWidget* page) {
  QStringList ids;
  for (const QWidget* row : ordersCardsShownRows(page)) ids << row->property("orderId").toString();
  return ids;
}

QWidget* ordersCardsRowOf(const QWidget* page, const QString& id) {
  for (QWidget* row : ordersCardsShownRows(page)) {
    if (row->property("orderId").toString() == id) return row;
  }
  return nullptr;
}

// What a card shows: its named texts and parts, read top to bottom and left to right, and its
// picture.
struct OrdersCardLook {
  QStringList parts;
  QImage picture;
};

OrdersCardLook ordersCardsLookOf(QWidget* row) {
  OrdersCardLook look;
  QList<QWidget*> parts;
  for (QWidget* part : row->findChildren<QWidget*>()) {
    if (!part->objectName().isEmpty() && part->isVisibleTo(row)) parts << part;
  }
  std::stable_sort(parts.begin(), parts.end(), [row](const QWidget* a, const QWidget* b) {
    const QPoint pa = a->mapTo(row, QPoint(0, 0));
    const QPoint pb = b->mapTo(row, QPoint(0, 0));
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  for (const QWidget* part : parts) {
    const auto* line = qobject_cast<const QuillonTextLine*>(part);
    look.parts << part->objectName() + QLatin1Char('=') + (line ? line->text() : QString());
  }
  look.picture = row->grab().toImage();
  return look;
}

}  // namespace

class TestOrdersCards final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void keptCardShowsTheNewRecord_data();
  void keptCardShowsTheNewRecord();
  void removedOrderCardGoes();
  void cardsFollowFilterAndPins_data();
  void cardsFollowFilterAndPins();
  void rebuildMovesNoFocus_data();
  void rebuildMovesNoFocus();
  void statusOutsideTheTableReads_data();
  void statusOutsideTheTableReads();

 private:
  OrdersPage* openPage(bool dark = false);
  void reload(OrdersPage* page);

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestOrdersCards::init() { _env = std::make_unique<SellerEnvironment>(); }

void TestOrdersCards::cleanup() {
  _window.reset();
  _env.reset();
}

// A page showing every order, its entrance over.
OrdersPage* TestOrdersCards::openPage(bool dark) {
  _window = std::make_unique<BusinessWindow>(dark);
  auto* page = _window->host(new OrdersPage());
  [&] { QTRY_COMPARE(page->loadsFinished(), 1); }();
  page->setSelectedFilter(QStringLiteral("all"));
  page->finishEntranceForTesting();
  ordersCardsSettle();
  return page;
}

void TestOrdersCards::reload(OrdersPage* page) {
  const int before = page->loadsFinished();
  page->_loadOrders();
  QTRY_COMPARE(page->loadsFinished(), before + 1);
  ordersCardsSettle();
}

void TestOrdersCards::keptCardShowsTheNewRecord_data() {
  QTest::addColumn<qint64>("id");
  QTest::addColumn<QString>("key");
  // The new value as JSON text; null takes the key away.
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("part");
  // What the part shows afterwards; "-" when it is gone, "+" when it is there.
  QTest::addColumn<QString>("shows");

  const QString amount = AppSettings::instance().formatCurrency(190.5);
  QTest::newRow("amount") << qint64(1042) << "amount" << "190.5" << "card_amount" << amount;
  QTest::newRow("amount as text") << qint64(1044) << "amount" << "\"190.50\"" << "card_amount"
                                  << amount;
  QTest::newRow("status") << qint64(1043) << "status" << "\"delivered\"" << "card_status"
                          << "Completed";
  QTest::newRow("status outside the table")
      << qint64(1055) << "status" << "\"on_the_way\"" << "card_status" << "on_the_way";
  QTest::newRow("customer named") << qint64(1052) << "username" << "\"renamed.buyer\""
                                  << "card_customer" << "@renamed.buyer";
  QTest::newRow("read on the backend") << qint64(1042) << "is_read" << "1" << "card_new" << "-";
  QTest::newRow("unread again") << qint64(1053) << "is_read" << "0" << "card_new" << "+";
  QTest::newRow("information given")
      << qint64(1043) << "seller_info_completed" << "1" << "card_info_dot" << "-";
  QTest::newRow("information missing")
      << qint64(1053) << "seller_info_completed" << "0" << "card_info_dot" << "+";
  QTest::newRow("seller pays the driver")
      << qint64(1053) << "shipping_payment_status" << "\"seller_pays\"" << "pay_strip_text"
      << "Pay Driver";
  QTest::newRow("driver paid") << qint64(1050) << "shipping_payment_status" << "\"paid\""
                               << "pay_strip" << "-";
  QTest::newRow("date gone") << qint64(1054) << "created_at" << "null" << "card_date" << "-";
}

void TestOrdersCards::keptCardShowsTheNewRecord() {
  QFETCH(qint64, id);
  QFETCH(QString, key);
  QFETCH(QString, value);
  QFETCH(QString, part);
  QFETCH(QString, shows);
  const QString idText = QString::number(id);
  OrdersPage* page = openPage();
  const QPointer<QWidget> row = ordersCardsRowOf(page, idText);
  QVERIFY(row);
  const OrdersCardLook before = ordersCardsLookOf(row);

  const Json next = Json::parse(value.toStdString());
  _env->server.server().withState([&](devserver::DevState& state) {
    Json& order = *ordersCardsFind(state, id);
    if (next.is_null()) {
      order.erase(key.toStdString());
    } else {
      order[key.toStdString()] = next;
    }
  });
  reload(page);
  QCOMPARE(ordersCardsRowOf(page, idText), row.data());
  const auto found = row->findChild<QWidget*>(part);
  if (shows == QLatin1String("-")) {
    QVERIFY(!found);
  } else {
    QVERIFY(found);
    QVERIFY(found->isVisibleTo(row));
    if (const auto* line = qobject_cast<const QuillonTextLine*>(found); line && shows != "+") {
      QVERIFY2(line->text().startsWith(shows), qPrintable(line->text()));
    }
  }
  const OrdersCardLook kept = ordersCardsLookOf(row);
  QVERIFY(kept.parts != before.parts || kept.picture != before.picture);

  // A page opened on the new records builds this card from scratch: the kept one is the same.
  _window.reset();
  OrdersPage* fresh = openPage();
  QWidget* built = ordersCardsRowOf(fresh, idText);
  QVERIFY(built);
  const OrdersCardLook anew = ordersCardsLookOf(built);
  QCOMPARE(kept.parts, anew.parts);
  QCOMPARE(kept.picture.size(), anew.picture.size());
  QVERIFY(kept.picture == anew.picture);
}

void TestOrdersCards::removedOrderCardGoes() {
  OrdersPage* page = openPage();
  const QPointer<QWidget> removed = ordersCardsRowOf(page, QStringLiteral("1043"));
  const QPointer<QWidget> stays = ordersCardsRowOf(page, QStringLiteral("1044"));
  QVERIFY(removed && stays);
  const int count = int(ordersCardsShownRows(page).size());
  _env->server.server().withState([](devserver::DevState& state) {
    std::erase_if(state.businessOrders,
                  [](const Json& order) { return order.value("id", Json()) == Json(1043); });
  });
  reload(page);
  QVERIFY(!removed);
  QVERIFY(stays);
  QVERIFY(!ordersCardsShownIds(page).contains(QStringLiteral("1043")));
  QCOMPARE(int(ordersCardsShownRows(page).size()), count - 1);

  // The last order of a filter goes: the empty state takes the list's place, and the cards of
  // the list go with it.
  page->setSelectedFilter(QStringLiteral("cancelled"));
  ordersCardsSettle();
  const QPointer<QWidget> cancelled = ordersCardsRowOf(page, QStringLiteral("1057"));
  QVERIFY(cancelled);
  _env->server.server().withState([](devserver::DevState& state) {
    (*ordersCardsFind(state, 1057))["status"] = "completed";
  });
  reload(page);
  QVERIFY(!cancelled);
  QVERIFY(ordersCardsShownRows(page).isEmpty());
  QVERIFY(page->findChild<QWidget*>(QStringLiteral("empty_title")));
  page->setSelectedFilter(QStringLiteral("all"));
  ordersCardsSettle();
  QCOMPARE(int(ordersCardsShownRows(page).size()), count - 1);
}

void TestOrdersCards::cardsFollowFilterAndPins_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("pins");
  // A new order arrives with the reload.
  QTest::addColumn<bool>("arrives");
  // The order of a record that moves to the end of the reply.
  QTest::addColumn<qint64>("moves");

  QTest::newRow("pin a later order") << "all" << QStringList{"1059"} << false << qint64(0);
  QTest::newRow("two pins") << "all" << QStringList{"1056", "1043"} << false << qint64(0);
  QTest::newRow("new order on top") << "all" << QStringList() << true << qint64(0);
  QTest::newRow("new order under a pin") << "all" << QStringList{"1058"} << true << qint64(0);
  QTest::newRow("record moved") << "all" << QStringList() << false << qint64(1042);
  QTest::newRow("filter narrows") << "needs_info" << QStringList() << false << qint64(0);
  QTest::newRow("filter with a pin") << "needs_info" << QStringList{"1052"} << false << qint64(0);
  QTest::newRow("filter, pin and a move")
      << "needs_info" << QStringList{"1058"} << true << qint64(1043);
}

void TestOrdersCards::cardsFollowFilterAndPins() {
  QFETCH(QString, filter);
  QFETCH(QStringList, pins);
  QFETCH(bool, arrives);
  QFETCH(qint64, moves);
  OrdersPage* page = openPage();
  const QPointer<QWidget> first = ordersCardsShownRows(page).value(0);
  QVERIFY(first);

  _env->server.server().withState([&](devserver::DevState& state) {
    if (arrives) {
      state.businessOrders.insert(state.businessOrders.begin(),
                                  Json{{"id", 77},
                                       {"seller_id", 1001},
                                       {"status", "pending"},
                                       {"username", "first.buyer"},
                                       {"amount", 20}});
    }
    if (moves) {
      const Json record = *ordersCardsFind(state, moves);
      std::erase_if(state.businessOrders,
                    [moves](const Json& order) { return order.value("id", Json()) == Json(moves); });
      state.businessOrders.push_back(record);
    }
  });
  page->setSelectedFilter(filter);
  for (const QString& id : pins) page->togglePin(id);
  reload(page);

  QStringList expected;
  for (const int index : page->shownOrderIndices()) {
    expected << orders::orderIdText(page->orders()[size_t(index)]);
  }
  QVERIFY(!expected.isEmpty());
  QCOMPARE(ordersCardsShownIds(page), expected);
  // Pinned orders lead, whatever their place in the reply.
  for (int i = 0; i < pins.size(); ++i) QVERIFY(pins.contains(expected[i]));
  if (arrives) QCOMPARE(expected[pins.size()], QStringLiteral("77"));
  // Each order has one card, and each card carries its own order's number.
  const QList<QWidget*> rows = ordersCardsShownRows(page);
  for (QWidget* row : rows) {
    const QString id = row->property("orderId").toString();
    QCOMPARE(expected.count(id), 1);
    auto* number = row->findChild<QuillonTextLine*>(QStringLiteral("card_number"));
    QVERIFY(number);
    const int index = int(std::find_if(page->orders().begin(), page->orders().end(),
                                       [&id](const Json& order) {
                                         return orders::orderIdText(order) == id;
                                       }) -
                          page->orders().begin());
    QCOMPARE(number->text(),
             QLatin1Char('#') + orders::displayOrderNumberFor(page->orders()[size_t(index)]));
  }

  // A tap on a kept card opens its own order, though the orders' places in the reply moved.
  QWidget* last = rows.last();
  const QString lastId = last->property("orderId").toString();
  auto* swipe = last->findChild<QWidget*>(QStringLiteral("order_swipe"));
  QVERIFY(swipe);
  auto* tap = swipe->findChild<QuillonTap*>();
  QVERIFY(tap && tap->options().onTap);
  tap->options().onTap();
  QTRY_VERIFY(page->openDetails());
  QCOMPARE(orders::orderIdText(page->openDetails()->opened()), lastId);

  // Back to every order without pins: the order of the reply again.
  for (const QString& id : pins) page->togglePin(id);
  page->setSelectedFilter(QStringLiteral("all"));
  ordersCardsSettle();
  QStringList reply;
  for (const Json& order : page->orders()) reply << orders::orderIdText(order);
  QCOMPARE(ordersCardsShownIds(page), reply);
}

void TestOrdersCards::rebuildMovesNoFocus_data() {
  QTest::addColumn<QString>("focused");
  QTest::addColumn<QString>("filter");
  // A clicked chip: the chip strip is built again with the new selection.
  QTest::newRow("chip") << "filter_chip_needs_info" << "needs_info";
  // A clicked card whose order the new filter leaves out.
  QTest::newRow("card filtered out") << "1054" << "needs_info";
}

// A part taken away with the focus in it must not hand the focus, as a Tab press would, to the
// next card with its keyboard ring.
void TestOrdersCards::rebuildMovesNoFocus() {
  QFETCH(QString, focused);
  QFETCH(QString, filter);
  OrdersPage* page = openPage();
  _window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(_window.get()));
  QWidget* target = page->findChild<QWidget*>(focused);
  if (!target) {
    QWidget* row = ordersCardsRowOf(page, focused);
    QVERIFY(row);
    target = row->findChild<QuillonTap*>();
  }
  QVERIFY(target);
  target->setFocus(Qt::MouseFocusReason);
  QCOMPARE(QApplication::focusWidget(), target);
  const QPointer<QWidget> gone = target;
  page->setSelectedFilter(filter);
  ordersCardsSettle();
  QVERIFY(!gone);
  QWidget* now = QApplication::focusWidget();
  QVERIFY2(!now || !page->isAncestorOf(now), qPrintable(now ? now->objectName() : QString()));
}

void TestOrdersCards::statusOutsideTheTableReads_data() {
  QTest::addColumn<bool>("dark");
  // The card's one colour for a status the table does not know: black, the light theme's ink;
  // white on the dark card, where black would not show.
  QTest::addColumn<QColor>("ink");
  QTest::newRow("light") << false << QColor(0xFF000000);
  QTest::newRow("dark") << true << QColor(0xFFFFFFFF);
}

// The dot and the status text of such an order share that colour, and both show on the card.
void TestOrdersCards::statusOutsideTheTableReads() {
  QFETCH(bool, dark);
  QFETCH(QColor, ink);
  _env->server.server().withState(
      [](devserver::DevState& state) { (*ordersCardsFind(state, 1055))["status"] = "on_hold"; });
  OrdersPage* page = openPage(dark);
  QWidget* row = ordersCardsRowOf(page, QStringLiteral("1055"));
  QVERIFY(row);
  auto* status = row->findChild<QuillonTextLine*>(QStringLiteral("card_status"));
  auto* dot = row->findChild<QWidget*>(QStringLiteral("card_dot"));
  QVERIFY(status && dot);
  QCOMPARE(status->text(), QStringLiteral("on_hold"));
  const QImage dotShot = dot->grab().toImage();
  QCOMPARE(dotShot.pixelColor(dotShot.rect().center()).rgb(), ink.rgb());
  // The status text's strongest stroke is drawn in the same colour.
  const QImage textShot = status->grab().toImage();
  QColor strongest;
  int best = -1;
  for (int y = 0; y < textShot.height(); ++y) {
    for (int x = 0; x < textShot.width(); ++x) {
      // Over the page's ground, where the grab leaves it clear.
      const QColor c = QuillonTheme::composite(textShot.pixelColor(x, y),
                                               dark ? QColor(Qt::black) : QColor(Qt::white));
      const int away = dark ? c.lightness() : 255 - c.lightness();
      if (away > best) {
        best = away;
        strongest = c;
      }
    }
  }
  QVERIFY2(qAbs(strongest.lightness() - ink.lightness()) < 24, qPrintable(strongest.name()));
}

TELLUMO_TEST_MAIN(TestOrdersCards)
#include "test_orders_cards.moc"
