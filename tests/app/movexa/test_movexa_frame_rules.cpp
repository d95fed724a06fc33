// The driver frame's rules: the sidebar, the swipe requests, the user card and avatar, image
// URLs, the shared notifiers and the AI order suggestions (gates, scoring, texts, pad, bodies).
#include <QtTest>
#include "support/test_main.h"

#include "modules/movexa/pages/movexa_main_page/ai_suggestion_rules.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_main_page/profile_rules.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/geo_distance.h"

using namespace tellumo::app;
using tellumo::Json;

// Checks the rule functions and small value types behind the driver frame with plain inputs and
// expected results, creating no widget and sending no request. Where a rule has bounds or several
// input shapes, a slot ending in _data fills a table and its namesake runs once per row, fetching
// the inputs and comparing the result with the expected columns. An absent optional result is
// written as -1 in the tables that expect a number. The tests build their own values, apart from
// notifiersAreProcessWide, which touches the shared notifiers and so depends on their first values
// and puts back what it changes.
class TestMovexaFrameRules final : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs these slots in the order they are declared, and finds a table by its name: the
  // slot's own name plus _data. Renaming one without the other leaves the test without its rows.
  void navItemsInTabOrder();
  void sidebarGestures_data();
  void sidebarGestures();
  void swipeRequests_data();
  void swipeRequests();
  void userCardAndAvatar();
  void imageReferences_data();
  void imageReferences();
  void notifiersInformOnlyOnChange();
  void notifiersAreProcessWide();
  void driverListMatching();
  void spacingOnASetClock_data();
  void spacingOnASetClock();
  void expectedLocationFailures_data();
  void expectedLocationFailures();
  void distanceOnTheMeanSphere();
  void pointsAtTheirBounds_data();
  void pointsAtTheirBounds();
  void bestOpportunity();
  void opportunitiesQuery();
  void sheetTexts_data();
  void sheetTexts();
  void suggestionIcons_data();
  void suggestionIcons();
  void bidPad();
  void auctionLookup_data();
  void auctionLookup();
  void requestBodies();
};

void TestMovexaFrameRules::navItemsInTabOrder() {
  const QList<NavItem> items = movexaNavItems(AppLocalizations::english());
  // The position in this list is the tab index, so the count has to agree with the constant and
  // the labels below have to come in exactly this order. A failed QCOMPARE leaves the function, so
  // items[0] is read only from a filled list.
  QCOMPARE(items.size(), kMovexaTabCount);
  QStringList labels;
  for (const NavItem& item : items) {
    labels << item.label;
    QVERIFY(item.icon != item.activeIcon);
  }
  QCOMPARE(labels, QStringList({"Home", "Maps", "Orders", "Messages", "Account"}));
  QCOMPARE(items[0].activeIcon, QuillonGlyph::HouseFilled);
}

// Steps: "d<dx>" drag, "e" release, "t" tap.
void TestMovexaFrameRules::sidebarGestures_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<double>("width");
  QTest::addColumn<bool>("collapsed");
  QTest::addColumn<double>("before");
  // The drag distances are added to the starting width of 260: 260 - 140 = 120. That is narrow but
  // not collapsed, and a plain drag leaves the remembered width at 260.
  QTest::addRow("release at 120 stays, narrow")
      << QStringList{"d-140", "e"} << 120.0 << false << 260.0;
  // The tap stores the width it finds, 120, before it goes down to 72. Storing it afterwards would
  // remember 72 and the next tap could not open the sidebar again.
  QTest::addRow("then a tap collapses and remembers 120")
      << QStringList{"d-140", "e", "t"} << 72.0 << true << 120.0;
  QTest::addRow("and the next tap restores it")
      << QStringList{"d-140", "e", "t", "t"} << 120.0 << false << 120.0;
  // 260 - 160 = 100 is too narrow to keep, so the release snaps to 72. The remembered width stays
  // 260 and does not become 100, which is why a tap after the snap opens to the full 260.
  QTest::addRow("release at 100 snaps to 72") << QStringList{"d-160", "e"} << 72.0 << true << 260.0;
  QTest::addRow("a tap after the snap restores 260")
      << QStringList{"d-160", "e", "t"} << 260.0 << false << 260.0;
  // Width is clamped to 72 through 360 while dragging, with no release needed: 260 - 900 would be
  // negative and stops at 72, 260 + 900 stops at 360.
  QTest::addRow("the lower bound") << QStringList{"d-900"} << 72.0 << true << 260.0;
  QTest::addRow("the upper bound") << QStringList{"d900"} << 360.0 << false << 260.0;
  // The collapsed flag follows the width already during the drag, and its bound is inclusive: 260
  // - 178 = 82 counts as collapsed, 260 - 177 = 83 does not. The width itself is not snapped until
  // the release.
  QTest::addRow("collapsed at 82 during a drag") << QStringList{"d-178"} << 82.0 << true << 260.0;
  QTest::addRow("not at 83") << QStringList{"d-177"} << 83.0 << false << 260.0;
  // 260 - 150 = 110 is the bound for the snap on release and belongs to the widths that are kept.
  QTest::addRow("110 is kept on release") << QStringList{"d-150", "e"} << 110.0 << false << 260.0;
}

