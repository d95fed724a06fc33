// The order details sheet against the stand-in: the split family, the seller information save
// and its failures, the switch to self-managed shipping, the driver's tracking (one timer, none
// after close), the shipping payment, the waiting charges, the messages and the pickup code.
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/orders_page/business_live_location_modal.h"
#include "modules/business/pages/orders_page/driver_payment_sheet.h"
#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/revenue_chart_sheet.h"
#include "shared/services/api_client.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/qr_scanner/qr_decoder.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_qr_code_view.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_wheel_date_picker.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// A null root or a missing line gives an empty string, so a comparison against real text fails in
// the test instead of crashing. findChild searches the whole subtree and takes the first match.
QString detailsTextOf(const QWidget* root, const char* name) {
  auto* line = root ? root->findChild<QuillonTextLine*>(QString::fromLatin1(name)) : nullptr;
  return line ? line->text() : QString();
}

// Walks the open routes and the descendants of each, and returns the first T, or the first T with
// that object name when one is given. Null means no such sheet is open at this moment, so callers
// that wait for a sheet poll this function inside QTRY_VERIFY.
template <typename T>
T* detailsOpenSheet(const char* name = nullptr) {
  for (SideSheetRoute* route : SideSheetRoute::openSheets()) {
    for (T* found : route->findChildren<T*>()) {
      if (!name || found->objectName() == QLatin1String(name)) return found;
    }
  }
  return nullptr;
}

// Calls the button's callback directly, without a mouse event, so it does not prove that the
// button is visible or can be clicked. QVERIFY2 returns from this helper alone: after a failure
// here the calling test still runs its next line.
void detailsPress(QWidget* root, const char* name) {
  auto* button = root ? root->findChild<QuillonButton*>(QString::fromLatin1(name)) : nullptr;
  QVERIFY2(button, name);
  QVERIFY2(button->options().onPressed, name);
  button->options().onPressed();
}

Json* detailsFind(devserver::DevState& state, std::int64_t id) {
  for (Json& order : state.businessOrders) {
    // A record without an id yields a null Json here, which does not equal a number, so such a
    // record is passed over.
    if (order.value("id", Json()) == Json(id)) return &order;
  }
  return nullptr;
}

}  // namespace

class TestOrderDetailsSheet final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void splitFamilyFollowsTheShownPart();
  void sellerInformationSavesIsoDates();
  void sellerInformationFailuresKeepTheSheet();
  void switchingToSelfShipping();
  void driverTrackingRunsOncePerSheet();
  void liveMapShowsTheDriver();
  void shippingPayment();
  void waitingChargesTransferOnce();
  void messageBodyAndReplies();
  void pickupCodeReadsBack();
  void revenueChartOfTheOrders();
  void pageGoesWhileASheetWaits();

 private:
  OrdersPage* openPage();
  OrderDetailsSheet* openOrder(OrdersPage* page, const QString& id);

  // Members are destroyed in reverse order, so the window declared below goes before the
  // environment it talks to. cleanup keeps the same order explicitly.
  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

// The short intervals make repeated loads happen within the time the polling assertions wait. They
// are set before a page exists, so the first timer already uses them.
void TestOrderDetailsSheet::init() {
  _env = std::make_unique<SellerEnvironment>();
  OrdersPage::setLiveLocationIntervalForTesting(40);
  BusinessLiveLocationModal::setReloadIntervalForTesting(60);
}

// The window goes first, while the server its page may still be calling exists. The intervals and
// the date format live outside the test object and would otherwise carry over into the next test.
void TestOrderDetailsSheet::cleanup() {
  _window.reset();
  OrdersPage::setLiveLocationIntervalForTesting(0);
  BusinessLiveLocationModal::setReloadIntervalForTesting(0);
  AppSettings::instance().setSelectedDateFormat(QStringLiteral("System"));
  _env.reset();
}

