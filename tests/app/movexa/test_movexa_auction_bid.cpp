// The Map tab's road to a bid over the stand-in on loopback: the auction sheet and its ticker,
// the capacity check and section list, the price sheet, the bid as the stand-in received it,
// a refused bid, a split bid, and the sheets' looks in both themes.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_maps_page/auction_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/auction_sheet_parts.h"
#include "modules/movexa/pages/movexa_maps_page/capacity_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/movexa_maps_page.h"
#include "modules/movexa/pages/movexa_maps_page/price_sheet.h"
#include "modules/movexa/pages/movexa_maps_page/split_bid_sheet.h"
#include "movexa_test_support.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/theme/theme_context.h"
#include "shared/utils/clock.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_value_slider.h"
#include "tellumo/engine/json_text.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// Waits until each name in `which` has been the first argument of some recorded signal, in
// whatever order they came. Signals recorded before the call count too, because the spy is never
// cleared; to wait for a reload, a caller needs a new spy made before the action. False means the
// time ran out.
bool auctionBidWaitFor(QSignalSpy& spy, const QStringList& which, int timeoutMs = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    // Built anew on each round, since the spy may have grown while events were handled.
    QStringList seen;
    for (const QList<QVariant>& call : spy) seen << call.at(0).toString();
    bool all = true;
    for (const QString& name : which) all = all && seen.contains(name);
    if (all) return true;
    // Runs the event loop, without which neither network replies nor the awaited signals would
    // arrive.
    QTest::qWait(10);
  }
  return false;
}

// Gives a shown page whose five loads have reported, or null when they don't within the timeout.
// Tests check the pointer before using it, and the page is destroyed at the end of the test body,
// ahead of `cleanup`.
std::unique_ptr<app::MovexaMapsPage> auctionBidPage() {
  auto page = std::make_unique<app::MovexaMapsPage>();
  // Connected before the page is shown and before the event loop runs, so a load that finishes
  // early is not missed.
  QSignalSpy spy(page.get(), &app::MovexaMapsPage::loadFinished);
  page->resize(1400, 900);
  page->show();
  if (!auctionBidWaitFor(spy, {"orders", "acceptances", "auctions", "vehicles", "products"})) {
    return nullptr;
  }
  return page;
}

// Taps the auction's pill and waits for its sheet.
app::AuctionSheet* auctionBidOpen(app::MovexaMapsPage& page, const QString& id) {
  // Emitting the map's own signal replaces a mouse click at a pixel: for "8101" the marker is
  // `auction_8101`.
  emit page.mapView()->markerTapped(QStringLiteral("auction_") + id);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 15000) {
    // Whichever auction sheet is on top is returned, even one opened earlier. A test that opens a
    // second auction must first close the first sheet and wait until it is gone.
    if (auto* sheet = topSheet<app::AuctionSheet>()) return sheet;
    QTest::qWait(10);
  }
  return nullptr;
}

// Types `keys` into an amount field as the driver would, after clearing it.
void auctionBidType(app::PriceInputField* field, const QString& keys) {
  QLineEdit* edit = field->editor();
  // On failure this leaves only the helper. The test is marked as failed, but its body goes on
  // with the next line.
  QVERIFY(edit);
  edit->setFocus();
  // Selecting the whole text makes one Backspace enough to empty the field. With empty `keys` the
  // field is left cleared, which the price sheet test uses to reach a price of 0.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, keys);
}

// The result points into `auctions`, so it holds only while that array lives unchanged; a reload
// calls for a new search. Ids are compared as JSON values, so the text "8101" would not match the
// number 8101. Null when nothing matches.
const Json* auctionBidFind(const Json& auctions, qint64 id) {
  for (const Json& auction : auctions) {
    if (auction.value("id", Json()) == Json(id)) return &auction;
  }
  return nullptr;
}

// The texts under `root` that are not shown whole: cut lines, and labels narrower or lower than
// their text needs.
QStringList auctionBidCutTexts(QWidget* root) {
  QStringList cut;
  for (const auto* line : root->findChildren<app::QuillonTextLine*>()) {
    // A cut line shows a text different from its full one. Hidden lines are passed over, as they
    // may never have been laid out.
    if (line->isVisible() && line->shownText() != line->text()) cut << line->text();
  }
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    const QRect box = label->contentsRect();
    // A wrapping label has to have the height its text takes at the present width; a label on one
    // line has to have the width.
    const bool fits = label->wordWrap()
                          ? label->heightForWidth(box.width()) <= box.height()
                          : label->fontMetrics().horizontalAdvance(label->text()) <= box.width();
    if (!fits) cut << label->text();
  }
  return cut;
}

// The texts a sheet shows: its labels and text lines.
QStringList auctionBidTexts(QWidget* sheet) {
  // Hidden widgets are included, unlike in `auctionBidCutTexts`: this answers which words a sheet
  // holds, not whether they can be read.
  QStringList texts;
  for (const QLabel* label : sheet->findChildren<QLabel*>()) texts << label->text();
  for (const auto* line : sheet->findChildren<app::QuillonTextLine*>()) texts << line->text();
  return texts;
}

