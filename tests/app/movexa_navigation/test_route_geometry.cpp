// The route geometry helpers: distance, bearing, duration text, the approximate route and the
// simulated route colours.
#include <QtTest>
#include "support/test_main.h"

#include <cmath>

#include "modules/movexa/navigation_modal/route_geometry.h"

using namespace tellumo::app;
using namespace tellumo::app::navigation;

namespace {

// The draw that geometryFixedDraw returns. The function is handed to trafficColors by address and
// can carry no state of its own, so the value sits here and the test sets it before each call.
double geometryDraw = 0.5;
double geometryFixedDraw() { return geometryDraw; }

}  // namespace

// The tables hold hand-checked figures, so a change to a formula or a limit shows up as the row
// that names the case.
class TestRouteGeometry final : public QObject {
  Q_OBJECT

 private slots:
  void distanceAndBearing_data() {
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lng1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lng2");
    QTest::addColumn<double>("metres");
    QTest::addColumn<double>("bearing");
    // One degree of the equator on a 6,371-km sphere.
    QTest::addRow("east on the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 111194.93 << 90.0;
    QTest::addRow("due south") << 1.0 << 5.0 << 0.0 << 5.0 << 111194.93 << 180.0;
    // A thousandth of a degree of latitude is 111194.93 / 1000, or about 111.19 m.
    QTest::addRow("due north") << 52.0 << 4.0 << 52.001 << 4.0 << 111.19 << 0.0;
    // At 52 degrees north a degree of longitude shrinks by the cosine of the latitude: 111194.93 *
    // 0.6157 is about 68458 m. The bearing is a little over 270 because the shortest path on a
    // sphere sets off slightly north of west.
    QTest::addRow("west") << 52.0 << 4.0 << 52.0 << 3.0 << 68458.0 << 270.39;
    // No direction exists between equal points; the expected bearing is 0, not NaN.
    QTest::addRow("same point") << 52.37 << 4.89 << 52.37 << 4.89 << 0.0 << 0.0;
  }
  void distanceAndBearing() {
    QFETCH(double, lat1);
    QFETCH(double, lng1);
    QFETCH(double, lat2);
    QFETCH(double, lng2);
    QFETCH(double, metres);
    QFETCH(double, bearing);
    const double d = calculateDistance({lat1, lng1}, {lat2, lng2});
    QVERIFY2(std::abs(d - metres) < 1.0, qPrintable(QString::number(d, 'f', 3)));
    const double b = calculateBearing({lat1, lng1}, {lat2, lng2});
    // The difference is not wrapped around the circle. For due north a result such as 359.999
    // would therefore fail against 0, although it points almost the same way.
    QVERIFY2(std::abs(b - bearing) < 0.01, qPrintable(QString::number(b, 'f', 4)));
    // The upper end is excluded: a full turn has to be given as 0, not as 360.
    QVERIFY(b >= 0 && b < 360);
  }

  void duration_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::addRow("zero") << 0 << "0 min";
    QTest::addRow("under an hour") << 45 << "45 min";
    QTest::addRow("59") << 59 << "59 min";
    // Full hours drop the minutes part, while 61 keeps it as "1 h 1 min".
    QTest::addRow("an hour") << 60 << "1 h";
    QTest::addRow("61") << 61 << "1 h 1 min";
    QTest::addRow("135") << 135 << "2 h 15 min";
    // Hours are the largest unit, so 1440 minutes read as 24 h and not as a day.
    QTest::addRow("a day") << 1440 << "24 h";
  }
  void duration() {
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(formatDuration(minutes), text);
  }

