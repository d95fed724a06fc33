/*
 * Checks map calculations without drawing a window: which tile holds a position, how a camera
 * converts between positions and screen pixels, how a line is thinned and clipped, and distances
 * and bearings on the sphere. Most expectations are fixed numbers or properties such as a round
 * trip returning its starting point. The data functions fill named columns, and the test of the
 * same name runs once for each row and fetches the values by column name. Cases share no changing
 * state, so each builds its own cameras and lines.
 */
#include "support/test_main.h"
#include <QTest>
#include <cmath>

#include "shared/utils/geo_distance.h"
#include "shared/widgets/map/map_camera.h"
#include "shared/widgets/map/polyline_cache.h"
#include "shared/widgets/map/tile_layer_options.h"
#include "shared/widgets/map/web_mercator.h"

using namespace tellumo::app;

namespace {

constexpr LatLng kBerlin{52.520008, 13.404954};

// With the default size the view's middle is 400,300, and several tests state that point as a
// literal. Changing the default breaks them.
MapCamera cameraAt(LatLng centre, double zoom, double rotation = 0, QSizeF size = {800, 600}) {
  MapCamera camera;
  camera.centre = centre;
  camera.zoom = zoom;
  camera.rotation = rotation;
  camera.size = size;
  return camera;
}

// The tolerance is a straight-line distance, not one per axis, and is itself still accepted.
bool near(QPointF a, QPointF b, double tolerance) { return QLineF(a, b).length() <= tolerance; }

}  // namespace

// Qt Test runs the private slots and pairs a test with its rows by the "_data" suffix, so the two
// must be renamed together.
class TestMapGeometry final : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void tileOfPosition_data();
  void tileOfPosition();
  void tileCorner_data();
  void tileCorner();
  void fitToBox_data();
  void fitToBox();
  void fitOfATileAtItsOwnZoomIsExact();
  void rotationTurnsTheMapClockwise();
  void screenAndPositionRoundTrip_data();
  void screenAndPositionRoundTrip();
  void zoomAroundKeepsThePointUnderTheCursor();
  void tileUrlFillsThePlaceholders_data();
  void tileUrlFillsThePlaceholders();
  void polylineStaysWithinHalfAPixel();
  void polylineRunsAreClippedToTheView();
  void haversineUsesTheGivenRadius_data();
  void haversineUsesTheGivenRadius();
  void bearing_data();
  void bearing();
};

// The column is the longitude's share of the world times the tiles in a row. For Berlin at zoom 5
// that is (13.404954 + 180) / 360 * 32 = 17.19, hence 17.
void TestMapGeometry::tileOfPosition_data() {
  QTest::addColumn<double>("latitude");
  QTest::addColumn<double>("longitude");
  QTest::addColumn<int>("zoom");
  QTest::addColumn<int>("x");
  QTest::addColumn<int>("y");
  QTest::newRow("Berlin z0") << kBerlin.latitude << kBerlin.longitude << 0 << 0 << 0;
  QTest::newRow("Berlin z5") << kBerlin.latitude << kBerlin.longitude << 5 << 17 << 10;
  QTest::newRow("Berlin z10") << kBerlin.latitude << kBerlin.longitude << 10 << 550 << 335;
  QTest::newRow("Berlin z14") << kBerlin.latitude << kBerlin.longitude << 14 << 8802 << 5373;
  QTest::newRow("Berlin z19") << kBerlin.latitude << kBerlin.longitude << 19 << 281666 << 171942;
  QTest::newRow("New York z10") << 40.7128 << -74.0060 << 10 << 301 << 385;
  QTest::newRow("Sydney z14") << -33.8688 << 151.2093 << 14 << 15073 << 9831;
  // This position is the corner shared by all four tiles of zoom 1. It belongs to the tile that
  // starts there, 1/1, not to the one that ends there.
  QTest::newRow("origin z1") << 0.0 << 0.0 << 1 << 1 << 1;
  // Web Mercator ends near 85.05 degrees, so 89.9 must be held to row 0 instead of giving a
  // negative row. The longitude gives 359.99 / 360 * 8 = 7.9998, still column 7.
  QTest::newRow("beyond the pole is the last row") << 89.9 << 179.99 << 3 << 7 << 0;
  QTest::newRow("south-west corner") << -85.0 << -180.0 << 4 << 0 << 15;
}