// From the auction sheet to the price sheet: Show Route, Select Route, the capacity sheet's
// primary button.
app::PriceInputModal* auctionBidToPriceSheet(app::MovexaMapsPage& page, app::AuctionSheet* sheet) {
  // A null sheet is accepted, so the result of `auctionBidOpen` can be passed straight in.
  // Whichever step fails, the caller gets null and checks once.
  if (!sheet || !sheet->showRouteButton()) return nullptr;
  click(sheet->showRouteButton());
  // Visibility is tested besides existence, because the button object can be there while hidden,
  // as it is after a bid.
  if (!QTest::qWaitFor([&] { return page.selectRouteButton() && page.selectRouteButton()->isVisible(); },
                       20000)) {
    return nullptr;
  }
  click(page.selectRouteButton());
  if (!QTest::qWaitFor([] { return topSheet<app::CapacitySheet>() != nullptr; }, 15000)) return nullptr;
  // For auction 8101 this button reads "Proceed Anyway", since the order is too large for the
  // chosen section. The road to the price is open all the same.
  click(topSheet<app::CapacitySheet>()->primaryButton());
  if (!QTest::qWaitFor([] { return topSheet<app::PriceInputModal>() != nullptr; }, 5000)) return nullptr;
  return topSheet<app::PriceInputModal>();
}

}  // namespace