OrdersPage* TestOrderDetailsSheet::openPage() {
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new OrdersPage());
  // The QTRY macros contain a bare return, which does not compile in a function that returns a
  // pointer, hence the void lambda. On a timeout just the lambda is left, and the page is returned
  // although its load has not finished.
  [&] { QTRY_COMPARE(page->loadsFinished(), 1); }();
  return page;
}

// Looks the order up by its id text and opens it by its position in the page's list. The sheet is
// expected to exist as soon as openOrder returns, so nothing is polled here; an id that is not in
// the list gives null.
OrderDetailsSheet* TestOrderDetailsSheet::openOrder(OrdersPage* page, const QString& id) {
  for (int i = 0; i < int(page->orders().size()); ++i) {
    if (orders::orderIdText(page->orders()[size_t(i)]) == id) {
      page->openOrder(i);
      return page->openDetails();
    }
  }
  return nullptr;
}

void TestOrderDetailsSheet::splitFamilyFollowsTheShownPart() {
  OrdersPage* page = openPage();
  OrderDetailsSheet* sheet = openOrder(page, "1043");
  QVERIFY(sheet);
  auto* parts = sheet->findChild<QuillonSlider*>("details_parts");
  QVERIFY(parts);
  QCOMPARE(parts->options().options, (QStringList{"1042", "1042.1", "1042.2"}));
  // Order 1043 is the second part of the family of 1042. It is opened by its own id but shown
  // under its family number, so the third option, index 2, is selected and the title reads
  // #1042.2.
  QCOMPARE(parts->options().selectedIndex, 2);
  QCOMPARE(detailsTextOf(sheet, "details_number"), QStringLiteral("#1042.2"));
  QCOMPARE(detailsTextOf(sheet, "details_status"), QStringLiteral("Processing"));
  const QString items = sheet->findChild<QuillonListTile*>("item_row")->subtitleLine()->text();

  // The count taken before the switch lets the test demand exactly one build for the change of
  // part and, further down, none for the resize.
  const int builds = sheet->buildCount();
  parts->options().onChanged(1);
  QCOMPARE(sheet->buildCount(), builds + 1);
  QCOMPARE(detailsTextOf(sheet, "details_number"), QStringLiteral("#1042.1"));
  QCOMPARE(detailsTextOf(sheet, "details_status"), QStringLiteral("Ready for Pickup"));
  QCOMPARE(detailsTextOf(sheet, "details_amount"), AppSettings::instance().formatCurrency(40));
  QCOMPARE(sheet->findChild<QuillonListTile*>("address_row")->titleLine()->text(),
           QStringLiteral("Prinsengracht 7, 1015 DK Amsterdam"));
  // The items stay those of the opened part.
  QCOMPARE(sheet->findChild<QuillonListTile*>("item_row")->subtitleLine()->text(), items);
  // A resize builds nothing.
  sheet->window()->resize(sheet->window()->size() + QSize(40, 40));
  // Delivers the pending resize events before the count is read; otherwise a rebuild they cause
  // could come after the check.
  QCoreApplication::processEvents();
  QCOMPARE(sheet->buildCount(), builds + 1);
}

