#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include "support/test_main.h"

#include "shared/widgets/map/keyed_map_host.h"
#include "shared/widgets/map/map_controller.h"
#include "shared/widgets/map/round_line.h"
#include "shared/widgets/map/tile_map_view.h"
#include "shared/widgets/map/tile_store.h"
#include "shared/widgets/map/web_mercator.h"
#include "support/devserver_fixture.h"
#include "support/test_config.h"

using namespace tellumo::app;

namespace {

constexpr LatLng kCityCentre{52.520008, 13.404954};
constexpr LatLng kPickup{52.505, 13.470};
const QString kVoyager = QStringLiteral("/tiles/{s}/rastertiles/voyager/{z}/{x}/{y}{r}.png");
const QString kDark = QStringLiteral("/tiles/{s}/dark_all/{z}/{x}/{y}{r}.png");
const QString kUserAgent = QStringLiteral("TellumoTileMap (com.tellumo.business)");

QPixmap squarePicture(QColor colour, int edge) {
  QPixmap pixmap(edge, edge);
  pixmap.fill(colour);
  return pixmap;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

// A winding line, a circle and markers over some 3,500 x 2,300 px at zoom 14, so
// every camera of the pans sees them; the line's border is translucent, so it is
// drawn through the stroke layer.
MapPolyline windingLine() {
  MapPolyline line;
  for (int row = 0; row < 16; ++row) {
    for (int i = 0; i <= 100; ++i) {
      const double along = (row % 2 ? 100 - i : i) * 0.003;
      line.points.push_back({kCityCentre.latitude - 0.06 + 0.008 * row + 0.001 * std::sin(i / 3.0),
                             kCityCentre.longitude - 0.15 + along});
    }
  }
  line.width = 6;
  line.borderWidth = 2;
  return line;
}

void addLayers(TileMapView& view) {
  view.setPolylines({windingLine()});
  MapCircle circle;
  circle.centre = kPickup;
  circle.radius = 400;
  circle.radiusInMetres = true;
  view.setCircles({circle});
  std::vector<MapMarker> markers;
  for (int i = 0; i < 240; ++i) {
    MapMarker marker;
    marker.key = QString::number(i);
    marker.position = {kCityCentre.latitude - 0.06 + 0.01 * (i / 20),
                       kCityCentre.longitude - 0.15 + 0.015 * (i % 20) + 0.002 * (i / 20)};
    marker.size = {14, 14};
    if (i % 3 == 0) {
      marker.paint = [](QPainter& painter, const QRectF& box) {
        painter.setBrush(QColor(0xE5, 0x39, 0x35));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(box);
      };
    } else {
      marker.picture = squarePicture(QColor(0x4C, 0xAF, 0x50), 14);
    }
    markers.push_back(std::move(marker));
  }
  view.setMarkers(std::move(markers));
}

// A round, antialiased dot with a translucent rim: every kind of pixel a blend meets.
QPixmap dotPicture(QColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  painter.setPen(QPen(QColor(255, 255, 255, 160), 2));
  painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  return pixmap;
}

// The largest difference of one colour channel between two frames of one size.
int largestChannelDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

// Pixels that differ by more than antialiasing at the seams of line pieces.
int differingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      if (std::abs(p.red() - q.red()) > 48 || std::abs(p.green() - q.green()) > 48 ||
          std::abs(p.blue() - q.blue()) > 48)
        ++count;
    }
  }
  return count;
}

}  // namespace

class TestTileMapView final : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void tileRequestsCarryTemplateAndHeader_data();
  void tileRequestsCarryTemplateAndHeader();
  void highDensityWithoutPlaceholder_data();
  void highDensityWithoutPlaceholder();
  void secondPassMakesNoRequest();
  void cachedFramesNeitherRequestNorDecode();
  void unavailableTilesAreRetried_data();
  void unavailableTilesAreRetried();
  void cameraCallsFailUntilShown();
  void zoomStaysWithinTheLimits();
  void keyChangeReplacesTheView();
  void markersStayUprightAndTapsMapBack();
  void dragAndWheelFollowThePointer();
  void gesturesFollowTheOptions_data();
  void gesturesFollowTheOptions();
  void groundUnderMissingTiles_data();
  void groundUnderMissingTiles();
  void screenshotWithMarkersAndPolyline();
  void panFramesMatchAFreshDraw_data();
  void panFramesMatchAFreshDraw();
  void zoomFramesRestOnAFreshDraw_data();
  void zoomFramesRestOnAFreshDraw();
  void markersBlendAsAPainterDrawsThem_data();
  void markersBlendAsAPainterDrawsThem();
  void zoomFramesOnScreenStayInsideTheMap();
  void zoomFramesScaleTheLinesOfTheFrameBefore_data();
  void zoomFramesScaleTheLinesOfTheFrameBefore();
  void zoomFramesShowTheTilePixelUnderEachPixel_data();
  void zoomFramesShowTheTilePixelUnderEachPixel();
  void aLongZoomKeepsTheLinesWhereTheyLie();
  void markersOfOneLookShareAPicture();
  void markerDetailsRedrawWithoutTheirBody();
  void routeDrawnInMatchesAFreshDraw_data();
  void routeDrawnInMatchesAFreshDraw();
  void aQuickLineLooksLikeItsStroke_data();
  void aQuickLineLooksLikeItsStroke();
  void aQuickLineWithFarEndsLiesInPlace();
  void aZoomShowsNothingOfTheLinesBefore();

 private:
  TileLayerOptions layer(const QString& path, bool highDensity = false) const;
  std::unique_ptr<TileMapView> shownView(const TileLayerOptions& tiles, LatLng centre, double zoom,
                                         QSize size, double rotation = 0);
  static bool settled(TileMapView& view) {
    return view.tileStore() && view.tileStore()->pendingCount() == 0;
  }

  std::unique_ptr<tellumo::test::DevServerFixture> _server;
  std::unique_ptr<QTemporaryDir> _cache;
};

// One stand-in for the suite: stopping it waits for the shared manager's idle connections.
void TestTileMapView::initTestCase() {
  _server = std::make_unique<tellumo::test::DevServerFixture>();
  QVERIFY2(_server->isRunning(), qPrintable(_server->error()));
}

void TestTileMapView::cleanupTestCase() { _server.reset(); }

// Each case starts with an empty request record, no faults and an empty tile cache.
void TestTileMapView::init() {
  _server->server().clearRecordedRequests();
  _server->server().clearFaults();
  _cache = std::make_unique<QTemporaryDir>();
}

// Views are gone by now, so nothing writes into the folder as it goes.
void TestTileMapView::cleanup() { _cache.reset(); }

TileLayerOptions TestTileMapView::layer(const QString& path, bool highDensity) const {
  TileLayerOptions options;
  options.urlTemplate = _server->baseUrl() + path;
  options.highDensity = highDensity;
  options.cacheFolder = _cache->path();
  options.retryDelayMs = 20;
  options.fadeInMs = 0;
  return options;
}

std::unique_ptr<TileMapView> TestTileMapView::shownView(const TileLayerOptions& tiles,
                                                        LatLng centre, double zoom, QSize size,
                                                        double rotation) {
  MapViewOptions options;
  options.initialCentre = centre;
  options.initialZoom = zoom;
  options.initialRotation = rotation;
  options.minZoom = 0;
  options.maxZoom = 19;
  auto view = std::make_unique<TileMapView>(options);
  view->resize(size);
  if (!tiles.urlTemplate.isEmpty()) view->setTileLayer(tiles);
  view->show();
  return view;
}

void TestTileMapView::tileRequestsCarryTemplateAndHeader_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<bool>("highDensity");
  QTest::addColumn<bool>("densityPlaceholder");
  QTest::addColumn<int>("tileZoom");
  QTest::addColumn<QString>("pattern");
  QTest::newRow("light") << false << false << true << 12
                         << R"(^/tiles/([a-d])/rastertiles/voyager/(\d+)/(\d+)/(\d+)\.png$)";
  QTest::newRow("dark, high density")
      << true << true << true << 12 << R"(^/tiles/([a-d])/dark_all/(\d+)/(\d+)/(\d+)@2x\.png$)";
  // Paths without "{r}": high density takes the plain tiles of the next zoom.
  QTest::newRow("light, high density without placeholder")
      << false << true << false << 13
      << R"(^/tiles/([a-d])/rastertiles/voyager/(\d+)/(\d+)/(\d+)\.png$)";
  QTest::newRow("dark without placeholder")
      << true << false << false << 12 << R"(^/tiles/([a-d])/dark_all/(\d+)/(\d+)/(\d+)\.png$)";
}

