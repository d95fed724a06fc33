// The instruction card: guidance texts at their edge values in both units, the split into
// distance and instruction, the glyph, and the arrived-button rule after the frame.
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/navigation_modal/route_geometry.h"
#include "navigation_test_support.h"
#include "shared/widgets/quillon_icons.h"

using namespace tellumo::app;
using tellumo::Json;

namespace {

// Metres in one degree of latitude on a sphere of radius 6371 km: 6371000 * pi / 180 is about
// 111195, so 500 m is about 0.0045 degrees.
constexpr double kMetresPerDegree = 6371000.0 * 3.14159265358979323846 / 180;
const LatLng kHere{52.3731, 4.8922};

// Only the latitude changes, so no cosine is needed and a row can give its distance in plain
// metres.
LatLng north(double metres) { return {kHere.latitude + metres / kMetresPerDegree, kHere.longitude}; }

// A driver on the way in `phase`, the stop `stopMetres` north, one route point `stepMetres`
// north and the given instructions.
void guiding(NavigationModalState& state, NavigationPhase phase, double stopMetres,
             double stepMetres, QStringList instructions) {
  // Pickup and delivery get the same point, so a row's stop distance holds whichever of the two
  // the phase picks. A test that needs them apart overwrites one after this call.
  state._currentLocation = kHere;
  state._navigationStarted = true;
  state._currentPhase = phase;
  state._pickupLocation = north(stopMetres);
  state._deliveryLocation = north(stopMetres);
  state._routePoints = {north(stepMetres)};
  state._routeInstructions = std::move(instructions);
}

}  // namespace

// Makes the enum known to Qt's meta-type system, which QTest uses to store and fetch the
// NavigationPhase columns below. The macro has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(NavigationPhase)

class TestNavigationInstruction final : public QObject {
  Q_OBJECT

  std::unique_ptr<tellumo::test::NavigationEnvironment> _env;

 private slots:
  // Each case: a signed-in driver with metric units.
  void init() { _env = std::make_unique<tellumo::test::NavigationEnvironment>(); }
  // QtTest runs init and cleanup around each data row too, so rows that set no unit, such as the
  // glyph rows, can count on a new environment.
  void cleanup() { _env.reset(); }

  // One state is walked through the stop texts and most fields stay set from step to step, so the
  // sequence also pins which field wins when several apply at once.
  void stateTexts() {
    NavigationModalState state;
    QCOMPARE(state._getCurrentInstruction(), QStringLiteral("Waiting for GPS location..."));
    state._currentLocation = kHere;
    // Position and pickup are the same point, yet the text asks for Go!: before the start,
    // standing at the stop does not read as an arrival.
    state._pickupLocation = kHere;
    QCOMPARE(state._getCurrentInstruction(), QStringLiteral("Tap \"Go!\" to start navigation"));
    // Navigation has not started yet, so this also shows that a route being loaded outranks the
    // Go! text.
    state._isLoadingRoute = true;
    QCOMPARE(state._getCurrentInstruction(), QStringLiteral("Calculating route..."));
    state._isLoadingRoute = false;
    state._navigationStarted = true;
    // The driver still stands 0 m from the pickup; a running wait outranks the arrival text there.
    state._waitingStartTime = QDateTime::currentDateTime();
    QCOMPARE(state._getCurrentInstruction(), QStringLiteral("Operator must scan QR code"));
    state._scanPhase = QStringLiteral("loading");
    QCOMPARE(state._getCurrentInstruction(),
             QStringLiteral("Loading/unloading in progress – 2nd QR scan pending"));
    // The scan phase stays "loading", so the phase alone turns the wording from the operator's
    // scan to the buyer's.
    state._currentPhase = NavigationPhase::toDelivery;
    QCOMPARE(state._getCurrentInstruction(), QStringLiteral("Waiting for buyer scan to complete"));
    state._scanPhase = QStringLiteral("waiting");
    QCOMPARE(state._getCurrentInstruction(), QStringLiteral("Buyer must scan QR code"));
    // A run's delivery phase outside a run counts as a pickup stop.
    state._currentPhase = NavigationPhase::multiOrderDeliveries;
    QCOMPARE(state._getCurrentInstruction(), QStringLiteral("Operator must scan QR code"));
    // The waiting time is cleared first, so that the scanner flag decides the next text.
    state._waitingStartTime.reset();
    state._showScanner = true;
    QCOMPARE(state._getCurrentInstruction(), QStringLiteral("Waiting for QR Code scan…"));
    state._scanStatusMessage = QStringLiteral("✅ Code accepted");
    QCOMPARE(state._getCurrentInstruction(), QStringLiteral("✅ Code accepted"));
  }