void TestMapGeometry::tileOfPosition() {
  QFETCH(double, latitude);
  QFETCH(double, longitude);
  QFETCH(int, zoom);
  QFETCH(int, x);
  QFETCH(int, y);
  QCOMPARE(mercator::tileOf({latitude, longitude}, zoom), QPoint(x, y));
}

void TestMapGeometry::tileCorner_data() {
  QTest::addColumn<int>("x");
  QTest::addColumn<int>("y");
  QTest::addColumn<int>("zoom");
  QTest::addColumn<double>("latitude");
  QTest::addColumn<double>("longitude");
  QTest::newRow("world corner") << 0 << 0 << 3 << 85.0511287798066 << -180.0;
  QTest::newRow("centre of the world") << 4 << 4 << 3 << 0.0 << 0.0;
  QTest::newRow("z2 1/1") << 1 << 1 << 2 << 66.51326044311186 << -90.0;
  // At zoom 10 there are 1024 columns, so the west edge is 550 / 1024 * 360 - 180 = 13.359375
  // degrees.
  QTest::newRow("Berlin z10") << 550 << 335 << 10 << 52.69636107827448 << 13.359375;
  QTest::newRow("Berlin z14") << 8802 << 5373 << 14 << 52.522905940278065 << 13.4033203125;
}

void TestMapGeometry::tileCorner() {
  QFETCH(int, x);
  QFETCH(int, y);
  QFETCH(int, zoom);
  QFETCH(double, latitude);
  QFETCH(double, longitude);
  const LatLng corner = mercator::tileCorner(x, y, zoom);
  QVERIFY2(std::abs(corner.latitude - latitude) < 1e-9,
           qPrintable(QString::number(corner.latitude, 'g', 15)));
  QVERIFY(std::abs(corner.longitude - longitude) < 1e-9);
  // The corner belongs to the tile it starts.
  const LatLng inside{corner.latitude - 1e-9, corner.longitude + 1e-9};
  // The point was moved slightly south and east because rows grow southwards and columns
  // eastwards. Exactly on the corner, rounding could pick a neighbouring tile.
  QCOMPARE(mercator::tileOf(inside, zoom), QPoint(x, y));
}

// The rows cover both ways a fit can be limited: the city and the tall route fill the height of
// the padded area, while the wide box with uneven margins fills its width.
void TestMapGeometry::fitToBox_data() {
  QTest::addColumn<double>("south");
  QTest::addColumn<double>("west");
  QTest::addColumn<double>("north");
  QTest::addColumn<double>("east");
  QTest::addColumn<QMarginsF>("padding");
  QTest::addColumn<double>("rotation");
  QTest::addColumn<QSizeF>("size");
  QTest::newRow("city, 80 px") << 52.45 << 13.30 << 52.58 << 13.50 << QMarginsF(80, 80, 80, 80)
                               << 0.0 << QSizeF(800, 600);
  QTest::newRow("tall route, 50 px")
      << 48.0 << 11.0 << 53.5 << 11.6 << QMarginsF(50, 50, 50, 50) << 0.0 << QSizeF(800, 600);
  // The margins are left, top, right, bottom. They leave 790 x 550 px centred on 405,395, away
  // from the view's own middle at 500,350, so a fit that ignored the uneven padding would fail.
  QTest::newRow("uneven margins") << 52.40 << 13.10 << 52.60 << 13.70 << QMarginsF(10, 120, 200, 30)
                                  << 0.0 << QSizeF(1000, 700);
  QTest::newRow("turned map") << 52.45 << 13.30 << 52.58 << 13.50 << QMarginsF(40, 40, 40, 40)
                              << 30.0 << QSizeF(800, 600);
}