void TestTileMapView::tileRequestsCarryTemplateAndHeader() {
  QFETCH(bool, dark);
  QFETCH(bool, highDensity);
  QFETCH(bool, densityPlaceholder);
  QFETCH(int, tileZoom);
  QFETCH(QString, pattern);
  // The app's own layer, from the configured template, as a screen would make it.
  const tellumo::test::TestConfig config(_server->baseUrl());
  TileLayerOptions tiles =
      rasterTileLayer(configuredTileTemplate(dark, densityPlaceholder), highDensity);
  tiles.cacheFolder = _cache->path();
  auto view = shownView(tiles, kCityCentre, 12, {500, 400});
  QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
  const auto requests = _server->server().recordedRequests();
  QVERIFY(!requests.empty());
  const QRegularExpression expression(pattern);
  const QPoint centreTile = mercator::tileOf(kCityCentre, tileZoom);
  bool sawCentre = false;
  for (const auto& request : requests) {
    const QRegularExpressionMatch match = expression.match(QString::fromStdString(request.path));
    QVERIFY2(match.hasMatch(), request.path.c_str());
    QCOMPARE(QString::fromStdString(request.userAgent), kUserAgent);
    QCOMPARE(match.captured(2).toInt(), tileZoom);
    const int x = match.captured(3).toInt();
    const int y = match.captured(4).toInt();
    QCOMPARE(match.captured(1), QString(QChar(u"abcd"[(x + y) % 4])));
    sawCentre = sawCentre || QPoint(x, y) == centreTile;
  }
  QVERIFY(sawCentre);
  // Visible tiles plus two rows and columns around them, each asked for once
  // (half-size tiles of the next zoom cover the view with twice as many a side).
  const std::size_t most = tileZoom == 12 ? 7 * 7 : 9 * 9;
  QVERIFY2(requests.size() >= 12 && requests.size() <= most,
           qPrintable(QString::number(requests.size())));
  // Faded in over the loading grey: the style's ground, grid lines aside.
  const QColor ground = dark ? QColor(0x1E, 0x20, 0x26) : QColor(0xF2, 0xEF, 0xE9);
  const auto groundPixels = [&view, &ground]() {
    const QImage frame = view->grab().toImage();
    int count = 0;
    for (int i = 0; i < 40; ++i) count += frame.pixelColor(101 + i * 7, 83 + i * 5) == ground;
    return count;
  };
  QTRY_VERIFY_WITH_TIMEOUT(groundPixels() > 25, 2000);
}

void TestTileMapView::highDensityWithoutPlaceholder_data() {
  QTest::addColumn<double>("zoom");
  QTest::addColumn<int>("tileZoom");
  QTest::addColumn<double>("tileEdge");
  QTest::newRow("next zoom at half size") << 12.0 << 13 << 128.0;
  QTest::newRow("no zoom beyond the deepest tiles") << 19.0 << 19 << 256.0;
}

void TestTileMapView::highDensityWithoutPlaceholder() {
  QFETCH(double, zoom);
  QFETCH(int, tileZoom);
  QFETCH(double, tileEdge);
  auto view =
      shownView(layer(QStringLiteral("/tiles/{s}/rastertiles/voyager/{z}/{x}/{y}.png"), true),
                kCityCentre, zoom, {300, 200});
  QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
  const QPoint centre = mercator::tileOf(kCityCentre, tileZoom);
  const TileStore::Tile* tile = view->tileStore()->find({tileZoom, centre.x(), centre.y()});
  QVERIFY(tile);
  QCOMPARE(tile->pixmap.deviceIndependentSize(), QSizeF(tileEdge, tileEdge));
}

void TestTileMapView::secondPassMakesNoRequest() {
  const TileLayerOptions tiles = layer(kVoyager);
  std::size_t fetched = 0;
  {
    auto view = shownView(tiles, kCityCentre, 13, {400, 300});
    QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
    fetched = _server->server().recordedRequests().size();
    QVERIFY(fetched > 0);
    QCOMPARE(view->tileStore()->stats().networkRequests, static_cast<int>(fetched));
  }
  // Files are the owner's only and named by tile and template, never by address.
  const QFileInfoList files = QDir(_cache->path()).entryInfoList(QDir::Files);
  QCOMPARE(static_cast<std::size_t>(files.size()), fetched);
  for (const QFileInfo& file : files) {
    QVERIFY2(
        QRegularExpression(R"(^13_\d+_\d+_[0-9a-f]{16}\.tile$)").match(file.fileName()).hasMatch(),
        qPrintable(file.fileName()));
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
  }

  _server->server().clearRecordedRequests();
  auto again = shownView(tiles, kCityCentre, 13, {400, 300});
  QTRY_COMPARE_WITH_TIMEOUT(again->tileStore()->stats().diskReads, static_cast<int>(fetched), 5000);
  QVERIFY(settled(*again));
  QCOMPARE(again->tileStore()->stats().networkRequests, 0);
  QVERIFY(_server->server().recordedRequests().empty());

  // Another style is another template: its tiles are not taken from the first.
  auto dark = shownView(layer(kDark), kCityCentre, 13, {400, 300});
  QTRY_VERIFY_WITH_TIMEOUT(settled(*dark), 10000);
  QCOMPARE(dark->tileStore()->stats().diskReads, 0);
  QVERIFY(dark->tileStore()->stats().networkRequests > 0);
}

void TestTileMapView::cachedFramesNeitherRequestNorDecode() {
  auto view = shownView(layer(kVoyager), kCityCentre, 14, {400, 300});
  QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
  const TileStore::Stats before = view->tileStore()->stats();
  for (int i = 0; i < 3; ++i) view->repaint();
  // A small pan stays inside the tiles loaded ahead.
  QVERIFY(view->move(view->toPosition({230, 160}), 14));
  view->repaint();
  QTest::qWait(20);
  const TileStore::Stats after = view->tileStore()->stats();
  QCOMPARE(after.networkRequests, before.networkRequests);
  QCOMPARE(after.decodes, before.decodes);
  QCOMPARE(after.diskReads, before.diskReads);
}

void TestTileMapView::unavailableTilesAreRetried_data() {
  QTest::addColumn<int>("failures");
  QTest::addColumn<int>("expectedRequests");
  QTest::addColumn<bool>("arrives");
  QTest::newRow("two 503 answers, then the tile") << 2 << 3 << true;
  QTest::newRow("503 for good: three retries, then it gives up") << -1 << 4 << false;
}