  void simpleRouteShape_data() {
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lng1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lng2");
    QTest::addColumn<int>("points");
    // 0: no bend; 1: the longitude bends; 2: the latitude bends.
    QTest::addColumn<int>("bend");
    QTest::addRow("start equals end") << 52.0 << 4.0 << 52.0 << 4.0 << 9 << 0;
    // 0.008 degrees of latitude is about 890 m, just under the limit for a straight line.
    QTest::addRow("under 1 km: straight") << 52.0 << 4.0 << 52.008 << 4.0 << 9 << 0;
    // The axis with the smaller difference bends: latitude changes by 0.3 and longitude by 0.01,
    // so the longitude moves. The distance of about 33 km would give only 6 steps of 5 km, yet 9
    // points are expected, as in the other shorter rows.
    QTest::addRow("north-south bends east-west") << 52.0 << 4.0 << 52.3 << 4.01 << 9 << 1;
    QTest::addRow("east-west bends north-south") << 52.0 << 4.0 << 52.01 << 4.5 << 9 << 2;
    QTest::addRow("equal differences bend the latitude") << 10.0 << 10.0 << 10.2 << 10.2 << 9 << 2;
    // 222 km: 44 points of 5 km and the end.
    QTest::addRow("long route") << 50.0 << 4.0 << 52.0 << 4.0 << 45 << 1;
  }
  void simpleRouteShape() {
    QFETCH(double, lat1);
    QFETCH(double, lng1);
    QFETCH(double, lat2);
    QFETCH(double, lng2);
    QFETCH(int, points);
    QFETCH(int, bend);
    const LatLng start{lat1, lng1};
    const LatLng end{lat2, lng2};
    const std::vector<LatLng> route = generateSimpleRoute(start, end);
    QCOMPARE(int(route.size()), points);
    QCOMPARE(route.front(), start);
    QCOMPARE(route.back(), end);
    // The same start gives the same route.
    QCOMPARE(generateSimpleRoute(start, end), route);
    // The number of steps, one less than the points. Point i is compared with the straight line at
    // the fraction i / n: for 9 points from latitude 52.0 to 52.3, point 4 lies at 0.5, so the
    // line is at 52.15.
    const int n = points - 1;
    double latOffset = 0;
    double lngOffset = 0;
    // The two ends are left out, since they were compared exactly above.
    for (int i = 1; i < n; ++i) {
      const double f = double(i) / n;
      latOffset = std::max(latOffset, std::abs(route[i].latitude - (lat1 + f * (lat2 - lat1))));
      lngOffset = std::max(lngOffset, std::abs(route[i].longitude - (lng1 + f * (lng2 - lng1))));
    }
    // A limit of 1e-9 degrees separates a real bend from rounding. Both axes are checked, so the
    // one that should stay straight is tested too.
    QCOMPARE(lngOffset > 1e-9, bend == 1);
    QCOMPARE(latOffset > 1e-9, bend == 2);
    // The bend may reach 0.0025 degrees, about 278 m in latitude; the tiny addition allows for
    // rounding.
    if (bend != 0) QVERIFY(std::max(latOffset, lngOffset) <= 0.0025 + 1e-12);
  }

  void simpleRouteBendsByItsStart() {
    // The offset's random part depends on the start latitude only.
    const auto a = generateSimpleRoute({52.0, 4.0}, {52.3, 4.0});
    const auto b = generateSimpleRoute({52.0, 5.0}, {52.3, 5.0});
    const auto c = generateSimpleRoute({53.0, 4.0}, {53.3, 4.0});
    // Taking off each route's own longitude leaves only the bend. Routes a and b both start at
    // latitude 52.0 and must match, while c starts at 53.0 and must differ.
    QCOMPARE(a[3].longitude - 4.0, b[3].longitude - 5.0);
    QVERIFY(a[3].longitude - 4.0 != c[3].longitude - 4.0);
  }

  void trafficColours_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("draw");
    QTest::addColumn<QString>("expected");  // one letter per segment: b, y, o, r
    QTest::addRow("one point") << 1 << 0.5 << "";
    // The count is an unsigned std::size_t, for which 0 - 1 wraps to a huge number, so zero points
    // need a case of their own.
    QTest::addRow("no points") << 0 << 0.5 << "";
    // a = 0 and a = 1: v = 0.5 +/- the draw; the middle gets +0.2.
    QTest::addRow("two points, mid draw") << 2 << 0.5 << "y";
    QTest::addRow("two points, low draw") << 2 << 0.0 << "b";
    QTest::addRow("five points, high draw") << 5 << 0.99 << "orrr";
    // Eleven points make ten segments, hence ten letters. The draw is the same for each, so the
    // differences come from the position along the route.
    QTest::addRow("eleven points") << 11 << 0.5 << "yroyborrbb";
  }
  void trafficColours() {
    QFETCH(int, points);
    QFETCH(double, draw);
    QFETCH(QString, expected);
    geometryDraw = draw;
    const std::vector<QColor> colours = trafficColors(std::size_t(points), &geometryFixedDraw);
    QString letters;
    for (const QColor& c : colours) {
      // Turns each colour into a letter so that a failure prints a readable string. A colour
      // outside the four becomes a question mark and cannot match.
      letters += c == routeBlue()     ? u'b'
                 : c == denseYellow() ? u'y'
                 : c == slowOrange()  ? u'o'
                 : c == heavyRed()    ? u'r'
                                      : u'?';
    }
    QCOMPARE(letters, expected);
  }
};

TELLUMO_TEST_MAIN(TestRouteGeometry)
#include "test_route_geometry.moc"
