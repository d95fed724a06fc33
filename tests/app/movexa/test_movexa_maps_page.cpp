// The Map tab over the stand-in on loopback: the five loads, the product positions, the payout
// check and its preference, the timers after it, the shared acceptances, what the map shows,
// and its looks in both themes (PNGs kept under the build folder).
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_maps_page/cluster_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/map_controls.h"
#include "modules/movexa/pages/movexa_maps_page/map_filter_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/map_settings_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/map_sheet_chip.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "modules/movexa/pages/movexa_maps_page/order_marker_view.h"
#include "movexa_test_support.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_continuous_slider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_text_line.h"
#include "tellumo/engine/json_text.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

QStringList mapsPageIds(const Json& list, const char* key = "id") {
  QStringList ids;
  for (const Json& record : list) ids << app::movexamap::idText(record.value(key, Json()));
  ids.sort();
  return ids;
}

// Waits until the page has reported each of `which` at least once.
bool mapsPageWaitFor(QSignalSpy& spy, const QStringList& which, int timeoutMs = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    QStringList seen;
    for (const QList<QVariant>& call : spy) seen << call.at(0).toString();
    bool all = true;
    for (const QString& name : which) all = all && seen.contains(name);
    if (all) return true;
    QTest::qWait(10);
  }
  return false;
}

app::MapSheetChip* mapsPageChip(const QList<app::MapSheetChip*>& chips, const QString& label) {
  for (app::MapSheetChip* chip : chips) {
    if (chip->label() == label) return chip;
  }
  return nullptr;
}

// A page shown at 1400 x 900 with its loads done.
std::unique_ptr<app::MovexaMapsPage> mapsPageShown() {
  auto page = std::make_unique<app::MovexaMapsPage>();
  QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
  page->resize(1400, 900);
  page->show();
  if (!mapsPageWaitFor(spy, {"orders", "acceptances", "auctions", "products", "position"})) {
    return nullptr;
  }
  return page;
}

QStringList mapsPageMarkerKeys(app::MovexaMapsPage& page) {
  QStringList keys;
  for (const app::MapMarker& marker : page.mapView()->markers()) keys << marker.key;
  return keys;
}

}  // namespace