void TestTileMapView::unavailableTilesAreRetried() {
  QFETCH(int, failures);
  QFETCH(int, expectedRequests);
  QFETCH(bool, arrives);
  // At zoom 0 the whole world is the one tile 0/0/0, which goes to subdomain "a".
  const std::string path = "/tiles/a/rastertiles/voyager/0/0/0.png";
  tellumo::devserver::Fault fault;
  fault.status = 503;
  fault.times = failures;
  _server->server().setFault(path, fault);
  const int before = _server->server().requestCount(path);
  QElapsedTimer clock;
  clock.start();
  auto view = shownView(layer(kVoyager), {0, 0}, 0, {200, 200});
  QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
  QCOMPARE(_server->server().requestCount(path) - before, expectedRequests);
  QCOMPARE(view->tileStore()->stats().retries, expectedRequests - 1);
  QCOMPARE(view->tileStore()->find({0, 0, 0}) != nullptr, arrives);
  if (!arrives) {
    // Growing waits of 20, 40 and 80 ms; equal waits would take 60 ms.
    QVERIFY2(clock.elapsed() >= 140, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(view->tileStore()->stats().failures, 1);
  }
}

void TestTileMapView::cameraCallsFailUntilShown() {
  MapViewOptions options;
  options.initialCentre = kCityCentre;
  TileMapView view(options);
  view.resize(300, 200);
  MapController controller;
  QVERIFY(!controller.move(kCityCentre, 10));
  controller.attach(&view);
  QVERIFY(!view.isReady());
  QVERIFY(!view.move(kCityCentre, 10));
  QVERIFY(!view.rotate(10));
  QVERIFY(!view.animateTo(kCityCentre, 10, 0));
  QVERIFY(!view.fitBounds(LatLngBounds::of({52, 13}, {53, 14}), {}));
  QVERIFY(!controller.move(kCityCentre, 10));
  QVERIFY(!controller.centre());
  QVERIFY(!controller.zoom());
  QVERIFY(!controller.visibleBounds());

  QSignalSpy ready(&view, &TileMapView::ready);
  QSignalSpy changed(&view, &TileMapView::cameraChanged);
  view.show();
  QCOMPARE(ready.count(), 1);
  QCOMPARE(changed.count(), 1);
  QVERIFY(controller.move({48.1, 11.6}, 10));
  QVERIFY(controller.zoom());
  QCOMPARE(*controller.zoom(), 10.0);
  QCOMPARE(controller.centre()->latitude, 48.1);
  QVERIFY(controller.visibleBounds()->contains({48.1, 11.6}));
  QVERIFY(controller.fitBounds(LatLngBounds::of({52, 13}, {53, 14}), QMarginsF(20, 20, 20, 20)));
  QVERIFY(std::abs(controller.centre()->longitude - 13.5) < 1e-9);
  QCOMPARE(changed.count(), 3);
  QVERIFY(!changed.last().at(1).toBool());
}

void TestTileMapView::zoomStaysWithinTheLimits() {
  MapViewOptions options;
  options.initialZoom = 13;
  options.minZoom = 5;
  options.maxZoom = 19;
  TileMapView view(options);
  view.resize(300, 200);
  view.show();
  QVERIFY(view.move(kCityCentre, 22));
  QCOMPARE(*view.zoom(), 19.0);
  QVERIFY(view.move(kCityCentre, 1));
  QCOMPARE(*view.zoom(), 5.0);
  QVERIFY(view.animateTo(kCityCentre, 12.5, 30));
  QTRY_COMPARE_WITH_TIMEOUT(*view.zoom(), 12.5, 2000);
  QVERIFY(std::abs(view.centre()->latitude - kCityCentre.latitude) < 1e-9);
}

void TestTileMapView::keyChangeReplacesTheView() {
  KeyedMapHost host;
  host.resize(300, 200);
  MapController controller;
  host.setController(&controller);
  int made = 0;
  const auto make = [&made](QWidget* parent) {
    ++made;
    return new TileMapView(MapViewOptions{}, parent);
  };
  TileMapView* light = host.showView("fullscreen_map_light", make);
  QCOMPARE(host.showView("fullscreen_map_light", make), light);
  QCOMPARE(made, 1);
  QCOMPARE(controller.view(), light);
  host.show();
  QTRY_VERIFY(light->isReady());
  QVERIFY(controller.move(kCityCentre, 12));

  QPointer<TileMapView> old(light);
  TileMapView* dark = host.showView("fullscreen_map_dark", make);
  QCOMPARE(made, 2);
  QVERIFY(dark != light);
  QCOMPARE(controller.view(), dark);
  QTRY_VERIFY(old.isNull());
  QTRY_VERIFY(dark->isReady());
  QVERIFY(controller.move(kCityCentre, 12));
}

void TestTileMapView::markersStayUprightAndTapsMapBack() {
  auto view = shownView({}, kCityCentre, 15, {400, 400}, 45);
  const LatLng spot{kCityCentre.latitude + 0.001, kCityCentre.longitude + 0.002};
  MapMarker marker;
  marker.key = "order-7";
  marker.position = spot;
  marker.size = {20, 20};
  marker.picture = squarePicture(Qt::red, 20);
  view->setMarkers({marker});
  const QPointF at = view->toScreen(spot);
  const QImage frame = view->grab().toImage();
  // The corners of the upright box are covered; a turned square would leave them.
  for (const QPointF corner : {QPointF(-9, -9), QPointF(9, -9), QPointF(9, 9), QPointF(-9, 9)}) {
    const QPoint p = (at + corner).toPoint();
    QCOMPARE(frame.pixelColor(p), QColor(Qt::red));
  }

  QSignalSpy tapped(view.get(), &TileMapView::tapped);
  QSignalSpy markerTapped(view.get(), &TileMapView::markerTapped);
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, at.toPoint());
  QCOMPARE(markerTapped.count(), 1);
  QCOMPARE(markerTapped.first().first().toString(), QString("order-7"));
  QCOMPARE(tapped.count(), 0);

  // A tap elsewhere reports the position under it, worked out on the turned map: with
  // north turned 45 degrees clockwise, 100 px straight below the centre is south-east,
  // 70.7 px of world east and 70.7 px of world south.
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(200, 300));
  QCOMPARE(tapped.count(), 1);
  const LatLng where = tapped.first().first().value<LatLng>();
  const QPointF offset = mercator::toWorld(where, 15) - mercator::toWorld(kCityCentre, 15);
  QVERIFY2(std::abs(offset.x() - 100 * std::sqrt(0.5)) < 0.01,
           qPrintable(QString::number(offset.x())));
  QVERIFY(std::abs(offset.y() - 100 * std::sqrt(0.5)) < 0.01);
}

void TestTileMapView::dragAndWheelFollowThePointer() {
  auto view = shownView({}, kCityCentre, 14, {400, 300});
  const LatLng grabbed = view->toPosition({200, 150});
  sendMouse(view.get(), QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
  sendMouse(view.get(), QEvent::MouseMove, {230, 170}, Qt::LeftButton);
  sendMouse(view.get(), QEvent::MouseMove, {260, 190}, Qt::LeftButton);
  QVERIFY(QLineF(view->toScreen(grabbed), QPointF(260, 190)).length() < 1e-6);
  QSignalSpy tapped(view.get(), &TileMapView::tapped);
  sendMouse(view.get(), QEvent::MouseButtonRelease, {260, 190}, Qt::NoButton);
  QCOMPARE(tapped.count(), 0);

  const QPointF cursor(320, 80);
  const LatLng under = view->toPosition(cursor);
  const double zoom = *view->zoom();
  QWheelEvent wheel(cursor, view->mapToGlobal(cursor), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view.get(), &wheel);
  QCOMPARE(*view->zoom(), zoom + 0.5);
  QVERIFY(QLineF(view->toScreen(under), cursor).length() < 1e-6);
}

void TestTileMapView::gesturesFollowTheOptions_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<unsigned>("without");
  QTest::newRow("drag") << "drag" << unsigned(MapGesture::Drag);
  QTest::newRow("wheel") << "wheel" << unsigned(MapGesture::WheelZoom);
  QTest::newRow("double click") << "double click" << unsigned(MapGesture::DoubleClickZoom);
  QTest::newRow("keyboard") << "key" << unsigned(MapGesture::Keyboard);
  QTest::newRow("touchpad turn") << "turn" << unsigned(MapGesture::Rotate);
}

// Each input moves the camera where its gesture is on, and neither moves it nor
// counts as a tap where it is off (the navigation screen limits its gestures).
void TestTileMapView::gesturesFollowTheOptions() {
  QFETCH(QString, input);
  QFETCH(unsigned, without);
  const auto send = [&input](TileMapView* view) {
    if (input == "drag") {
      sendMouse(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
      sendMouse(view, QEvent::MouseMove, {140, 130}, Qt::LeftButton);
      sendMouse(view, QEvent::MouseMove, {180, 160}, Qt::LeftButton);
      sendMouse(view, QEvent::MouseButtonRelease, {180, 160}, Qt::NoButton);
    } else if (input == "wheel") {
      QWheelEvent wheel(QPointF(90, 60), view->mapToGlobal(QPointF(90, 60)), {}, {0, 240},
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(view, &wheel);
    } else if (input == "double click") {
      sendMouse(view, QEvent::MouseButtonDblClick, {90, 60}, Qt::LeftButton);
    } else if (input == "key") {
      QTest::keyClick(view, Qt::Key_Left);
    } else {
      QNativeGestureEvent turn(Qt::RotateNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                               QPointF(150, 100), view->mapToGlobal(QPointF(150, 100)),
                               view->mapToGlobal(QPointF(150, 100)), 15.0, QPointF());
      QCoreApplication::sendEvent(view, &turn);
    }
  };
  for (const bool allowed : {true, false}) {
    MapViewOptions options;
    options.initialCentre = kCityCentre;
    options.initialZoom = 12;
    options.gestures = MapGestures(0xFFu);
    if (!allowed) options.gestures &= ~MapGestures(without);
    TileMapView view(options);
    view.resize(300, 200);
    view.show();
    QSignalSpy tapped(&view, &TileMapView::tapped);
    const MapCamera before = view.camera();
    send(&view);
    QTest::qWait(300);  // animated zooms end
    QCOMPARE(view.camera() != before, allowed);
    if (input == "drag") QCOMPARE(tapped.count(), 0);
  }
}

void TestTileMapView::groundUnderMissingTiles_data() {
  QTest::addColumn<QColor>("viewGround");
  QTest::addColumn<QColor>("layerGround");
  QTest::addColumn<QColor>("shown");
  QTest::newRow("the view's") << QColor(0xEE, 0xEE, 0xEE) << QColor() << QColor(0xEE, 0xEE, 0xEE);
  QTest::newRow("the layer's over the view's")
      << QColor(0xEE, 0xEE, 0xEE) << QColor(0x30, 0x30, 0x30) << QColor(0x30, 0x30, 0x30);
}

void TestTileMapView::groundUnderMissingTiles() {
  QFETCH(QColor, viewGround);
  QFETCH(QColor, layerGround);
  QFETCH(QColor, shown);
  MapViewOptions options;
  options.initialCentre = kCityCentre;
  options.background = viewGround;
  TileMapView view(options);
  view.resize(200, 150);
  // The stand-in has no tiles here: every request fails.
  TileLayerOptions tiles = layer(QStringLiteral("/no-tiles/{z}/{x}/{y}.png"));
  tiles.background = layerGround;
  view.setTileLayer(tiles);
  view.show();
  QTRY_VERIFY_WITH_TIMEOUT(settled(view), 10000);
  QVERIFY(view.tileStore()->stats().failures > 0);
  QCOMPARE(view.grab().toImage().pixelColor(100, 75), shown);
}

void TestTileMapView::screenshotWithMarkersAndPolyline() {
  auto view = shownView(layer(kVoyager), kCityCentre, 13, {900, 600});
  std::vector<LatLng> route;
  for (int i = 0; i <= 40; ++i) {
    route.push_back({52.500 + 0.0010 * i, 13.345 + 0.0030 * i + 0.004 * std::sin(i / 4.0)});
  }
  MapPolyline line;
  line.points = route;
  line.width = 6;
  line.colour = QColor(0x00, 0x7A, 0xFF);
  line.borderWidth = 2;
  line.borderColour = QColor(0x00, 0x3D, 0x80);
  view->setPolylines({line});
  MapCircle circle;
  circle.centre = kPickup;
  circle.radius = 600;
  circle.radiusInMetres = true;
  view->setCircles({circle});

  std::vector<MapMarker> markers;
  MapMarker start;
  start.key = "start";
  start.position = route.front();
  start.size = {22, 22};
  start.paint = [](QPainter& painter, const QRectF& box) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x00, 0x7A, 0xFF));
    painter.setPen(QPen(Qt::white, 3));
    painter.drawEllipse(box.adjusted(2, 2, -2, -2));
  };
  markers.push_back(start);
  MapMarker end;
  end.key = "end";
  end.position = route.back();
  end.size = {20, 20};
  end.picture = squarePicture(QColor(0x4C, 0xAF, 0x50), 20);
  markers.push_back(end);
  MapMarker label;
  label.position = kPickup;
  label.size = {120, 26};
  label.anchor = {0.5, 1.0};
  auto* text = new QLabel(QStringLiteral("Pickup"));
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet("background: white; border: 1px solid #444; border-radius: 6px;");
  label.widget = text;
  markers.push_back(label);
  view->setMarkers(markers);

  QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
  const QImage frame = view->grab().toImage();
  const QString folder =
      qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath()) + "/test-output";
  QVERIFY(QDir().mkpath(folder));
  QVERIFY(frame.save(folder + "/map_with_markers_and_polyline.png"));

  // The line is drawn over its border, the end marker over the line, and the
  // widget marker stands on its point.
  const QPointF middle = (view->toScreen(route[20]) + view->toScreen(route[21])) / 2;
  QCOMPARE(frame.pixelColor(view->toScreen(route[20]).toPoint()), line.colour);
  QVERIFY(frame.pixelColor(middle.toPoint()) == line.colour);
  QCOMPARE(frame.pixelColor(view->toScreen(route.back()).toPoint()), QColor(0x4C, 0xAF, 0x50));
  const QPointF foot = view->toScreen(kPickup);
  QCOMPARE(text->geometry(), QRect((foot - QPointF(60, 26)).toPoint(), QSize(120, 26)));
  // Tiles of the stand-in lie under it all: mostly their light ground (grid lines
  // cross it), not the loading grey.
  int ground = 0;
  for (int i = 0; i < 40; ++i)
    ground += frame.pixelColor(7 + i * 3, 560 + i % 7) == QColor(0xF2, 0xEF, 0xE9);
  QVERIFY2(ground > 30, qPrintable(QString::number(ground)));
}