void TestOrderDetailsSheet::sellerInformationSavesIsoDates() {
  // Day-first format makes 7 March ambiguous as text: 07/03/2026 read month first would be 3 July.
  // The saved value below shows which reading was used.
  AppSettings::instance().setSelectedDateFormat(QStringLiteral("dd/MM/yyyy"));
  OrdersPage* page = openPage();
  OrderDetailsSheet* sheet = openOrder(page, "1052");
  QVERIFY(sheet);
  QVERIFY(sheet->findChild<QWidget*>("seller_info_section"));
  // Empty fields: nothing is sent.
  detailsPress(sheet, "seller_info_save");
  // Compared without polling, since the check of the fields raises the banner within the press
  // itself.
  QCOMPARE(currentBannerText(), QStringLiteral("Please Fill In All Required Fields"));

  // The picker sends its date; 7 March shows day first and goes out as 2026-03-07.
  sheet->pickDate(0);
  auto* picker = detailsOpenSheet<QWidget>("date_picker_sheet");
  QVERIFY(picker);
  auto* wheel = picker->findChild<QuillonWheelDatePicker*>("date_picker");
  wheel->setDate(QDate(2026, 3, 7));
  detailsPress(picker, "date_confirm");
  // The chosen date reaches the form after the picker's confirmation has been handled, so this has
  // to be polled.
  QTRY_COMPARE(sheet->bestBefore().text, QStringLiteral("07/03/2026"));
  // The picked date is passed back unchanged, while the production date is typed text without a
  // QDate. The save must parse 2026/1/2 itself and pad it to 2026-01-02. The notes are two blanks,
  // to show that they are stored untrimmed.
  sheet->setFormValues(sheet->bestBefore(), orders::DateFieldValue{"2026/1/2", std::nullopt},
                       "B-17", "  ");
  TopNotification::resetForTesting();
  detailsPress(sheet, "seller_info_save");
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Seller Info Saved Successfully"));
  QTRY_VERIFY(!page->openDetails());
  const Json saved = _env->server.server().withState(
      [](devserver::DevState& state) { return *detailsFind(state, 1052); });
  QCOMPARE(saved["best_before_date"], Json("2026-03-07"));
  QCOMPARE(saved["production_date"], Json("2026-01-02"));
  QCOMPARE(saved["seller_notes"], Json("  "));
  QCOMPARE(saved["status"], Json("confirmed"));
  // The flag is stored as the number 1, and a Json number does not equal a Json true, so the type
  // is part of this check.
  QCOMPARE(saved["seller_info_completed"], Json(1));
}

void TestOrderDetailsSheet::sellerInformationFailuresKeepTheSheet() {
  OrdersPage* page = openPage();
  OrderDetailsSheet* sheet = openOrder(page, "1052");
  // One date carries both its text and a QDate, the other just its text; both count as filled in,
  // so the save gets as far as the server.
  sheet->setFormValues(orders::DateFieldValue{"2026-03-07", QDate(2026, 3, 7)},
                       orders::DateFieldValue{"2026-01-02", std::nullopt}, "B-17", "");
  // The fault is keyed by the route pattern, not by this order's id, and it stays active until
  // clearFaults is called.
  _env->server.server().setFault("/api/business/orders/:id", devserver::Fault{.status = 500});
  detailsPress(sheet, "seller_info_save");
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Error: Exception: Server error: 500"));
  QVERIFY(page->openDetails());
  QCOMPARE(sheet->batchNumber(), QStringLiteral("B-17"));

  // Unpaid waiting charges block the save before anything is sent.
  _env->server.server().clearFaults();
  TopNotification::resetForTesting();
  // The charge is given as text on purpose: the banner must still show it as the amount 12.5, so
  // numeric text has to be understood as a number.
  sheet->updateShown([](Json& record) {
    record["seller_waiting_charges"] = "12.5";
    record["waiting_charges_paid"] = false;
  });
  // The failed save above already counted on this route, so the later check compares with this
  // baseline and not with zero.
  const int puts = _env->server.server().requestCount("/api/business/orders/:id");
  detailsPress(sheet, "seller_info_save");
  QCOMPARE(currentBannerText(), QStringLiteral("Waiting Charges — ") +
                                    AppSettings::instance().formatCurrency(12.5) +
                                    QStringLiteral(" must be paid before completing the order"));
  // Leaves time for a request sent by mistake to reach the server; without the wait the count
  // would match even if one were on its way.
  QTest::qWait(50);
  QCOMPARE(_env->server.server().requestCount("/api/business/orders/:id"), puts);
}

