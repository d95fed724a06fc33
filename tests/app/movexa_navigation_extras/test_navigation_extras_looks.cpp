// How the extras look in both themes: the last-mile card over the navigation map, the quick bid
// sheet with an amount typed, and the map-app sheet with both applications offered.
#include <QDir>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/navigation_modal/last_mile_card.h"
#include "modules/movexa/navigation_modal/last_mile_rules.h"
#include "modules/movexa/navigation_modal/map_app_sheet.h"
#include "modules/movexa/navigation_modal/quick_bid_sheet.h"
#include "navigation_extras_test_support.h"
#include "shared/widgets/map/tile_layer_options.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/map/tile_store.h"
#include "shared/widgets/quillon_list_tile.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// The map's centre in each picture, and the position handed to the map-app sheet.
constexpr LatLng kDemo{52.3731, 4.8922};

QString looksFolder() {
  const QString folder =
      qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/screenshots/navigation_extras";
  QDir().mkpath(folder);
  return folder;
}

// Pending events are handled first so that outstanding layout and painting reach the picture. The
// image is saved for viewing and also returned, and the cases read its pixels at window
// coordinates.
QImage looksShot(QWidget* window, const QString& name) {
  QApplication::processEvents();
  const QImage image = window->grab().toImage();
  image.save(looksFolder() + "/" + name + ".png");
  return image;
}

// A suggestion as the check hands it over: the stand-in's record with its figures.
Json suggestion() {
  // The pickup address comes in separate fields, while the delivery address is JSON text inside a
  // string, so the card has to cope with both forms. Distances are in metres and the detour is in
  // percent.
  return Json{{"order_id", 5231},
              {"pickup_lat", 52.3779},
              {"pickup_lng", 4.9006},
              {"pickup_street", "Prins Hendrikkade 33"},
              {"pickup_city", "Amsterdam"},
              {"pickup_zip", "1012 TM"},
              {"pickup_country", "NL"},
              {"delivery_lat", 52.3105},
              {"delivery_lng", 4.7683},
              {"deliveryAddress", R"({"street":"Evert van de Beekstraat 1","city":"Schiphol"})"},
              {"total_price", 142.5},
              {"score", 300.0},
              {"distanceToPickup", 762.4},
              {"pickupToDelivery", 11250.0},
              {"detourPercentage", 18.4}};
}

}  // namespace

// Draws each extra over a real map in the light and the dark theme, saves a picture and checks a
// few pixels or positions in it. Each case builds its window through mapWindow, adds the card or
// opens the sheet, waits for the tiles and only then takes the picture. The colour checks accept
// ranges rather than exact values, so smoothing at glyph edges does not upset them. Open sheets
// are closed and their tasks awaited before the window goes.
class TestNavigationExtrasLooks final : public QObject {
  Q_OBJECT

  std::unique_ptr<NavigationExtrasEnvironment> _env;

  // The navigation map as the screen shows it, with the stand-in's tiles loaded.
  std::unique_ptr<QWidget> mapWindow(bool dark, TileMapView** mapOut) {
    (void)AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    // The theme is set before any widget is made, so they are all built under it. The palette
    // gives the window a plain black or white ground wherever the map does not paint.
    auto window = std::make_unique<QWidget>();
    window->resize(1400, 900);
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    // The window owns the map; the caller gets a plain pointer that is valid as long as the
    // returned window lives.
    auto* map = new TileMapView(
        {.initialCentre = kDemo, .initialZoom = 15, .minZoom = 8, .maxZoom = 18}, window.get());
    map->setTileLayer(rasterTileLayer(configuredTileTemplate(dark), true));
    map->setGeometry(window->rect());
    window->show();
    // Returns null when the window never shows and leaves mapOut untouched, so callers check the
    // window before they use the map.
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    *mapOut = map;
    return window;
  }

 private slots:
  void init() {
    // A fresh stand-in and preferences; the demo driver signed in.
    _env = std::make_unique<NavigationExtrasEnvironment>();
    _env->signIn();
  }
  // Each case's window is a local variable and is already destroyed when the environment goes.
  void cleanup() { _env.reset(); }