void TestTileMapView::panFramesMatchAFreshDraw_data() {
  QTest::addColumn<QPointF>("step");
  QTest::addColumn<int>("frames");
  QTest::addColumn<double>("rotation");
  QTest::newRow("within the margin") << QPointF(7, -3) << 10 << 0.0;
  QTest::newRow("past the margin") << QPointF(-31, 0) << 20 << 0.0;
  QTest::newRow("both axes") << QPointF(40, 30) << 12 << 0.0;
  QTest::newRow("farther than the picture") << QPointF(1500, -900) << 1 << 0.0;
  QTest::newRow("turned map") << QPointF(25, -10) << 15 << 30.0;
}

// Frames of a pan reuse and shift what earlier frames drew; the last must look
// like the same camera drawn from nothing.
void TestTileMapView::panFramesMatchAFreshDraw() {
  QFETCH(QPointF, step);
  QFETCH(int, frames);
  QFETCH(double, rotation);
  const QSize size(600, 400);
  auto panned = shownView({}, kCityCentre, 14, size, rotation);
  addLayers(*panned);
  (void)panned->grab();
  (void)panned->grab();
  for (int i = 0; i < frames; ++i) {
    const MapCamera next = panned->camera().pannedBy(step);
    QVERIFY(panned->move(next.centre, next.zoom));
    (void)panned->grab();
  }
  // Back and forth once more, so kept parts meet newly drawn ones.
  for (const QPointF back : {-step / 2, step / 2}) {
    const MapCamera next = panned->camera().pannedBy(back);
    QVERIFY(panned->move(next.centre, next.zoom));
    (void)panned->grab();
  }
  const QImage shown = panned->grab().toImage();

  auto fresh = shownView({}, panned->camera().centre, 14, size, rotation);
  addLayers(*fresh);
  const QImage expected = fresh->grab().toImage();
  QCOMPARE(shown.size(), expected.size());
  // The scene is in the frame: the line, and markers over it.
  int lineColour = 0;
  for (int y = 0; y < expected.height(); y += 2)
    for (int x = 0; x < expected.width(); x += 2)
      lineColour += expected.pixelColor(x, y) == QColor(0x00, 0x7A, 0xFF);
  QVERIFY2(lineColour > 200, qPrintable(QString::number(lineColour)));
  const int differing = differingPixels(shown, expected);
  QVERIFY2(differing < shown.width() * shown.height() / 5000,
           qPrintable(QString::number(differing)));
}

void TestTileMapView::zoomFramesRestOnAFreshDraw_data() {
  QTest::addColumn<double>("zoomBy");
  QTest::addColumn<double>("turnBy");
  QTest::addColumn<int>("frames");
  // Past the scale at which the picture is drawn again, both ways, and a turn.
  QTest::newRow("zoom in") << 1.2 << 0.0 << 18;
  QTest::newRow("zoom out") << -1.2 << 0.0 << 18;
  QTest::newRow("one wheel notch") << 0.5 << 0.0 << 1;
  QTest::newRow("turn") << 0.0 << 50.0 << 10;
}

// Frames of a zoom or turn draw the lines scaled from a picture but the markers
// exactly; once the camera rests the view draws itself again, and that frame
// is the one a fresh view draws for the same camera.
void TestTileMapView::zoomFramesRestOnAFreshDraw() {
  QFETCH(double, zoomBy);
  QFETCH(double, turnBy);
  QFETCH(int, frames);
  const QSize size(600, 400);
  auto view = shownView({}, kCityCentre, 14, size);
  addLayers(*view);
  (void)view->grab();
  const MapCamera start = view->camera();
  const QPointF anchor(430, 150);
  for (int i = 1; i <= frames; ++i) {
    MapCamera next = start.zoomedAround(anchor, start.zoom + zoomBy * i / frames);
    next.rotation = start.rotation + turnBy * i / frames;
    QVERIFY(view->move(next.centre, next.zoom));
    QVERIFY(view->rotate(next.rotation));
    const QImage frame = view->grab().toImage();
    QVERIFY(!view->lastFrameAtRest());
    // A square marker keeps its 14 px, upright, on its own point.
    MapMarker square;
    square.position = {kCityCentre.latitude - 0.06 + 0.01 * 2,
                       kCityCentre.longitude - 0.15 + 0.015 * 10 + 0.002 * 2};  // marker 50
    const QPoint at = view->toScreen(square.position).toPoint();
    if (!QRect(QPoint(10, 10), size - QSize(20, 20)).contains(at)) continue;
    const QColor green(0x4C, 0xAF, 0x50);
    for (const QPoint inside : {QPoint(-6, -6), QPoint(6, -6), QPoint(6, 6), QPoint(-6, 6)})
      QCOMPARE(frame.pixelColor(at + inside), green);
    QVERIFY(frame.pixelColor(at + QPoint(9, 0)) != green);
    QVERIFY(frame.pixelColor(at + QPoint(0, -9)) != green);
  }
  // Nothing but the wait: the view draws itself at rest.
  QTRY_VERIFY_WITH_TIMEOUT(view->lastFrameAtRest(), 2000);
  const QImage rested = view->grab().toImage();
  QVERIFY(view->lastFrameAtRest());

  auto fresh =
      shownView({}, view->camera().centre, view->camera().zoom, size, view->camera().rotation);
  addLayers(*fresh);
  const QImage expected = fresh->grab().toImage();
  QCOMPARE(rested.size(), expected.size());
  QCOMPARE(largestChannelDifference(rested, expected), 0);
}

void TestTileMapView::markersBlendAsAPainterDrawsThem_data() {
  QTest::addColumn<bool>("moving");
  QTest::addColumn<bool>("painted");
  QTest::addColumn<bool>("crowded");
  QTest::newRow("pictures at rest") << false << false << false;
  QTest::newRow("pictures during a zoom") << true << false << false;
  QTest::newRow("paint functions during a zoom") << true << true << false;
  // Piled up, most of each marker under the opaque middles of later ones.
  QTest::newRow("crowded pictures at rest") << false << false << true;
  QTest::newRow("crowded pictures during a zoom") << true << false << true;
}