void TestOrderDetailsSheet::switchingToSelfShipping() {
  OrdersPage* page = openPage();
  OrderDetailsSheet* sheet = openOrder(page, "1043");
  auto* toggle = sheet->findChild<QuillonSwitch*>("shipping_switch");
  QVERIFY(toggle);
  // Calls the handler directly with the new switch value. Turning the switch off must first ask
  // for confirmation.
  sheet->onShippingSwitchChanged(false);
  QWidget* confirm = nullptr;
  // The assignment sits inside the polled condition, so each retry searches again and the pointer
  // is set once the sheet appears.
  QTRY_VERIFY((confirm = detailsOpenSheet<QWidget>("self_ship_confirmation")));
  // Cancel: nothing is sent.
  detailsPress(confirm, "self_ship_cancel");
  QTest::qWait(50);
  QCOMPARE(_env->server.server().requestCount("/api/business/orders/:id/movexa"), 0);

  sheet->onShippingSwitchChanged(false);
  QTRY_VERIFY((confirm = detailsOpenSheet<QWidget>("self_ship_confirmation")));
  detailsPress(confirm, "self_ship_yes");
  // The shown record changes after the server's reply. From then on the sheet is rebuilt: the
  // shipping switch is gone and the seller has to fill in the information section.
  QTRY_COMPARE(sheet->shown().value("movexa", Json()), Json(0));
  QCOMPARE(currentBannerText(), QStringLiteral("Movexa Disabled Handle Shipping"));
  QVERIFY(!sheet->findChild<QuillonSwitch*>("shipping_switch"));
  QVERIFY(sheet->findChild<QWidget*>("seller_info_section"));
  const Json movexa = _env->server.server().withState(
      [](devserver::DevState& state) { return (*detailsFind(state, 1043))["movexa"]; });
  QCOMPARE(movexa, Json(0));
  // An order with a driver stays with the service.
  OrderDetailsSheet* taken = openOrder(page, "1050");
  QVERIFY(!taken->findChild<QuillonSwitch*>("shipping_switch"));
  // Sends the request past the interface, to show that the server side refuses it with 409 too.
  // The result is empty when no reply came, so it is checked before it is dereferenced.
  const std::optional<ApiResponse> refused = waitForTask(
      ApiClient::patch("/api/business/orders/1050/movexa", Json{{"movexa_enabled", false}}));
  QVERIFY(refused);
  QCOMPARE(refused->status, 409);
}

void TestOrderDetailsSheet::driverTrackingRunsOncePerSheet() {
  OrdersPage* page = openPage();
  OrderDetailsSheet* sheet = openOrder(page, "1050");
  // The acceptance is loaded after the sheet opens, and the tracking timer is awaited after it.
  QTRY_VERIFY(sheet->findChild<QWidget*>("driver_acceptance"));
  QTRY_VERIFY(page->liveLocationTimer());
  // Repeated form updates on the open sheet must not start further timers; the count of timers
  // below would show a second one.
  for (int i = 0; i < 5; ++i) sheet->setFormValues({}, {}, QString(), QString());
  QTRY_VERIFY(sheet->findChild<QWidget*>("driver_acceptance"));
  QTRY_VERIFY(page->driverLiveLocation().has_value());
  QTRY_VERIFY(sheet->findChild<QWidget*>("live_tracking_card"));
  // Counts the timers by name among the page's children, because liveLocationTimer returns a
  // single pointer and could not reveal an extra one.
  QCOMPARE(page->findChildren<QTimer*>("live_location_timer").size(), 1);
  QCOMPARE(page->trackedOrderId(), QStringLiteral("1050"));
  auto* plate = sheet->findChild<QuillonListTile*>("driver_plate");
  QVERIFY(plate);
  QCOMPARE(plate->titleLine()->text(), QStringLiteral("VX-482-K (NL)"));
  QCOMPARE(sheet->findChild<QuillonListTile*>("driver_rating")->titleLine()->text(),
           QStringLiteral("4.8/5"));
  // The driver can be messaged too.
  QTRY_VERIFY(sheet->findChild<QWidget*>("contact_driver"));

  QuillonBottomSheetScope::of(sheet)->closeSheet();
  QTRY_VERIFY(!page->openDetails());
  QTRY_VERIFY(!page->liveLocationTimer());
  // A null pointer above does not prove that the timer object is gone; one still parented to the
  // page could go on firing. Polling also gives a deferred deletion time to run.
  QTRY_COMPARE(page->findChildren<QTimer*>("live_location_timer").size(), 0);
  // The last position is dropped together with the timer, so the next sheet cannot start with
  // another driver's location.
  QVERIFY(!page->driverLiveLocation().has_value());
  // A request sent just before the close may still arrive; after that, none.
  QTest::qWait(100);
  const int pings = _env->server.server().requestCount("/api/business/orders/:id/driver-location");
  // The wait covers several of the 40 ms intervals set in init, so a timer still running would
  // raise the count.
  QTest::qWait(150);
  QCOMPARE(_env->server.server().requestCount("/api/business/orders/:id/driver-location"), pings);
}

