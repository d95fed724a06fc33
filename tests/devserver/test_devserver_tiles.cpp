// The stand-in's map tiles over real HTTP: a picture of the ground, its grid and its border in
// either theme, at both densities, with the tile's "z/x/y" written in the middle; the same
// bytes each time a tile is asked for again.
#include <QtTest>
#include "support/test_main.h"

#include <QImage>

#include "http_probe.h"
#include "support/devserver_fixture.h"

using namespace tellumo;
using namespace tellumo::test;

namespace {

// Pixels of the tile's written label, counted in its middle band.
int labelPixels(const QImage& tile, QRgb ground, QRgb grid) {
  int count = 0;
  const int band = tile.height() / 8;
  for (int y = tile.height() / 2 - band; y < tile.height() / 2 + band; ++y) {
    for (int x = 0; x < tile.width(); ++x) {
      const QRgb p = tile.pixel(x, y) | 0xFF000000u;
      if (p != ground && p != grid) ++count;
    }
  }
  return count;
}

}  // namespace

class TestDevserverTiles final : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServerFixture> _server;
  HttpProbe _probe;

  QImage tile(const QString& path, QByteArray* bytes = nullptr) {
    const HttpResult reply = _probe.get(_server->url(path));
    if (reply.status != 200 || reply.contentType != "image/png") return {};
    if (bytes) *bytes = reply.body;
    return QImage::fromData(reply.body, "PNG");
  }

 private slots:
  void init() {
    _server = std::make_unique<DevServerFixture>();
    QVERIFY(_server->isRunning());
  }
  void cleanup() { _server.reset(); }

  void pictures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::addColumn<QRgb>("ground");
    QTest::addColumn<QRgb>("grid");
    QTest::addColumn<QRgb>("border");
    QTest::addRow("light") << "/tiles/light/12/2104/1346.png" << 256 << qRgb(0xF2, 0xEF, 0xE9)
                           << qRgb(0xDD, 0xD8, 0xCF) << qRgb(0xB0, 0xA8, 0x9C);
    QTest::addRow("dark, high density")
        << "/tiles/dark_all/12/2104/1346@2x.png" << 512 << qRgb(0x1E, 0x20, 0x26)
        << qRgb(0x2C, 0x2F, 0x38) << qRgb(0x48, 0x4C, 0x58);
  }
  void pictures() {
    QFETCH(QString, path);
    QFETCH(int, size);
    QFETCH(QRgb, ground);
    QFETCH(QRgb, grid);
    QFETCH(QRgb, border);
    const QImage picture = tile(path).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.size(), QSize(size, size));
    const int step = size / 8;
    const int edge = size / 256 + 1;
    const auto at = [&picture](int x, int y) { return picture.pixel(x, y); };
    QCOMPARE(at(edge + 3, edge + 3), ground);
    QCOMPARE(at(size - 1, size - 1), ground);
    QCOMPARE(at(step, edge + 3), grid);      // a grid column
    QCOMPARE(at(edge + 3, 3 * step), grid);  // a grid row
    QCOMPARE(at(step, step), grid);          // where they cross
    QCOMPARE(at(step + 1, step + 1), ground);
    QCOMPARE(at(0, size / 3), border);       // left edge, on and off the grid rows
    QCOMPARE(at(edge - 1, step), border);
    QCOMPARE(at(size / 3, 0), border);       // top edge
    QCOMPARE(at(edge, edge), ground);
    QVERIFY(labelPixels(picture, ground, grid) > 50);
  }

  // Asked for again, a tile is the same picture to the byte; another tile is another picture.
  void repeatsAreTheSameBytes() {
    QByteArray first, again, other;
    QVERIFY(!tile("/tiles/light/9/263/168.png", &first).isNull());
    QVERIFY(!tile("/tiles/light/9/264/168.png", &other).isNull());
    _server.reset();
    _server = std::make_unique<DevServerFixture>();
    QVERIFY(!tile("/tiles/light/9/263/168.png", &again).isNull());
    QCOMPARE(again, first);
    QVERIFY(other != first);
    const QImage a = QImage::fromData(first, "PNG").convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage::fromData(other, "PNG").convertToFormat(QImage::Format_RGB32);
    // Only the written label tells them apart.
    QCOMPARE(a.pixel(10, 10), b.pixel(10, 10));
    QVERIFY(a != b);
  }
};

TELLUMO_TEST_MAIN(TestDevserverTiles)
#include "test_devserver_tiles.moc"