// Markers are blended without a painter, in the raster engine's own arithmetic:
// the frame is the one a painter would draw, later markers over earlier ones.
void TestTileMapView::markersBlendAsAPainterDrawsThem() {
  QFETCH(bool, moving);
  QFETCH(bool, painted);
  QFETCH(bool, crowded);
  const QSize size(300, 200);
  auto view = shownView({}, kCityCentre, 15, size);
  const auto paintDot = [](QPainter& painter, const QRectF& box) {
    painter.setBrush(QColor(0xE5, 0x39, 0x35, 200));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));
  };
  std::vector<MapMarker> markers;
  const QPixmap blue = dotPicture(QColor(0x00, 0x7A, 0xFF));
  const QPixmap amber = dotPicture(QColor(0xFF, 0xB3, 0x00, 180));
  for (int i = 0; i < 60; ++i) {
    MapMarker marker;
    // Fractions of a pixel apart and overlapping, some over the view's edges; or piled up.
    const QPointF at = crowded
                           ? QPointF(20 + i * 1.7 + (i % 5) * 0.31, 150 + (i % 7) * 2.2 - i * 0.8)
                           : QPointF(-6 + i * 5.37, 3 + std::fmod(i * 37.3, 200.0));
    marker.position = view->toPosition(at);
    marker.size = {16, 16};
    marker.anchor = {0.5, i % 2 ? 1.0 : 0.5};
    if (painted) {
      marker.paint = paintDot;
    } else {
      marker.picture = i % 3 ? blue : amber;
    }
    markers.push_back(marker);
  }
  view->setMarkers(markers);
  (void)view->grab();
  if (moving) QVERIFY(view->move(view->camera().centre, 15.01));
  const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QCOMPARE(view->lastFrameAtRest(), !moving);

  // At rest the markers were put into a picture first, then onto the ground.
  QImage expected(size, QImage::Format_RGB32);
  expected.fill(view->options().background);
  QImage layer(size, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter painter(moving ? static_cast<QPaintDevice*>(&expected) : &layer);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const MapMarker& marker : markers) {
      const QPointF p = view->toScreen(marker.position);
      const QPointF corner(std::round(p.x() - marker.anchor.x() * 16),
                           std::round(p.y() - marker.anchor.y() * 16));
      if (marker.paint) {
        painter.save();
        painter.translate(corner);
        marker.paint(painter, QRectF(0, 0, 16, 16));
        painter.restore();
      } else {
        painter.drawPixmap(corner, marker.picture);
      }
    }
  }
  if (!moving) QPainter(&expected).drawImage(0, 0, layer);
  // Pictures to the bit; a paint function's edges blended in another order.
  QVERIFY2(largestChannelDifference(shown, expected) <= (painted ? 2 : 0),
           qPrintable(QString::number(largestChannelDifference(shown, expected))));
}

// During a zoom the markers go straight into the window's pixels: at the map's place
// in the window, and not under an opaque panel that lies over the map. What the
// window shows is what the map draws on its own for the same camera.
void TestTileMapView::zoomFramesOnScreenStayInsideTheMap() {
  QWidget window;
  window.resize(440, 320);
  MapViewOptions options;
  options.initialCentre = kCityCentre;
  options.initialZoom = 14;
  options.maxZoom = 19;
  auto* view = new TileMapView(options, &window);
  const QRect mapArea(30, 20, 360, 260);
  view->setGeometry(mapArea);
  auto* panel = new QWidget(&window);
  const QRect panelArea(250, 180, 160, 120);
  const QColor panelColour(0x6A, 0x1B, 0x9A);
  panel->setGeometry(panelArea);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, panelColour);
  panel->setPalette(palette);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(view->isReady());
  addLayers(*view);
  view->repaint();
  // Dots over the whole map, across its edges and under the panel, as the zoomed camera
  // places them.
  QVERIFY(view->move(view->camera().centre, 14.3));
  const QColor blue(0x00, 0x7A, 0xFF);
  std::vector<MapMarker> dots;
  for (int y = -6; y < mapArea.height() + 6; y += 23) {
    for (int x = -6; x < mapArea.width() + 6; x += 29) {
      MapMarker dot;
      dot.position = view->toPosition(QPointF(x, y));
      dot.size = {16, 16};
      dot.picture = dotPicture(blue);
      dots.push_back(dot);
    }
  }
  view->setMarkers(dots);
  view->repaint();
  QVERIFY(!view->lastFrameAtRest());
  const QImage shown =
      window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage alone = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QVERIFY(!view->lastFrameAtRest());

  int dotsUncovered = 0;
  int dotsShown = 0;
  for (const MapMarker& dot : dots) {
    const QPoint centre = view->toScreen(dot.position).toPoint() + mapArea.topLeft();
    if (!mapArea.contains(centre) || panelArea.contains(centre)) continue;
    ++dotsUncovered;
    dotsShown += shown.pixelColor(centre) == blue;
  }
  QCOMPARE(dotsShown, dotsUncovered);
  QVERIFY(dotsUncovered > 100);
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QPoint at(x, y);
      if (panelArea.contains(at)) {
        wrong += shown.pixelColor(at) != panelColour;
      } else if (mapArea.contains(at)) {
        wrong += shown.pixel(at) != alone.pixel(at - mapArea.topLeft());
      }
    }
  }
  QCOMPARE(wrong, 0);
}

void TestTileMapView::zoomFramesScaleTheLinesOfTheFrameBefore_data() {
  QTest::addColumn<double>("scale");
  QTest::addColumn<bool>("farMarker");
  QTest::addColumn<bool>("inWindow");
  QTest::newRow("zoom in, in the window") << 1.25 << false << true;
  QTest::newRow("zoom out, in the window") << 0.8 << false << true;
  QTest::newRow("zoom in, drawn alone") << 1.25 << false << false;
  QTest::newRow("zoom in, with a marker, in the window") << 1.25 << true << true;
  QTest::newRow("zoom out, with a marker, drawn alone") << 0.8 << true << false;
}

// The first frame of a zoom, with or without markers, shows the lines of the frame
// at rest before it scaled about the zoom's centre, each pixel the one under its
// centre (as issue 37 built it); they are drawn exactly again once the zoom rests.
void TestTileMapView::zoomFramesScaleTheLinesOfTheFrameBefore() {
  QFETCH(double, scale);
  QFETCH(bool, farMarker);
  QFETCH(bool, inWindow);
  const QSize size(500, 340);
  auto view = shownView({}, kCityCentre, 14, size);
  QVERIFY(QTest::qWaitForWindowExposed(view.get()));
  view->setPolylines({windingLine()});
  if (farMarker) {
    MapMarker far;
    far.position = {kCityCentre.latitude + 1, kCityCentre.longitude};
    far.size = {16, 16};
    far.picture = dotPicture(QColor(0x00, 0x7A, 0xFF));
    view->setMarkers({far});
  }
  const auto frame = [&]() {
    if (!inWindow) return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    view->repaint();
    return view->screen()->grabWindow(view->winId()).toImage().convertToFormat(
        QImage::Format_RGB32);
  };
  QTRY_VERIFY_WITH_TIMEOUT((view->repaint(), view->lastFrameAtRest()), 2000);
  const QImage rest = frame();
  QVERIFY(view->lastFrameAtRest());
  const MapCamera before = view->camera();
  QVERIFY(view->move(kCityCentre, 14 + std::log2(scale)));
  const QImage zoomed = frame();
  QVERIFY(!view->lastFrameAtRest());
  QCOMPARE(zoomed.size(), size);

  int compared = 0;
  int onLines = 0;
  const QRgb ground = view->options().background.rgb();
  for (int y = 0; y < size.height(); y += 2) {
    for (int x = 0; x < size.width(); x += 2) {
      const QPointF at = before.project(view->toPosition(QPointF(x + 0.5, y + 0.5)));
      const auto nearSeam = [](double v) { return std::abs(v - std::round(v)) < 0.02; };
      if (nearSeam(at.x()) || nearSeam(at.y())) continue;
      const QPoint from(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
      if (!rest.rect().contains(from)) continue;
      const QRgb expected = rest.pixel(from);
      if (zoomed.pixel(x, y) != expected) {
        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, the one at rest under it %4")
                             .arg(x)
                             .arg(y)
                             .arg(zoomed.pixel(x, y), 8, 16)
                             .arg(expected, 8, 16)));
      }
      ++compared;
      onLines += expected != ground;
    }
  }
  QVERIFY(compared > size.width() * size.height() / 10);
  QVERIFY(onLines > 500);
  // At rest again the lines are drawn for the zoom.
  QTRY_VERIFY_WITH_TIMEOUT((view->repaint(), view->lastFrameAtRest()), 2000);
  auto fresh = shownView({}, kCityCentre, view->camera().zoom, size);
  fresh->setPolylines({windingLine()});
  QCOMPARE(largestChannelDifference(view->grab().toImage(), fresh->grab().toImage()), 0);
}