class TestMovexaMapsPage final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

 private slots:
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    _env->queuePositions();
    app::MovexaMapsPage::setTimingForTesting(60000, 0);
    app::MovexaMapsPage::acceptedOrders() = Json::array();
  }
  void cleanup() {
    app::MovexaMapsPage::setTimingForTesting(0, -1);
    _env.reset();
  }

  void loadsFillThePage() {
    auto page = std::make_unique<app::MovexaMapsPage>();
    QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
    QVERIFY(mapsPageWaitFor(
        spy, {"orders", "acceptances", "auctions", "vehicles", "position", "products", "timers"}));
    // The order without line items never reaches the list.
    QCOMPARE(page->orders().size(), 6u);
    QCOMPARE(page->auctions().size(), 5u);
    // The map's own acceptance and the Orders tab's seven.
    QCOMPARE(app::MovexaMapsPage::acceptedOrders().size(), 8u);
    QVERIFY(!page->driverVehicles().empty());
    QVERIFY(page->currentPosition().has_value());
    QVERIFY(page->timersRunning());
    // The demo profile holds a full SEPA account: the answer is kept.
    QCOMPARE(app::PreferenceStore::instance().getBool("movexa_payout_account_verified"),
             std::optional<bool>(true));
    // Known products have their position; the others are cached without one.
    const auto& products = page->productCoordinates();
    QCOMPARE(products.size(), 6);
    QVERIFY(products.value(401).has_value());
    QVERIFY(!products.value(404).has_value());
    // Shown: the backend's auction's order, two orders with auctions of their own and the
    // accepted emergency; not the order without an auction, nor the delivered one.
    QCOMPARE(mapsPageIds(page->filteredOrders()), (QStringList{"6101", "6102", "6103", "6105"}));
    QCOMPARE(mapsPageIds(page->filteredAuctions()).size(), 7);
  }

  void acceptancesOutliveThePage() {
    {
      auto page = std::make_unique<app::MovexaMapsPage>();
      QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
      QVERIFY(mapsPageWaitFor(spy, {"acceptances"}));
    }
    QCOMPARE(mapsPageIds(app::MovexaMapsPage::acceptedOrders(), "order_id"),
             QStringList({"6105", "7001", "7002", "7003", "7004", "7005", "7006", "7007"}));
    // Without a driver id no request goes out (the page answers at once) and the list stays.
    app::PreferenceStore::instance().remove("user_id");
    auto page = std::make_unique<app::MovexaMapsPage>();
    QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
    QVERIFY(mapsPageWaitFor(spy, {"orders"}));
    QCOMPARE(app::MovexaMapsPage::acceptedOrders().size(), 8u);
    QVERIFY(page->filteredOrders().size() >= 1);
  }

  void radiusSettings_data() {
    QTest::addColumn<bool>("all");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("expected");
    QTest::addRow("stored") << false << 20.0 << 20.0;
    QTest::addRow("all wins") << true << 20.0 << std::numeric_limits<double>::infinity();
  }

  void radiusSettings() {
    QFETCH(bool, all);
    QFETCH(double, radius);
    app::PreferenceStore::instance().setBool("movexa_search_radius_all", all);
    app::PreferenceStore::instance().setDouble("movexa_search_radius", radius);
    app::MovexaMapsPage page;
    QTEST(page.searchRadiusKm(), "expected");
  }

  void sheetSettlesAndOpens() {
    auto page = mapsPageShown();
    QVERIFY(page);
    // The first height (110) is clamped to the closed height after the first frame.
    QTRY_COMPARE(page->sheetHeight(), 130.0);
    QTRY_COMPARE(page->filterSheet()->height(), 130);
    QCOMPARE(page->mapHeight(), 900);
    // Closed, the sheet shows its counts and the toggle inside its 130 px, drawn in ink.
    app::MapFilterSheet* closed = page->filterSheet();
    const QImage closedShot = closed->grab().toImage();
    const auto inView = [closed, &closedShot](const QWidget* w) {
      const QRect box(w->mapTo(closed, QPoint(0, 0)), w->size());
      int ink = 0;
      for (int x = box.left(); x <= box.right(); ++x) {
        const QColor c = closedShot.pixelColor(x, box.center().y());
        ink += c.isValid() && c.lightness() < 200 ? 1 : 0;
      }
      return closed->rect().contains(box) && ink > 0;
    };
    QVERIFY(inView(closed->toggle()));
    QStringList shownLines;
    for (const auto* line : closed->findChildren<app::QuillonTextLine*>()) {
      if (line->isVisibleTo(closed) && inView(line)) shownLines << line->text();
    }
    for (const QString& text : {"3", "1", "Available", "Active"}) {
      QVERIFY2(shownLines.contains(text), qPrintable(shownLines.join(", ")));
    }
    QCOMPARE(page->mapControls()->geometry().bottom() + 1, 900 - 130 - 16 + 4);
    // Shown: the backend's auction's order and two more with auctions are open; the emergency
    // is picked up.
    QCOMPARE(page->filterSheet()->availableText(), QStringLiteral("3"));
    QCOMPARE(page->filterSheet()->activeText(), QStringLiteral("1"));

    click(page->filterSheet()->toggle());
    QVERIFY(page->isSheetExpanded());
    QCOMPARE(page->sheetHeight(), 468.0);
    QTRY_COMPARE(page->filterSheet()->height(), 468);
    QTRY_COMPARE(page->mapHeight(), 472);
    QTRY_COMPARE(page->mapControls()->geometry().bottom() + 1, 900 - 468 - 16 + 4);

    // A drag released at the threshold closes it again.
    QWidget* sheet = page->filterSheet();
    const QPoint start(40, 8);
    QTest::mousePress(sheet, Qt::LeftButton, {}, start);
    QTest::mouseMove(sheet, start + QPoint(0, 20));
    QTest::mouseMove(sheet, start + QPoint(0, 468 - 216));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, start + QPoint(0, 468 - 216));
    QVERIFY(!page->isSheetExpanded());
    QCOMPARE(page->sheetHeight(), 130.0);
  }

  // Made before it has a place in the frame, the sheet speaks the frame's language once shown.
  void filterSheetInTheDriversLanguage() {
    QWidget window;
    new app::LocalizationScope(&window, app::AppLocalizations(app::Locale("de", "DE")));
    auto* page = new app::MovexaMapsPage;
    QSignalSpy spy(page, &app::MovexaMapsPage::loadFinished);
    (new QVBoxLayout(&window))->addWidget(page);
    window.resize(1400, 900);
    window.show();
    QVERIFY(mapsPageWaitFor(spy, {"orders", "auctions"}));
    QStringList lines;
    for (const auto* line : page->filterSheet()->findChildren<app::QuillonTextLine*>()) {
      lines << line->text();
    }
    QVERIFY2(lines.contains(QString::fromUtf8("Verfügbar")) && lines.contains("Aktiv") &&
                 lines.contains("FAHRZEUGTYP"),
             qPrintable(lines.join(", ")));
    QCOMPARE(page->filterSheet()->chips().first()->label(), QStringLiteral("Alle"));
  }

  void chipsFilterTheMap() {
    auto page = mapsPageShown();
    QVERIFY(page);
    click(page->filterSheet()->toggle());
    const auto chips = page->filterSheet()->chips();
    const int auctionsBefore = int(page->filteredAuctions().size());
    click(mapsPageChip(chips, QStringLiteral("< 100")));
    QVERIFY(mapsPageChip(chips, QStringLiteral("< 100"))->isSelected());
    QVERIFY(!mapsPageChip(chips, QStringLiteral("1k+"))->isSelected());
    QVERIFY(int(page->filteredAuctions().size()) < auctionsBefore);
    QCOMPARE(page->filterSheet()->availableText(), QStringLiteral("0"));
    // The incoterm row: "FOB" keeps only the auction that trades so.
    click(mapsPageChip(chips, QStringLiteral("1k+")));
    click(mapsPageChip(chips, QStringLiteral("FOB")));
    QCOMPARE(mapsPageIds(page->filteredAuctions()), QStringList{"8112"});
    QVERIFY(mapsPageMarkerKeys(*page).contains("auction_8112"));
    QVERIFY(!mapsPageMarkerKeys(*page).contains("auction_8111"));
  }

  void rebuildFollowsTheAcceptances_data() {
    QTest::addColumn<bool>("arrives");
    QTest::newRow("an acceptance arrives") << true;
    QTest::newRow("an acceptance goes") << false;
  }

  // The shared acceptances change between two rebuilds, the page's own records not at all:
  // the map's counts follow at the next tap.
  void rebuildFollowsTheAcceptances() {
    QFETCH(bool, arrives);
    auto page = mapsPageShown();
    QVERIFY(page);
    app::TileMapView* view = page->mapView();
    QVERIFY(view);
    emit view->tapped(view->camera().centre);
    const int available = page->filterSheet()->availableText().toInt();
    const int active = page->filterSheet()->activeText().toInt();
    Json& accepted = app::MovexaMapsPage::acceptedOrders();
    if (arrives) {
      Json open;
      for (const Json& order : page->filteredOrders()) {
        if (order.value("acceptance_status", Json()) == Json("available")) open = order;
      }
      QVERIFY(open.is_object());
      accepted.push_back({{"order_id", open.value("id", Json())},
                          {"driver_id", 2001},
                          {"acceptance_status", "accepted"}});
    } else {
      const auto emergency = std::find_if(accepted.begin(), accepted.end(), [](const Json& a) {
        return app::movexamap::idText(a.value("order_id", Json())) == QStringLiteral("6105");
      });
      QVERIFY(emergency != accepted.end());
      accepted.erase(emergency);
    }
    emit view->tapped(view->camera().centre);
    QCOMPARE(page->filterSheet()->availableText().toInt(), arrives ? available - 1 : available);
    QCOMPARE(page->filterSheet()->activeText().toInt(), arrives ? active + 1 : active - 1);
  }

  void settingsSheetAppliesAndStores() {
    auto page = mapsPageShown();
    QVERIFY(page);
    QSignalSpy haptics(&app::QuillonHaptics::instance(), &app::QuillonHaptics::requested);
    click(page->mapControls()->button(3));
    QTRY_VERIFY(topSheet<app::MapSettingsSheet>());
    auto* sheet = topSheet<app::MapSettingsSheet>();
    QCOMPARE(sheet->valueText(), QStringLiteral("75.0 km"));
    QVERIFY(sheet->presetChips().at(1)->isSelected());
    click(sheet->presetChips().at(3));
    QVERIFY(sheet->allSelected());
    QCOMPARE(sheet->valueText(), QStringLiteral("All"));
    // While All is on the slider takes no input.
    QVERIFY(sheet->slider()->testAttribute(Qt::WA_TransparentForMouseEvents));
    click(sheet->presetChips().at(2));
    QCOMPARE(sheet->workingRadius(), 150.0);
    QVERIFY(!sheet->slider()->testAttribute(Qt::WA_TransparentForMouseEvents));
    sheet->apply();
    QTRY_COMPARE(page->searchRadiusKm(), 150.0);
    QTRY_COMPARE(bannerText(), QStringLiteral("Search radius updated to 150.0 km"));
    app::PreferenceStore& prefs = app::PreferenceStore::instance();
    QCOMPARE(prefs.getBool("movexa_search_radius_all"), std::optional<bool>(false));
    QCOMPARE(prefs.getDouble("movexa_search_radius"), std::optional<double>(150));

    // All keeps the last finite radius stored; Cancel changes nothing.
    click(page->mapControls()->button(3));
    QTRY_VERIFY(topSheet<app::MapSettingsSheet>() && topSheet<app::MapSettingsSheet>() != sheet);
    sheet = topSheet<app::MapSettingsSheet>();
    QVERIFY(sheet->presetChips().at(2)->isSelected());
    click(sheet->presetChips().at(3));
    sheet->apply();
    QTRY_VERIFY(std::isinf(page->searchRadiusKm()));
    QCOMPARE(prefs.getBool("movexa_search_radius_all"), std::optional<bool>(true));
    QCOMPARE(prefs.getDouble("movexa_search_radius"), std::optional<double>(150));
    click(page->mapControls()->button(3));
    QTRY_VERIFY(topSheet<app::MapSettingsSheet>() && topSheet<app::MapSettingsSheet>() != sheet);
    sheet = topSheet<app::MapSettingsSheet>();
    QVERIFY(sheet->allSelected());
    QCOMPARE(sheet->workingRadius(), 75.0);
    click(sheet->presetChips().at(0));
    sheet->cancel();
    QTRY_COMPARE(openSheetCount(), 0);
    QVERIFY(std::isinf(page->searchRadiusKm()));
  }

  void emergencyPinOpensTheClusterSheet() {
    auto page = mapsPageShown();
    QVERIFY(page);
    // Orders with a drawn auction have no pin; the picked-up emergency has one.
    const QStringList keys = mapsPageMarkerKeys(*page);
    QVERIFY(keys.contains("marker_6105_picked_up"));
    QVERIFY(!keys.contains("marker_6101_available"));
    QWidget* pin = nullptr;
    for (const app::MapMarker& marker : page->mapView()->markers()) {
      if (marker.key == "marker_6105_picked_up") pin = marker.widget;
    }
    QVERIFY(pin);
    click(pin);
    QTRY_VERIFY(topSheet<app::ClusterSheet>());
    auto* sheet = topSheet<app::ClusterSheet>();
    QCOMPARE(sheet->rows().size(), 1);
    QSignalSpy requested(page.get(), &app::MovexaMapsPage::auctionSheetRequested);
    click(sheet->rows().first());
    QTRY_VERIFY(page->selectedAuction().has_value());
    // No auction of its own: the sheet is asked for with a record made from the order.
    const tellumo::Json& record = *page->selectedAuction();
    QCOMPARE(app::movexamap::idText(record.value("order_id", tellumo::Json())),
             QStringLiteral("6105"));
    QCOMPARE(record.value("order_total", 0.0), 310.0);
    QCOMPARE(requested.size(), 1);
  }

  void takenPinShakesInsteadOfOpening() {
    int opened = 0;
    app::MapOrderMarker accepted(tellumo::Json{{"id", 1}, {"acceptance_status", "accepted"}}, true,
                                 [&opened] { ++opened; });
    QSignalSpy haptics(&app::QuillonHaptics::instance(), &app::QuillonHaptics::requested);
    accepted.show();
    click(&accepted);
    QCOMPARE(opened, 0);
    QVERIFY(accepted.isDenying());
    QVERIFY(haptics.contains({QVariant::fromValue(app::QuillonHaptics::Kind::HeavyImpact)}));
    QTRY_VERIFY(!accepted.isDenying());
    // A taken order with an issue is opened like any other.
    app::MapOrderMarker emergency(
        tellumo::Json{{"id", 2}, {"acceptance_status", "picked_up"}, {"issue_emergency", 1}}, true,
        [&opened] { ++opened; });
    emergency.show();
    click(&emergency);
    QCOMPARE(opened, 1);
    QVERIFY(!emergency.isDenying());
  }

  // The pointer under a cluster (12 x 8) and under a pin (8 x 6): apex at the top of its box,
  // an 8-wide base at 60 % of its height, a soft shadow around it.
  void markerPointers_data() {
    QTest::addColumn<bool>("cluster");
    QTest::addColumn<QPointF>("apex");
    QTest::addColumn<double>("height");
    QTest::addColumn<QColor>("fill");
    QTest::addRow("cluster") << true << QPointF(35, 65) << 8.0 << QColor(Qt::white);
    QTest::addRow("pin") << false << QPointF(40, 57.5) << 6.0 << QColor(Qt::black);
  }
  void markerPointers() {
    QFETCH(bool, cluster);
    QFETCH(QPointF, apex);
    QFETCH(double, height);
    QFETCH(QColor, fill);
    QImage image = cluster
                       ? QImage(70, 90, QImage::Format_ARGB32_Premultiplied)
                       : QImage(app::MapOrderMarker::kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (cluster) {
      QPainter painter(&image);
      app::paintClusterMarker(painter, QRectF(0, 0, 70, 90), {.count = 3, .light = true});
    } else {
      app::MapOrderMarker pin(tellumo::Json{{"id", 1}, {"acceptance_status", "available"}}, true,
                              [] {});
      pin.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const auto pixel = [&image, apex](double dx, double dy) {
      return image.pixelColor(int(std::floor(apex.x() + dx)), int(std::floor(apex.y() + dy)));
    };
    const auto isFill = [&fill](const QColor& c) {
      return c.alpha() > 250 && std::abs(c.lightness() - fill.lightness()) < 8;
    };
    const double base = 0.6 * height;
    // Inside, just above the base, at the middle.
    QVERIFY(isFill(pixel(0, base - 1)));
    // Near the top the pointer is narrow: the apex is a point.
    QVERIFY(!isFill(pixel(-2.5, 1)));
    QVERIFY(!isFill(pixel(2.5, 1)));
    // Below the base only the shadow, dark and faint.
    const QColor below = pixel(0, base + 1.2);
    QVERIFY2(!isFill(below) && below.alpha() > 0 && below.alpha() < 128 && below.lightness() < 60,
             qPrintable(QStringLiteral("%1 %2").arg(below.name()).arg(below.alpha())));
  }

  void clusterRowsOfTakenOrders_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("enabled");
    QTest::addRow("available") << R"({"id":1,"acceptance_status":"available"})" << true;
    QTest::addRow("accepted") << R"({"id":1,"acceptance_status":"accepted"})" << false;
    QTest::addRow("accepted accident")
        << R"({"id":1,"acceptance_status":"accepted","accident_reported":true})" << true;
  }
  void clusterRowsOfTakenOrders() {
    QFETCH(QString, order);
    QTEST(app::ClusterSheet::rowEnabled(tellumo::parseJsonValue(order.toUtf8().constData()),
                                        QStringLiteral("available")),
          "enabled");
  }

  void looks_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }

  void looks() {
    QFETCH(bool, dark);
    (void)app::AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    auto page = std::make_unique<app::MovexaMapsPage>();
    QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
    page->resize(1400, 900);
    page->show();
    QVERIFY(mapsPageWaitFor(spy, {"orders", "auctions", "products", "position"}));
    QTRY_VERIFY(page->mapView() && page->mapView()->isReady());
    QTest::qWait(1000);  // tiles from the stand-in
    const QString folder = qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/screenshots/movexa";
    QDir().mkpath(folder);
    const QImage shot = page->grab().toImage();
    QVERIFY(shot.save(folder + QStringLiteral("/maps_page_%1.png").arg(dark ? "dark" : "light")));
    QCOMPARE(shot.size(), QSize(1400, 900));
    // The open filter sheet, and the settings sheet over it.
    click(page->filterSheet()->toggle());
    QTRY_COMPARE(page->filterSheet()->height(), 468);
    QVERIFY(page->grab().toImage().save(
        folder + QStringLiteral("/maps_page_filters_%1.png").arg(dark ? "dark" : "light")));
    click(page->mapControls()->button(3));
    QTRY_VERIFY(topSheet<app::MapSettingsSheet>());
    QTest::qWait(300);
    QVERIFY(page->window()->grab().toImage().save(
        folder + QStringLiteral("/maps_page_settings_%1.png").arg(dark ? "dark" : "light")));
  }
};

TELLUMO_TEST_MAIN(TestMovexaMapsPage)
#include "test_movexa_maps_page.moc"