// Each test gets its own `DriverEnvironment`, built in `init` and torn down in `cleanup`, so a bid
// placed in one test is not there in the next. The tests drive the page through its buttons and
// signals, then read back the sheets, the banner and the reloaded auctions.
class TestMovexaAuctionBid final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;

 private slots:
  // Sign-in and positions have to be ready before a test builds its page, which begins to load
  // with them. The accepted orders are static and so shared between pages; they are emptied to
  // keep one test's orders out of the next.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    _env->queuePositions();
    app::MovexaMapsPage::setTimingForTesting(60000, 0);
    app::MovexaMapsPage::acceptedOrders() = Json::array();
  }
  // Qt Test calls this after a failed test too, so a clock set by a test or the changed timing
  // cannot leak onward. The environment goes last, when the test's page is already gone.
  void cleanup() {
    app::Clock::reset();
    app::MovexaMapsPage::setTimingForTesting(0, -1);
    _env.reset();
  }

  void auctionSheetShowsTheAuction() {
    auto page = auctionBidPage();
    QVERIFY(page);
    app::AuctionSheet* sheet = auctionBidOpen(*page, "8101");
    QVERIFY(sheet);
    QCOMPARE(sheet->titleText(), QStringLiteral("Auction"));
    QVERIFY(sheet->isLive());
    // The time left shrinks while the test runs, so only the minutes' letter is checked and not
    // the whole text.
    QVERIFY(sheet->countdownText().contains(QLatin1Char('m')));
    QCOMPARE(sheet->bidsText(), QStringLiteral("2 bids"));
    QCOMPARE(sheet->summaryValue("qty"), QStringLiteral("1.2 t"));
    QCOMPARE(sheet->summaryValue("valueLabel"), QStringLiteral("$640.00"));
    // The stand-in's road from Amsterdam to Rotterdam.
    QCOMPARE(sheet->summaryValue("dist"), QStringLiteral("74.7 km"));
    QCOMPARE(sheet->summaryValue("cleaning"), QStringLiteral("No"));
    QCOMPARE(sheet->matchBadge(), QString::fromUtf8("✓ Match"));
    const QStringList rows = sheet->rowTexts();
    QVERIFY2(rows.contains("Required Vehicle: Refrigerated"), qPrintable(rows.join(" | ")));
    QVERIFY(rows.contains("Your matching vehicles"));
    QVERIFY(rows.contains("Pickup: Haarlemmerweg 10, Amsterdam"));
    QVERIFY(rows.contains("Delivery: Coolsingel 40"));
    QVERIFY(rows.contains("Items: Gouda cheese wheels"));
    QVERIFY(sheet->showRouteButton());
  }

  void auctionSheetOfLooseRecords() {
    auto page = auctionBidPage();
    QVERIFY(page);
    // The delivery address arrives as JSON text; the cleaning flag is 1 on 8111.
    app::AuctionSheet* sheet = auctionBidOpen(*page, "8110");
    QVERIFY(sheet);
    QVERIFY(sheet->rowTexts().contains("Delivery: Prinsengracht 263"));
    QCOMPARE(sheet->summaryValue("dist"), QStringLiteral("2.1 km"));
    // An auction without bids shows an empty text and not "0 bids".
    QCOMPARE(sheet->bidsText(), QString());
    // Without closing and waiting, the next `auctionBidOpen` would find this sheet still on top
    // and return it for the wrong auction.
    app::QuillonBottomSheetScope::of(sheet)->closeSheet();
    QTRY_COMPARE(openSheetCount(), 0);
    sheet = auctionBidOpen(*page, "8111");
    QVERIFY(sheet);
    QCOMPARE(sheet->summaryValue("cleaning"), QStringLiteral("Yes"));
    QCOMPARE(sheet->summaryValue("qty"), QStringLiteral("8 pallets"));
    app::QuillonBottomSheetScope::of(sheet)->closeSheet();
    QTRY_COMPARE(openSheetCount(), 0);
    // No positions at all: no distance.
    sheet = auctionBidOpen(*page, "8113");
    QVERIFY(sheet);
    QCOMPARE(sheet->summaryValue("dist"), QStringLiteral("--"));
    QCOMPARE(sheet->summaryValue("qty"), QStringLiteral("0 t"));
  }

  void auctionSheetWithoutMatchOrRoute() {
    // Two vehicles, neither a grain hopper; the driver's own bid replaces the route.
    app::AuctionSheetData data;
    // The record is built to be awkward: its end lies in the past, its cleaning price is 0 and
    // vehicle 999 is not in the list below. The checks further down rely on each of these.
    data.auction = tellumo::parseJsonValue(R"({"id":1,"end_time":"2020-01-01T00:00:00Z",
        "my_bid":{"bid_amount":80.0,"cleaning_certificate_price":0,"status":"accepted",
                  "vehicle_id":999}})");
    data.vehicles = tellumo::parseJsonValue(R"([{"id":1,"vehicle_make":"Ford","vehicle_model":"Transit"},
                                             {"id":2,"vehicle_make":"Vespa","vehicle_model":"GTS"}])");
    data.requiredWagonType = "grain";
    data.pickupAddress = "Somewhere";
    app::AuctionSheet sheet(data);
    // As wide as the sheet's content in the program's window.
    sheet.resize(340, 900);
    sheet.show();
    QCOMPARE(sheet.matchBadge(), QStringLiteral("No Match"));
    // The (2) at the end is the number of vehicles in the list.
    QVERIFY2(sheet.rowTexts().contains(
                 "None of your vehicles match the required type for this order. (2)"),
             qPrintable(sheet.rowTexts().join(" | ")));
    // The warning is shown whole, over as many lines as it needs, inside its card.
    app::MatchingVehiclesCard* warning = nullptr;
    // The card is picked out by its C++ type from all child widgets. If there were several, the
    // last would be kept.
    for (QWidget* w : sheet.findChildren<QWidget*>()) {
      if (auto* card = dynamic_cast<app::MatchingVehiclesCard*>(w)) warning = card;
    }
    QVERIFY(warning);
    // The width is first known once the layout has run, and the measurements below depend on it.
    QTRY_VERIFY(warning->width() > 0 && warning->width() <= 340);
    // Measures the title wrapped at the width of its own rectangle, so the result changes with the
    // card's layout and has to be taken anew on each try.
    const auto needed = [warning] {
      return QFontMetricsF(warning->titleFont())
          .boundingRect(warning->titleRect(), Qt::TextWordWrap, warning->title());
    };
    // Two nested checks: the wrapped text lies inside the title's rectangle, and that rectangle
    // inside the card. The lower limit on the height keeps a text squeezed into too little room
    // from passing.
    const auto shownWhole = [&] {
      const QRectF title = warning->titleRect();
      return needed().height() > 22 && title.contains(needed()) &&
             QRectF(warning->rect()).contains(title);
    };
    QTRY_VERIFY(shownWhole());
    const QRectF title = warning->titleRect();
    QVERIFY2(shownWhole(),
             qPrintable(QStringLiteral("%1 x %2 in %3 x %4 of %5")
                            .arg(needed().width()).arg(needed().height())
                            .arg(title.width()).arg(title.height()).arg(warning->height())));
    QVERIFY(!sheet.showRouteButton());
    QVERIFY(sheet.rowTexts().contains("Your Bid: ACCEPTED"));
    QVERIFY(sheet.rowTexts().contains("Bid Amount: $80.00"));
    // No cleaning price, no known vehicle, no submission time: no rows for them.
    for (const QString& row : sheet.rowTexts()) {
      QVERIFY(!row.startsWith("Cleaning Certificate") && !row.startsWith("Vehicle:") &&
              !row.startsWith("Submitted"));
    }
    // Ended before it opened: the ticker stops in the first build.
    QCOMPARE(sheet.titleText(), QStringLiteral("Ended"));
    QVERIFY(!sheet.tickerActive());
    // A record with an order id and no end time is treated as a plain order: it has no countdown,
    // is not live, and its zero bids are not mentioned.
    app::AuctionSheetData order;
    order.auction = tellumo::parseJsonValue(R"({"order_id":5,"total_bids":0})");
    app::AuctionSheet orderSheet(order);
    QCOMPARE(orderSheet.titleText(), QStringLiteral("Order"));
    QCOMPARE(orderSheet.countdownText(), QString());
    QCOMPARE(orderSheet.bidsText(), QString());
    QVERIFY(!orderSheet.isLive());
  }

  void tickerEndsTheAuction() {
    // Set before the page loads, so the sheet counts from the same time that `advance` moves
    // later. `cleanup` puts the real clock back.
    app::Clock::setNow(QDateTime::currentDateTime());
    auto page = auctionBidPage();
    QVERIFY(page);
    app::AuctionSheet* sheet = auctionBidOpen(*page, "8110");
    QVERIFY(sheet);
    QVERIFY(sheet->isLive());
    QVERIFY(sheet->tickerActive());
    const QString before = sheet->countdownText();
    app::Clock::advance(5000);
    // Called directly, so the test need not wait for the timer to fire.
    sheet->tick();
    QVERIFY(sheet->countdownText() != before);
    // Together with the 5 seconds above, 41 minutes carry the clock past the end of auction 8110.
    // The next tick has to change the title, the countdown and the live state together and stop
    // the ticker.
    app::Clock::advance(41 * 60 * 1000);
    sheet->tick();
    QCOMPARE(sheet->titleText(), QStringLiteral("Ended"));
    QCOMPARE(sheet->countdownText(), QStringLiteral("Expired"));
    QVERIFY(!sheet->isLive());
    QVERIFY(!sheet->tickerActive());
    // Without an own bid the route stays offered after the end.
    QVERIFY(sheet->showRouteButton());
  }

  void capacityAndSections() {
    (void)app::AppSettings::instance().setMovexaWeightUnit("Kilograms");
    auto page = auctionBidPage();
    QVERIFY(page);
    app::AuctionSheet* sheet = auctionBidOpen(*page, "8101");
    QVERIFY(sheet);
    click(sheet->showRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(page->selectRouteButton() && page->selectRouteButton()->isVisible(), 20000);
    click(page->selectRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::CapacitySheet>(), 15000);
    // 1.2 t against 40 % of the Sprinter's 1200 kg.
    app::CapacitySheet* capacity = topSheet<app::CapacitySheet>();
    // Nobody has picked a vehicle or section yet: the page proposes vehicle 71 and its first
    // section by itself.
    QCOMPARE(page->selectedVehicleId(), std::optional<qint64>(71));
    QCOMPARE(capacity->subtitle(), QStringLiteral("Front compartment (40%)"));
    QCOMPARE(capacity->orderText(), QStringLiteral("1200 kg"));
    // 40 % of 1200 kg is 480 kg. The order's 1200 kg are therefore 720 kg too many and fill 1200 /
    // 480 = 250 % of the section.
    QCOMPARE(capacity->sectionText(), QStringLiteral("480 kg"));
    QCOMPARE(capacity->verdict(), QString::fromUtf8("✗ Order does not fit in this section"));
    QCOMPARE(capacity->differenceText(), QStringLiteral("720 kg over capacity"));
    QCOMPARE(capacity->fillText(), QStringLiteral("250%"));
    // The verdict is a warning and not a bar: the button stays usable under another label.
    QCOMPARE(capacity->primaryButton()->options().label, QStringLiteral("Proceed Anyway"));
    QCOMPARE(capacity->conversionText(),
             QString::fromUtf8("Auto-converted: 1.2 t → 1200 kg  ·  480 kg → 480 kg"));
    // 14.5 × 0.4 is not exactly 5.8 in binary: two decimals.
    QCOMPARE(capacity->otherText(), QString::fromUtf8("5.80 m³ in this section"));
    QVERIFY2(auctionBidCutTexts(capacity).isEmpty(),
             qPrintable(auctionBidCutTexts(capacity).join(" | ")));
    click(capacity->sectionButton());
    QTRY_VERIFY(topSheet<app::SectionListSheet>());
    auto* list = topSheet<app::SectionListSheet>();
    QCOMPARE(list->rows().size(), 3);
    // The rows count from 0, so this is the third section, the one later expected as index 2.
    click(list->rows().at(2));
    // The choice brings up a new capacity sheet. Comparing with the former pointer keeps the test
    // from reading the old sheet while it is still closing.
    QTRY_VERIFY(topSheet<app::CapacitySheet>() && topSheet<app::CapacitySheet>() != capacity);
    capacity = topSheet<app::CapacitySheet>();
    QCOMPARE(page->selectedSectionIndex(), std::optional<int>(2));
    QCOMPARE(capacity->subtitle(), QStringLiteral("Rear compartment (25%)"));
    // 25 % of the same 1200 kg.
    QCOMPARE(capacity->sectionText(), QStringLiteral("300 kg"));
  }

  void capacityInPoundsAndCubicFeet() {
    (void)app::AppSettings::instance().setMovexaWeightUnit("Pounds");
    auto page = auctionBidPage();
    QVERIFY(page);
    // 12 m³ of beverages: only the Transit carries them, a half of its 240 ft³.
    auto* sheet = auctionBidOpen(*page, "8112");
    QVERIFY(sheet);
    click(sheet->showRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(page->selectRouteButton() && page->selectRouteButton()->isVisible(), 20000);
    click(page->selectRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::CapacitySheet>(), 15000);
    app::CapacitySheet* capacity = topSheet<app::CapacitySheet>();
    // The choice falls on vehicle 72 here, so it follows the order's needs and is not simply the
    // first vehicle.
    QCOMPARE(page->selectedVehicleId(), std::optional<qint64>(72));
    // The sections came as JSON text.
    QCOMPARE(capacity->subtitle(), QStringLiteral("Cab side (50%)"));
    // 12 m³ × 35.3147 is 423.78 ft³. Against half of 240 ft³, which is 120, that is 303.78 over
    // and 423.78 / 120 = 353 % full.
    QCOMPARE(capacity->orderText(), QString::fromUtf8("423.78 ft³"));
    QCOMPARE(capacity->sectionText(), QString::fromUtf8("120 ft³"));
    QCOMPARE(capacity->verdict(), QString::fromUtf8("✗ Order does not fit in this section"));
    QCOMPARE(capacity->fillText(), QStringLiteral("353%"));
    QCOMPARE(capacity->differenceText(), QString::fromUtf8("303.78 ft³ over capacity"));
    // The order is measured by volume, so the section's weight is the secondary figure. In
    // `capacityAndSections` it is the other way round.
    QCOMPARE(capacity->otherText(), QStringLiteral("1250 lb in this section"));
    QVERIFY2(auctionBidCutTexts(capacity).isEmpty(),
             qPrintable(auctionBidCutTexts(capacity).join(" | ")));
  }

  // The Map tab in the frame's German: each sheet on the way to the bid speaks it too.
  void bidSheetsInTheDriversLanguage() {
    // The window owns the localization scope and, through the layout, the page, so both go when it
    // leaves the test. This is why the page is a plain pointer here, unlike in the other tests.
    QWidget window;
    new app::LocalizationScope(&window, app::AppLocalizations(app::Locale("de", "DE")));
    auto* page = new app::MovexaMapsPage;
    // Made before the window is shown, as in `auctionBidPage`, which cannot be used because the
    // page must sit under the German scope.
    QSignalSpy spy(page, &app::MovexaMapsPage::loadFinished);
    (new QVBoxLayout(&window))->addWidget(page);
    window.resize(1400, 900);
    window.show();
    QVERIFY(auctionBidWaitFor(spy, {"orders", "acceptances", "auctions", "vehicles", "products"}));
    app::AuctionSheet* auction = auctionBidOpen(*page, "8101");
    QVERIFY(auction && auction->showRouteButton());
    QCOMPARE(auction->showRouteButton()->options().label, QStringLiteral("Route anzeigen"));
    click(auction->showRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(page->selectRouteButton() && page->selectRouteButton()->isVisible(),
                             20000);
    click(page->selectRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::CapacitySheet>(), 15000);
    auto* capacity = topSheet<app::CapacitySheet>();
    // The sheet's texts are joined into the failure message, so a missing translation shows what
    // stood there instead.
    QVERIFY2(auctionBidTexts(capacity).contains(QString::fromUtf8("Kapazität bestätigen")),
             qPrintable(auctionBidTexts(capacity).join(" | ")));
    click(capacity->sectionButton());
    QTRY_VERIFY(topSheet<app::SectionListSheet>());
    auto* sections = topSheet<app::SectionListSheet>();
    QVERIFY2(auctionBidTexts(sections).contains(QString::fromUtf8("Abschnitt auswählen")),
             qPrintable(auctionBidTexts(sections).join(" | ")));
    click(sections->rows().front());
    QTRY_VERIFY(topSheet<app::CapacitySheet>());
    click(topSheet<app::CapacitySheet>()->primaryButton());
    QTRY_VERIFY(topSheet<app::PriceInputModal>());
    auto* price = topSheet<app::PriceInputModal>();
    QVERIFY2(auctionBidTexts(price).contains(QString::fromUtf8("Legen Sie Ihren Preis fest")),
             qPrintable(auctionBidTexts(price).join(" | ")));
    // The bid is not sent. The sheet is closed and awaited so that none is left open when the
    // window is destroyed.
    app::QuillonBottomSheetScope::of(price)->closeSheet();
    QTRY_COMPARE(openSheetCount(), 0);
  }

  void bidAsTheStandInReceivedIt() {
    auto page = auctionBidPage();
    QVERIFY(page);
    app::PriceInputModal* price = auctionBidToPriceSheet(*page, auctionBidOpen(*page, "8101"));
    QVERIFY(price);
    // Amounts are kept as whole cents: 100 is the starting price of 1.00.
    QCOMPARE(price->priceCents(), 100);
    QCOMPARE(price->priceField()->text(), QStringLiteral("1.00"));
    // Digits fill the amount from the right, as cents: 12345 becomes 123.45, with no decimal point
    // typed.
    auctionBidType(price->priceField(), "12345");
    QCOMPARE(price->priceField()->text(), QStringLiteral("123.45"));
    QCOMPARE(price->priceCents(), 12345);
    click(price->perDistanceButton());
    QCOMPARE(price->priceMode(), QStringLiteral("per_km"));
    QCOMPARE(price->suffixText(), QStringLiteral("/km"));
    // Changing the mode alters what the price means, not the number entered.
    QCOMPARE(price->priceCents(), 12345);
    // 123.45 a kilometre over the preview's 74.737 km from pickup to delivery.
    QCOMPARE(price->totalText(), QStringLiteral("Total: $9,226.28"));
    // Both spies are made before the click. `loads` is new so that the page's first load of the
    // auctions cannot pass for the reload after the bid.
    QSignalSpy finished(page.get(), &app::MovexaMapsPage::bidFinished);
    QSignalSpy loads(page.get(), &app::MovexaMapsPage::loadFinished);
    click(price->submitButton());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("Bid of $123.45 submitted!"), 5000);
    QCOMPARE(page->priceMode(), QStringLiteral("per_km"));
    QVERIFY(!page->selectRouteButton()->isVisible());
    // The reload brings the bid back as the stand-in kept it: every member of its type.
    QVERIFY(auctionBidWaitFor(loads, {"auctions"}));
    const Json* auction = auctionBidFind(page->auctions(), 8101);
    QVERIFY(auction);
    const Json bid = auction->value("my_bid", Json());
    QVERIFY2(bid.is_object(), auction->dump().c_str());
    // Compared as dumped text, so the amount must be a JSON number with exactly these digits; a
    // string would come with quotes around it.
    QCOMPARE(QString::fromStdString(bid["bid_amount"].dump()), QStringLiteral("123.45"));
    QCOMPARE(bid["price_mode"], Json("per_km"));
    // This auction asks for no cleaning, so the price for it is null and not 0.
    QVERIFY(bid["cleaning_certificate_price"].is_null());
    QCOMPARE(bid["vehicle_id"], Json(71));
    QCOMPARE(bid["section_index"], Json(0));
    QCOMPARE(bid["section_name"], Json("Front compartment"));
    // The two bids shown at the start and this one.
    QCOMPARE(auction->value("total_bids", 0), 3);
    // The sheet now shows the own bid instead of the route.
    QTest::qWait(100);
    app::AuctionSheet* again = auctionBidOpen(*page, "8101");
    QVERIFY(again);
    QVERIFY(!again->showRouteButton());
    QVERIFY(again->rowTexts().contains("Bid Amount: $123.45"));
    QVERIFY(again->rowTexts().contains("Section: Front compartment"));
    QVERIFY(again->rowTexts().contains("Vehicle: Mercedes-Benz Sprinter 316 CDI"));
    QVERIFY(again->rowTexts().contains("Your Bid: PENDING"));
  }

  void bidInEurosIsSentInDollars() {
    (void)app::AppSettings::instance().setMovexaCurrency("Euro");
    auto page = auctionBidPage();
    QVERIFY(page);
    app::PriceInputModal* price = auctionBidToPriceSheet(*page, auctionBidOpen(*page, "8101"));
    QVERIFY(price);
    // 9200 is in cents of the currency shown, so 92.00 euros.
    auctionBidType(price->priceField(), "9200");
    // The sheet shows what was typed, in euros.
    QCOMPARE(price->sliderLabel(), QString::fromUtf8("€92.00"));
    QSignalSpy finished(page.get(), &app::MovexaMapsPage::bidFinished);
    QSignalSpy loads(page.get(), &app::MovexaMapsPage::loadFinished);
    click(price->submitButton());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QString::fromUtf8("Bid of €92.00 submitted!"), 5000);
    QVERIFY(auctionBidWaitFor(loads, {"auctions"}));
    const Json* auction = auctionBidFind(page->auctions(), 8101);
    QVERIFY(auction);
    // The bid is stored in dollars: 92.00 euros come out as 100.0, which means 0.92 euros to the
    // dollar. Without the conversion 92.0 would stand here.
    QCOMPARE(QString::fromStdString(auction->value("my_bid", Json::object())["bid_amount"].dump()),
             QStringLiteral("100.0"));
  }

  void refusedBidKeepsTheRoute() {
    auto page = auctionBidPage();
    QVERIFY(page);
    app::PriceInputModal* price = auctionBidToPriceSheet(*page, auctionBidOpen(*page, "8101"));
    QVERIFY(price);
    // Another driver's id: the stand-in refuses the bid.
    app::PreferenceStore::instance().setString("user_id", "2002");
    QSignalSpy finished(page.get(), &app::MovexaMapsPage::bidFinished);
    click(price->submitButton());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    // A refused bid still emits `bidFinished`, with false as its first argument, so whoever waits
    // for the signal is not left hanging.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(),
                              QStringLiteral("Failed to submit bid. Please try again."), 5000);
    // The route and the choices behind it stay, so the driver can try again without starting from
    // the pill. After an accepted bid this button is hidden.
    QVERIFY(page->selectRouteButton()->isVisible());
    // Without a stored driver id nothing is sent, and it reads the same.
    app::PreferenceStore::instance().remove("user_id");
    click(page->selectRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::CapacitySheet>(), 15000);
    click(topSheet<app::CapacitySheet>()->primaryButton());
    QTRY_VERIFY(topSheet<app::PriceInputModal>());
    click(topSheet<app::PriceInputModal>()->submitButton());
    // The same spy counts on from the refused bid, so the second result is at index 1. The signal
    // comes even though no request went out.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 15000);
    QCOMPARE(finished.at(1).at(0).toBool(), false);
  }

  void splitBidShowsTheRest() {
    auto page = auctionBidPage();
    QVERIFY(page);
    app::PriceInputModal* price = auctionBidToPriceSheet(*page, auctionBidOpen(*page, "8110"));
    QVERIFY(price);
    // Made before the bid is sent, so the reload that follows it is caught even if it ends before
    // the split sheet is checked.
    QSignalSpy loads(page.get(), &app::MovexaMapsPage::loadFinished);
    click(price->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::SplitBidSheet>(), 15000);
    const app::SplitBidSheet* split = topSheet<app::SplitBidSheet>();
    QCOMPARE(split->info().title, QStringLiteral("New auction #8188"));
    QCOMPARE(split->info().detail, QString::fromUtf8("150 kg · Available for other drivers"));
    // The price was left untouched, so the bid is the starting 1.00.
    QCOMPARE(split->messageText(), QString::fromUtf8("🎯 Bid of $1.00 submitted for your portion."));
    // The rest of the order is up for other drivers.
    QVERIFY(auctionBidWaitFor(loads, {"auctions"}));
    const Json* rest = auctionBidFind(page->auctions(), 8188);
    QVERIFY(rest);
    QCOMPARE(rest->value("total_quantity", 0), 150);
  }

  // The price sheet alone in a bare window, without page or sign-in steps: its results arrive
  // through `onSubmit` and are collected in `submitted`.
  void priceSheetChecksItsEntry() {
    QWidget host;
    host.resize(1000, 800);
    host.show();
    std::vector<std::tuple<qint64, qint64, QString>> submitted;
    app::PriceInputOptions options;
    options.pickupToDeliveryKm = 10;
    options.requiresCleaningCertificate = true;
    options.initialPriceMode = "per_km";
    options.onSubmit = [&submitted](qint64 p, qint64 c, QString m) { submitted.emplace_back(p, c, m); };
    (void)app::QuillonBottomSheet::show(new app::PriceInputModal(options), &host);
    QTRY_VERIFY(topSheet<app::PriceInputModal>());
    auto* sheet = topSheet<app::PriceInputModal>();
    // Per kilometre the price starts at one cent, while the total mode in
    // `bidAsTheStandInReceivedIt` starts at 1.00.
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("0.01"));
    QCOMPARE(sheet->suffixText(), QStringLiteral("/km"));
    QCOMPARE(sheet->rangeTexts(), (QStringList{"$1.00", "$500.00"}));
    // A tenth digit is dropped.
    auctionBidType(sheet->priceField(), "1234567890");
    // Nine digits remain, 123456789 cents.
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("1,234,567.89"));
    auctionBidType(sheet->priceField(), "");
    QCOMPARE(sheet->priceCents(), 0);
    // A price of 0 is refused with a banner, and the sheet stays open for another entry.
    sheet->submit();
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(), QStringLiteral("Please enter a delivery price"), 5000);
    auctionBidType(sheet->priceField(), "250");
    // 250 is 2.50 a kilometre, and over the 10 km given in the options that makes 25.00.
    QCOMPARE(sheet->totalText(), QStringLiteral("Total: $25.00"));
    sheet->submit();
    QTRY_COMPARE_WITH_TIMEOUT(bannerText(),
                              QStringLiteral("Please enter a cleaning certificate price"), 5000);
    // Neither refused attempt reached the callback.
    QVERIFY(submitted.empty());
    auctionBidType(sheet->cleaningField(), "2500");
    QCOMPARE(sheet->cleaningField()->text(), QStringLiteral("25.00"));
    // The slider moves the price and rewrites the field.
    sheet->slider()->options().onChanged(40);
    // The slider works in whole currency units: 40 becomes 4000 cents.
    QCOMPARE(sheet->priceField()->text(), QStringLiteral("40.00"));
    // The price survives the change of mode, while the range grows to $30,000.00 and the line with
    // the total goes empty, as the price now is the total.
    click(sheet->totalButton());
    QCOMPARE(sheet->rangeTexts(), (QStringList{"$1.00", "$30,000.00"}));
    QCOMPARE(sheet->totalText(), QString());
    sheet->submit();
    // The one valid attempt is reported once, with both amounts in cents and the mode, and then
    // the sheet closes.
    QCOMPARE(submitted.size(), 1u);
    QCOMPARE(submitted[0], std::make_tuple(qint64(4000), qint64(2500), QStringLiteral("total")));
    QTRY_COMPARE(openSheetCount(), 0);
  }

  // One row per theme; the theme's name also goes into the picture files, so the two runs don't
  // overwrite each other.
  void looks_data() {
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
  }
  void looks() {
    QFETCH(bool, dark);
    (void)app::AppSettings::instance().setSelectedTheme(dark ? "Dark" : "Light");
    const QString folder = qEnvironmentVariable("TELLUMO_BUILD_DIR") + "/screenshots/movexa";
    // Creates missing parent folders as well. Saving an image into an absent folder returns false,
    // and the checks on `save` below would fail.
    QDir().mkpath(folder);
    const QString theme = dark ? "dark" : "light";
    auto page = auctionBidPage();
    QVERIFY(page);
    // The page is the root view, in the theme's colours as the program's root sets them.
    QPalette palette;
    for (auto role : {QPalette::Window, QPalette::Base}) {
      palette.setColor(role, dark ? Qt::black : Qt::white);
    }
    for (auto role : {QPalette::WindowText, QPalette::Text}) {
      palette.setColor(role, dark ? Qt::white : Qt::black);
    }
    // Applied before the first sheet is opened, so the sheets are built over a page already in the
    // right colours.
    app::ThemeContext::applyRootTheme(page.get(), palette, page->font(), 1.0);
    app::AuctionSheet* sheet = auctionBidOpen(*page, "8101");
    QVERIFY(sheet);
    // Gives the opening sheet time to settle; a picture taken at once could show it halfway.
    QTest::qWait(300);
    QVERIFY(page->window()->grab().toImage().save(folder + "/auction_sheet_" + theme + ".png"));
    click(sheet->showRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(page->selectRouteButton() && page->selectRouteButton()->isVisible(), 20000);
    click(page->selectRouteButton());
    QTRY_VERIFY_WITH_TIMEOUT(topSheet<app::CapacitySheet>(), 15000);
    QTest::qWait(300);
    QVERIFY(page->window()->grab().toImage().save(folder + "/capacity_sheet_" + theme + ".png"));
    click(topSheet<app::CapacitySheet>()->primaryButton());
    QTRY_VERIFY(topSheet<app::PriceInputModal>());
    app::PriceInputModal* price = topSheet<app::PriceInputModal>();
    // Selects the distance mode, so below one mode button is checked in its selected colour and
    // the other in its unselected one.
    click(price->perDistanceButton());
    // The mode buttons and Submit settle on their own grounds in either theme, never the
    // kit's black or white default.
    const auto ground = [&](app::QuillonButton* button) {
      // Reads one pixel near the left edge at half height, away from the label in the middle. The
      // image is in device pixels, so the point is scaled by the ratio. The mask drops the alpha
      // byte, leaving a value that can be compared with 0xRRGGBB.
      const QImage shot = button->grab().toImage();
      return shot.pixelColor(QPoint(8, button->height() / 2) * shot.devicePixelRatio()).rgb() &
             0xFFFFFFu;
    };
    // The retry takes a new picture each time, so a colour still fading in gets time to arrive.
    QTRY_COMPARE_WITH_TIMEOUT(ground(price->perDistanceButton()), 0x6366F1u, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ground(price->totalButton()), dark ? 0x2C2C2Eu : 0xF2F2F7u, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ground(price->submitButton()), 0x34C759u, 20000);
    // The slider at rest (the price under the range's minimum): its track shows on the sheet,
    // and its 500 steps leave the room around the track free instead of a band of ticks.
    app::QuillonValueSlider* slider = price->slider();
    // Taken once: the points compared below come from the same picture.
    const QImage sheetShot = page->window()->grab().toImage();
    const QPoint origin = slider->mapTo(page->window(), QPoint());
    // `share` runs from 0 to 1 along the track, between the insets at both ends, and `dy` is the
    // distance from the track's line, 42 pixels below the slider's top. For a slider of width w,
    // 0.6 lies at the inset plus 0.6 × (w − 2 insets).
    const auto at = [&](double share, int dy) {
      const double x = app::QuillonValueSliderFrame::kInset +
                       share * (slider->width() - 2 * app::QuillonValueSliderFrame::kInset);
      return sheetShot.pixelColor((origin + QPoint(int(x), 42 + dy)) * sheetShot.devicePixelRatio())
          .rgb();
    };
    // Sixteen pixels above the track serves as the reference for the sheet's own colour, so the
    // check needs no fixed value and works in both themes.
    const QRgb sheetGround = at(0.6, -16);
    QVERIFY2(at(0.6, 0) != sheetGround, "the track does not show");
    // Seven pixels above the line is beside the track but close enough to meet tick marks, so it
    // has to equal the sheet's colour.
    QCOMPARE(at(0.6, -7), sheetGround);
    QVERIFY(page->window()->grab().toImage().save(folder + "/price_sheet_" + theme + ".png"));
  }
};

TELLUMO_TEST_MAIN(TestMovexaAuctionBid)
#include "test_movexa_auction_bid.moc"