// A zoom in and out over several levels about a point off the centre, as a wheel
// or an animation zooms: its lines' picture is drawn anew several times on the
// way, ahead of the frame that needs it. At every frame the line lies where a
// fresh drawing at rest puts it: the middle of the line drawn at rest is the
// line's colour in the frame too.
void TestTileMapView::aLongZoomKeepsTheLinesWhereTheyLie() {
  const QSize size(500, 340);
  auto view = shownView({}, kCityCentre, 14, size);
  QVERIFY(QTest::qWaitForWindowExposed(view.get()));
  view->setPolylines({windingLine()});
  QTRY_VERIFY_WITH_TIMEOUT((view->repaint(), view->lastFrameAtRest()), 2000);
  const MapCamera start = view->camera();
  const QPointF anchor(380, 90);
  const QRgb line = windingLine().colour.rgb();
  const auto isLine = [line](QRgb pixel, int within) {
    return std::abs(qRed(pixel) - qRed(line)) <= within &&
           std::abs(qGreen(pixel) - qGreen(line)) <= within &&
           std::abs(qBlue(pixel) - qBlue(line)) <= within;
  };
  // 14 to 15.5, out to 13, back to 14: 15 frames a level.
  std::vector<double> zooms;
  for (int i = 1; i <= 22; ++i) zooms.push_back(14 + i / 15.0);
  for (int i = 1; i <= 37; ++i) zooms.push_back(zooms[21] - i / 15.0);
  for (int i = 1; i <= 15; ++i) zooms.push_back(zooms[58] + i / 15.0);
  for (std::size_t f = 0; f < zooms.size(); ++f) {
    const MapCamera at = start.zoomedAround(anchor, zooms[f]);
    QVERIFY(view->move(at.centre, at.zoom));
    const QImage moving = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!view->lastFrameAtRest());
    // The same camera drawn once, at rest.
    MapViewOptions options;
    options.initialCentre = view->camera().centre;
    options.initialZoom = view->camera().zoom;
    options.minZoom = 0;
    options.maxZoom = 19;
    TileMapView fresh(options);
    fresh.resize(size);
    fresh.setPolylines({windingLine()});
    const QImage rest = fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int middles = 0;
    for (int y = 2; y < size.height() - 2; ++y) {
      for (int x = 0; x < size.width(); ++x) {
        // The middle of a line running across: the line's colour two pixels up and down.
        if (!isLine(rest.pixel(x, y), 0) || !isLine(rest.pixel(x, y - 2), 0) ||
            !isLine(rest.pixel(x, y + 2), 0))
          continue;
        ++middles;
        if (!isLine(moving.pixel(x, y), 40)) {
          QFAIL(qPrintable(QStringLiteral("frame %1 (zoom %2): pixel %3,%4 is %5, off the line")
                               .arg(f)
                               .arg(zooms[f])
                               .arg(x)
                               .arg(y)
                               .arg(moving.pixel(x, y), 8, 16)));
        }
      }
    }
    QVERIFY2(middles > 300, qPrintable(QString::number(middles)));
  }
}

void TestTileMapView::zoomFramesShowTheTilePixelUnderEachPixel_data() {
  QTest::addColumn<double>("zoom");
  QTest::addColumn<bool>("markers");
  QTest::addColumn<bool>("inWindow");
  QTest::newRow("scaled up, in the window") << 14.4 << false << true;
  QTest::newRow("scaled down, in the window") << 13.6 << false << true;
  QTest::newRow("whole tiles, in the window") << 14.0 << false << true;
  QTest::newRow("scaled up, with markers, in the window") << 14.3 << true << true;
  QTest::newRow("scaled down, with markers, drawn alone") << 13.55 << true << false;
}

// During a zoom the tiles are drawn unfiltered: each pixel of the frame is the tile
// pixel under its centre, the tiles' edges on whole pixels; no ground shows between
// them, and the rest of the frame (a marker far off) changes none of it.
void TestTileMapView::zoomFramesShowTheTilePixelUnderEachPixel() {
  QFETCH(double, zoom);
  QFETCH(bool, markers);
  QFETCH(bool, inWindow);
  const QSize size(420, 300);
  auto view = shownView(layer(kVoyager), kCityCentre, 14, size);
  QVERIFY(QTest::qWaitForWindowExposed(view.get()));
  if (markers) {
    MapMarker far;
    far.position = {kCityCentre.latitude + 1, kCityCentre.longitude};
    far.size = {16, 16};
    far.picture = dotPicture(QColor(0x00, 0x7A, 0xFF));
    view->setMarkers({far});
  }
  // The tiles of the zoom shown, then a frame a hair away from it: one of a zoom.
  QVERIFY(view->move(kCityCentre, zoom + 0.3));
  QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
  QVERIFY(view->move(kCityCentre, zoom));
  QTRY_VERIFY_WITH_TIMEOUT(settled(*view), 10000);
  view->repaint();
  QVERIFY(view->move(kCityCentre, zoom + 1e-4));
  QVERIFY(settled(*view));
  QImage frame;
  if (inWindow) {
    view->repaint();
    frame = view->screen()->grabWindow(view->winId()).toImage();
  } else {
    frame = view->grab().toImage();
  }
  QVERIFY(!view->lastFrameAtRest());
  frame = frame.convertToFormat(QImage::Format_RGB32);
  QCOMPARE(frame.size(), size);

  const MapCamera camera = view->camera();
  const int z = static_cast<int>(std::lround(camera.zoom));
  const double span = mercator::worldSize(camera.zoom) / std::exp2(z);
  const QPointF centre = camera.centreWorld();
  const auto edge = [&](int tile, double middle, double half) {
    return std::round(tile * span - middle + half);
  };
  QHash<QPair<int, int>, QImage> tiles;
  int compared = 0;
  for (int y = 0; y < size.height(); y += 3) {
    const int row = static_cast<int>(std::floor((y + 0.5 - size.height() / 2.0 + centre.y()) / span));
    const double top = edge(row, centre.y(), size.height() / 2.0);
    const double height = edge(row + 1, centre.y(), size.height() / 2.0) - top;
    if (y < top) continue;  // on a rounded edge: the next tile's
    const double down = (y + 0.5 - top) * 256 / height;
    for (int x = 0; x < size.width(); x += 3) {
      const int column =
          static_cast<int>(std::floor((x + 0.5 - size.width() / 2.0 + centre.x()) / span));
      const double left = edge(column, centre.x(), size.width() / 2.0);
      const double width = edge(column + 1, centre.x(), size.width() / 2.0) - left;
      if (x < left) continue;
      const double across = (x + 0.5 - left) * 256 / width;
      // Centres on a seam between two tile pixels could go either way.
      const auto nearSeam = [](double at) { return std::abs(at - std::round(at)) < 0.02; };
      if (nearSeam(across) || nearSeam(down)) continue;
      QImage& tile = tiles[{column, row}];
      if (tile.isNull()) {
        const TileStore::Tile* found = view->tileStore()->find(TileKey{z, column, row});
        QVERIFY2(found, qPrintable(QStringLiteral("tile %1/%2").arg(column).arg(row)));
        tile = found->pixmap.toImage().convertToFormat(QImage::Format_RGB32);
      }
      const QRgb expected = tile.pixel(static_cast<int>(across), static_cast<int>(down));
      if (frame.pixel(x, y) != expected) {
        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, the tile's %4")
                             .arg(x)
                             .arg(y)
                             .arg(frame.pixel(x, y), 8, 16)
                             .arg(expected, 8, 16)));
      }
      ++compared;
    }
  }
  QVERIFY(compared > size.width() * size.height() / 12);
}

// Painted markers of one look are drawn once, also after the markers are set again
// while that look stays in use, and the frame is the one each drawing itself gives.
void TestTileMapView::markersOfOneLookShareAPicture() {
  const QSize size(300, 200);
  auto shared = shownView({}, kCityCentre, 15, size);
  auto own = shownView({}, kCityCentre, 15, size);
  int paints = 0;
  const auto markersWith = [&](int looks, double shift, bool withLook) {
    std::vector<MapMarker> markers;
    for (int i = 0; i < 48; ++i) {
      const int look = i % looks;
      MapMarker marker;
      marker.position = shared->toPosition(QPointF(12 + i * 5.6 + shift, 20 + (i * 37) % 160));
      marker.size = {22, 14};
      if (withLook) marker.look = QStringLiteral("look %1").arg(look);
      marker.paint = [&paints, look](QPainter& painter, const QRectF& box) {
        ++paints;
        painter.setBrush(QColor::fromHsv(look * 60, 200, 230, 220));
        painter.setPen(QPen(Qt::black, 1.2));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.drawText(box, Qt::AlignCenter, QString::number(look));
      };
      markers.push_back(std::move(marker));
    }
    return markers;
  };
  shared->setMarkers(markersWith(4, 0, true));
  const QImage first = shared->grab().toImage();
  QCOMPARE(paints, 4);
  own->setMarkers(markersWith(4, 0, false));
  QCOMPARE(largestChannelDifference(first, own->grab().toImage()), 0);
  QCOMPARE(paints, 4 + 48);

  // Set again, moved, with one look more: only that one is drawn.
  paints = 0;
  shared->setMarkers(markersWith(5, 3.3, true));
  const QImage second = shared->grab().toImage();
  QCOMPARE(paints, 1);
  own->setMarkers(markersWith(5, 3.3, false));
  QCOMPARE(largestChannelDifference(second, own->grab().toImage()), 0);
  QVERIFY(largestChannelDifference(first, second) > 0);
}