void TestOrderDetailsSheet::liveMapShowsTheDriver() {
  OrdersPage* page = openPage();
  // The position must be in place before the modal opens, because its first load already reads it.
  _env->server.server().withState([](devserver::DevState& state) {
    state.driverLocations[2001] =
        Json{{"lat", 52.37}, {"lng", 4.89}, {"updated_at", "2026-12-14T10:00:00Z"}};
  });
  page->_showLiveLocationModal(page, "1050", true);
  BusinessLiveLocationModal* modal = nullptr;
  QTRY_VERIFY((modal = detailsOpenSheet<BusinessLiveLocationModal>()));
  // No marker before a position.
  QVERIFY(!modal->hasPosition());
  QTRY_VERIFY(modal->hasPosition());
  QCOMPARE(modal->position().latitude, 52.37);
  QCOMPARE(modal->mapView()->options().maxZoom, 18.0);
  // No load is triggered here: the count has to grow by itself, which shows that the modal reloads
  // periodically.
  const int loads = modal->loadsFinished();
  QTRY_VERIFY(modal->loadsFinished() > loads);
  // One reload at a time.
  modal->_load();
  modal->_load();
  QVERIFY(modal->isLoading());
}

void TestOrderDetailsSheet::shippingPayment() {
  // Banners stay long enough to be read after the sheet's reply.
  TopNotification::setTimeScaleForTesting(1.0);
  OrdersPage* page = openPage();
  int index = -1;
  // Finds the order without opening its details sheet, so the payment sheet is tested alone. The
  // code below relies on 1050 being in the list.
  for (int i = 0; i < int(page->orders().size()); ++i) {
    if (orders::orderIdText(page->orders()[size_t(i)]) == "1050") index = i;
  }
  // This copy is taken before the payment and passed again for the repeat, so the second attempt
  // starts from a record that still looks unpaid.
  const Json order = page->orders()[size_t(index)];
  page->_payDriverShipping(order, true);
  DriverPaymentSheet* sheet = nullptr;
  QTRY_VERIFY((sheet = page->openPayment()));
  QCOMPARE(detailsTextOf(sheet, "payment_cost"), AppSettings::instance().formatCurrency(12.5));
  QVERIFY(sheet->findChild<QWidget*>("method_saved_7301"));
  // The wallet is preselected even though a saved method is listed; the second attempt below
  // selects the saved one.
  QCOMPARE(sheet->selection(), QStringLiteral("wallet"));

  // Another seller's name is refused; the sheet stays open with the reply's message.
  PreferenceStore::instance().setString("username", "someone.else");
  detailsPress(sheet, "payment_pay");
  QTRY_VERIFY(!sheet->isProcessing());
  QTRY_COMPARE(sheet->errorMessage(), QStringLiteral("Payment failed"));

  // The same sheet is used again after the refusal, so the error must not have left it blocked or
  // still processing.
  PreferenceStore::instance().setString("username", "demo.seller");
  sheet->select("saved_7301");
  detailsPress(sheet, "payment_pay");
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Driver payment confirmed!"));
  QTRY_VERIFY(!page->openPayment());
  const std::string status = _env->server.server().withState([](devserver::DevState& state) {
    return (*detailsFind(state, 1050)).value("shipping_payment_status", std::string());
  });
  QCOMPARE(QString::fromStdString(status), QStringLiteral("paid"));

  // A repeat is already paid, and counts as paid.
  TopNotification::resetForTesting();
  page->_payDriverShipping(order, true);
  QTRY_VERIFY((sheet = page->openPayment()));
  detailsPress(sheet, "payment_pay");
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Driver payment confirmed!"));
}