void TestMovexaFrameRules::sidebarGestures() {
  QFETCH(QStringList, steps);
  SidebarGeometry g;
  for (const QString& step : steps) {
    // Cutting off the leading letter leaves a signed number, so "d-140" drags by -140. The
    // geometry is new for every row, while the steps within a row build on each other.
    if (step.startsWith('d')) g.dragBy(step.mid(1).toDouble());
    if (step == "e") g.endDrag();
    if (step == "t") g.tap();
  }
  QTEST(g.width, "width");
  QTEST(g.collapsed, "collapsed");
  QTEST(g.widthBeforeCollapse, "before");
  // The wide layout begins strictly above 140, so a width of exactly 140 still counts as narrow.
  QCOMPARE(g.wide(), g.width > 140);
}

void TestMovexaFrameRules::swipeRequests_data() {
  QTest::addColumn<int>("current");
  QTest::addColumn<int>("direction");
  QTest::addColumn<int>("target");  // -1: nothing
  QTest::addRow("back from Maps") << 1 << -1 << 0;
  // Only the sign of the request matters: 3 moves one tab on from Maps, to 2, not three tabs.
  QTest::addRow("any positive goes on") << 1 << 3 << 2;
  QTest::addRow("zero") << 1 << 0 << -1;
  QTest::addRow("another tab") << 2 << -1 << -1;
  QTest::addRow("home") << 0 << 1 << -1;
}

void TestMovexaFrameRules::swipeRequests() {
  QFETCH(int, current);
  QFETCH(int, direction);
  QFETCH(int, target);
  const std::optional<int> got = mapsSwipeTarget(current, direction);
  // -1 can stand for "no move" because a real target is a tab index and never negative.
  QCOMPARE(got.value_or(-1), target);
}

void TestMovexaFrameRules::userCardAndAvatar() {
  const QString driver = QStringLiteral("Driver");
  // The title falls through in steps: the profile's username with an @, then the stored name, then
  // the given word. A profile without a username is treated like no profile, and an empty stored
  // name like a missing one.
  QCOMPARE(userCardTitle(Json{{"username", "jonas"}}, QString("Jonas B"), driver),
           QString("@jonas"));
  QCOMPARE(userCardTitle(Json{{"email", "x"}}, QString("Jonas B"), driver), QString("Jonas B"));
  QCOMPARE(userCardTitle(std::nullopt, QString(), driver), driver);
  QCOMPARE(userCardTitle(std::nullopt, std::nullopt, driver), driver);
  QCOMPARE(avatarLetter(QString("jonas")), QString("J"));
  QCOMPARE(avatarLetter(QString()), QString("D"));
  QCOMPARE(avatarLetter(std::nullopt), QString("D"));
}

