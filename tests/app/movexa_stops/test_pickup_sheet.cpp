/*
 * Opens the pickup and camera error sheets from NavigationModalState, builds its cards directly,
 * and checks what they show by looking up widgets by object name. State fields such as the scan
 * phase, the code and the elapsed seconds are set first, since the widgets are built from them.
 * Sheets open asynchronously, so the tests poll SideSheetRoute::openSheets before they search the
 * window. The section layout and the time formats are also checked as plain functions, and the
 * painters draw on images whose pixels are compared. Open sheets and banners are shared across the
 * process, which is why init and cleanup clear them.
 */
#include <QtTest>
#include "support/test_main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

#include "modules/movexa/navigation_modal/navigation_painters.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "modules/movexa/navigation_modal/pickup_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "stops_test_support.h"
#include "support/image_checks.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

QString pickupLabel(QWidget* root, const char* name) {
  auto* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
  return label ? label->text() : QStringLiteral("<none>");
}

// Asks for visibility relative to the root, so a widget that was hidden on purpose counts as
// hidden whether or not the root itself is on screen. A missing widget counts as not shown.
bool pickupShown(QWidget* root, const char* name) {
  QWidget* w = root ? root->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
  return w && w->isVisibleTo(root);
}

// Paints `paint` on a transparent 100 x 100 image.
template <typename Painter>
QImage pickupPainted(Painter& painter, QSize size = {100, 100}) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  painter.paint(p, QSizeF(size));
  return image;
}

// The limit of 230 leaves room for the softened edges of a line. A transparent pixel reads as
// black and so never counts as white.
bool pickupWhite(const QImage& image, QPointF at) {
  const QColor c = image.pixelColor(at.toPoint());
  return c.red() > 230 && c.green() > 230 && c.blue() > 230;
}

// Handles pending events first, so that layout and painting are up to date before the grab. The
// image is returned even if the file could not be saved, so the pixel checks do not depend on the
// folder.
QImage pickupShot(QWidget* window, const QString& name) {
  QApplication::processEvents();
  const QString folder = qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/screenshots/navigation_stops";
  QDir().mkpath(folder);
  const QImage image = window->grab().toImage();
  image.save(folder + "/" + name + ".png");
  return image;
}

}  // namespace