// A marker's detail is drawn over its body; a detail whose look changes is drawn again
// while the body keeps its picture, and the frame is the one a single drawing of both gives.
void TestTileMapView::markerDetailsRedrawWithoutTheirBody() {
  const QSize size(300, 200);
  auto split = shownView({}, kCityCentre, 15, size);
  auto whole = shownView({}, kCityCentre, 15, size);
  int bodyPaints = 0;
  int detailPaints = 0;
  const auto body = [](QPainter& painter, const QRectF& box, int kind) {
    painter.setBrush(QColor::fromHsv(kind * 90, 180, 240));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  };
  const auto detail = [](QPainter& painter, const QRectF& box, int second) {
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, QString::number(second));
  };
  const auto markersAt = [&](int second, bool parts) {
    std::vector<MapMarker> markers;
    for (int i = 0; i < 24; ++i) {
      const int kind = i % 3;
      const int shown = second + i % 2;
      MapMarker marker;
      marker.position = split->toPosition(QPointF(20 + i * 11, 20 + (i * 41) % 160));
      marker.size = {30, 16};
      if (parts) {
        marker.look = QStringLiteral("body %1").arg(kind);
        marker.paint = [&bodyPaints, body, kind](QPainter& painter, const QRectF& box) {
          ++bodyPaints;
          body(painter, box, kind);
        };
        marker.detailLook = QStringLiteral("second %1").arg(shown);
        // Half of them keep only the part of the box their detail draws in.
        if (i % 4 >= 2) marker.detailArea = QRectF(2, 1, 26, 14);
        marker.detail = [&detailPaints, detail, shown](QPainter& painter, const QRectF& box) {
          ++detailPaints;
          detail(painter, box, shown);
        };
      } else {
        marker.paint = [body, detail, kind, shown](QPainter& painter, const QRectF& box) {
          body(painter, box, kind);
          detail(painter, box, shown);
        };
      }
      markers.push_back(std::move(marker));
    }
    return markers;
  };
  split->setMarkers(markersAt(10, true));
  const QImage first = split->grab().toImage();
  QCOMPARE(bodyPaints, 3);
  QCOMPARE(detailPaints, 2);
  whole->setMarkers(markersAt(10, false));
  // Text edges blended twice over against once.
  QVERIFY(largestChannelDifference(first, whole->grab().toImage()) <= 2);

  // A second later: only the one new detail is drawn.
  bodyPaints = detailPaints = 0;
  split->setMarkers(markersAt(11, true));
  const QImage second = split->grab().toImage();
  QCOMPARE(bodyPaints, 0);
  QCOMPARE(detailPaints, 1);
  whole->setMarkers(markersAt(11, false));
  QVERIFY(largestChannelDifference(second, whole->grab().toImage()) <= 2);
  QVERIFY(largestChannelDifference(first, second) > 0);
}

void TestTileMapView::routeDrawnInMatchesAFreshDraw_data() {
  QTest::addColumn<bool>("pan");
  QTest::addColumn<bool>("restyle");
  QTest::addColumn<int>("first");  // points drawn before the first step
  QTest::addColumn<int>("stepPoints");
  QTest::addColumn<int>("steps");
  QTest::addColumn<bool>("cut");
  QTest::addColumn<bool>("layers");
  QTest::newRow("growing line over a track") << false << false << 0 << 500 << 6 << false << false;
  QTest::newRow("panned on the way") << true << false << 0 << 500 << 6 << false << false;
  QTest::newRow("track restyled on the way") << false << true << 0 << 500 << 6 << false << false;
  // In view from about point 1200 on. Steps shorter than the pieces the line is
  // stroked in and the blocks it is simplified in.
  QTest::newRow("a few points a frame") << false << false << 1200 << 37 << 14 << false << false;
  QTest::newRow("cut short on the way") << false << false << 1150 << 90 << 8 << true << false;
  QTest::newRow("under markers, beside a circle")
      << false << false << 1150 << 61 << 12 << false << true;
}

// A route drawn in sets the same translucent track and a longer part of it on every
// frame; whatever the view keeps between frames, each frame is the one a fresh view
// draws for the same lines.
void TestTileMapView::routeDrawnInMatchesAFreshDraw() {
  QFETCH(bool, pan);
  QFETCH(bool, restyle);
  QFETCH(int, first);
  QFETCH(int, stepPoints);
  QFETCH(int, steps);
  QFETCH(bool, cut);
  QFETCH(bool, layers);
  const QSize size(400, 300);
  auto view = shownView({}, kCityCentre, 12, size);
  if (layers) addLayers(*view);
  std::vector<LatLng> points;
  for (int i = 0; i < 3000; ++i) {
    const double t = i / 2999.0;
    points.push_back({kCityCentre.latitude - 0.08 + 0.16 * t + 0.01 * std::sin(t * 60),
                      kCityCentre.longitude - 0.2 + 0.4 * t + 0.01 * std::cos(t * 47)});
  }
  MapPolyline track;
  track.points = points;
  track.width = 5;
  track.colour = QColor(0x8E, 0x8E, 0x93);
  track.opacity = 0.4;
  MapPolyline drawn;
  drawn.width = 5;
  drawn.borderWidth = 2;
  drawn.borderColour = QColor(0x1A, 0x4F, 0xB0);
  QImage frame;
  std::vector<MapPolyline> lines;
  for (int step = 1; step <= steps; ++step) {
    if (pan && step == 4) {
      const MapCamera next = view->camera().pannedBy(QPointF(37, -21));
      QVERIFY(view->move(next.centre, next.zoom));
    }
    if (restyle && step == 4) {
      track.colour = QColor(0xE5, 0x39, 0x35);
      track.opacity = 0.6;
    }
    // Cut short, the drawn part leaves behind what it drew beyond.
    const int count = first + (cut && step == 5 ? stepPoints * 2 + 7 : stepPoints * step);
    drawn.points.assign(points.begin(), points.begin() + count);
    lines = {track, drawn};
    view->setPolylines(lines);
    frame = view->grab().toImage();
    if (step < 3) continue;
    auto fresh = shownView({}, view->camera().centre, view->camera().zoom, size);
    if (layers) addLayers(*fresh);
    fresh->setPolylines(lines);
    const QImage expected = fresh->grab().toImage();
    QVERIFY2(largestChannelDifference(frame, expected) == 0, qPrintable(QString::number(step)));
  }
  // The track shows where the drawn part does not reach: drawn in, not a blank.
  const QColor ground = view->options().background;
  int coloured = 0;
  for (int y = 0; y < frame.height(); y += 2)
    for (int x = 0; x < frame.width(); x += 2) coloured += frame.pixelColor(x, y) != ground;
  QVERIFY2(coloured > 300, qPrintable(QString::number(coloured)));
}

// The stroke as the painter draws it for the picture at rest: the border through a
// layer blended with its alpha, then the line.
QImage strokedByPainter(QSize pixels, qreal dpr, const std::vector<QPolygonF>& runs,
                        const MapPolyline& line) {
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const auto stroke = [&](QColor colour, double width) {
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
      QPainter into(&layer);
      into.setRenderHint(QPainter::Antialiasing);
      const double alpha = colour.alphaF();
      colour.setAlpha(255);
      into.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      for (const QPolygonF& run : runs) into.drawPolyline(run);
      painter.setOpacity(alpha * line.opacity);
    }
    painter.drawImage(QPointF(0, 0), layer);
  };
  if (line.borderWidth > 0) stroke(line.borderColour, line.width + 2 * line.borderWidth);
  stroke(line.colour, line.width);
  return image;
}

void TestTileMapView::aQuickLineLooksLikeItsStroke_data() {
  QTest::addColumn<double>("width");
  QTest::addColumn<double>("border");
  QTest::addColumn<double>("opacity");
  QTest::addColumn<double>("dpr");
  QTest::newRow("line over a translucent border") << 6.0 << 2.0 << 1.0 << 1.0;
  QTest::newRow("at twice the density") << 6.0 << 2.0 << 1.0 << 2.0;
  QTest::newRow("translucent, no border") << 5.0 << 0.0 << 0.5 << 1.0;
  QTest::newRow("thin") << 1.5 << 0.0 << 1.0 << 1.0;
}

