// The zoom-and-pan picture: wheel (plain and with Ctrl), touchpad zoom and touch pinch within
// the limits, drags that never take the picture off the view.
#include "support/test_main.h"
#include <QGestureEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QtTest>

#include "kit_test_support.h"
#include "shared/widgets/quillon_zoom_view.h"

using namespace tellumo::app;
using test::sendMouse;

namespace {

// A 400 x 200 picture in a 400 x 400 view: it fits the width, with room above and below.
std::unique_ptr<QuillonZoomView> zoomFixture() {
  QImage picture(400, 200, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  auto view = std::make_unique<QuillonZoomView>(picture);
  view->resize(400, 400);
  view->show();
  return view;
}

void zoomWheel(QWidget* w, QPointF at, int delta, Qt::KeyboardModifiers mods) {
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

void zoomNative(QWidget* w, QPointF at, double value) {
  QNativeGestureEvent e(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                        w->mapToGlobal(at), value, QPointF());
  QApplication::sendEvent(w, &e);
}

void zoomPinch(QWidget* w, QPointF at, double factor, QPointF lastAt) {
  QPinchGesture pinch;
  pinch.setScaleFactor(factor);
  pinch.setCenterPoint(w->mapToGlobal(at));
  pinch.setLastCenterPoint(w->mapToGlobal(lastAt));
  QPinchGesture::ChangeFlags flags = QPinchGesture::ScaleFactorChanged;
  if (at != lastAt) flags |= QPinchGesture::CenterPointChanged;
  pinch.setChangeFlags(flags);
  QGestureEvent e(QList<QGesture*>{&pinch});
  QApplication::sendEvent(w, &e);
}

void zoomDrag(QWidget* w, QPointF from, QPointF to) {
  sendMouse(w, QEvent::MouseButtonPress, from, 1000);
  QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  sendMouse(w, QEvent::MouseButtonRelease, to, 1100);
}

}  // namespace

class TestQuillonZoomView : public QObject {
  Q_OBJECT

 private slots:
  void offsetsAreClampedToThePicture_data();
  void offsetsAreClampedToThePicture();
  void everyInputStopsAtTheLimits_data();
  void everyInputStopsAtTheLimits();
  void zoomKeepsThePointUnderTheFocus();
  void dragsMoveAZoomedPictureUpToItsEdges();
  void aPinchMovesWithItsCentre();
};

void TestQuillonZoomView::offsetsAreClampedToThePicture_data() {
  QTest::addColumn<QPointF>("offset");
  QTest::addColumn<double>("scale");
  QTest::addColumn<QPointF>("expected");
  // Fitted 400 x 200 in 400 x 400.
  QTest::newRow("fits: stays centred") << QPointF(50, 50) << 1.0 << QPointF(0, 0);
  QTest::newRow("smaller than the view") << QPointF(-80, 30) << 0.5 << QPointF(0, 0);
  QTest::newRow("wide only: x within 200") << QPointF(500, 90) << 2.0 << QPointF(200, 0);
  QTest::newRow("both axes, inside") << QPointF(-100, 150) << 4.0 << QPointF(-100, 150);
  QTest::newRow("both axes, beyond") << QPointF(-900, 900) << 4.0 << QPointF(-600, 200);
  QTest::newRow("height just equal") << QPointF(0, 10) << 2.0 << QPointF(0, 0);
}

void TestQuillonZoomView::offsetsAreClampedToThePicture() {
  QFETCH(QPointF, offset);
  QFETCH(double, scale);
  QFETCH(QPointF, expected);
  QCOMPARE(zoom_pan::clampedOffset(offset, QSizeF(400, 200), scale, QSizeF(400, 400)), expected);
}

void TestQuillonZoomView::everyInputStopsAtTheLimits_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<bool>("in");
  QTest::addColumn<double>("expected");
  for (const char* input : {"wheel", "ctrl+wheel", "native", "pinch"}) {
    QTest::addRow("%s in", input) << QString(input) << true << 4.0;
    QTest::addRow("%s out", input) << QString(input) << false << 0.5;
  }
}

void TestQuillonZoomView::everyInputStopsAtTheLimits() {
  QFETCH(QString, input);
  QFETCH(bool, in);
  QFETCH(double, expected);
  auto view = zoomFixture();
  const QPointF centre(200, 200);
  // One step first: every input moves the scale on its own.
  const auto step = [&] {
    if (input == "wheel") zoomWheel(view.get(), centre, in ? 120 : -120, Qt::NoModifier);
    if (input == "ctrl+wheel") zoomWheel(view.get(), centre, in ? 120 : -120, Qt::ControlModifier);
    if (input == "native") zoomNative(view.get(), centre, in ? 0.25 : -0.2);
    if (input == "pinch") zoomPinch(view.get(), centre, in ? 1.25 : 0.8, centre);
  };
  step();
  QVERIFY2(in ? view->scale() > 1.0 : view->scale() < 1.0, qPrintable(QString::number(view->scale())));
  for (int i = 0; i < 40; ++i) step();
  QCOMPARE(view->scale(), expected);
  // The picture is never off the view: centred along an axis it does not fill.
  const QRectF drawn = view->pictureRect();
  if (drawn.height() <= 400) QCOMPARE(drawn.center().y(), 200.0);
  if (drawn.width() <= 400) QCOMPARE(drawn.center().x(), 200.0);
  if (drawn.width() > 400) QVERIFY(drawn.left() <= 0 && drawn.right() >= 400);
}

void TestQuillonZoomView::zoomKeepsThePointUnderTheFocus() {
  auto view = zoomFixture();
  // Doubling about a point right of the centre: that picture point stays under the pointer.
  const QPointF focus(300, 200);
  const QRectF before = view->pictureRect();
  const double u = (focus.x() - before.left()) / before.width();
  view->zoomBy(2.0, focus);
  const QRectF after = view->pictureRect();
  QCOMPARE(view->scale(), 2.0);
  QCOMPARE(after.left() + u * after.width(), focus.x());
  QCOMPARE(view->offset(), QPointF(-100, 0));
}

void TestQuillonZoomView::dragsMoveAZoomedPictureUpToItsEdges() {
  auto view = zoomFixture();
  // At scale 1 the picture fits: a drag moves nothing.
  zoomDrag(view.get(), QPointF(200, 200), QPointF(260, 150));
  QCOMPARE(view->offset(), QPointF(0, 0));
  view->zoomBy(3.0, QPointF(200, 200));  // 1200 x 600
  zoomDrag(view.get(), QPointF(200, 200), QPointF(150, 230));
  QCOMPARE(view->offset(), QPointF(-50, 30));
  // Far beyond the edges: the picture's corner meets the view's corner and stops there.
  zoomDrag(view.get(), QPointF(10, 10), QPointF(600, 390));
  QCOMPARE(view->offset(), QPointF(400, 100));
  QCOMPARE(view->pictureRect().topLeft(), QPointF(0, 0));
  // Zooming out again pulls the picture back over the view.
  view->zoomBy(0.5, QPointF(0, 0));
  QCOMPARE(view->scale(), 1.5);
  QCOMPARE(view->pictureRect().left(), 0.0);
  QCOMPARE(view->pictureRect().center().y(), 200.0);
}

void TestQuillonZoomView::aPinchMovesWithItsCentre() {
  auto view = zoomFixture();
  zoomPinch(view.get(), QPointF(200, 200), 3.0, QPointF(200, 200));
  QCOMPARE(view->scale(), 3.0);
  // No scale change, the two fingers move 40 left and 20 down together.
  zoomPinch(view.get(), QPointF(160, 220), 1.0, QPointF(200, 200));
  QCOMPARE(view->scale(), 3.0);
  QCOMPARE(view->offset(), QPointF(-40, 20));
}

TELLUMO_TEST_MAIN(TestQuillonZoomView)
#include "test_quillon_zoom_view.moc"