void TestMovexaFrameRules::imageReferences_data() {
  QTest::addColumn<QString>("reference");
  QTest::addColumn<int>("source");
  QTest::addColumn<QString>("url");
  const int letter = int(AvatarSource::Letter);
  const int data = int(AvatarSource::DataUri);
  const int url = int(AvatarSource::Url);
  QTest::addRow("empty") << "" << letter << "";
  // The URL column is filled even for references that are not loaded by URL, and shows that the
  // URL function simply puts the host in front of them. A caller therefore has to ask
  // avatarSourceOf first and use the URL only for the Url kind.
  QTest::addRow("svg text") << "<svg xmlns='x'/>" << letter << "http://b/<svg xmlns='x'/>";
  QTest::addRow("data uri") << "data:image/png;base64,AAAA" << data
                            << "http://b/data:image/png;base64,AAAA";
  QTest::addRow("https") << "https://cdn.example/a.png" << url << "https://cdn.example/a.png";
  QTest::addRow("http") << "http://cdn.example/a.png" << url << "http://cdn.example/a.png";
  QTest::addRow("leading slash") << "/uploads/a.png" << url << "http://b/uploads/a.png";
  // A relative reference gets the slash that is missing between host and path, so it ends up in
  // the same form as the one with a leading slash.
  QTest::addRow("relative") << "uploads/a.png" << url << "http://b/uploads/a.png";
}

void TestMovexaFrameRules::imageReferences() {
  QFETCH(QString, reference);
  QFETCH(int, source);
  QFETCH(QString, url);
  QCOMPARE(int(avatarSourceOf(reference)), source);
  QCOMPARE(movexaImageUrl(reference, "http://b"), url);
  // The payload starts after the last comma, not the first, so "a,b," is dropped as well. It comes
  // back as the base64 text itself, still to be decoded.
  QCOMPARE(avatarDataPayload("data:image/png;base64,a,b,QUJD"), QByteArray("QUJD"));
}

void TestMovexaFrameRules::notifiersInformOnlyOnChange() {
  ValueNotifier<int> counter(0);
  QList<int> seen;
  const int a = counter.addListener([&] { seen << counter.value(); });
  int second = 0;
  // A listener that removes itself runs once; the others go on.
  int b = 0;
  // The listener needs its own id to remove itself, but the id exists only once addListener has
  // returned. So b is declared beforehand and captured by reference, and holds the right id by the
  // time the first change calls the listener.
  b = counter.addListener([&] {
    ++second;
    counter.removeListener(b);
  });
  counter.setValue(0);
  QVERIFY(seen.isEmpty());
  counter.setValue(2);
  counter.setValue(2);
  counter.setValue(-1);
  // Four calls produce two notices: 0 equals the starting value and the second 2 equals the first,
  // so only 2 and -1 arrive.
  QCOMPARE(seen, QList<int>({2, -1}));
  QCOMPARE(second, 1);
  counter.removeListener(a);
  counter.setValue(5);
  QCOMPARE(seen.size(), 2);

  ValueNotifier<std::optional<Json>> order(std::nullopt);
  int calls = 0;
  order.addListener([&] { ++calls; });
  order.setValue(std::nullopt);
  QCOMPARE(calls, 0);
  order.setValue(Json{{"order_id", 1}});
  // A separately built object with the same content counts as unchanged, so the comparison is by
  // value and listeners are not called again.
  order.setValue(Json{{"order_id", 1}});
  QCOMPARE(calls, 1);

  // A listener whose context is gone is skipped.
  auto* context = new QObject();
  ValueNotifier<bool> flag(false);
  int contextCalls = 0;
  flag.addListener([&] { ++contextCalls; }, context);
  delete context;
  flag.setValue(true);
  QCOMPARE(contextCalls, 0);
  QCOMPARE(flag.listenerCount(), 0);
}

void TestMovexaFrameRules::notifiersAreProcessWide() {
  // Comparing addresses shows that each accessor returns the same object on every call, and that
  // two accessors do not share one.
  QCOMPARE(&hideDockNotifier(), &hideDockNotifier());
  QVERIFY(&hideDockNotifier() != &bottomSheetOpenNotifier());
  QCOMPARE(mapsBottomSwipeDirectionNotifier().value(), 0);
  QCOMPARE(activeOrderNotifier().value(), std::optional<Json>());
  navigationModalOpenNotifier().setValue(true);
  QVERIFY(navigationModalOpenNotifier().value());
  // The notifier outlives this test, so the flag is put back for whatever runs later in the same
  // process.
  navigationModalOpenNotifier().setValue(false);
}

