/*
 * Drives a loading spinner and a pull-to-refresh control in real, shown windows and checks
 * geometry, visibility and how often a reload starts. The spinner cases compare positions mapped
 * to the host, because the drawn face may hang under an ancestor instead of the spinner itself.
 * The refresh cases share one path: drag() sends mouse events to the viewport, the control calls
 * its callback, and reload() counts the call and stays suspended for the chosen time. A Reload
 * must therefore exist before the drag that starts it.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"

using namespace tellumo::app;

namespace {

// A reload that takes as long as the test says.
struct Reload {
  int calls = 0;
  int durationMs = 60;
};

// The task starts running when called, so the counter has risen by the time the call returns and a
// test can compare it right after a drag. It counts starts, not completions. The timer lives in
// the coroutine's frame and stays valid across the suspension.
QCoro::Task<void> reload(Reload* state) {
  ++state->calls;
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(state->durationMs);
  co_await timer;
}

}  // namespace

class TestLoadingControls final : public QObject {
  Q_OBJECT

 private slots:
  void spinnerKeepsItsSizeInAnyBox_data();
  void spinnerKeepsItsSizeInAnyBox();
  void spinnerFollowsItsBox();
  void pullToRefresh_data();
  void pullToRefresh();
  void indicatorStaysUntilRefreshCompletes();
  void pullAfterScrollingBackToTop();

 private:
  void drag(QWidget* viewport, int fromY, int toY);
};

void TestLoadingControls::spinnerKeepsItsSizeInAnyBox_data() {
  QTest::addColumn<double>("size");
  QTest::newRow("80") << 80.0;
  QTest::newRow("24") << 24.0;
  QTest::newRow("18") << 18.0;
}

void TestLoadingControls::spinnerKeepsItsSizeInAnyBox() {
  QFETCH(double, size);
  QWidget host;
  host.resize(200, 200);
  auto* indicator = new TellumoLoadingIndicator(size, &host);
  indicator->move(50, 60);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host));
  QCOMPARE(indicator->size(), QSize(int(size), int(size)));
  QWidget* face = indicator->face();
  QVERIFY(face);
  QVERIFY(face->isVisible());
  // The face keeps 28 x 28 for each size in the table, so 80 leaves room around it while 24 and 18
  // are too small. Its centre is therefore (14, 14) in its own coordinates.
  QCOMPARE(face->size(), QSize(28, 28));
  // Centred on the box, wherever the face lives.
  const QPoint boxCentre = indicator->mapTo(&host, QPoint(int(size) / 2, int(size) / 2));
  const QPoint faceCentre = face->mapTo(&host, QPoint(14, 14));
  QVERIFY2((boxCentre - faceCentre).manhattanLength() <= 1,
           qPrintable(QString("%1,%2 vs %3,%4").arg(boxCentre.x()).arg(boxCentre.y())
                          .arg(faceCentre.x()).arg(faceCentre.y())));
  // A small box cannot hold it, so an ancestor draws it whole.
  QCOMPARE(face->parentWidget() == indicator, size >= 28);
}

void TestLoadingControls::spinnerFollowsItsBox() {
  QWidget host;
  host.resize(200, 200);
  auto* box = new QWidget(&host);
  // The spinner's centre is at 2 + 10 = 12 in this box, so a face of 28 spans -2 to 26 and would
  // be clipped at both edges of 24.
  box->setGeometry(10, 10, 24, 24);
  auto* indicator = new TellumoLoadingIndicator(20, box);
  indicator->move(2, 2);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host));
  QPointer<QWidget> face = indicator->face();
  QVERIFY(face->parentWidget() != box);  // 24 is too small for 28

  box->move(100, 120);
  // Compared without running the event loop: the face must follow within the move() call itself,
  // although its parent is not the box that moved.
  QCOMPARE(face->mapTo(&host, QPoint(14, 14)), indicator->mapTo(&host, QPoint(10, 10)));
  box->hide();
  QVERIFY(!face->isVisible());
  box->show();
  QVERIFY(face->isVisible());
  // The face is not a child of the indicator at this size, so Qt's parent ownership does not
  // remove it here; the indicator has to take it along.
  delete indicator;
  QVERIFY(face.isNull());

  // Moved and hidden before the window is shown: no events arrive, the face must still follow.
  QWidget later;
  later.resize(200, 200);
  auto* picture = new QWidget(&later);
  picture->setGeometry(20, 20, 50, 50);
  auto* waiting = new TellumoLoadingIndicator(20, picture);
  waiting->move(15, 15);
  waiting->setVisible(false);
  later.show();
  QVERIFY(QTest::qWaitForWindowExposed(&later));
  QVERIFY(!waiting->face()->isVisible());
  waiting->setVisible(true);
  QVERIFY(waiting->face()->isVisible());
  QCOMPARE(waiting->face()->mapTo(&later, QPoint(14, 14)), waiting->mapTo(&later, QPoint(10, 10)));
}

void TestLoadingControls::drag(QWidget* viewport, int fromY, int toY) {
  const int x = viewport->width() / 2;
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(x, fromY));
  // Several steps, as a real drag arrives.
  for (int step = 1; step <= 4; ++step) {
    // Whole-number steps that end exactly on the target: a pull of 79 moves by 19, 39, 59 and 79.
    // Rounding on the last step would blur the boundary cases at 79 and 80.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, fromY + (toY - fromY) * step / 4),
                     viewport->mapToGlobal(QPointF(x, fromY + (toY - fromY) * step / 4)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(x, toY));
}

void TestLoadingControls::pullToRefresh_data() {
  QTest::addColumn<int>("pull");
  QTest::addColumn<int>("refreshes");
  QTest::newRow("70 does not refresh") << 70 << 0;
  QTest::newRow("79 does not refresh") << 79 << 0;
  // The threshold is inclusive: 79 starts nothing, 80 starts one reload, and pulling further to
  // 150 does not start a second.
  QTest::newRow("80 refreshes once") << 80 << 1;
  QTest::newRow("150 refreshes once") << 150 << 1;
}

void TestLoadingControls::pullToRefresh() {
  QFETCH(int, pull);
  QFETCH(int, refreshes);
  QScrollArea area;
  auto* content = new QLabel(QStringLiteral("rows"));
  content->setMinimumHeight(1000);
  area.setWidget(content);
  area.resize(300, 400);
  Reload state;
  state.durationMs = 10;
  // The lambda is not a coroutine itself; it hands a pointer to reload(), so the suspended frame
  // does not depend on the lambda's captures.
  auto* control = new TellumoSliverRefreshControl(&area, [&state] { return reload(&state); });
  QSignalSpy finished(control, &TellumoSliverRefreshControl::refreshFinished);
  area.show();
  QVERIFY(QTest::qWaitForWindowExposed(&area));

  drag(area.viewport(), 20, 20 + pull);
  QCOMPARE(state.calls, refreshes);
  if (refreshes) QTRY_COMPARE(finished.count(), 1);
  // Three times the reload's 10 ms, so a late or repeated start would show in the count below.
  QTest::qWait(30);
  QCOMPARE(state.calls, refreshes);
  QVERIFY(!control->isRefreshing());
  QCOMPARE(control->header(), nullptr);
}

void TestLoadingControls::indicatorStaysUntilRefreshCompletes() {
  QScrollArea area;
  auto* content = new QLabel(QStringLiteral("rows"));
  content->setMinimumHeight(1000);
  area.setWidget(content);
  area.resize(300, 400);
  Reload state;
  // Long enough to cover the second drag and the 50 ms wait, so the header is checked while the
  // first reload is still running.
  state.durationMs = 150;
  auto* control = new TellumoSliverRefreshControl(&area, [&state] { return reload(&state); });
  area.show();
  QVERIFY(QTest::qWaitForWindowExposed(&area));

  drag(area.viewport(), 10, 110);
  QVERIFY(control->isRefreshing());
  QVERIFY(control->header());
  QCOMPARE(control->header()->height(), TellumoSliverRefreshControl::kIndicatorExtent);
  // A second pull while the first runs starts nothing.
  drag(area.viewport(), 10, 110);
  QCOMPARE(state.calls, 1);
  QTest::qWait(50);
  QVERIFY(control->header());
  QTRY_VERIFY(!control->isRefreshing());
  QCOMPARE(control->header(), nullptr);
  QCOMPARE(state.calls, 1);
}

void TestLoadingControls::pullAfterScrollingBackToTop() {
  QScrollArea area;
  auto* content = new QLabel(QStringLiteral("rows"));
  content->setMinimumHeight(1000);
  area.setWidget(content);
  area.resize(300, 400);
  area.show();
  QVERIFY(QTest::qWaitForWindowExposed(&area));
  // The content is 1000 high in an area of 400, which gives the scroll bar the range to hold 50.
  area.verticalScrollBar()->setValue(50);
  Reload state;
  new TellumoSliverRefreshControl(&area, [&state] { return reload(&state); });
  // 100 down from 50 below the top: only 50 past it.
  drag(area.viewport(), 10, 110);
  QCOMPARE(state.calls, 0);
  // 130 is enough from either position: from the top it is well past 80, and from 50 below it
  // still leaves exactly 80.
  drag(area.viewport(), 10, 140);
  QCOMPARE(state.calls, 1);
}

TELLUMO_TEST_MAIN(TestLoadingControls)
#include "test_loading_controls.moc"