// Drawn by distance, the line covers what the painter's stroke covers: the same
// colour inside, the same ink in all, edges shaded a little apart; where it crosses
// and folds back on itself nothing is blended twice.
void TestTileMapView::aQuickLineLooksLikeItsStroke() {
  QFETCH(double, width);
  QFETCH(double, border);
  QFETCH(double, opacity);
  QFETCH(double, dpr);
  MapPolyline line;
  line.width = width;
  line.borderWidth = border;
  line.opacity = opacity;
  // Sharp turns, a crossing, a fold back and short segments, off whole pixels.
  std::vector<QPolygonF> runs{
      QPolygonF({{10.3, 20.7}, {120.2, 30.1}, {40.6, 90.4}, {150.5, 110.9}, {149.2, 20.3},
                 {60.8, 60.2}}),
      QPolygonF({{20.1, 130.5}, {23.4, 131.2}, {25.9, 134.8}, {27.1, 139.6}, {40.7, 130.2},
                 {10.2, 130.9}})};
  const QSize pixels = (QSizeF(170, 150) * dpr).toSize();
  const QImage painted = strokedByPainter(pixels, dpr, runs, line);
  QImage quick(pixels, QImage::Format_ARGB32_Premultiplied);
  quick.setDevicePixelRatio(dpr);
  quick.fill(Qt::transparent);
  QVERIFY(strokeRoundLine(quick, quick.rect(), runs, line, dpr));
  // Only the left half, over a ground: the rest stays as it was.
  QImage half(pixels, QImage::Format_ARGB32_Premultiplied);
  half.fill(qRgba(20, 40, 60, 255));
  const QRect left(0, 0, pixels.width() / 2, pixels.height());
  QVERIFY(strokeRoundLine(half, left, runs, line, dpr));
  // Not premultiplied: left to the painter, the image untouched.
  QImage straight(pixels, QImage::Format_ARGB32);
  straight.fill(qRgba(20, 40, 60, 255));
  const QImage straightBefore = straight;
  QVERIFY(!strokeRoundLine(straight, straight.rect(), runs, line, dpr));
  QCOMPARE(straight, straightBefore);

  int full = 0;
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x) full = std::max(full, qAlpha(painted.pixel(x, y)));
  double paintedInk = 0, quickInk = 0;
  int touched = 0, apart = 0, solid = 0, solidApart = 0;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      const QRgb p = painted.pixel(x, y), q = quick.pixel(x, y);
      paintedInk += qAlpha(p);
      quickInk += qAlpha(q);
      const int off = std::max({std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      if (qAlpha(p) > 0 || qAlpha(q) > 0) ++touched;
      if (off > 64) ++apart;
      // Inside the line, away from its edges: the same colour.
      bool inside = qBlue(p) * 255 > 200 * qAlpha(p);
      for (int dy = -1; dy <= 1 && inside; ++dy)
        for (int dx = -1; dx <= 1 && inside; ++dx)
          inside = qAlpha(painted.pixel(std::clamp(x + dx, 0, pixels.width() - 1),
                                        std::clamp(y + dy, 0, pixels.height() - 1))) == full;
      if (inside) {
        ++solid;
        if (off > 2) ++solidApart;
      }
      const QRgb h = half.pixel(x, y);
      if (left.contains(x, y)) {
        const QRgb ground = qRgba(20, 40, 60, 255);
        const auto over = [&](int channel, int below) {
          return channel + below * (255 - qAlpha(q)) / 255;
        };
        QVERIFY2(std::abs(qRed(h) - over(qRed(q), qRed(ground))) <= 2 &&
                     std::abs(qBlue(h) - over(qBlue(q), qBlue(ground))) <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
      } else {
        QCOMPARE(h, qRgba(20, 40, 60, 255));
      }
    }
  }
  QVERIFY(touched > 1000 * dpr * dpr);
  QVERIFY2(std::abs(quickInk / paintedInk - 1) < 0.02,
           qPrintable(QStringLiteral("ink %1 against %2").arg(quickInk).arg(paintedInk)));
  // Edge pixels shade apart by up to a quarter only in the corners of acute joins.
  QVERIFY2(apart * 100 <= touched,
           qPrintable(QStringLiteral("%1 of %2 pixels apart").arg(apart).arg(touched)));
  // Where two segments' edges cross, each covers a pixel in part and the two may
  // cover it whole: the nearer one's cover is taken.
  if (width >= 4) QVERIFY(solid > 200 * dpr * dpr);
  QVERIFY2(solidApart * 200 <= solid,
           qPrintable(QStringLiteral("%1 of %2 inside apart").arg(solidApart).arg(solid)));
}

// A segment whose ends lie millions of pixels away, as one of a straight route at a
// high zoom, is drawn where its part in view lies.
void TestTileMapView::aQuickLineWithFarEndsLiesInPlace() {
  MapPolyline line;
  line.width = 6;
  line.borderWidth = 2;
  const auto yAt = [](double x) { return 50.3 + 0.4 * (x + 1e7) / 2e7; };
  bool drew = true;
  const auto drawn = [&](double from, double to) {
    QImage image(170, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    drew = strokeRoundLine(image, image.rect(), {QPolygonF({{from, yAt(from)}, {to, yAt(to)}})},
                           line, 1) && drew;
    return image;
  };
  const QImage far = drawn(-1e7, 1e7);
  const QImage near = drawn(-60, 230);
  QVERIFY(drew);
  int inked = 0;
  for (int y = 0; y < far.height(); ++y) {
    for (int x = 0; x < far.width(); ++x) {
      inked += qAlpha(far.pixel(x, y)) > 0 ? 1 : 0;
      QVERIFY2(std::abs(qAlpha(far.pixel(x, y)) - qAlpha(near.pixel(x, y))) <= 1,
               qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
  }
  QVERIFY(inked > 170 * 10);
}

// The pictures of a zoom reuse the storage of the ones before, which held other
// lines up to their edges: none of those shows in a frame, when the new lines were
// set at rest or in the middle of the zoom, while the next picture was drawn ahead.
void TestTileMapView::aZoomShowsNothingOfTheLinesBefore() {
  const QSize size(500, 340);
  auto view = shownView({}, kCityCentre, 14, size);
  QVERIFY(QTest::qWaitForWindowExposed(view.get()));
  const auto wiggle = [](double across, QColor colour) {
    MapPolyline line;
    for (int i = 0; i <= 200; ++i)
      line.points.push_back({kCityCentre.latitude - 0.03 + 0.0003 * i,
                             kCityCentre.longitude + across * std::sin(i / 9.0)});
    line.colour = colour;
    return line;
  };
  MapPolyline red = windingLine();
  red.colour = QColor(0xE5, 0x10, 0x10);
  red.borderWidth = 0;
  // Past the view's sides, so its picture at rest reaches the edges zooming out grows.
  const MapPolyline blue = wiggle(0.045, QColor(0x10, 0x30, 0xE5));
  const MapPolyline green = wiggle(0.01, QColor(0x10, 0xC0, 0x10));
  MapCamera start = view->camera();
  const QPointF anchor(120, 260);
  const auto frameAt = [&](double zoom) {
    const MapCamera at = start.zoomedAround(anchor, zoom);
    return view->move(at.centre, at.zoom)
               ? view->grab().toImage().convertToFormat(QImage::Format_RGB32)
               : QImage();
  };
  enum Shade { Red, Green, Blue, Other };
  const auto shade = [](QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r > g + 60 && r > b + 60) return Red;
    if (g > r + 60 && g > b + 60) return Green;
    if (b > r + 60 && b > g + 60) return Blue;
    return Other;
  };
  const auto check = [&](const QImage& frame, double zoom, Shade shown) {
    int counts[4] = {};
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) ++counts[shade(frame.pixel(x, y))];
    for (const Shade old : {Red, Green, Blue}) {
      if (old != shown && counts[old] > 0)
        return QStringLiteral("zoom %1: %2 pixels of old lines").arg(zoom).arg(counts[old]);
    }
    return counts[shown] > 200 ? QString()
                               : QStringLiteral("zoom %1: the lines are missing").arg(zoom);
  };

  // Red over all of the pictures' storage, zooming out to 13.
  view->setPolylines({red});
  QTRY_VERIFY_WITH_TIMEOUT((view->repaint(), view->lastFrameAtRest()), 2000);
  for (int i = 1; i <= 15; ++i) QVERIFY(!frameAt(14 - i / 15.0).isNull());
  QTRY_VERIFY_WITH_TIMEOUT((view->repaint(), view->lastFrameAtRest()), 2000);
  // Blue set at rest; then out again, and green set while the next picture is drawn ahead.
  view->setPolylines({blue});
  QTRY_VERIFY_WITH_TIMEOUT((view->repaint(), view->lastFrameAtRest()), 2000);
  start = view->camera();
  std::vector<double> zooms;
  for (int i = 1; i <= 30; ++i) zooms.push_back(13 - i / 15.0);
  for (int i = 1; i <= 30; ++i) zooms.push_back(zooms[29] + i / 15.0);
  for (std::size_t f = 0; f < zooms.size(); ++f) {
    if (f == 20) view->setPolylines({green});
    const QImage frame = frameAt(zooms[f]);
    QVERIFY(!frame.isNull());
    const QString fault = check(frame, zooms[f], f < 20 ? Blue : Green);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
  }
}

TELLUMO_TEST_MAIN(TestTileMapView)
#include "test_tile_map_view.moc"
