// How the navigation screen looks in both themes, over the stand-in's tiles: before Go!, the
// waiting pill, the security-code panel, the delivery sheet, a run's markers with its progress
// bar, and the completion overlay. The pictures are kept under the build's screenshots folder.
#include <QDir>
#include <QtTest>
#include "support/test_main.h"

#include "navigation_screen_test_support.h"
#include "modules/movexa/navigation_modal/navigation_screen_widgets.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/map/tile_store.h"

using namespace tellumo;
using namespace tellumo::test;
using app::NavigationPhase;

namespace {

// TELLUMO_BUILD_DIR has to be set: an unset variable reads as an empty string, and the path would
// then begin at the filesystem root. An existing folder is kept, so pictures of an earlier run
// stay until one of the same name replaces them.
QString looksScreenFolder() {
  const QString folder =
      qEnvironmentVariable("TELLUMO_BUILD_DIR") + QStringLiteral("/screenshots/navigation_screen");
  QDir().mkpath(folder);
  return folder;
}

}  // namespace

// Each case runs once per theme row on an environment that init builds anew, so a state forced in
// one row does not reach the next. The cases write the state's fields inside setState instead of
// driving the screen there step by step, then look for widgets by object name or measure pixels in
// a grab.
class TestNavigationScreenLooks final : public QObject {
  Q_OBJECT

  std::unique_ptr<ScreenEnvironment> _env;

  // Saves the picture and also returns it, so a case can check pixels of what it saved. The
  // refresh and the event round before the grab bring the widgets up to the state the case has
  // just set.
  QImage shot(const QString& name) {
    app::TileMapView* map = _env->modal ? _env->modal->view()->mapView() : nullptr;
    // The wait ends when the store has nothing pending, or after 10 s. Its result is dropped, so a
    // slow tile changes the picture without failing the case.
    QTest::qWaitFor([map] { return !map || map->tileStore()->pendingCount() == 0; }, 10000);
    QTest::qWait(150);
    _env->modal->refreshNow();
    QApplication::processEvents();
    QImage image = _env->window.grab().toImage();
    // Open sheets are grabbed on their own and painted in at their place in window coordinates; a
    // later sheet in the list covers an earlier one where they overlap.
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) {
      QPainter p(&image);
      p.drawImage(sheet->mapTo(&_env->window, QPoint(0, 0)), sheet->grab().toImage());
    }
    image.save(looksScreenFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
  }
  // The panel's ground, a point inside it that no control covers.
  QColor panelGround(const QImage& image) {
    QWidget* panel = _env->modal->view()->panel();
    // Four pixels in from the panel's left edge and four up from its bottom. The point is in
    // window units but serves as a pixel index, and the two agree at a device pixel ratio of 1.
    const QPoint at = panel->mapTo(&_env->window, QPoint(4, panel->height() - 4));
    return image.pixelColor(at);
  }

 private slots:
  void init() {
    // The screen over real tiles, in the theme of each case.
    _env = std::make_unique<ScreenEnvironment>(true, true);
  }
  void cleanup() { _env.reset(); }