// The pickup sheet in both scan phases over a real window, its waiting card at the edges of the
// free time, the section card's rules, the copy button, the time formats and the painters.
class TestPickupSheet : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Both scales are static settings, so one call serves all the tests here.
    SideSheetRoute::setAnimationScaleForTesting(0);
    TopNotification::setTimeScaleForTesting(0.01);
  }
  // A signed-in demo driver over a fresh stand-in with order 7601; no sheet or banner left.
  void init() {
    _env = std::make_unique<NavigationEnvironment>();
    stopsAddOrders(_env->server, {stopsOrder(7601, "PKP4Q7")});
    TopNotification::resetForTesting();
  }
  void cleanup() {
    // A failing check leaves its test at once and may leave a sheet open. The sheets are closed
    // and waited for before the environment goes away, as closing one still saves the session.
    for (SideSheetRoute* sheet : SideSheetRoute::openSheets()) sheet->closeWith(Json(nullptr));
    QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
    TopNotification::resetForTesting();
    _env.reset();
  }

  // The scan phase decides the subtitle, the next step, the card and the button together, so each
  // row names all four.
  void bothPhases_data() {
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("button");
    QTest::newRow("waiting") << "waiting" << "Ready for check-in" << "Next step: Scan check-in"
                             << "waiting_card" << "Scan check-in";
    QTest::newRow("loading") << "loading" << "Ready for check-out" << "Next step: Scan check-out"
                             << "loading_card" << "Scan check-out";
  }
  void bothPhases() {
    QFETCH(QString, phase);
    QFETCH(QString, card);
    Json handed = stopsOrder(7601, "PKP4Q7");
    handed["loading_instruction"] = "Ramp 3 only";
    // The spaces and small letters are deliberate: the sheet must show the department trimmed and
    // in capitals, as HALL B.
    handed["department"] = " hall b ";
    StopsScreen screen(handed);
    NavigationModalState& s = screen.state;
    s._scanPhase = phase;
    s._securityCode = QStringLiteral("PKP4Q7");
    (void)s._showPickupBottomSheet();
    QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
    QWidget* sheet = screen.window.findChild<QWidget*>("pickup_sheet");
    QVERIFY(sheet);
    // A second call opens no second sheet.
    (void)s._showPickupBottomSheet();
    QTest::qWait(20);
    QCOMPARE(SideSheetRoute::openSheets().size(), 1);
    QCOMPARE(pickupLabel(sheet, "pickup_title"), QStringLiteral("Pickup Confirmation"));
    QTEST(pickupLabel(sheet, "pickup_subtitle"), "subtitle");
    QTEST(pickupLabel(sheet, "scan_status_title"), "next");
    // No check-in time is set in either row, so the placeholder takes the place of the time.
    QCOMPARE(pickupLabel(sheet, "scan_status_check_in"), QStringLiteral("Check-in --:--"));
    QVERIFY(sheet->findChild<QWidget*>(card));
    QCOMPARE(pickupLabel(sheet, "pickup_instruction_text"), QStringLiteral("Ramp 3 only"));
    QCOMPARE(pickupLabel(sheet, "pickup_department_text"), QStringLiteral("HALL B"));
    QCOMPARE(pickupLabel(sheet, "pickup_code"), QStringLiteral("PKP4Q7"));
    QTEST(sheet->findChild<QuillonButton*>("pickup_scan_button")->options().label, "button");
    // The handed order has no section index and no vehicle sections, and without either the
    // section card is left out.
    QVERIFY(!sheet->findChild<QWidget*>("section_card"));
    // Closing clears the flag and saves the session.
    QTest::mouseClick(sheet->findChild<QuillonButton*>("pickup_close_button"), Qt::LeftButton);
    // Polled, because the flag is cleared and the session saved only after the sheet has finished
    // closing.
    QTRY_VERIFY(!s._isPickupSheetOpen);
    QTRY_VERIFY(PreferenceStore::instance().containsKey("quick_navigation_state"));
  }

  void codeSpinnerAndCopy() {
    StopsScreen screen(stopsOrder(7601, "PKP4Q7"));
    NavigationModalState& s = screen.state;
    (void)s._showPickupBottomSheet();
    QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
    QWidget* sheet = screen.window.findChild<QWidget*>("pickup_sheet");
    // The code was empty when the sheet opened: the spinner, no copy button.
    QVERIFY(sheet->findChild<QWidget*>("pickup_code_spinner"));
    QVERIFY(!sheet->findChild<QWidget*>("pickup_copy_code"));
    // The sheet has to be closed and its flag cleared first, because a call made while it is open
    // opens no second one.
    SideSheetRoute::openSheets().front()->closeWith(Json(nullptr));
    QTRY_VERIFY(!s._isPickupSheetOpen);

    // This message is shown in the place of the code like any other text. Any text that is not
    // empty replaces the spinner and brings the copy button.
    s._securityCode = QStringLiteral("Code not found");
    (void)s._showPickupBottomSheet();
    QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
    sheet = screen.window.findChild<QWidget*>("pickup_sheet");
    QCOMPARE(pickupLabel(sheet, "pickup_code"), QStringLiteral("Code not found"));
    auto* copy = sheet->findChild<QuillonTap*>("pickup_copy_code");
    QVERIFY(copy);
    // The label was built with the older text, so finding NEW123 on the clipboard shows that the
    // tap reads the state and not the label.
    s._securityCode = QStringLiteral("NEW123");  // read at the tap
    QTest::mouseClick(copy, Qt::LeftButton, {}, copy->rect().center());
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("NEW123"));
    QCOMPARE(TopNotification::latestMessageForTesting(), QStringLiteral("Sicherheitscode kopiert"));
  }

  // Free time of 15 minutes is 900 seconds. At 899 one second is left, and at 900 the card already
  // turns to charges. The warning covers the last 300 seconds: 600 elapsed leaves exactly 300 and
  // warns, 599 leaves 301 and does not. Past the limit the excess is shown, so 1500 gives +10m 0s.
  void waitingCardEdges_data() {
    QTest::addColumn<int>("freeMinutes");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<double>("charges");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("pill");
    QTest::newRow("14:59") << 15 << 899 << 0.0 << "Free Waiting" << "1s" << true << false;
    QTest::newRow("15:00") << 15 << 900 << 0.0 << "Waiting Charges" << "+0s" << false << false;
    QTest::newRow("10:00") << 15 << 600 << 0.0 << "Free Waiting" << "5m 0s" << true << false;
    QTest::newRow("9:59") << 15 << 599 << 0.0 << "Free Waiting" << "5m 1s" << false << false;
    QTest::newRow("charged") << 15 << 1500 << 4.17 << "Waiting Charges" << "+10m 0s" << false
                             << true;
    QTest::newRow("no free time") << 0 << 0 << 0.0 << "Waiting Charges" << "+0s" << false << false;
  }
  void waitingCardEdges() {
    QFETCH(int, freeMinutes);
    QFETCH(int, elapsed);
    QFETCH(double, charges);
    StopsScreen screen(stopsOrder(7601));
    NavigationModalState& s = screen.state;
    s._waitingFreeMinutes = freeMinutes;
    s._waitingElapsedSeconds = elapsed;
    // The charge is set by hand, so the pill is seen to depend on the amount: at 15:00 the title
    // already speaks of charges, but with 0.0 there is no pill.
    s._totalWaitingCharges = charges;
    // The card is built without a parent, so the test owns it and has to delete it.
    std::unique_ptr<QWidget> card(s._buildWaitingTimeCard(true));
    card->show();
    QTEST(pickupLabel(card.get(), "waiting_title"), "title");
    QTEST(pickupLabel(card.get(), "waiting_remaining"), "remaining");
    QTEST(pickupShown(card.get(), "waiting_warning"), "warning");
    QTEST(pickupShown(card.get(), "waiting_charge_pill"), "pill");
    // With no free time there is nothing to divide by, and the progress has to be a plain 0.0.
    if (freeMinutes == 0) QCOMPARE(navstops::waitingFigures(0, 0).progress, 0.0);
    // The card follows the counts once a second (here every 10 ms).
    s._cardRefreshIntervalMs = 10;
    // A second card is built after the interval was shortened. The count is then changed without
    // telling the card, so only its own refresh can bring the new text. In the first row 899 + 61
    // = 960 has to appear as 16m 0s.
    std::unique_ptr<QWidget> ticking(s._buildWaitingTimeCard(true));
    ticking->show();
    s._waitingElapsedSeconds = elapsed + 61;
    QTRY_COMPARE(pickupLabel(ticking.get(), "waiting_elapsed"),
                 NavigationModalState::_formatWaitingTime(elapsed + 61));
  }

  // A share is a width in percent, and chosen is the position of the marked block, or -1 for none.
  // The order is given as text so that a row can hold numbers, texts and broken JSON just as a
  // record might.
  void sections_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QList<int>>("shares");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("title");
    QTest::newRow("index only: three defaults")
        << R"({"section_index": 1})" << true << QList<int>{33, 34, 33} << 1 << "Middle";
    // Without shares two sections get 50 each. Index 5 lies beyond both, so no block is marked,
    // and the title counts from one: 5 + 1 gives Section 6.
    QTest::newRow("two without share, index text 5")
        << R"({"section_index": "5", "vehicle_sections": [{"name": "A"}, {"name": "B"}]})" << true
        << QList<int>{50, 50} << -1 << "Section 6";
    // The sections arrive as JSON inside a text. dump() does the escaping of the inner quotes,
    // which would be hard to read by hand.
    QTest::newRow("sections only: the first")
        << QString::fromStdString(
               Json{{"vehicle_sections",
                     R"([{"name": "Left", "percentage": 60}, {"name": "Right", "percentage": 40}])"}}
                   .dump())
        << true << QList<int>{60, 40} << 0 << "Left";
    // 1.0 is a real number and not an integer, so it is read as index 0. The section_name given in
    // the order wins over the name of the default section.
    QTest::newRow("real index counts as 0")
        << R"({"section_index": 1.0, "section_name": "Cooled"})" << true << QList<int>{33, 34, 33}
        << 0 << "Cooled";
    QTest::newRow("negative index chooses none")
        << R"({"section_index": -1})" << true << QList<int>{33, 34, 33} << -1 << "Section 0";
    // 12.5 is no whole number, so the default share of 50 is used. A share of 0 is raised to 1, so
    // the block keeps some width, and the entry 7 is dropped because it is no object.
    QTest::newRow("non-whole share is the default, tiny is 1")
        << R"({"vehicle_sections": [{"name": "A", "percentage": 12.5}, {"name": "B", "percentage": 0}, 7]})"
        << true << QList<int>{50, 1} << 0 << "A";
    QTest::newRow("broken text, no index") << "{\"vehicle_sections\": \"[x\"}" << false
                                           << QList<int>{} << -1 << "";
    // Unreadable sections alone hide the card, as in the row above. With an index the three
    // default sections stand in, and index 2 marks the last of them.
    QTest::newRow("broken text with index: defaults")
        << R"({"vehicle_sections": "nope", "section_index": 2})" << true << QList<int>{33, 34, 33}
        << 2 << "Back";
    QTest::newRow("nothing") << R"({"order_id": 1})" << false << QList<int>{} << -1 << "";
  }
  void sections() {
    QFETCH(QString, order);
    const Json record = Json::parse(order.toStdString());
    const navstops::SectionLayout layout = navstops::sectionLayout(record, QStringLiteral("Back"));
    QTEST(layout.shown, "shown");
    QList<int> shares;
    for (const navstops::SectionBlock& b : layout.blocks) shares << b.share;
    QFETCH(bool, shown);
    // For an order without a section card only the shown flag has a meaning, so the other columns
    // are not compared.
    if (!shown) return;
    QTEST(shares, "shares");
    QTEST(layout.chosen, "chosen");
    QTEST(layout.title, "title");
    StopsScreen screen(stopsOrder(7601));
    // The screen holds a plain order without sections, so what the card shows has to come from the
    // record passed in.
    std::unique_ptr<QWidget> card(screen.state._buildVehicleSectionCard(record, false));
    QVERIFY(card);
    QCOMPARE(pickupLabel(card.get(), "section_title"), layout.title);
    // The number follows the index of the order and not the marked block: index 5 shows 6 although
    // no block is marked.
    QCOMPARE(pickupLabel(card.get(), "section_number"), QString::number(layout.index + 1));
  }

  // The waiting text leaves out leading units that are zero but keeps later ones: 3600 is 1h 0m
  // 0s. The loading clock pads to two digits and adds hours from 3600 on. 3725 = 3600 + 2 x 60 + 5
  // gives 1h 2m 5s and 01:02:05.
  void timeFormats_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("loading");
    QTest::newRow("0") << 0 << "0s" << "00:00";
    QTest::newRow("45") << 45 << "45s" << "00:45";
    QTest::newRow("59") << 59 << "59s" << "00:59";
    QTest::newRow("125") << 125 << "2m 5s" << "02:05";
    QTest::newRow("3600") << 3600 << "1h 0m 0s" << "01:00:00";
    QTest::newRow("3725") << 3725 << "1h 2m 5s" << "01:02:05";
  }
  void timeFormats() {
    QFETCH(int, seconds);
    QTEST(NavigationModalState::_formatWaitingTime(seconds), "waiting");
    QTEST(navstops::formatLoadingClock(seconds), "loading");
    QCOMPARE(NavigationModalState::_formatClock(std::nullopt), QStringLiteral("--:--"));
    QCOMPARE(NavigationModalState::_formatClock(QDateTime(QDate(2026, 1, 2), QTime(14, 5))),
             QStringLiteral("14:05"));
  }

  // The row names become the names of the saved images, so they must be unique and fit for a file
  // name. An empty phase stands for the camera error sheet.
  void looks_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("elapsed");
    for (const bool dark : {false, true}) {
      const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
      QTest::newRow(qPrintable(theme + "_check_in")) << dark << "waiting" << 312;
      QTest::newRow(qPrintable(theme + "_past_free_time")) << dark << "waiting" << 1260;
      QTest::newRow(qPrintable(theme + "_check_out")) << dark << "loading" << 0;
      QTest::newRow(qPrintable(theme + "_camera_error")) << dark << "" << 0;
    }
  }
  // The sheets as a driver sees them, saved for a look; the code and the cards stand out.
  void looks() {
    QFETCH(bool, dark);
    QFETCH(QString, phase);
    QFETCH(int, elapsed);
    (void)AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    Json handed = stopsOrder(7601, "PKP4Q7");
    handed["loading_instruction"] = "Ramp 3 only. Keep the pallets upright.";
    handed["department"] = "hall b";
    handed["section_index"] = 1;
    handed["vehicle_sections"] = Json::array({Json{{"name", "Front"}, {"percentage", 30}},
                                              Json{{"name", "Middle"}, {"percentage", 40}},
                                              Json{{"name", "Back"}, {"percentage", 30}}});
    StopsScreen screen(handed, dark);
    NavigationModalState& s = screen.state;
    s._securityCode = QStringLiteral("PKP4Q7");
    s._waitingElapsedSeconds = elapsed;
    // The elapsed seconds were set by hand and not by a running timer, so the charge has to be
    // worked out from them before the sheet is built.
    s._calculateWaitingCharges();
    s._loadingElapsedSeconds = 754;
    s._sellerCheckInAt = QDateTime(QDate(2026, 3, 1), QTime(14, 5));
    if (phase.isEmpty()) {
      // A null controller stands for a camera that cannot be used, which leads to the error sheet.
      // The hook has to be in place before the scanner is asked for.
      s.hooks.makeScannerController = [](QObject*) { return nullptr; };
      (void)s._showQRCodeScanner();
    } else {
      s._scanPhase = phase;
      (void)s._showPickupBottomSheet();
    }
    QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
    QTest::qWait(50);
    const QImage shot = pickupShot(&screen.window, QString::fromLatin1(QTest::currentDataTag()));
    auto* content = screen.window.findChild<QWidget*>(phase.isEmpty() ? "camera_error_sheet"
                                                                         : "pickup_sheet");
    QVERIFY(content);
    // The image covers the whole window, so the position of the sheet is translated into window
    // coordinates before pixels are read.
    const QRect area(content->mapTo(&screen.window, QPoint(0, 0)), content->size());
    // Against the sheet's own ground: texts, cards and buttons leave ink on it.
    const QColor ground = shot.pixelColor(area.topLeft() + QPoint(4, 4));
    // The ground is read from a spot near the sheet's corner. Its lightness shows that the chosen
    // theme reached the sheet: above 128 for light, at most 128 for dark.
    QCOMPARE(ground.lightness() > 128, !dark);
    QVERIFY(inkShare(shot, area, ground) > 0.04);
    // The sheet scrolls its content: the lower part (code, section, buttons) as well.
    for (QWidget* up = content->parentWidget(); up; up = up->parentWidget()) {
      // The scroll area is some ancestor of the content, so the parents are walked upwards to the
      // nearest one. Its bar is moved to the end for a second image.
      if (auto* scroller = qobject_cast<QScrollArea*>(up)) {
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        (void)pickupShot(&screen.window, QString::fromLatin1(QTest::currentDataTag()) + "_lower");
        break;
      }
    }
    (void)AppSettings::instance().setSelectedTheme("Light");
  }

  // The tick has two legs, and each takes half of the progress. At 0.25 the first leg ends at (40,
  // 57.5), so the point a quarter along it is white and the one at 85 percent is not. At 0.75 the
  // first leg is whole and the second, from (50, 65) to (80, 35), is drawn to (65, 50).
  void checkmarkAtQuarterAndThreeQuarters() {
    CheckmarkPainter quarter(0.25);
    const QImage q = pickupPainted(quarter);
    // A spot above the tick, where nothing covers the colour of the disc.
    const QColor disc = q.pixelColor(50, 20);
    QCOMPARE(disc, QColor(0x4C, 0xAF, 0x50));
    // First leg (30,50)->(50,65): drawn to half its length.
    QVERIFY(pickupWhite(q, QPointF(35, 53.75)));
    QVERIFY(!pickupWhite(q, QPointF(47, 62.75)));
    QVERIFY(!pickupWhite(q, QPointF(72.5, 42.5)));
    CheckmarkPainter threeQuarters(0.75);
    const QImage t = pickupPainted(threeQuarters);
    QVERIFY(pickupWhite(t, QPointF(47, 62.75)));
    QVERIFY(pickupWhite(t, QPointF(57.5, 57.5)));   // second leg at a quarter
    QVERIFY(!pickupWhite(t, QPointF(72.5, 42.5)));  // and not at three quarters
    // A repaint is needed when the progress differs, and two painters with equal progress need
    // none.
    QVERIFY(threeQuarters.shouldRepaint(quarter));
    QVERIFY(!quarter.shouldRepaint(CheckmarkPainter(0.25)));
  }

  void triangleWithItsShadow() {
    NavSolidTrianglePainter amber(QColor(0xFF, 0xC1, 0x07));
    const QImage image = pickupPainted(amber, QSize(26, 26));
    QCOMPARE(image.pixelColor(13, 18), QColor(0xFF, 0xC1, 0x07));
    // The rounded corners leave the very corner to the soft shadow only.
    const QColor corner = image.pixelColor(0, 25);
    // The amber fill is opaque, with an alpha of 255, so an alpha below 200 shows that the fill
    // does not reach this corner.
    QVERIFY(corner.alpha() < 200);
    QVERIFY(image.pixelColor(2, 5).alpha() > 0);  // shadow beside the left edge
    // The colour alone decides on a repaint here: green against amber needs one, and the same
    // amber in a new painter does not.
    QVERIFY(NavSolidTrianglePainter(Qt::green).shouldRepaint(amber));
    QVERIFY(!NavSolidTrianglePainter(QColor(0xFF, 0xC1, 0x07)).shouldRepaint(amber));
  }

 private:
  std::unique_ptr<NavigationEnvironment> _env;
};

TELLUMO_TEST_MAIN(TestPickupSheet)
#include "test_pickup_sheet.moc"