void TestOrderDetailsSheet::waitingChargesTransferOnce() {
  OrdersPage* page = openPage();
  OrderDetailsSheet* sheet = openOrder(page, "1051");
  QVERIFY(sheet->findChild<QWidget*>("waiting_charges"));
  auto* badge = sheet->findChild<QWidget*>("waiting_badge");
  QVERIFY(badge);
  // 1560 seconds are 26 minutes: 21 at pickup plus 5 at delivery. Taking off the 15 free minutes
  // leaves the 11 chargeable minutes expected in the rows below.
  sheet->showWaitingInvoice(sheet->shown(), 1560, 6.5);
  QWidget* invoice = nullptr;
  QTRY_VERIFY((invoice = detailsOpenSheet<QWidget>("waiting_invoice_sheet")));
  QStringList rows;
  // Each row exposes its key and value as properties. The joined list is compared as a whole, so
  // the order of the rows and any additional row matter as well.
  for (QWidget* row : invoice->findChildren<QWidget*>("invoice_row")) {
    rows << row->property("invoiceKey").toString() + "=" + row->property("invoiceValue").toString();
  }
  QCOMPARE(rows,
           (QStringList{"Date=" + Clock::now().date().toString("dd.MM.yyyy"), "Driver=Sem Jansen",
                        "freeWaiting=15 min", "Pickup Waiting=21m 0s", "Delivery Waiting=5m 0s",
                        "Total Waited=26m 0s", "Chargeable Time=11m 0s",
                        "Rate/hr=" + AppSettings::instance().formatCurrency(12)}));
  QuillonBottomSheetScope::of(invoice)->closeSheet();

  // Asking for a transfer opens a confirmation first; the request is sent when that is confirmed.
  sheet->transferWaitingCharges(6.5);
  QWidget* confirm = nullptr;
  QTRY_VERIFY((confirm = detailsOpenSheet<QWidget>("waiting_confirmation")));
  QCOMPARE(detailsTextOf(confirm, "waiting_confirm_line"),
           QStringLiteral("Transfer to driver Sem Jansen: ") +
               AppSettings::instance().formatCurrency(6.5));
  // Delays one reply by 200 ms without making it fail. That keeps the transfer in progress long
  // enough to observe it and to try a second one.
  _env->server.server().setFault("/api/business/orders/:id/pay-waiting-charges",
                                 devserver::Fault{.delayMs = 200, .times = 1});
  detailsPress(confirm, "waiting_confirm_pay");
  QTRY_VERIFY(sheet->isTransferring());
  // Busy until the reply: a second transfer does not start.
  sheet->transferWaitingCharges(6.5);
  // 30 ms gives a wrongly opened confirmation time to appear, yet stays well below the 200 ms
  // delay, so the first transfer is still waiting for its reply.
  QTest::qWait(30);
  QVERIFY(!detailsOpenSheet<QWidget>("waiting_confirmation"));
  QTRY_VERIFY(!sheet->isTransferring());
  QCOMPARE(sheet->shown().value("waiting_charges_paid", Json()), Json(true));
  // Exactly one request must have arrived, although transferWaitingCharges was called twice.
  QCOMPARE(_env->server.server().requestCount("/api/business/orders/:id/pay-waiting-charges"), 1);
  QVERIFY(!sheet->findChild<QuillonButton*>("waiting_pay"));
  // The stand-in takes it once.
  const std::optional<ApiResponse> again = waitForTask(
      ApiClient::post("/api/business/orders/1051/pay-waiting-charges", Json{{"amount", 6.5}}));
  QVERIFY(again);
  QCOMPARE(again->status, 409);
}