  // The stop is 3000 m away in each row, too far for an arrival text, so the result depends on the
  // route point, the unit and the instruction. The route point may lie beyond the stop.
  void guidanceTexts_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("stop");
    QTest::addColumn<double>("step");
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<QString>("text");
    // The route's own "In 500 m: " is cut and the live distance put in its place: 1262 m is 1.262
    // km and reads 1.3 km.
    QTest::addRow("km, prefix replaced") << "Kilometers" << 3000.0 << 1262.0 << "In 500 m: Turn left"
                                         << "In 1.3 km: Turn left";
    QTest::addRow("m") << "Kilometers" << 3000.0 << 610.0 << "In 500 m: Turn left"
                       << "In 610m: Turn left";
    // 610 * 3.28084 is 2001.3, which reads 2001ft. Here m and ft follow the number without a
    // space, km and mi with one.
    QTest::addRow("ft") << "Miles" << 3000.0 << 610.0 << "In 500 m: Turn left"
                        << "In 2001ft: Turn left";
    QTest::addRow("mi") << "Miles" << 3000.0 << 4000.0 << "Keep right" << "In 2.5 mi: Keep right";
    QTest::addRow("150 km") << "Kilometers" << 3000.0 << 150000.0 << "Keep right"
                            << "Continue for 150 km: Keep right";
    // 150000 / 1609.344 is 93.2. At this length the decimal is dropped and the prefix changes from
    // "In" to "Continue for".
    QTest::addRow("93 mi") << "Miles" << 3000.0 << 150000.0 << "Keep right"
                           << "Continue for 93 mi: Keep right";
    QTest::addRow("30 km reads 20 km") << "Kilometers" << 3000.0 << 30000.0 << "Keep right"
                                       << "In 20.0 km: Keep right";
    // Nothing follows the colon, so cutting the prefix would leave an empty instruction; the whole
    // text stays behind the live distance.
    QTest::addRow("colon last: nothing cut") << "Kilometers" << 3000.0 << 610.0 << "In 5 m:"
                                             << "In 610m: In 5 m:";
    // A colon alone does not mark a prefix: "Note" is no distance, so it stays part of the
    // instruction.
    QTest::addRow("no distance prefix kept") << "Kilometers" << 3000.0 << 610.0
                                             << "Note: ferry" << "In 610m: Note: ferry";
  }
  void guidanceTexts() {
    QFETCH(QString, unit);
    QFETCH(double, stop);
    QFETCH(double, step);
    QFETCH(QString, instruction);
    QFETCH(QString, text);
    _env->setDistanceUnit(unit);
    NavigationModalState state;
    guiding(state, NavigationPhase::toDelivery, stop, step, {instruction});
    QCOMPARE(state._getCurrentInstruction(), text);
  }

  void towardsAndArrivedTexts_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<NavigationPhase>("phase");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<double>("stop");
    QTest::addColumn<QString>("text");
    QTest::addRow("towards delivery") << "Kilometers" << NavigationPhase::toDelivery << false
                                      << 2345.0 << "Continue towards Delivery Location for 2.3 km";
    QTest::addRow("towards pickup, m") << "Kilometers" << NavigationPhase::atPickup << false
                                       << 500.0 << "Continue towards Pickup Location for 500m";
    // 500 * 3.28084 is 1640.4. Unlike in the guidance texts, ft has a space before it here, while
    // m has none.
    QTest::addRow("towards, ft") << "Miles" << NavigationPhase::toPickup << false << 500.0
                                 << "Continue towards Pickup Location for 1640 ft";
    QTest::addRow("towards, mi") << "Miles" << NavigationPhase::toDelivery << false << 2345.0
                                 << "Continue towards Delivery Location for 1.5 mi";
    QTest::addRow("towards, 150 km") << "Kilometers" << NavigationPhase::toDelivery << false
                                     << 150000.0
                                     << "Continue towards Delivery Location for 150 km";
    // Without the run flag this phase names neither pickup nor delivery, so the text falls back to
    // "destination".
    QTest::addRow("run phase outside a run") << "Kilometers" << NavigationPhase::multiOrderPickups
                                             << false << 500.0
                                             << "Continue towards destination for 500m";
    QTest::addRow("completed") << "Kilometers" << NavigationPhase::completed << false << 500.0
                               << "Continue towards destination for 500m";
    // In these rows 40 m and 99 m count as arrived and 500 m does not; they pin the limit no
    // closer than that.
    QTest::addRow("arrived at pickup") << "Kilometers" << NavigationPhase::toPickup << false << 40.0
                                       << "Arrived at pickup location";
    QTest::addRow("arrived at 2nd of 3 pickups") << "Kilometers"
                                                 << NavigationPhase::multiOrderPickups << true
                                                 << 40.0 << "Arrived at pickup location 2/3";
    QTest::addRow("arrived at delivery") << "Kilometers" << NavigationPhase::toDelivery << false
                                         << 99.0 << "Arrived at delivery location";
    QTest::addRow("arrived, completed") << "Kilometers" << NavigationPhase::completed << false
                                        << 40.0 << "You have arrived at your destination";
  }
  void towardsAndArrivedTexts() {
    QFETCH(QString, unit);
    QFETCH(NavigationPhase, phase);
    QFETCH(bool, multi);
    QFETCH(double, stop);
    QFETCH(QString, text);
    _env->setDistanceUnit(unit);
    NavigationModalState state;
    // The empty instruction list is what leads to the towards and arrival texts. The route point
    // at 600 m shows in none of the expected distances, which follow the stop.
    guiding(state, phase, stop, 600, {});
    if (multi) {
      state._isMultiOrderMode = true;
      // Index 1 is the entry 40 m away, and the text counts from one: index 1 of three entries
      // reads 2/3.
      state._pickupLocations = {north(5000), north(stop), north(9000)};
      state._currentPickupIndex = 1;
      // Has to come after guiding(), which put this point 40 m away. At 7000 m it cannot be what
      // gives the arrival, so the list entry must be.
      state._pickupLocation = north(7000);
    }
    QCOMPARE(state._getCurrentInstruction(), text);
  }

  void parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("instruction");
    QTest::addRow("in km") << "In 1.2 km: Turn left onto Main Street" << "1.2 km"
                           << "Turn left onto Main Street";
    // The split is at the first colon, so a colon inside the instruction survives.
    QTest::addRow("in m, first colon") << "In 600m: Note: ferry" << "600m" << "Note: ferry";
    QTest::addRow("continue for") << "Continue for 150 km: Keep right" << "150 km" << "Keep right";
    // In a towards text the distance comes last, after " for ", and the part before it becomes the
    // instruction.
    QTest::addRow("towards") << "Continue towards Delivery Location for 350m" << "350m"
                             << "Continue towards Delivery Location";
    QTest::addRow("towards, first for") << "Continue towards Pickup for real for 2.0 km"
                                        << "real for 2.0 km" << "Continue towards Pickup";
    // Without a distance pattern the first part is empty and the text comes back whole.
    QTest::addRow("stop text") << "Operator must scan QR code" << "" << "Operator must scan QR code";
    QTest::addRow("go text") << "Tap \"Go!\" to start navigation" << ""
                             << "Tap \"Go!\" to start navigation";
    QTest::addRow("case matters") << "in 5 km: x" << "" << "in 5 km: x";
  }
  void parse() {
    QFETCH(QString, text);
    QFETCH(QString, distance);
    QFETCH(QString, instruction);
    // Called on the class, so the split needs no state; the distance comes first in the pair, the
    // instruction second.
    const auto [d, i] = NavigationModalState::_parseInstructionDistance(text);
    QCOMPARE(d, distance);
    QCOMPARE(i, instruction);
  }

  void glyphs_data() {
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<NavigationPhase>("phase");
    // The glyph is kept as an int, so the table needs no meta-type for QuillonGlyph and a failure
    // prints a number.
    QTest::addColumn<int>("glyph");
    QTest::addRow("turn word before continue") << "Continue, then turn right"
                                               << NavigationPhase::toDelivery
                                               << int(QuillonGlyph::TurnRight);
    QTest::addRow("roundabout before exit") << "Exit the roundabout" << NavigationPhase::toDelivery
                                            << int(QuillonGlyph::Roundabout);
    QTest::addRow("links in a street name") << "Turn right into Linkstraat"
                                            << NavigationPhase::toDelivery
                                            << int(QuillonGlyph::TurnLeft);
    QTest::addRow("German right") << "Rechts abbiegen" << NavigationPhase::toDelivery
                                  << int(QuillonGlyph::TurnRight);
    QTest::addRow("merge") << "Merge onto the main road" << NavigationPhase::toDelivery
                           << int(QuillonGlyph::StraightArrow);
    QTest::addRow("exit") << "Take the exit" << NavigationPhase::toDelivery
                          << int(QuillonGlyph::ExitSquare);
    QTest::addRow("Ausfahrt") << "Ausfahrt 12" << NavigationPhase::toDelivery
                              << int(QuillonGlyph::ExitSquare);
    QTest::addRow("arrived") << "You have arrived" << NavigationPhase::toDelivery
                             << int(QuillonGlyph::NavigationArrow);
    // "Keep going" holds no word that picks a glyph, so the phase does: a bag towards the pickup,
    // a house for a run's delivery and the north arrow at the pickup.
    QTest::addRow("no word, to pickup") << "Keep going" << NavigationPhase::toPickup
                                        << int(QuillonGlyph::BagFilled);
    QTest::addRow("no word, run delivery") << "Keep going" << NavigationPhase::multiOrderDeliveries
                                           << int(QuillonGlyph::HouseFilled);
    QTest::addRow("no word, at pickup") << "Keep going" << NavigationPhase::atPickup
                                        << int(QuillonGlyph::NorthArrowFilled);
  }
  void glyphs() {
    QFETCH(QString, instruction);
    QFETCH(NavigationPhase, phase);
    QFETCH(int, glyph);
    NavigationModalState state;
    guiding(state, phase, 3000, 610, {instruction});
    // The flag has to go with the run phase, because outside a run that phase counts as a pickup
    // stop.
    state._isMultiOrderMode = phase == NavigationPhase::multiOrderDeliveries;
    // Makes sure the row is in guidance, so that the glyph is not one for a stop or loading text.
    QVERIFY(state._getCurrentInstruction().startsWith(u"In 610m: "));
    QCOMPARE(int(state._getNavigationIcon()), glyph);
  }

  void arrivedButtonRule() {
    NavigationModalState state;
    // 4900 m here and 5100 m further down lie on either side of the pickup limit.
    guiding(state, NavigationPhase::toPickup, 4900, 600, {"a"});
    (void)state._getCurrentInstruction();
    // Never during the build: only after the frame.
    QVERIFY(!state._showArrivedButton);
    // Building the text only queues the change; polling turns the event loop so that it can run.
    QTRY_VERIFY_WITH_TIMEOUT(state._showArrivedButton, 20000);
    // 5.1 km from the pickup: a shown button is taken away.
    state._pickupLocation = north(5100);
    (void)state._getCurrentInstruction();
    QTRY_VERIFY_WITH_TIMEOUT(!state._showArrivedButton, 20000);
    // In a delivery phase at any distance.
    state._currentPhase = NavigationPhase::toDelivery;
    // 80 km is far past the pickup limit, so the button can only come from the phase.
    state._deliveryLocation = north(80000);
    (void)state._getCurrentInstruction();
    QTRY_VERIFY_WITH_TIMEOUT(state._showArrivedButton, 20000);
    // While the security code shows, the rule never turns it on.
    state._showArrivedButton = false;
    // Phase and position would still turn the button on, so this flag alone keeps it off.
    state._showSecurityCode = true;
    (void)state._getCurrentInstruction();
    // Something that must not happen cannot be polled for; the wait gives a queued change time to
    // run first.
    QTest::qWait(100);
    QVERIFY(!state._showArrivedButton);
    // Without a position the rule does not run.
    state._showSecurityCode = false;
    // The phase is still toDelivery and the code is hidden again, so only the missing position
    // holds the rule back.
    state._currentLocation.reset();
    (void)state._getCurrentInstruction();
    QTest::qWait(100);
    QVERIFY(!state._showArrivedButton);
  }

  void arrivedButtonAfterDisposeDoesNothing() {
    NavigationModalState state;
    // At 300 m in a delivery phase the rule would show the button, so its absence at the end is
    // due to dispose().
    guiding(state, NavigationPhase::toDelivery, 300, 600, {"a"});
    (void)state._getCurrentInstruction();
    // Has to come before the event loop turns, while the change is still queued. The state lives
    // on until the method ends, so the last check reads a live object.
    state.dispose();
    QTest::qWait(100);
    QVERIFY(!state._showArrivedButton);
  }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included in the same
// file, as the next line does.
TELLUMO_TEST_MAIN(TestNavigationInstruction)
#include "test_navigation_instruction.moc"