void TestMovexaFrameRules::driverListMatching() {
  const Json body = Json::parse(R"({"success":true,"data":[
      {"email":"a@x.example","username":"alpha"},{"email":"Driver@Tellumo.Example","username":"demo.driver"}]})");
  const std::optional<Json> list = driverListOf(body);
  QVERIFY(list);
  const Json* match = driverEntryByEmail(*list, "driver@tellumo.example");
  QVERIFY(match);
  QCOMPARE((*match)["username"], Json("demo.driver"));
  QVERIFY(mayAdoptDriverEntry(*match, QString("demo.driver")));
  QVERIFY(!mayAdoptDriverEntry(*match, QString("alpha")));
  // Two empty names are equal but identify nobody, so equality alone does not permit adopting an
  // entry.
  QVERIFY(!mayAdoptDriverEntry(Json{{"username", ""}}, QString("")));
  QVERIFY(!mayAdoptDriverEntry(*match, std::nullopt));
  QVERIFY(!driverEntryByEmail(*list, "nobody@x.example"));
  QCOMPARE(driverListOf(Json::parse(R"({"users":[{"email":"u"}]})"))->size(), 1u);
  // No list in the body gives an empty list, while a data member that is not a list gives no value
  // at all. Callers can tell "no drivers" from "not understood".
  QCOMPARE(driverListOf(Json::parse(R"({"success":true})"))->size(), 0u);
  QVERIFY(!driverListOf(Json::parse(R"({"data":{"email":"u"}})")));
}

void TestMovexaFrameRules::spacingOnASetClock_data() {
  QTest::addColumn<int>("elapsedMs");
  QTest::addColumn<bool>("runs");
  QTest::addRow("0 s") << 0 << false;
  QTest::addRow("89.9 s") << 89900 << false;
  // The bound is inclusive: at exactly 90,000 ms the check runs, at 89,900 ms it does not.
  QTest::addRow("90 s") << 90000 << true;
  QTest::addRow("1800 s") << 1800000 << true;
}

void TestMovexaFrameRules::spacingOnASetClock() {
  QFETCH(int, elapsedMs);
  QFETCH(bool, runs);
  const QDateTime last(QDate(2025, 3, 1), QTime(10, 0));
  QCOMPARE(ai::spacingAllowsCheck(last, last.addMSecs(elapsedMs)), runs);
  // Without an earlier check there is nothing to keep a distance from, so the first one may run at
  // once.
  QVERIFY(ai::spacingAllowsCheck(std::nullopt, last));
}

void TestMovexaFrameRules::expectedLocationFailures_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("expected");
  QTest::addRow("service") << "Location service disabled: the position source was closed" << true;
  QTest::addRow("permission") << "User denied permissions to access the device's location." << true;
  QTest::addRow("apple") << "Error Domain=kCLErrorDomain Code=1" << true;
  QTest::addRow("timeout") << "No position within 8000 ms" << false;
}

// The decision rests on the message text alone, so rewording a message where it is produced can
// change the outcome here. A timeout is deliberately not among the expected failures.
void TestMovexaFrameRules::expectedLocationFailures() {
  QFETCH(QString, text);
  QTEST(ai::isExpectedAiLocationFailure(text), "expected");
}

void TestMovexaFrameRules::distanceOnTheMeanSphere() {
  // One degree of latitude on a sphere of 6,371 km.
  QVERIFY(qAbs(ai::calcDistanceMeters(0, 0, 1, 0) - 111194.93) < 0.1);
  // QCOMPARE on doubles is relative, so against 0.0 it accepts only zero. A rounding residue or a
  // NaN for two equal points would fail.
  QCOMPARE(ai::calcDistanceMeters(52.37, 4.89, 52.37, 4.89), 0.0);
}