  void screens_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }
  void screens() {
    QFETCH(bool, dark);
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    _env->setTheme(dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    const QColor ground = dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white);

    _env->open(_env->boardOrder(7001));
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    QVERIFY(_env->find(QStringLiteral("navigation_go")));
    QCOMPARE(panelGround(shot(theme + QStringLiteral("_before_go"))), ground);

    _env->waitAtPickup(754);
    QVERIFY(_env->find(QStringLiteral("navigation_waiting_pill")));
    shot(theme + QStringLiteral("_waiting_pill"));

    // Only the flag is turned on, so the panel shows without the steps that normally lead to it.
    s.setState([&s] { s._showSecurityCode = true; });
    _env->modal->refreshNow();
    QTRY_VERIFY(_env->find(QStringLiteral("navigation_code_panel")));
    QTest::qWait(700);
    shot(theme + QStringLiteral("_code_panel"));
    QCOMPARE(_env->find<QLabel>(QStringLiteral("navigation_code"))->text(), QStringLiteral("TMQ4R8"));

    s.setState([&s] {
      s._showSecurityCode = false;
      s._currentPhase = NavigationPhase::toDelivery;
    });
    // The task stays unfinished while the sheet is open, so it is held here and awaited after the
    // close click. Awaiting it before the click would wait on a sheet that nothing closes.
    QCoro::Task<> sheet = s._showDeliveryBottomSheet();
    QTRY_VERIFY(_env->find(QStringLiteral("delivery_qr")));
    QTest::qWait(300);
    shot(theme + QStringLiteral("_delivery_sheet"));
    QVERIFY(_env->click(QStringLiteral("delivery_close")));
    QVERIFY(waitForTask(std::move(sheet)));

    // The run counts as not started here, as it does before Go!, so the checks below prove that
    // the completed phase itself keeps Go! hidden.
    s.setState([&s] {
      s._currentPhase = NavigationPhase::completed;
      s._navigationStarted = false;
      s._showArrivedButton = false;
    });
    // Moving the animation to its end makes the picture show the overlay's last frame, whatever
    // the speed of the machine.
    s._completionController->setCurrentTime(s._completionController->duration());
    QTRY_VERIFY(_env->find(QStringLiteral("navigation_completion")));
    QVERIFY(!_env->find(QStringLiteral("navigation_go")));
    QVERIFY(!_env->find(QStringLiteral("navigation_navigating")));
    QVERIFY(!_env->find(QStringLiteral("navigation_map_app_button")));
    shot(theme + QStringLiteral("_completion"));
  }

  // What must stand out does in both themes: the Go! button's arrow against the button, the
  // completion title's white letters against a light map behind the card (a dark rim above the
  // letters too, not only a shadow below them), and the arrival button's short text.
  void marksStandOut_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }
  void marksStandOut() {
    QFETCH(bool, dark);
    _env->setTheme(dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    _env->open(_env->boardOrder(7001));
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();

    auto* go = _env->find<app::QuillonButton>(QStringLiteral("navigation_go"));
    QVERIFY(go);
    const QImage button = go->grab().toImage();
    // The face colour is taken in the middle column near the top edge, above the label, and serves
    // as the reference for the arrow's pixels.
    const QColor face = button.pixelColor(button.width() / 2, 4);
    // The arrow sits left of the centred label.
    const QFontMetrics metrics(go->font());
    // For a button 300 wide and a label 40 wide the label starts at 150 - 20 = 130, and columns 90
    // to 127 are searched. Stopping short of the label keeps its own soft edge out of the count.
    const int labelLeft = button.width() / 2 - metrics.horizontalAdvance(go->options().label) / 2;
    int arrowInk = 0;
    for (int x = std::max(0, labelLeft - 40); x < labelLeft - 2; ++x) {
      for (int y = button.height() / 4; y < button.height() * 3 / 4; ++y) {
        const QColor c = button.pixelColor(x, y);
        // The difference counts in both directions, so a light arrow on a dark face passes as well
        // as a dark one on a light face.
        if (std::abs(c.lightness() - face.lightness()) > 100) ++arrowInk;
      }
    }
    QVERIFY2(arrowInk > 20, qPrintable(QStringLiteral("arrow pixels: %1").arg(arrowInk)));

    s.setState([&s] {
      s._navigationStarted = true;
      s._showArrivedButton = true;
    });
    _env->modal->refreshNow();
    auto* arrival = _env->find<app::QuillonButton>(QStringLiteral("navigation_arrival_button"));
    QVERIFY(arrival);
    QCOMPARE(arrival->options().label, QStringLiteral("You have arrived!"));

    s.setState([&s] {
      s._currentPhase = NavigationPhase::completed;
      s._navigationStarted = false;
      s._showArrivedButton = false;
    });
    s._completionController->setCurrentTime(s._completionController->duration());
    QTRY_VERIFY(_env->find(QStringLiteral("navigation_completion")));
    auto* overlay = _env->find<app::CompletionOverlay>(QStringLiteral("navigation_completion"));
    // White is the hardest ground for white letters: with it behind the card, only what the
    // overlay itself draws can set the title apart.
    QImage light(overlay->size(), QImage::Format_ARGB32);
    light.fill(Qt::white);
    overlay->setBackdrop(light);
    const QImage card = overlay->grab().toImage();
    // The title's top line: the first row of pure white letters below the check mark.
    const int from = 8 + 48 + 100 + 8;
    int top = -1;
    // The search starts at 8 + 48 + 100 + 8 = 164 and covers at most 80 rows. Requiring four pure
    // white pixels skips stray ones. The ground must not come through as pure white, or the first
    // row searched would pass for the title.
    for (int y = from; y < std::min(card.height(), from + 80) && top < 0; ++y) {
      int white = 0;
      for (int x = 0; x < card.width(); ++x) {
        const QColor c = card.pixelColor(x, y);
        if (c.red() > 250 && c.green() > 250 && c.blue() > 250) ++white;
      }
      if (white >= 4) top = y;
    }
    QVERIFY(top > 0);
    int rim = 0;
    // The three rows directly above the letters are where a shadow cast downwards would leave
    // nothing dark.
    for (int y = top - 3; y < top; ++y) {
      for (int x = 0; x < card.width(); ++x) {
        if (card.pixelColor(x, y).lightness() < 140) ++rim;
      }
    }
    QVERIFY2(rim >= 4, qPrintable(QStringLiteral("dark pixels above the title: %1").arg(rim)));
  }

  void runMarkers_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }
  void runMarkers() {
    QFETCH(bool, dark);
    _env->setTheme(dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    // This endpoint answers 500 for the whole case, so the run's orders come from the batch handed
    // to open.
    _env->server.server().setFault("/api/movexa/driver/:driver/active-orders", {.status = 500});
    // Two of the run's pickups at one place share a marker with its count.
    _env->server.server().withState([](devserver::DevState& state) {
      for (Json& order : state.movexaBoardOrders) {
        if (order.value("order_id", Json()) != Json(7302)) continue;
        order["pickup_lat"] = 52.379;
        order["pickup_lng"] = 4.87;
      }
    });
    const std::shared_ptr<Json> batch = _env->batch({7301, 7302, 7303});
    _env->open(batch, _env->batchRecords);
    QVERIFY(_env->waitForStart());
    app::NavigationModalState& s = _env->state();
    // Three positions are expected although two are the same place: stops are merged when markers
    // are made, not in the state's list.
    QTRY_COMPARE(s._pickupLocations.size(), std::size_t(3));
    // Pickup index 3 is past the last of three pickups, so fetching is over. Delivery index 1
    // counts from zero and gives the title's Delivery 2 of 3.
    s.setState([&s] {
      s._currentPhase = NavigationPhase::multiOrderDeliveries;
      s._currentPickupIndex = 3;
      s._currentDeliveryIndex = 1;
      s._navigationStarted = true;
    });
    _env->modal->refreshNow();
    app::TileMapView* map = _env->modal->view()->mapView();
    QVERIFY(map);
    int shared = 0;
    // The width tells the shared triangle from the others: a marker for several pickups is 32
    // wide, one for a single pickup 26.
    for (const app::MapMarker& marker : map->markers()) {
      if (marker.key.startsWith(u"pickup:") && marker.size.width() == 32) ++shared;
    }
    QCOMPARE(shared, 1);
    QCOMPARE(_env->find<QLabel>(QStringLiteral("navigation_title"))->text(),
             QStringLiteral("🚛 Delivery 2 of 3"));
    // The bar stands at (3 pickups + 1 delivery) of 6 steps.
    auto* bar = _env->find<app::NavigationProgressBar>(QStringLiteral("navigation_progress"));
    QVERIFY(bar);
    QCOMPARE(bar->progress(), 4.0 / 6);
    shot((dark ? QStringLiteral("dark") : QStringLiteral("light")) +
         QStringLiteral("_run_markers"));
  }
};

TELLUMO_TEST_MAIN(TestNavigationScreenLooks)
#include "test_navigation_screen_looks.moc"