void TestMapGeometry::fitToBox() {
  QFETCH(double, south);
  QFETCH(double, west);
  QFETCH(double, north);
  QFETCH(double, east);
  QFETCH(QMarginsF, padding);
  QFETCH(double, rotation);
  QFETCH(QSizeF, size);
  const LatLngBounds box = LatLngBounds::of({south, west}, {north, east});
  // Only the rotation and size of the starting camera should affect the result; its centre and
  // zoom are deliberately far from the answer. The last two arguments are the lowest and highest
  // zoom allowed.
  const MapCamera fitted = cameraAt({0, 0}, 3, rotation, size).fitted(box, padding, 0, 22);
  const QRectF area = QRectF(QPointF(0, 0), size).marginsRemoved(padding);
  // The limits start inverted, so the first corner replaces all four of them.
  double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
  // All four corners are needed: on a turned map the leftmost or topmost point need not be the
  // north-west one.
  for (const LatLng corner :
       {LatLng{south, west}, LatLng{south, east}, LatLng{north, east}, LatLng{north, west}}) {
    const QPointF p = fitted.project(corner);
    QVERIFY2(area.adjusted(-0.01, -0.01, 0.01, 0.01).contains(p),
             qPrintable(QStringLiteral("corner at %1,%2").arg(p.x()).arg(p.y())));
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  const QRectF drawn(QPointF(left, top), QPointF(right, bottom));
  // Tight: the box fills the padded area along one side and is centred in it.
  QVERIFY(std::abs(drawn.width() - area.width()) < 0.01 ||
          std::abs(drawn.height() - area.height()) < 0.01);
  QVERIFY(near(drawn.center(), area.center(), 0.01));
}

void TestMapGeometry::fitOfATileAtItsOwnZoomIsExact() {
  // The view is one 256 px tile plus 80 px of padding on both sides, 416 px in all. The padded
  // area then holds the tile at exactly its own zoom, with its north-west corner at 80,80.
  const LatLng nw = mercator::tileCorner(550, 335, 10);
  const LatLng se = mercator::tileCorner(551, 336, 10);
  const MapCamera fitted = cameraAt({0, 0}, 2, 0, {256 + 2 * 80, 256 + 2 * 80})
                               .fitted(LatLngBounds::of(nw, se), QMarginsF(80, 80, 80, 80), 0, 22);
  QVERIFY(std::abs(fitted.zoom - 10) < 1e-9);
  QVERIFY(near(fitted.project(nw), {80, 80}, 1e-6));
  // Limits win over the fit.
  const MapCamera limited = cameraAt({0, 0}, 2, 0, {416, 416})
                                .fitted(LatLngBounds::of(nw, se), QMarginsF(80, 80, 80, 80), 0, 8);
  QCOMPARE(limited.zoom, 8.0);
  // A box of a single point has no extent, so no zoom is too large for it. The upper limit must
  // decide, without a division by zero spoiling the zoom or the centre.
  const MapCamera single = cameraAt({0, 0}, 2).fitted(LatLngBounds::of(kBerlin, kBerlin),
                                                      QMarginsF(50, 50, 50, 50), 0, 18);
  QCOMPARE(single.zoom, 18.0);
  QVERIFY(near(single.project(kBerlin), {400, 300}, 1e-6));
}

void TestMapGeometry::rotationTurnsTheMapClockwise() {
  const LatLng east{kBerlin.latitude, kBerlin.longitude + 0.01};
  const LatLng north{kBerlin.latitude + 0.01, kBerlin.longitude};
  const MapCamera upright = cameraAt(kBerlin, 14);
  // Screen y grows downwards, so "below the middle" in the checks that follow means y above 300.
  QVERIFY(upright.project(east).x() > 400 && std::abs(upright.project(east).y() - 300) < 1e-6);
  // Turned by 90 degrees clockwise, east is at the bottom and north on the right.
  const MapCamera turned = cameraAt(kBerlin, 14, 90);
  QVERIFY(std::abs(turned.project(east).x() - 400) < 1e-6 && turned.project(east).y() > 300);
  QVERIFY(turned.project(north).x() > 400 && std::abs(turned.project(north).y() - 300) < 1e-6);
  // Minus the bearing puts the direction of travel (here east) at the top.
  const MapCamera heading = cameraAt(kBerlin, 14, -90);
  QVERIFY(heading.project(east).y() < 300);
  // A drag moves the content with the pointer, also on a turned map.
  const MapCamera dragged = turned.pannedBy({0, 50});
  // The pointer moved 50 px down the screen, so the old centre goes from 400,300 to 400,350
  // whatever the rotation.
  QVERIFY(near(dragged.project(kBerlin), {400, 350}, 1e-6));
}

void TestMapGeometry::screenAndPositionRoundTrip_data() {
  QTest::addColumn<double>("rotation");
  QTest::addColumn<double>("zoom");
  QTest::newRow("upright") << 0.0 << 13.0;
  QTest::newRow("fractional zoom") << 0.0 << 12.37;
  QTest::newRow("turned 45") << 45.0 << 15.5;
  QTest::newRow("turned -120") << -120.0 << 8.0;
}

void TestMapGeometry::screenAndPositionRoundTrip() {
  QFETCH(double, rotation);
  QFETCH(double, zoom);
  const MapCamera camera = cameraAt(kBerlin, zoom, rotation);
  QVERIFY(near(camera.project(kBerlin), {400, 300}, 1e-6));
  // These points lie far from the middle, where an error in scale or rotation shows; the middle
  // itself would hide it.
  for (const QPointF screen : {QPointF(0, 0), QPointF(799, 17), QPointF(123, 599)}) {
    QVERIFY(near(camera.project(camera.unproject(screen)), screen, 1e-5));
  }
  // The visible box holds every corner of the view.
  const LatLngBounds visible = camera.visibleBounds();
  QVERIFY(visible.contains(camera.unproject({1, 1})));
  QVERIFY(visible.contains(camera.unproject({799, 599})));
}

void TestMapGeometry::zoomAroundKeepsThePointUnderTheCursor() {
  const MapCamera camera = cameraAt(kBerlin, 13, 25);
  const QPointF cursor(620, 110);
  // Taken before the zoom, since the new camera must shift its centre to bring this same position
  // back under the cursor.
  const LatLng under = camera.unproject(cursor);
  const MapCamera zoomed = camera.zoomedAround(cursor, 14.5);
  QCOMPARE(zoomed.zoom, 14.5);
  QVERIFY(near(zoomed.project(under), cursor, 1e-5));
}

void TestMapGeometry::tileUrlFillsThePlaceholders_data() {
  QTest::addColumn<QString>("urlTemplate");
  QTest::addColumn<bool>("highDensity");
  QTest::addColumn<int>("x");
  QTest::addColumn<int>("y");
  QTest::addColumn<QString>("url");
  const QString voyager = "https://{s}.tiles.example/rastertiles/voyager/{z}/{x}/{y}{r}.png";
  // The subdomain letter follows from the tile: (4 + 8) % 4 = 0 gives "a", and the next row's (4 +
  // 7) % 4 = 3 gives "d". A tile therefore keeps one address.
  QTest::newRow("subdomain a") << voyager << false << 4 << 8
                               << "https://a.tiles.example/rastertiles/voyager/5/4/8.png";
  QTest::newRow("subdomain d, high density")
      << voyager << true << 4 << 7 << "https://d.tiles.example/rastertiles/voyager/5/4/7@2x.png";
  // High density changes nothing in the address when the template has no place for it: neither a
  // suffix nor another zoom appears.
  QTest::newRow("no density placeholder")
      << "http://h/{z}/{x}/{y}.png" << true << 1 << 2 << "http://h/5/1/2.png";
}

void TestMapGeometry::tileUrlFillsThePlaceholders() {
  QFETCH(QString, urlTemplate);
  QFETCH(bool, highDensity);
  QFETCH(int, x);
  QFETCH(int, y);
  QFETCH(QString, url);
  TileLayerOptions options;
  options.urlTemplate = urlTemplate;
  options.highDensity = highDensity;
  // The zoom is fixed at 5, which is why every expected address contains a 5.
  QCOMPARE(tileUrl(options, 5, x, y), url);
}

void TestMapGeometry::polylineStaysWithinHalfAPixel() {
  // A wiggly line of 50,000 points across a city.
  MapPolyline line;
  for (int i = 0; i < 50000; ++i) {
    const double t = i / 50000.0;
    line.points.push_back({52.4 + 0.2 * t + 0.002 * std::sin(i * 0.05),
                           13.2 + 0.4 * t + 0.002 * std::cos(i * 0.031)});
  }
  const PreparedPolyline prepared(line);
  const double zoom = 11;
  // Unit coordinates span the world from 0 to 1; multiplied by this they become pixels at the
  // zoom, the space the runs are in.
  const double scale = mercator::worldSize(zoom);
  std::vector<QPolygonF> runs;
  // The clip is far larger than the world at zoom 11, so nothing is cut and the whole line must
  // come back as one run.
  prepared.visibleRuns(zoom, QRectF(-1e9, -1e9, 2e9, 2e9), &runs);
  QCOMPARE(runs.size(), std::size_t(1));
  const QPolygonF& kept = runs.front();
  // At most a fifth of the points may remain. Without this check, a line that was never simplified
  // would pass the distance test below.
  QVERIFY2(kept.size() < 10000, qPrintable(QString::number(kept.size())));
  QVERIFY(near(kept.front(), mercator::toUnit(line.points.front()) * scale, 1e-6));
  QVERIFY(near(kept.back(), mercator::toUnit(line.points.back()) * scale, 1e-6));
  // Every original point lies within half a pixel (and a little) of the kept line.
  const auto distanceToKept = [&kept](QPointF p) {
    double best = 1e300;
    for (int i = 1; i < kept.size(); ++i) {
      const QPointF a = kept[i - 1];
      const QPointF ab = kept[i] - a;
      // This is the squared length, the divisor that turns the dot product below into a fraction
      // of the segment. Clamping to 0..1 measures to the segment rather than its endless line, and
      // a zero length uses the start point.
      const double length = QPointF::dotProduct(ab, ab);
      const double t =
          length > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0;
      best = std::min(best, QLineF(p, a + ab * t).length());
    }
    return best;
  };
  // A sample of 51 points, since each check walks every kept segment.
  for (std::size_t i = 0; i < line.points.size(); i += 997) {
    QVERIFY(distanceToKept(mercator::toUnit(line.points[i]) * scale) <= 0.75);
  }
}

void TestMapGeometry::polylineRunsAreClippedToTheView() {
  MapPolyline line;
  line.points = {{52.0, 13.0}, {52.01, 13.1}, {52.0, 13.2}, {52.01, 13.3}, {52.0, 13.4}};
  const PreparedPolyline prepared(line);
  const double zoom = 15;
  const QPointF a = mercator::toWorld({52.0, 13.15}, zoom);
  const QPointF b = mercator::toWorld({52.0, 13.25}, zoom);
  std::vector<QPolygonF> runs;
  const QPointF north = mercator::toWorld({52.01, 13.2}, zoom);
  // World y grows southwards, so the northern latitude gives the top edge. The 5 px on either side
  // keep the line's peaks and dips off the clip's border.
  prepared.visibleRuns(zoom, QRectF(QPointF(a.x(), north.y() - 5), QPointF(b.x(), a.y() + 5)),
                       &runs);
  QCOMPARE(runs.size(), std::size_t(1));
  // Only the segments that cross the clip: 13.1-13.2 and 13.2-13.3.
  QCOMPARE(runs.front().size(), 3);
  // This clip starts 100 px south of the line's lowest points. The vector still holds the run from
  // before, so the call must also clear old results.
  prepared.visibleRuns(zoom, QRectF(a + QPointF(0, 100), QSizeF(50, 50)), &runs);
  QVERIFY(runs.empty());
}

void TestMapGeometry::haversineUsesTheGivenRadius_data() {
  QTest::addColumn<double>("radius");
  QTest::addColumn<double>("metres");
  // One degree of longitude on the equator is radius * pi / 180.
  QTest::newRow("position service") << geo::kPositionServiceRadiusMetres << 111319.49079327357;
  QTest::newRow("route guidance") << geo::kMeanEarthRadiusMetres << 111194.92664455873;
}

void TestMapGeometry::haversineUsesTheGivenRadius() {
  QFETCH(double, radius);
  QFETCH(double, metres);
  QVERIFY(std::abs(geo::haversineMetres(0, 0, 0, 1, radius) - metres) < 1e-6);
  // Berlin to Munich, independent of argument order.
  const double there = geo::haversineMetres(52.52, 13.405, 48.1351, 11.582, radius);
  QCOMPARE(there, geo::haversineMetres(48.1351, 11.582, 52.52, 13.405, radius));
  // The band is wide enough for both radii, whose results differ by only about half a kilometre
  // here.
  QVERIFY(there > 500000 && there < 510000);
  // Qt's fuzzy comparison has no slack at zero, so equal positions must give exactly 0.
  QCOMPARE(geo::haversineMetres(52.52, 13.405, 52.52, 13.405, radius), 0.0);
}

void TestMapGeometry::bearing_data() {
  QTest::addColumn<double>("lat2");
  QTest::addColumn<double>("lng2");
  QTest::addColumn<double>("degrees");
  QTest::newRow("north") << 1.0 << 0.0 << 0.0;
  QTest::newRow("east") << 0.0 << 1.0 << 90.0;
  QTest::newRow("south") << -1.0 << 0.0 << 180.0;
  // Bearings run clockwise from north and stay positive, so west is 270 and not -90. The
  // comparison does not wrap around: a result just under 360 would fail the north row.
  QTest::newRow("west") << 0.0 << -1.0 << 270.0;
}

void TestMapGeometry::bearing() {
  QFETCH(double, lat2);
  QFETCH(double, lng2);
  QFETCH(double, degrees);
  QVERIFY(std::abs(geo::initialBearingDegrees(0, 0, lat2, lng2) - degrees) < 1e-9);
}

TELLUMO_TEST_GUILESS_MAIN(TestMapGeometry)
#include "test_map_geometry.moc"