void TestMovexaFrameRules::pointsAtTheirBounds_data() {
  QTest::addColumn<double>("pickup");
  QTest::addColumn<double>("trip");
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("points");
  QTest::addRow("best") << 1999.0 << 5001.0 << 101.0 << 200;
  // From here on one input sits on its bound while the other two earn nothing (pickup 9000 m, trip
  // 0, value 0), so the total is that input's share. A value exactly on a bound gets the lower
  // share, as 2000 m shows against the 1999 m of the first row.
  QTest::addRow("2000 m pickup gives 50") << 2000.0 << 0.0 << 0.0 << 50;
  QTest::addRow("5000 m pickup gives 0") << 5000.0 << 0.0 << 0.0 << 0;
  QTest::addRow("5000 m trip gives 30") << 9000.0 << 5000.0 << 0.0 << 30;
  QTest::addRow("2000 m trip gives 0") << 9000.0 << 2000.0 << 0.0 << 0;
  QTest::addRow("value 100 gives 20") << 9000.0 << 0.0 << 100.0 << 20;
  QTest::addRow("value 50 gives 0") << 9000.0 << 0.0 << 50.0 << 0;
}

void TestMovexaFrameRules::pointsAtTheirBounds() {
  QFETCH(double, pickup);
  QFETCH(double, trip);
  QFETCH(double, value);
  QTEST(ai::opportunityPoints(pickup, trip, value), "points");
}

void TestMovexaFrameRules::bestOpportunity() {
  const double lat = 52.3731;
  const double lng = 4.8922;
  Json list = Json::parse(R"([
    {"order_id": 1, "pickup_lat": 0, "pickup_lng": 4.9, "delivery_lat": 52.0, "delivery_lng": 4.5, "total_price": 500},
    {"order_id": 2, "pickup_lat": 52.3731, "pickup_lng": 4.8922, "delivery_lat": 0, "delivery_lng": 4.5, "total_price": 500},
    {"order_id": "3", "pickup_lat": 52.3731, "pickup_lng": 0, "delivery_lat": 52.3731, "delivery_lng": 0.01, "total_price": 10},
    {"order_id": 4, "pickup_lat": "52.37", "pickup_lng": 4.89, "delivery_lat": 52.1, "delivery_lng": 4.8, "total_price": 500},
    {"order_id": 5, "pickup_lat": 60.0, "pickup_lng": 10.0, "delivery_lat": 60.0, "delivery_lng": 10.001, "total_price": 1}
  ])");
  // Latitude 0 never counts; a longitude of 0 is scored; text coordinates are skipped.
  std::optional<ai::BestOpportunity> best = ai::bestOpportunity(list, {}, lat, lng);
  QVERIFY(best);
  QCOMPARE(best->record["order_id"], Json("3"));
  // Order 3 is hundreds of kilometres away, its trip is short and its price is 10, so it scores 0
  // and is still chosen. The search must accept 0 points as a result and not treat it as "nothing
  // found".
  QCOMPARE(best->points, 0);
  QVERIFY(best->record.contains("distanceToPickup"));
  // The input has neither distance; both are added to the returned record. For order 3 the trip is
  // 0.01 degrees of longitude at latitude 52.37: about 1112 m times cos(52.37°), or 679 m.
  QVERIFY(best->record["pickupToDelivery"].get<double>() > 600);
  // With that one suggested, the far one with 0 points is still offered.
  best = ai::bestOpportunity(list, {3}, lat, lng);
  QVERIFY(best);
  QCOMPARE(best->record["order_id"], Json(5));
  // Equal points: the earlier record wins.
  Json twins = Json::parse(R"([
    {"order_id": 7, "pickup_lat": 52.3731, "pickup_lng": 4.8922, "delivery_lat": 52.3731, "delivery_lng": 4.893, "total_price": 10},
    {"order_id": 8, "pickup_lat": 52.3731, "pickup_lng": 4.8922, "delivery_lat": 52.3731, "delivery_lng": 4.893, "total_price": 10}
  ])");
  QCOMPARE(ai::bestOpportunity(twins, {}, lat, lng)->record["order_id"], Json(7));
  QVERIFY(!ai::bestOpportunity(Json::array(), {}, lat, lng));
  QVERIFY(!ai::bestOpportunity(twins, {7, 8}, lat, lng));
  QCOMPARE(ai::orderIdOf(Json{{"order_id", "42"}}), 42);
  // An id that is missing or cannot be read becomes -1, so the caller gets a number in every case.
  QCOMPARE(ai::orderIdOf(Json{{"order_id", "x"}}), -1);
  QCOMPARE(ai::orderIdOf(Json::object()), -1);
}

