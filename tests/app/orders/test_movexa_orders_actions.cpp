// What the driver does from the Orders tab, over the stand-in on loopback: accept and reject a
// request, request pricing in kilometres, miles and euros, the details sheet's fresh read and
// codes, the certificate upload as the stand-in receives it, reports, the order chat and the
// join by security code.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include "support/test_main.h"

#include "orders_test_support.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/image_picker.h"
#include "shared/widgets/quillon_qr_code_view.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// Hands out the page's own shared record, not a copy, so a test sees what the page later writes
// into it. The result is null when the id is not in the page's list.
app::OrderRecord actionsOrder(const app::MovexaOrdersPage& page, qint64 id) {
  for (const auto& order : page.allOrders()) {
    if (app::orderboard::orderId(*order) == Json(id)) return order;
  }
  return nullptr;
}

// Reads what the server has stored, as a copy taken inside withState, to compare with what the
// page shows. The driver id has to match as well as the order id; without a match the result is a
// null Json.
Json actionsBoardOrder(DriverEnvironment& env, qint64 id) {
  return env.server.server().withState([id](devserver::DevState& state) {
    for (const Json& order : state.movexaBoardOrders) {
      if (order["order_id"] == Json(id) && order["driver_id"] == Json(2001)) return order;
    }
    return Json();
  });
}

// The section headings of a sheet are drawn smaller than the sheet's own title.
void actionsHeadingsUnderTitle(QWidget* sheet, const QString& title) {
  // A failing QVERIFY returns from this helper only: the test is marked as failed, but its caller
  // carries on with the next line.
  QVERIFY(sheet);
  double titleSize = 0;
  for (const QLabel* label : sheet->findChildren<QLabel*>()) {
    if (label->text() == title) titleSize = label->font().pixelSize();
  }
  // Stays at 0 when no label carries the title, and pixelSize() gives -1 for a font set in points,
  // so both cases stop here instead of making the comparison below meaningless.
  QVERIFY(titleSize > 0);
  const auto headers = sheet->findChildren<app::QuillonSectionHeader*>();
  // Without this, a sheet that has no section headings would pass, as the loop would check
  // nothing.
  QVERIFY(!headers.isEmpty());
  for (const app::QuillonSectionHeader* header : headers) {
    const double size = header->titleLine()->style().pixelSize;
    QVERIFY2(size < titleSize,
             qPrintable(header->titleLine()->text() + " " + QString::number(size) + " " +
                        QString::number(titleSize)));
    // Once the sheet is laid out, the heading is shown whole.
    QTRY_COMPARE(header->titleLine()->shownText(), header->titleLine()->text());
  }
}

// Replaces the field's text through key events, so the field's own input handling runs as it does
// for a driver. The old text is selected and deleted first, because typing would otherwise add to
// a prefilled value.
void actionsType(app::QuillonTextField* field, const QString& text) {
  QVERIFY(field && field->lineEdit());
  field->lineEdit()->setFocus();
  field->lineEdit()->selectAll();
  QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
  QTest::keyClicks(field->lineEdit(), text);
}

}  // namespace

