// A whole run of the Orders tab over the stand-in's demo orders, with every console line of the
// process kept: the loads and a poll, every order's details (the drivers' cards, tracking and
// map), the pickup codes with their enlarged QR codes, and the shipping payment sheet. No pickup
// code, phone number, e-mail address or the session token of that data may reach the console.
#include <QRegularExpression>
#include <QTest>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/orders_page/business_live_location_modal.h"
#include "modules/business/pages/orders_page/driver_payment_sheet.h"
#include "modules/business/pages/orders_page/order_details_sheet.h"
#include "modules/business/pages/orders_page/orders_page.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/services/api_client.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_qr_code_view.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// Texts under keys naming a phone, an e-mail address or a pickup code, anywhere in `value`.
void consoleSecretsIn(const Json& value, QStringList& out) {
  static const QRegularExpression secretKey(QStringLiteral("phone|e_?mail|security_code"),
                                            QRegularExpression::CaseInsensitiveOption);
  if (value.is_array()) {
    for (const Json& item : value) consoleSecretsIn(item, out);
    return;
  }
  if (!value.is_object()) return;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (secretKey.match(QString::fromStdString(it.key())).hasMatch()) {
      const QString text = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                           : QString::fromStdString(it->dump());
      if (text.size() >= 4) out << text;
    }
    consoleSecretsIn(*it, out);
  }
}

QString consoleDigits(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c.isDigit()) digits += c;
  }
  return digits;
}

QString consoleTextOf(const QWidget* root, const char* name) {
  auto* line = root ? root->findChild<QuillonTextLine*>(QString::fromLatin1(name)) : nullptr;
  return line ? line->text() : QString();
}

void consoleCloseSheets() {
  for (SideSheetRoute* route : SideSheetRoute::openSheets()) delete route;
  QTest::qWait(20);
}

}  // namespace

class TestOrdersConsole final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  void demoRunLogsNoContactCodeOrToken();

 private:
  // The reply of a signed-in GET, as the stand-in gives it.
  Json fetch(const QString& path);

  std::unique_ptr<SellerEnvironment> _env;
};

// Each run starts from a fresh stand-in, preferences and timings.
void TestOrdersConsole::cleanup() {
  OrdersPage::setLiveLocationIntervalForTesting(0);
  _env.reset();
}

Json TestOrdersConsole::fetch(const QString& path) {
  ApiRequest request;
  request.path = path;
  request.token = _env->token;
  const std::optional<ApiResponse> reply = waitForTask(ApiClient::send(std::move(request)));
  return reply && reply->status == 200 ? reply->json : Json();
}

void TestOrdersConsole::demoRunLogsNoContactCodeOrToken() {
  BusinessConsoleCapture console;
  _env = std::make_unique<SellerEnvironment>();
  OrdersPage::setLiveLocationIntervalForTesting(40);
  BusinessWindow window;
  OrdersPage* page = window.host(new OrdersPage());
  QTRY_COMPARE(page->loadsFinished(), 1);
  page->setSelectedFilter(QStringLiteral("all"));
  const int before = page->loadsFinished();
  page->_loadOrders();
  QTRY_COMPARE(page->loadsFinished(), before + 1);
  const std::vector<Json> orders = page->orders();
  QVERIFY(orders.size() >= 10);

  int codesShown = 0;
  int driversShown = 0;
  int mapsShown = 0;
  for (int i = 0; i < int(orders.size()); ++i) {
    page->openOrder(i);
    OrderDetailsSheet* sheet = page->openDetails();
    QVERIFY(sheet);
    const Json& order = orders[size_t(i)];
    if (order.contains("driver_id") &&
        orders::statusOf(order).endsWith(QLatin1String("_accepted"))) {
      // The accepting driver's card, and a few ticks of the driver's tracking.
      QTRY_VERIFY(sheet->findChild<QWidget*>(QStringLiteral("driver_acceptance")));
      QTRY_VERIFY(page->liveLocationTimer());
      QTest::qWait(150);
      ++driversShown;
    }
    auto* live = sheet->findChild<QuillonButton*>(QStringLiteral("live_location_button"));
    if (live && order.contains("driver_id")) {
      // The driver on the map.
      live->options().onPressed();
      BusinessLiveLocationModal* modal = nullptr;
      QTRY_VERIFY(
          !SideSheetRoute::openSheets().isEmpty() &&
          (modal = SideSheetRoute::openSheets().last()->findChild<BusinessLiveLocationModal*>()));
      QTRY_VERIFY(modal->hasPosition());
      ++mapsShown;
    }
    if (order.contains("security_code")) {
      const Json& code = order["security_code"];
      const QString text = code.is_string() ? QString::fromStdString(code.get<std::string>())
                                            : QString::fromStdString(code.dump());
      QTRY_COMPARE(consoleTextOf(sheet, "security_code_digits"), text);
      auto* tap = sheet->findChild<QuillonTap*>(QStringLiteral("security_code_tap"));
      QVERIFY(tap);
      tap->options().onTap();
      QTRY_VERIFY(!SideSheetRoute::openSheets().isEmpty() &&
                  SideSheetRoute::openSheets().last()->findChild<QuillonQrCodeView*>(
                      QStringLiteral("qr_full_screen_code")));
      ++codesShown;
    }
    QTest::qWait(30);
    consoleCloseSheets();
  }
  QCOMPARE(codesShown, 2);
  QCOMPARE(driversShown, 1);
  QCOMPARE(mapsShown, 2);

  // The shipping payment of the order whose seller pays the driver.
  for (const Json& order : orders) {
    if (order.value("shipping_payment_status", "") != "seller_pays" ||
        !order.contains("driver_id")) {
      continue;
    }
    page->_payDriverShipping(order, true);
    DriverPaymentSheet* payment = nullptr;
    QTRY_VERIFY((payment = page->openPayment()));
    QTRY_VERIFY(payment->findChild<QWidget*>(QStringLiteral("method_saved_7301")));
    consoleCloseSheets();
  }

  // Everything of the demo data the run brought to the screen that must stay off the console.
  QStringList secrets{_env->token};
  const Json served = fetch(QStringLiteral("/api/business/orders"));
  consoleSecretsIn(served, secrets);
  for (const Json& order : orders) {
    if (!order.contains("driver_id")) continue;
    consoleSecretsIn(fetch(QStringLiteral("/api/business/orders/") +
                           ApiClient::segment(orders::orderIdText(order)) +
                           QStringLiteral("/driver-acceptance")),
                     secrets);
  }
  // The buyer's phone and e-mail, both codes, the driver's phone and e-mail, and the token.
  QVERIFY2(secrets.size() >= 6, qPrintable(QString::number(secrets.size())));

  const QStringList lines = BusinessConsoleCapture::lines();
  QVERIFY(lines.size() > 20);
  QVERIFY(BusinessConsoleCapture::contains(QStringLiteral("Orders received: ")));
  for (const QString& line : lines) {
    const QString lineDigits = consoleDigits(line);
    for (const QString& secret : secrets) {
      QVERIFY2(!line.contains(secret, Qt::CaseInsensitive), qPrintable(line.left(120)));
      // A phone number written without its spaces or signs.
      const QString digits = consoleDigits(secret);
      if (digits.size() >= 9) QVERIFY2(!lineDigits.contains(digits), qPrintable(line.left(120)));
    }
  }
}

TELLUMO_TEST_MAIN(TestOrdersConsole)
#include "test_orders_console.moc"