void TestMovexaFrameRules::opportunitiesQuery() {
  QCOMPARE(ai::radiusMetres(2.5), 2500L);
  // 0.0005 km is half a metre and comes out as 1; cutting off the fraction would give 0.
  QCOMPARE(ai::radiusMetres(0.0005), 1L);
  QCOMPARE(ai::radiusMetres(10), 10000L);
  const QUrlQuery query = ai::opportunitiesQuery(2001, 52.0, 4.8922, 2500);
  // The whole string is compared, so the order of the parameters counts, and 52.0 has to keep its
  // ".0".
  QCOMPARE(query.toString(), QString("driver_id=2001&lat=52.0&lng=4.8922&radius=2500"));
}

void TestMovexaFrameRules::sheetTexts_data() {
  QTest::addColumn<QString>("record");
  QTest::addColumn<QString>("pickup");
  QTest::addColumn<QString>("delivery");
  // The zip is left out when a street is known: "1012" does not appear in the pickup text.
  QTest::addRow("all parts")
      << R"({"pickup_street":"Dam 1","pickup_city":"Amsterdam","pickup_zip":"1012",
      "deliveryAddress":{"street":"Kade 2","city":"Delft"}})"
      << "Dam 1, Amsterdam"
      << "Kade 2, Delft";
  QTest::addRow("street only, address key")
      << R"({"pickup_street":"Dam 1","deliveryAddress":{"address":"Kade 2"}})"
      << "Dam 1"
      << "Kade 2";
  // Without a street the zip goes in front of the city, whether it is a number or text. The
  // delivery address may also be a string that itself contains JSON, which is parsed first.
  QTest::addRow("zip with city, city only") << R"({"pickup_zip":1012,"pickup_city":"Amsterdam",
      "deliveryAddress":"{\"city\":\"Delft\"}"})"
                                            << "1012 Amsterdam"
                                            << "Delft";
  // A zip without a city is not shown, and address text that cannot be parsed gives an empty line
  // instead of an exception.
  QTest::addRow("zip alone, bad json") << R"({"pickup_zip":"1012","deliveryAddress":"{oops"})"
                                       << ""
                                       << "";
  QTest::addRow("not a map") << R"({"deliveryAddress":[1,2]})"
                             << ""
                             << "";
}

void TestMovexaFrameRules::sheetTexts() {
  QFETCH(QString, record);
  const Json r = Json::parse(record.toStdString());
  QTEST(ai::pickupText(r), "pickup");
  QTEST(ai::deliveryText(r), "delivery");
}

void TestMovexaFrameRules::suggestionIcons_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<int>("glyph");
  QTest::addRow("car") << "Car" << int(QuillonGlyph::Car);
  QTest::addRow("motorcycle") << "motorcycle" << int(QuillonGlyph::Car);
  QTest::addRow("van") << "VAN" << int(QuillonGlyph::Bus);
  QTest::addRow("bicycle") << "bicycle" << int(QuillonGlyph::PersonCircle);
  // Box is also what an unknown type receives, as the panel van row shows.
  QTest::addRow("truck") << "truck" << int(QuillonGlyph::Box);
  // Compared whole: a type that only contains "van" is no van here.
  QTest::addRow("panel van") << "panel_van" << int(QuillonGlyph::Box);
}

void TestMovexaFrameRules::suggestionIcons() {
  QFETCH(QString, type);
  QTEST(int(ai::suggestionVehicleIcon(type)), "glyph");
}

