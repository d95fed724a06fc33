// How the driver frame and the Home tab look, in both themes: the frame wide, narrow and
// collapsed; the Home tab with data, its sheets and the load warning; the suggestion sheet and
// the bid pad. The PNGs are kept under the build folder for a person to look at.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_home_page/home_sheets.h"
#include "modules/movexa/pages/movexa_main_page/ai_suggestion_sheet.h"
#include "modules/movexa/pages/movexa_main_page/movexa_pager.h"
#include "movexa_test_support.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// Builds the folder path from the build directory in the environment and creates missing parents
// on the way. Making a folder that already exists is no error, so it can run again for each
// picture.
QString looksFolder() {
  const QString folder = qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/screenshots/movexa";
  QDir().mkpath(folder);
  return folder;
}

// Runs the pending events first, so that layouts and repaints asked for just before are in the
// picture. The image returned is the one saved, so pixel checks and the PNG agree. Callers index
// it with widget coordinates, which fits only while one widget unit is one image pixel.
QImage looksShot(QWidget* window, const QString& name) {
  QApplication::processEvents();
  const QImage image = window->grab().toImage();
  image.save(looksFolder() + "/" + name + ".png");
  return image;
}

// Polled until the page has its data. A null page gives false, so a page of another type ends in a
// failed wait and not in a crash.
bool homeLoaded(const app::MovexaHomePage* page) {
  return page && !page->isLoading() && !page->isLoadingVehicles() &&
         page->monthlyData().size() == 14 && !page->occupiedSectionIndices().isEmpty();
}

}  // namespace