  // Holds the two rows for all cases; each case's own _data slot forwards here because Qt Test
  // finds the data by the slot's name.
  void theme_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }

  void lastMileCardOverTheMap_data() { theme_data(); }
  void lastMileCardOverTheMap() {
    QFETCH(bool, dark);
    TileMapView* map = nullptr;
    auto window = mapWindow(dark, &map);
    QVERIFY(window);
    // Ready alone is not enough: tiles may still be on their way, and a picture taken then would
    // show gaps where the checks expect map.
    QTRY_VERIFY_WITH_TIMEOUT(map->isReady() && map->tileStore()->pendingCount() == 0, 20000);
    // The card takes a flag for light, so dark is inverted. The window becomes its parent and
    // owner.
    auto* card = new LastMileOrderCard(suggestion(), !dark, AppSettings::instance(), {[] {}, [] {}},
                                       window.get());
    card->setGeometry(lastMileCardGeometry(window->size(), card->sizeHint().height()));
    card->show();
    // The card keeps 20 pixels free on both sides: 20 + 1360 + 20 = 1400, the window's width.
    QCOMPARE(card->x(), 20);
    QCOMPARE(card->y(), 315);
    QCOMPARE(card->width(), 1360);
    const QImage shot =
        looksShot(window.get(), QStringLiteral("last_mile_card_") + (dark ? "dark" : "light"));
    // The card's panel is translucent: the map still tells through it, yet it is clearly lighter
    // (light) or darker (dark) than the map beside it.
    const QRect inside = card->geometry().adjusted(30, 30, -30, -30);
    QVERIFY(inkShare(shot, inside, dark ? Qt::black : Qt::white) > 0.01);
    // A point 6 pixels in from the left edge at half height, where the panel is bare of text.
    const QPoint corner = card->geometry().topLeft() + QPoint(6, card->height() / 2);
    const int panelGrey = qGray(shot.pixel(corner));
    // Grey runs from 0 to 255, so the limits 80 and 200 keep the themes well apart. The measured
    // value is printed when the check fails.
    QVERIFY2(dark ? panelGrey < 80 : panelGrey > 200, qPrintable(QString::number(panelGrey)));
    // The detour of 18.4 % is orange.
    auto* detour = card->findChild<QWidget*>("last_mile_detour_chip");
    QVERIFY(detour);
    bool orange = false;
    // The chip sits inside the card, so its corner is mapped to window coordinates before the
    // picture is searched.
    const QRect chip(detour->mapTo(window.get(), QPoint(0, 0)), detour->size());
    for (int y = chip.top(); y < chip.bottom() && !orange; ++y) {
      for (int x = chip.left(); x < chip.right() && !orange; ++x) {
        const QColor c = shot.pixelColor(x, y);
        // One matching pixel ends both loops. An orange of 255, 152, 0 passes; a yellow of 255,
        // 235, 59 fails on green and blue.
        orange = c.red() > 230 && c.green() > 120 && c.green() < 170 && c.blue() < 40;
      }
    }
    QVERIFY(orange);
  }

  void quickBidSheet_data() { theme_data(); }
  void quickBidSheet() {
    QFETCH(bool, dark);
    TileMapView* map = nullptr;
    auto window = mapWindow(dark, &map);
    QVERIFY(window);
    QCoro::Task<void> sheet = showBidBottomSheet(window.get(), suggestion(), {});
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<QuickBidSheet>(), 20000);
    auto* bid = topSheet<QuickBidSheet>();
    // The keys are pressed on the keypad object directly, without mouse clicks. The amount grows
    // 4, 42, 425, 4250 cents, which is 42.50.
    for (const quickbid::Key key : {quickbid::Key::Digit4, quickbid::Key::Digit2,
                                    quickbid::Key::Digit5, quickbid::Key::Zero}) {
      bid->numpad()->press(key);
    }
    QCOMPARE(bid->cents(), qint64(4250));
    // The tiles are awaited after the sheet has opened, and the short wait lets the last repaint
    // happen before the picture.
    QTRY_VERIFY_WITH_TIMEOUT(map->tileStore()->pendingCount() == 0, 20000);
    QTest::qWait(50);
    const QImage shot =
        looksShot(window.get(), QStringLiteral("quick_bid_sheet_") + (dark ? "dark" : "light"));
    auto* amount = bid->findChild<QWidget*>("quick_bid_amount");
    const QRect box(amount->mapTo(window.get(), QPoint(0, 0)), amount->size());
    // The typed amount is green on the sheet.
    bool green = false;
    for (int y = box.top(); y < box.bottom() && !green; ++y) {
      for (int x = box.left(); x < box.right() && !green; ++x) {
        const QColor c = shot.pixelColor(x, y);
        // A green of 76, 175, 80 passes, while white text fails on red and blue, so an amount
        // drawn in the normal text colour is not accepted.
        green = c.green() > 170 && c.red() < 90 && c.blue() < 120;
      }
    }
    QVERIFY(green);
    // Closing ends the sheet's task, and waiting for it keeps the coroutine from outliving the
    // window.
    closeTopSheet();
    QVERIFY(waitForTask(std::move(sheet), 20000));
  }

  void mapAppSheet_data() { theme_data(); }
  void mapAppSheet() {
    QFETCH(bool, dark);
    // Set before the sheet opens, since the rows offered depend on which apps the host reports.
    _env->plugins.setAppSchemes({"comgooglemaps", "waze"});
    TileMapView* map = nullptr;
    auto window = mapWindow(dark, &map);
    QVERIFY(window);
    QCoro::Task<void> sheet =
        showMapAppSheet(window.get(),
                        {QStringLiteral("google"), [] { return std::optional<LatLng>(kDemo); },
                         [] { return kDemo; }},
                        {});
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<MapAppSheet>(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(map->tileStore()->pendingCount() == 0, 20000);
    QTest::qWait(50);
    const QImage shot =
        looksShot(window.get(), QStringLiteral("map_app_sheet_") + (dark ? "dark" : "light"));
    auto* sheetWidget = topSheet<MapAppSheet>();
    // Three rows: none, Google and Waze. Apple Maps is not among the schemes set above.
    QCOMPARE(sheetWidget->findChildren<QuillonListTile*>().size(), 3);
    // The sheet's own area in window coordinates, so the map around it does not count towards the
    // check.
    const QRect box(sheetWidget->mapTo(window.get(), QPoint(0, 0)), sheetWidget->size());
    QVERIFY(inkShare(shot, box, dark ? Qt::black : Qt::white) > 0.01);
    closeTopSheet();
    QVERIFY(waitForTask(std::move(sheet), 20000));
  }
};

TELLUMO_TEST_MAIN(TestNavigationExtrasLooks)
#include "test_navigation_extras_looks.moc"