void TestMovexaFrameRules::bidPad() {
  ai::BidPadValue pad;
  pad.deleteDigit();
  QCOMPARE(pad.cents, 0);
  // Digits enter from the right as on a till: 1, 12, 123 cents, which is 1.23.
  for (int d : {1, 2, 3}) pad.addDigit(d);
  QCOMPARE(pad.cents, 123);
  QCOMPARE(pad.amount(), 1.23);
  for (int d : {4, 5, 6, 7}) pad.addDigit(d);
  QCOMPARE(pad.cents, 1234567);
  // An eighth digit would make 12,345,678 and pass the limit of 9,999,999 cents, so it is ignored
  // and the value stays as it was.
  pad.addDigit(8);
  QCOMPARE(pad.cents, 1234567);
  pad.deleteDigit();
  QCOMPARE(pad.cents, 123456);
  ai::BidPadValue full{9999999};
  full.addDigit(9);
  QCOMPARE(full.cents, 9999999);
  QCOMPARE(full.amount(), 99999.99);
  // Typed in euros at 0.92 per dollar: 100 € are 108.70 $, whole cents.
  QCOMPARE(ai::displayAmountToUsd(100, 0.92), 108.7);
  QCOMPARE(ai::displayAmountToUsd(12.34, 1.0), 12.34);
}

void TestMovexaFrameRules::auctionLookup_data() {
  QTest::addColumn<QString>("body");
  QTest::addColumn<QString>("record");
  QTest::addColumn<qint64>("auction");  // -1: none
  QTest::addRow("text order id matches an int") << R"({"auctions":[{"id":7,"order_id":"42"}]})"
                                                << R"({"order_id":42})" << qint64(7);
  QTest::addRow("a list body, id as text") << R"([{"id":"9","order_id":42}])"
                                           << R"({"order_id":"42"})" << qint64(9);
  QTest::addRow("first match wins") << R"([{"id":1,"order_id":5},{"id":2,"order_id":5}])"
                                    << R"({"order_id":5})" << qint64(1);
  QTest::addRow("no match") << R"({"auctions":[{"id":7,"order_id":43}]})"
                            << R"({"order_id":42})" << qint64(-1);
  // The order matches, but an auction whose id cannot be read counts as no auction.
  QTest::addRow("id that is no number") << R"([{"id":"x","order_id":42}])"
                                        << R"({"order_id":42})" << qint64(-1);
  QTest::addRow("no auctions member") << R"({"success":true})"
                                      << R"({"order_id":42})" << qint64(-1);
}

void TestMovexaFrameRules::auctionLookup() {
  QFETCH(QString, body);
  QFETCH(QString, record);
  QFETCH(qint64, auction);
  const std::optional<qint64> got =
      ai::auctionIdFor(Json::parse(body.toStdString()), Json::parse(record.toStdString()));
  QCOMPARE(got.value_or(-1), auction);
}

void TestMovexaFrameRules::requestBodies() {
  // Comparing the dumped text also fixes the order of the members: driver_id comes before
  // accepted_via, so the JSON type has to keep insertion order and not sort its keys.
  QCOMPARE(
      ai::acceptanceBody(2001, 12.5).dump(),
      std::string(
          R"({"driver_id":2001,"accepted_via":"ai_suggestion_background","bid_amount":12.5})"));
  const Json vehicle{{"vehicle_type", "van"}};
  QCOMPARE(ai::bidBody(2001, "demo.driver", 20.0, &vehicle).dump(),
           std::string(R"({"driver_id":2001,"driver_username":"demo.driver","bid_amount":20.0,)"
                       R"("price_mode":"total","vehicle_type":"van","message":"AI suggestion"})"));
  // With no vehicle the body still carries a type, "truck".
  QCOMPARE(ai::bidBody(1, "", 1, nullptr)["vehicle_type"], Json("truck"));
  QCOMPARE(ai::vehicleLabel(nullptr), QString());
  const Json named{{"make", "Ford"}, {"model", "Transit"}};
  QCOMPARE(ai::vehicleLabel(&named), QString("Ford Transit"));
  const Json modelOnly{{"model", "Transit"}};
  // A missing make leaves no leading space in the label.
  QCOMPARE(ai::vehicleLabel(&modelOnly), QString("Transit"));
}

TELLUMO_TEST_APPLESS_MAIN(TestMovexaFrameRules)
#include "test_movexa_frame_rules.moc"