// QtTest calls init and cleanup around each data row, so the light and the dark run each get their
// own environment and share no preferences or sign-in.
class TestMovexaLooks final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

  // The theme is stored before the frame is built, so the frame is constructed under it. The fixed
  // size matters: the rectangles checked later, 900 high or starting at fixed offsets, count on
  // 1400 x 900.
  std::unique_ptr<app::MovexaMainPage> openFrame(bool dark) {
    (void)app::AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    auto frame = std::make_unique<app::MovexaMainPage>();
    frame->setPalette(looksPalette(dark));
    frame->resize(1400, 900);
    frame->show();
    return frame;
  }

 private slots:
  void init() {
    // A fresh stand-in and preferences; the demo driver signed in.
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
  }
  // The frame is a local of the test function and is destroyed before this runs, even when a check
  // returns early, so it does not outlive the environment.
  void cleanup() { _env.reset(); }

  void frameAndHome_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }

  void frameAndHome() {
    QFETCH(bool, dark);
    const QString theme = dark ? "dark" : "light";
    const QColor ground = dark ? Qt::black : Qt::white;
    auto frame = openFrame(dark);
    QVERIFY(frame);
    auto* home = qobject_cast<app::MovexaHomePage*>(frame->pager()->page(0));
    QTRY_VERIFY(homeLoaded(home));
    QTRY_VERIFY(frame->userData().has_value());
    home->rebuildNow();
    QImage shot = looksShot(frame.get(), "frame_wide_" + theme);
    // Sidebar entries, the user card and the dashboard all carry ink.
    const QRect sidebar = frame->sidebar()->geometry();
    QVERIFY(inkShare(shot, sidebar, ground) > 0.02);
    QVERIFY(inkShare(shot, QRect(sidebar.right() + 40, 0, 900, 900), ground) > 0.05);
    // The selected entry is drawn inverted.
    QWidget* entry = frame->sidebar()->findChild<QWidget*>("sidebar_item_0");
    // A point 12 px from the right edge at half height. The comparison is exact, so it must hit
    // plain fill and not text: white (255) in the dark theme, black (0) in the light one.
    const QPoint inside =
        entry->mapTo(frame.get(), QPoint(entry->width() - 12, entry->height() / 2));
    QCOMPARE(qGray(shot.pixel(inside)), dark ? 255 : 0);

    frame->onHandleDrag(-140);
    frame->onHandleDragEnd();
    QCOMPARE(frame->sidebarWidth(), 120.0);
    shot = looksShot(frame.get(), "frame_narrow_" + theme);
    QVERIFY(!frame->sidebar()->findChild<QWidget*>("sidebar_user_card")->isVisible());
    frame->onHandleTap();
    // Collapsing keeps the dragged width in mind: the strip is 72 wide, and the second tap brings
    // back 120. The next drag counts from there, 120 + 200 = 320.
    QTRY_COMPARE(frame->sidebar()->width(), 72);
    shot = looksShot(frame.get(), "frame_collapsed_" + theme);
    QVERIFY(inkShare(shot, QRect(0, 60, 72, 300), ground) > 0.02);
    frame->onHandleTap();
    QTRY_COMPARE(frame->sidebar()->width(), 120);
    frame->onHandleDrag(200);
    QCOMPARE(frame->sidebarWidth(), 320.0);

    // The Home tab further down: capacity view with the load warning, fuel, time periods.
    auto* truck = home->findChild<QWidget*>("truck_drawing");
    QVERIFY(truck);
    auto* scroll = home->findChild<QScrollArea*>("home_scroll");
    // Scroll first, with 120 px of room above and below, because both the picture and the mapped
    // position of the drawing depend on the scroll offset.
    scroll->ensureWidgetVisible(truck, 0, 120);
    shot = looksShot(frame.get(), "home_load_warning_" + theme);
    const QRect truckArea(truck->mapTo(frame.get(), QPoint(0, 0)), truck->size());
    int red = 0;
    // Samples every fourth pixel along the middle line of the drawing. More than 10 red hits means
    // at least 11 samples, so a few stray pixels do not pass for the warning.
    for (int x = truckArea.left() + 4; x < truckArea.right(); x += 4) {
      const QColor c = shot.pixelColor(x, truckArea.center().y());
      if (c.red() > 180 && c.green() < 120) ++red;
    }
    QVERIFY2(red > 10, qPrintable(QString::number(red)));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    looksShot(frame.get(), "home_bottom_" + theme);
    scroll->verticalScrollBar()->setValue(0);

    // The sheets.
    home->_showPeriodSelector();
    QTRY_VERIFY(topSheet<QWidget>("period_sheet"));
    QTest::qWait(50);
    looksShot(frame.get(), "home_period_sheet_" + theme);
    // Close what is open and wait for the count to reach 0, or the next topSheet call could find
    // the old sheet. The same pair follows each sheet below.
    for (app::SideSheetRoute* s : app::SideSheetRoute::openSheets()) s->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);
    home->_showChartModal("Earnings", "earnings");
    QTRY_VERIFY(topSheet<app::ChartSheet>());
    // The wait above only proves that the sheet exists; this pause lets it finish drawing before
    // its pixels are measured.
    QTest::qWait(300);
    shot = looksShot(frame.get(), "home_chart_sheet_" + theme);
    auto* chart = topSheet<app::ChartSheet>();
    QVERIFY(inkShare(shot, QRect(chart->mapTo(frame.get(), QPoint(0, 0)), chart->size()), ground) >
            0.03);
    for (app::SideSheetRoute* s : app::SideSheetRoute::openSheets()) s->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);
    home->_showChartModal("Average Rating", "averageRating");
    QTRY_VERIFY(topSheet<app::ChartSheet>());
    looksShot(frame.get(), "home_rating_sheet_" + theme);
    for (app::SideSheetRoute* s : app::SideSheetRoute::openSheets()) s->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);
    home->_showSectionDetails(2);
    QTRY_VERIFY(topSheet<QWidget>("section_details_sheet"));
    looksShot(frame.get(), "home_section_sheet_" + theme);
    for (app::SideSheetRoute* s : app::SideSheetRoute::openSheets()) s->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);
    home->_showVehicleSelector();
    QTRY_VERIFY(topSheet<QWidget>("vehicle_selector_sheet"));
    looksShot(frame.get(), "home_vehicle_selector_" + theme);
    for (app::SideSheetRoute* s : app::SideSheetRoute::openSheets()) s->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);

    // The suggestion sheet and the pad over it.
    _env->queuePositions();
    (void)frame->_checkAiOrderSuggestions();
    // The check was started without using its result, so the sheet appearing is the sign that it
    // has come through.
    QTRY_VERIFY(topSheet<app::AiSuggestionSheet>());
    QTest::qWait(50);
    shot = looksShot(frame.get(), "ai_suggestion_sheet_" + theme);
    auto* sheet = topSheet<app::AiSuggestionSheet>();
    QVERIFY(inkShare(shot, QRect(sheet->mapTo(frame.get(), QPoint(0, 0)), sheet->size()), ground) >
            0.05);
    click(topSheet<QWidget>("ai_bid_field"));
    QTRY_VERIFY(topSheet<app::AiBidPad>());
    auto* pad = topSheet<app::AiBidPad>();
    for (int digit : {4, 7, 5, 0}) pad->addDigit(digit);
    QTest::qWait(50);
    looksShot(frame.get(), "ai_bid_pad_" + theme);
    // Closes the open routes in one go, so the pad and the suggestion sheet under it both have to
    // be gone for the count to be 0.
    for (app::SideSheetRoute* s : app::SideSheetRoute::openSheets()) s->closeWith(nullptr);
    QTRY_COMPARE(openSheetCount(), 0);
  }
};

TELLUMO_TEST_MAIN(TestMovexaLooks)
#include "test_movexa_looks.moc"