void TestOrderDetailsSheet::messageBodyAndReplies() {
  OrdersPage* page = openPage();
  OrderDetailsSheet* sheet = openOrder(page, "1042");
  auto* customer = sheet->findChild<QuillonListTile*>("contact_customer");
  QVERIFY(customer);
  QCOMPARE(customer->subtitleLine()->text(), QStringLiteral("+31 6 5550 1042"));
  // A real click on the middle of the row, so this also covers the row's handling of mouse events,
  // unlike the callbacks called directly elsewhere.
  QTest::mouseClick(customer, Qt::LeftButton, {}, customer->rect().center());
  QWidget* message = nullptr;
  QTRY_VERIFY((message = page->openMessage()));
  QCOMPARE(detailsTextOf(message, "message_recipient"),
           QStringLiteral("@greengrocer.anna • Customer"));
  // The same button is used for both attempts, so the message sheet has to stay open after the
  // warning about blank text.
  auto* send = message->findChild<QuillonTap*>("message_send");
  // Blank text: a warning, nothing sent.
  send->options().onTap();
  QCOMPARE(currentBannerText(), QStringLiteral("Please Enter A Message"));
  // Blanks and line breaks around the text are to be removed, while the break between the two
  // lines is kept. The expected message also gets the order number and an empty line in front.
  message->findChild<QuillonTextField*>("message_field")->setText(" \n Two lines\nhere \n");
  send->options().onTap();
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Message sent to @greengrocer.anna (Customer)"));
  const Json sent = _env->server.server().withState(
      [](devserver::DevState& state) { return state.businessMessages.back(); });
  // Comparing the dumped text checks the order of the keys and the value types too: order_id is a
  // number, not a string. In the raw literals \n is two characters, matching the escapes in the
  // dump.
  QCOMPARE(QString::fromStdString(sent.dump()),
           QStringLiteral(R"({"recipient_name":"@greengrocer.anna","recipient_type":"customer",)"
                          R"("order_id":1042,"message":"Regarding Order #1042\n\nTwo lines\nhere",)"
                          R"("sender_id":1001})"));

  // 201 with success counts as sent; a 500 is reported.
  _env->server.server().withState(
      [](devserver::DevState& state) { state.businessMessagesAnswerCreated = true; });
  TopNotification::resetForTesting();
  (void)waitForTask(
      page->_sendMessage("@x", "Customer", orders::RecipientType::customer, Json(1042), "hi"));
  // waitForTask returns after the send has ended, so the banner can be compared at once.
  QCOMPARE(currentBannerText(), QStringLiteral("Message sent to @x (Customer)"));
  _env->server.server().setFault("/api/business/send-message", devserver::Fault{.status = 500});
  (void)waitForTask(
      page->_sendMessage("@x", "Customer", orders::RecipientType::customer, Json(1042), "hi"));
  QCOMPARE(currentBannerText(),
           QStringLiteral("Failed to send message: Exception: Server error: 500"));
}