class TestMovexaOrdersActions final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  // Keeps a reference to the environment, so it has to go before _env: cleanup() resets the two in
  // that order, and the declaration order gives the same on destruction.
  std::unique_ptr<OrdersBoard> _board;

 private slots:
  // A signed-in demo driver and a started board per test.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    _env->queuePositions();
    _board = std::make_unique<OrdersBoard>(*_env);
    QVERIFY(_board->start());
  }
  void cleanup() {
    // The handlers set by the certificate test capture its local variables by reference or pointer
    // to them; one left in place would reach into a finished function during the next test.
    app::ImagePicker::setHandlerForTesting(nullptr);
    _board.reset();
    _env.reset();
  }

  void acceptAndReject() {
    app::MovexaOrdersPage& page = *_board->page;
    // A refused accept keeps the request and says why.
    _env->server.server().setFault("/api/movexa/accept-order", {.status = 500, .times = 1});
    // The fault is good for one call, so this accept uses it up and the same accept repeated below
    // gets through to the route.
    QVERIFY(waitForTask(page._acceptRequestOrder(page.driverRequests()[0])));
    QVERIFY(bannerText().startsWith("Error "));
    QCOMPARE(page.driverRequests().size(), 2u);
    // Index 0 is read afresh for each call. It is still 9101 here because the refusal kept the
    // request; once the accept succeeds, 9102 moves to the front and is the one rejected below.
    QVERIFY(waitForTask(page._acceptRequestOrder(page.driverRequests()[0])));
    QCOMPARE(bannerText(), QStringLiteral("Order accepted #9101"));
    QCOMPARE(_board->ids(page.driverRequests()), QStringList({"9102"}));
    QVERIFY(_board->ids(page._filterOrdersByType("open")).contains("9101"));
    QVERIFY(page.handledRequestIds().contains(Json(9101)));
    QVERIFY(waitForTask(page._rejectRequestOrder(page.driverRequests()[0])));
    QCOMPARE(bannerText(), QStringLiteral("Order #9102 rejected"));
    // Only the request that shows from the stand-in's third poll on is left.
    QCOMPARE(_board->ids(page.driverRequests()), QStringList({"9103"}));
  }

  // Each row gives the price text expected in the sheet, the digits typed over it and the price
  // per kilometre the server must then hold. An empty text or a stored value of 0 tells pricing()
  // to work the figure out from the current exchange rate.
  void pricing_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    // The digits fill the price from the cents up: 250 typed is 2.50, stored as 2.5.
    QTest::newRow("kilometres") << "Kilometers"
                                << "Dollar"
                                << "1.20"
                                << "250" << 2.5;
    // The stored 1.2 per kilometre is 1.2 * 1.609344 = 1.931 per mile, shown as 1.93. Typing 200
    // means 2.00 per mile, which goes back to 2.0 / 1.609344, about 1.243 per kilometre.
    QTest::newRow("miles") << "Miles"
                           << "Dollar"
                           << "1.93"
                           << "200" << 2.0 / 1.609344;
    QTest::newRow("euros") << "Kilometers"
                           << "Euro"
                           << ""
                           << "" << 0.0;
  }
  void pricing() {
    QFETCH(QString, unit);
    QFETCH(QString, currency);
    app::AppSettings::instance().setMovexaDistanceUnit(unit);
    app::AppSettings::instance().setMovexaCurrency(currency);
    app::MovexaOrdersPage& page = *_board->page;
    // The program's window: its sheets are as wide as there.
    page.window()->resize(1400, 900);
    QVERIFY(waitForTask(page._openPricingSettings()));
    QTRY_VERIFY(topSheet<QWidget>("pricing_sheet"));
    actionsHeadingsUnderTitle(topSheet<QWidget>("pricing_sheet"), "Request Settings");
    auto* price = topSheet<app::QuillonTextField>("pricing_price");
    QFETCH(QString, shown);
    // Only the euro row uses the rate. It comes from the settings, so the row holds whatever rate
    // is in force.
    const double rate = app::AppSettings::instance().convertCurrency(1.0);
    if (shown.isEmpty()) shown = app::orderboard::formatMoneyRtl(1.2 * rate);
    QCOMPARE(price->text(), shown);
    // The count is checked before the lookup because [] on a map would insert an entry for the
    // driver. The -1 for a missing entry equals none of the expected prices.
    const auto storedPrice = [this] {
      return _env->server.server().withState([](devserver::DevState& state) {
        return state.movexaPricing.count(2001)
                   ? state.movexaPricing[2001]["price_per_km"].get<double>()
                   : -1.0;
      });
    };
    // Unchanged fields send the stored values.
    const int saves = _board->count("pricing-save");
    click(topSheet<QWidget>("pricing_save"));
    QVERIFY(ordersWaitFor(*_board->spy, "pricing-save", saves + 1));
    // Guards against saving the rounded text: in the miles row 1.93 / 1.609344 would come back as
    // about 1.1992 instead of the stored 1.2.
    QCOMPARE(storedPrice(), 1.2);
    QCOMPARE(bannerText(), QStringLiteral("Settings saved"));
    QVERIFY(waitForTask(page._openPricingSettings()));
    QTRY_VERIFY(topSheet<QWidget>("pricing_sheet"));
    QFETCH(QString, typed);
    if (typed.isEmpty()) typed = QStringLiteral("300");
    actionsType(topSheet<app::QuillonTextField>("pricing_price"), typed);
    QFETCH(double, stored);
    // The 300 typed in the euro row is 3.00 euros, and dividing by the rate brings it back to the
    // currency in which prices are stored.
    if (stored == 0.0) stored = 3.0 / rate;
    click(topSheet<QWidget>("pricing_save"));
    QVERIFY(ordersWaitFor(*_board->spy, "pricing-save", saves + 2));
    // The stored price comes out of a division, so it is compared with a small tolerance. The
    // page's own copy has to follow the save too, not only the server's.
    QVERIFY(qAbs(storedPrice() - stored) < 1e-9);
    QVERIFY(qAbs(page.pricePerKm() - stored) < 1e-9);
  }

  void detailsReadFreshAndLoadCodes() {
    app::MovexaOrdersPage& page = *_board->page;
    const app::OrderRecord order = actionsOrder(page, 7003);
    QVERIFY(order);
    // The backend moved on: the sheet shows its state and writes the five keys.
    _env->server.server().withState([](devserver::DevState& state) {
      for (Json& o : state.movexaBoardOrders) {
        // The key is removed on the server only; the record the page already holds is not touched
        // by this.
        if (o["order_id"] == Json(7003)) o.erase("qrCode");
      }
    });
    QVERIFY(waitForTask(page._openOrderDetailsModal(order)));
    QTRY_VERIFY(topSheet<QWidget>("order_details_sheet"));
    // contains() has to come before the [] on the next line, since [] on a non-const Json object
    // adds a missing key as null and would make the check pass by itself.
    QVERIFY(order->contains("qrCode"));
    QVERIFY((*order)["qrCode"].is_null());
    // A null code gives no QR view at all, while the security code and the status are still shown.
    QVERIFY(!topSheet<QWidget>("details_qr"));
    QCOMPARE(topSheet<QLabel>("details_security_code")->text(), QStringLiteral("K7Q2M9"));
    QCOMPARE(topSheet<QLabel>("details_status")->text(), QStringLiteral("Picked up - In transit"));
    actionsHeadingsUnderTitle(topSheet<QWidget>("order_details_sheet"),
                              app::AppLocalizations::english().tr("orderDetails"));
    // A record without codes loads its code once.
    const app::OrderRecord bare = actionsOrder(page, 7002);
    // The first call starts the load and answers with the loading text. The second follows before
    // any event is handled, so the reply cannot have arrived, and it gets the missing text; the
    // request count at the end proves that it started no second load.
    QCOMPARE(page._getSecurityCode(bare), QStringLiteral("Loading..."));
    QCOMPARE(page._getSecurityCode(bare), QStringLiteral("Code missing"));
    QVERIFY(ordersWaitFor(*_board->spy, "security-code"));
    QCOMPARE(page._getSecurityCode(bare), QStringLiteral("WHE7T3"));
    // The loaded code is also written into the shared record, under qrCode.
    QCOMPARE(bare->value("qrCode", Json()), Json("WHE7T3"));
    QCOMPARE(_env->server.server().requestCount("/api/movexa/orders/7002/security-code"), 1);
  }

  void qrCodeOfThePickedUpOrder() {
    app::MovexaOrdersPage& page = *_board->page;
    QVERIFY(waitForTask(page._openOrderDetailsModal(actionsOrder(page, 7003))));
    QTRY_VERIFY(topSheet<app::QuillonQrCodeView>("details_qr"));
    QVERIFY(topSheet<app::QuillonQrCodeView>("details_qr")->isValid());
    // Text that cannot be encoded gives a null image. That covers empty text and, on the next
    // line, 8000 characters, far above the 2953 bytes that the largest QR code can hold.
    QVERIFY(app::QuillonQrCodeView::render(QString(), 200).isNull());
    QVERIFY(app::QuillonQrCodeView::render(QString(8000, QLatin1Char('x')), 200).isNull());
  }

  void certificateUploadAsReceived() {
    app::MovexaOrdersPage& page = *_board->page;
    QTemporaryDir dir;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(20, 160, 90));
    const QString path = dir.filePath("cert.jpg");
    QVERIFY(image.save(path, "JPEG", 85));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is read back after saving, because the upload is compared with the encoded bytes
    // and not with the pixels.
    const QByteArray bytes = file.readAll();
    std::vector<app::ImagePickOptions> asked;
    // Takes the place of the real picker and notes the options of each call, so the test can check
    // both that the page asked once and which limits it asked for.
    app::ImagePicker::setHandlerForTesting([&](app::ImageSource, app::ImagePickOptions options) {
      asked.push_back(options);
      return app::ImagePickResult{path, {}};
    });
    const app::OrderRecord order = actionsOrder(page, 7002);
    QVERIFY(waitForTask(page._pickAndUploadCertificate(order, "full_truck", false)));
    QCOMPARE(asked.size(), 1u);
    QCOMPARE(asked[0].maxWidth, std::optional<int>(1920));
    QCOMPARE(asked[0].quality, 85);
    QCOMPARE(bannerText(), app::AppLocalizations::english().tr("certificateUploadedSuccess"));
    const QString url =
        QString::fromStdString(order->value("cleaning_certificate_url", std::string()));
    QVERIFY(url.startsWith(_env->server.baseUrl() + "/uploads/certificates/"));
    QCOMPARE(order->value("cleaning_scope", Json()), Json("full_truck"));
    // The last part of the returned address is the name under which the server filed the upload.
    const QString name = url.section('/', -1);
    const std::string received =
        _env->server.server().withState([&name](devserver::DevState& state) {
          // An unknown name would yield an empty entry here, and the comparison with the file's
          // bytes would then fail.
          return state.movexaCertificates[name.toStdString()].bytes;
        });
    QCOMPARE(QByteArray::fromStdString(received), bytes);
    // A cancelled pick sends nothing; a refused upload says why and keeps the record.
    app::ImagePicker::setHandlerForTesting(
        [](app::ImageSource, app::ImagePickOptions) { return app::ImagePickResult{}; });
    // Counted before the cancelled pick, so that an unchanged number afterwards shows that no
    // request was sent.
    const int uploads =
        _env->server.server().requestCount("/api/movexa/cleaning-certificate/upload");
    QVERIFY(waitForTask(page._pickAndUploadCertificate(order, "full_truck", true)));
    QCOMPARE(_env->server.server().requestCount("/api/movexa/cleaning-certificate/upload"),
             uploads);
    app::ImagePicker::setHandlerForTesting([&path](app::ImageSource, app::ImagePickOptions) {
      return app::ImagePickResult{path, {}};
    });
    // Order 7101 belongs to another driver and is normally not in the page's list. A record with
    // just the id is then made up, which is enough for the upload to be sent and refused.
    QVERIFY(waitForTask(page._pickAndUploadCertificate(
        actionsOrder(page, 7101) ? actionsOrder(page, 7101)
                                 : std::make_shared<Json>(Json{{"order_id", 7101}}),
        "full_truck", false)));
    QVERIFY(bannerText().startsWith("Failed to upload certificate: "));
  }

  // A picture chosen in the file dialog goes out as a JPEG within 1920 x 1920, whatever its
  // own format; see-through parts become white.
  void certificateIsSentAsJpeg_data() {
    QTest::addColumn<QSize>("picked");
    QTest::addColumn<QSize>("sent");
    // Scaled by 1920 / 2400 = 0.8 on both sides, so 1600 becomes 1280. The small picture of the
    // next row already fits and must not be enlarged.
    QTest::addRow("large PNG") << QSize(2400, 1600) << QSize(1920, 1280);
    QTest::addRow("small PNG") << QSize(300, 200) << QSize(300, 200);
  }
  void certificateIsSentAsJpeg() {
    QFETCH(QSize, picked);
    QFETCH(QSize, sent);
    app::MovexaOrdersPage& page = *_board->page;
    QTemporaryDir dir;
    QImage image(picked, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Only the top right quarter is painted, for 300 x 200 a box of 150 x 100 starting at x = 150;
    // the rest stays see-through. The painter is a temporary, so it has finished with the image
    // before the save.
    QPainter(&image).fillRect(QRect(QPoint(0, 0), picked / 2).translated(picked.width() / 2, 0),
                              QColor(20, 160, 90));
    const QString path = dir.filePath("certificate.png");
    QVERIFY(image.save(path, "PNG"));
    // No handler is set in this test: the queued path answers the file dialog, and the picture
    // passes through the picker itself.
    _env->plugins.queueOpenFile(path);
    const app::OrderRecord order = actionsOrder(page, 7002);
    QVERIFY(waitForTask(page._pickAndUploadCertificate(order, "full_truck", false)));
    QCOMPARE(bannerText(), app::AppLocalizations::english().tr("certificateUploadedSuccess"));
    const QString name =
        QString::fromStdString(order->value("cleaning_certificate_url", std::string()))
            .section('/', -1);
    QByteArray received = QByteArray::fromStdString(
        _env->server.server().withState([&name](devserver::DevState& state) {
          return state.movexaCertificates[name.toStdString()].bytes;
        }));
    QBuffer buffer(&received);
    QImageReader reader(&buffer);
    // The format is detected from the received bytes, so a PNG sent under another name would be
    // noticed.
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage back = reader.read();
    QCOMPARE(back.size(), sent);
    // This spot near the bottom left corner was see-through in the picked file. JPEG is lossy, so
    // nearly white is enough; the green is likewise tested with limits, in the middle of its
    // quarter, at (225, 50) for the small picture.
    QVERIFY(back.pixelColor(2, back.height() - 3).lightness() > 240);
    const QColor green = back.pixelColor(back.width() * 3 / 4, back.height() / 4);
    QVERIFY2(green.green() > 130 && green.red() < 60, qPrintable(green.name()));
  }

  void reports() {
    app::MovexaOrdersPage& page = *_board->page;
    const app::OrderRecord order = actionsOrder(page, 7001);
    QVERIFY(waitForTask(page._handleIssueReport(order, "Did Not Receive Money",
                                                "Payment was not received from customer")));
    QCOMPARE(bannerText(), QStringLiteral("Issue reported: Did Not Receive Money"));
    // The page's banner alone would not prove the report arrived, so the flag is read from the
    // server's own record.
    QCOMPARE(actionsBoardOrder(*_env, 7001)["has_issue"], Json(1));
    _env->server.server().setFault("/api/movexa/report-issue", {.status = 500, .times = 1});
    QVERIFY(waitForTask(page._handleIssueReport(order, "x", "y")));
    QCOMPARE(bannerText(), QStringLiteral("Failed to report issue. Please try again."));
    // The accident goes without a position when the service is off, and reloads the orders.
    _env->plugins.setLocationServiceEnabled(false);
    // Counted before the accident is reported, so a later, higher number can only come from a
    // reload after this point.
    const int loads = _board->count("orders");
    QVERIFY(waitForTask(page._processTruckAccident(order)));
    QCOMPARE(bannerText(),
             QStringLiteral("Accident reported • Customer notified • Order reposted"));
    QVERIFY(_board->count("orders") > loads);
    const Json report = _env->server.server().withState(
        [](devserver::DevState& state) { return state.movexaReports.back(); });
    QVERIFY(report["latitude"].is_null());
    // Here the reply's body is replaced with text that is not JSON, so the page has to treat an
    // unreadable answer as a failure.
    _env->server.server().setFault("/api/movexa/truck-accident",
                                   {.replaceBody = "<html>oops</html>", .times = 1});
    QVERIFY(waitForTask(page._processTruckAccident(order)));
    QCOMPARE(bannerText(), QStringLiteral("Failed to process accident report. Please try again."));
  }

  void chat() {
    app::MovexaOrdersPage& page = *_board->page;
    const app::OrderRecord order = actionsOrder(page, 7003);
    const int fetches = _board->count("chat");
    page._showMessageBottomSheet(order, "@dairy.coop", "customer");
    QVERIFY(ordersWaitFor(*_board->spy, "chat", fetches + 1));
    QTRY_VERIFY(topSheet<QWidget>("order_chat_sheet"));
    QCOMPARE(topSheet<QLabel>("chat_title")->text(), QStringLiteral("Chat With @dairy.coop"));
    // The conversation starts with one message from each side; the totals at the end build on
    // these two.
    QCOMPARE(topSheet<QWidget>("order_chat_sheet")->findChildren<QWidget*>("chat_own").size(), 1);
    QCOMPARE(topSheet<QWidget>("order_chat_sheet")->findChildren<QWidget*>("chat_other").size(), 1);
    // A failed send keeps the text; a second tap while one runs sends nothing more.
    auto* field = topSheet<app::QuillonTextField>("chat_field");
    // The blanks around the text matter: they must survive in the field after a failed send, yet
    // be gone from the message that is stored.
    actionsType(field, "  On my way  ");
    _env->server.server().setFault("/api/messages/send", {.status = 500, .times = 1});
    click(topSheet<QWidget>("chat_send"));
    QVERIFY(ordersWaitFor(*_board->spy, "chat-send", 1));
    QCOMPARE(bannerText(), QStringLiteral("Failed to send message"));
    QCOMPARE(field->text(), QStringLiteral("  On my way  "));
    // The delay keeps the first send running while the second click arrives; with an immediate
    // answer, the second click could find the send already over.
    _env->server.server().setFault("/api/messages/send", {.delayMs = 150, .times = 1});
    click(topSheet<QWidget>("chat_send"));
    click(topSheet<QWidget>("chat_send"));
    QVERIFY(ordersWaitFor(*_board->spy, "chat-send", 2));
    QCOMPARE(bannerText(), QStringLiteral("Message sent"));
    QVERIFY(field->text().isEmpty());
    // A successful send is followed by a fresh read of the conversation, which brings the new
    // message into the sheet.
    QVERIFY(ordersWaitFor(*_board->spy, "chat", fetches + 2));
    // Longer than the 150 ms delay, so a second send started by the double click would have been
    // stored by now and would show in the count.
    QTest::qWait(200);
    const Json stored = _env->server.server().withState(
        [](devserver::DevState& state) { return Json(state.movexaOrderMessages); });
    // The two messages from the start and the one sent; a doubled send would make four.
    QCOMPARE(stored.size(), 3u);
    QCOMPARE(stored.back()["message"], Json("On my way"));
    QCOMPARE(topSheet<QWidget>("order_chat_sheet")->findChildren<QWidget*>("chat_own").size(), 2);
  }

  void join() {
    app::MovexaOrdersPage& page = *_board->page;
    page._showJoinOrderDialog();
    QTRY_VERIFY(topSheet<QWidget>("join_order_sheet"));
    // The code field is still empty. The banner is compared straight after the click, without
    // waiting for a join report.
    click(topSheet<QWidget>("join_confirm"));
    QCOMPARE(bannerText(), QStringLiteral("Please enter a security code"));
    actionsType(topSheet<app::QuillonTextField>("join_code"), "  nope99 ");
    click(topSheet<QWidget>("join_confirm"));
    QVERIFY(ordersWaitFor(*_board->spy, "join", 1));
    QCOMPARE(bannerText(), app::AppLocalizations::english().tr("orderNotFound"));
    // An unknown code leaves the sheet open, so the driver can correct it there.
    QVERIFY(topSheet<QWidget>("join_order_sheet"));
    // The server knows this code as JOIN42, so the blanks and the lower case must not matter. The
    // earlier text is replaced, not added to.
    actionsType(topSheet<app::QuillonTextField>("join_code"), " join42 ");
    click(topSheet<QWidget>("join_confirm"));
    QVERIFY(ordersWaitFor(*_board->spy, "join", 2));
    QCOMPARE(bannerText(),
             app::AppLocalizations::english().tr("orderJoinedSuccessfully") + " (#7101)");
    QVERIFY(_board->ids(page.allOrders()).contains("7101"));
    QTRY_VERIFY(!topSheet<QWidget>("join_order_sheet"));
  }
};

TELLUMO_TEST_MAIN(TestMovexaOrdersActions)
#include "test_movexa_orders_actions.moc"