void TestOrderDetailsSheet::pickupCodeReadsBack() {
  OrdersPage* page = openPage();
  // The integer code of 1053 and the text code with a leading zero of 1044.
  for (const auto& [id, code] : {std::pair<QString, QString>{"1053", "482913"},
                                 std::pair<QString, QString>{"1044", "004217"}}) {
    OrderDetailsSheet* sheet = openOrder(page, id);
    QVERIFY(sheet);
    QCOMPARE(detailsTextOf(sheet, "progress_line"), QStringLiteral("2 of 4 steps completed"));
    // 004217 must keep its zeros. Treated as a number it would become 4217, and neither the digits
    // shown nor the QR code would match.
    QCOMPARE(detailsTextOf(sheet, "security_code_digits"), code);
    auto* qr = sheet->findChild<QuillonQrCodeView*>("security_code_qr");
    QVERIFY(qr);
    // Renders the widget to an image and decodes that image, so the test checks the drawn pixels
    // and not just the text handed to the view.
    const std::optional<QrDetection> read = decodeQrCode(qr->grab().toImage());
    QVERIFY(read.has_value());
    QCOMPARE(read->text, code);
    sheet->findChild<QuillonTap*>("security_code_tap")->options().onTap();
    QuillonQrCodeView* big = nullptr;
    QTRY_VERIFY((big = detailsOpenSheet<QuillonQrCodeView>("qr_full_screen_code")));
    // If nothing is detected, a default detection is compared instead, which fails the test
    // without dereferencing an empty optional.
    QCOMPARE(decodeQrCode(big->grab().toImage()).value_or(QrDetection{}).text, code);
    // Removes the details and the full-screen code before the next order. Otherwise
    // detailsOpenSheet could find the first order's code again in the second round.
    for (SideSheetRoute* route : SideSheetRoute::openSheets()) delete route;
  }
}

void TestOrderDetailsSheet::revenueChartOfTheOrders() {
  qputenv("TZ", "Europe/Amsterdam");
  // Noon UTC is 13:00 in Amsterdam in December, so the date is 15 December in both zones and the
  // expected range does not hinge on the conversion.
  Clock::setNow(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC));
  OrdersPage* page = openPage();
  page->_showRevenueChart(true);
  RevenueChartSheet* chart = nullptr;
  QTRY_VERIFY((chart = detailsOpenSheet<RevenueChartSheet>()));
  QCOMPARE(chart->range(), QStringLiteral("1M"));
  QVERIFY(!chart->series().empty());
  QCOMPARE(chart->series().back().start, QDate(2026, 12, 15));
  // The range runs from 15 November to 15 December with both ends included. November has 30 days,
  // so this start is one calendar month and also 30 days before the end.
  QCOMPARE(chart->series().front().start, QDate(2026, 11, 15));
  chart->setRange("ALL");
  QVERIFY(chart->findChild<QWidget*>("revenue_bars"));
  QCOMPARE(detailsTextOf(chart, "chart_range"), QStringLiteral("All Time"));
  // The variable belongs to the whole process and would otherwise change local time for the tests
  // that follow.
  qunsetenv("TZ");
}

void TestOrderDetailsSheet::pageGoesWhileASheetWaits() {
  OrdersPage* page = openPage();
  // Holds the acceptance reply back for 200 ms, so the request is still open when the page is
  // destroyed.
  _env->server.server().setFault("/api/business/orders/:id/driver-acceptance",
                                 devserver::Fault{.delayMs = 200});
  OrderDetailsSheet* sheet = openOrder(page, "1050");
  QVERIFY(sheet);
  // QPointer turns null when the page is deleted, which the raw pointer cannot show. After the
  // reset, page must not be used any more.
  QPointer<OrdersPage> gone = page;
  _window.reset();
  // 300 ms outlasts the delayed reply, so it arrives with the page already gone. A handler that
  // still touched the page would fail during this wait.
  QTest::qWait(300);
  QVERIFY(!gone);
  // Clears the routes still open after the window has gone, so no sheet is left for a later search
  // through openSheets.
  for (SideSheetRoute* route : SideSheetRoute::openSheets()) delete route;
  _env->server.server().clearFaults();
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc file has
// to be included at the end, after the class is complete.
TELLUMO_TEST_MAIN(TestOrderDetailsSheet)
#include "test_order_details_sheet.moc"
