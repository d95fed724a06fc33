/*
 * Sends hand-made mouse and key events to a tap widget and checks which gesture comes out: tap,
 * long press, horizontal drag or double tap. Callbacks write into local lists and counters, so a
 * test can compare both what was called and in which order. Mouse events carry their own
 * timestamps in milliseconds, which makes fling speeds independent of how fast the machine runs.
 * Long presses and the shrink animation do run in real time and are therefore polled.
 */
#include "support/test_main.h"
#include <QLabel>
#include <QtTest>

#include <cmath>

#include "kit_test_support.h"
#include "shared/widgets/quillon_gesture_tracker.h"
#include "shared/widgets/quillon_tap.h"

using namespace tellumo::app;
using test::sendMouse;

class TestQuillonTap : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void tapShrinksGivesHapticThenCallsAction();
  void withoutTapForwardsDownAndUpButDoesNotShrink();
  void clicksOnContentReachTheTap();
  void longPressStartsMovesAndEnds();
  void horizontalFlingVelocity_data();
  void horizontalFlingVelocity();
  void dragFollowsThePointerWhileTheTapMoves();
  void doubleTapIsNotAlsoATap();
  void keyboardActivation();
};

// QtTest calls init before each test function and again for each data row. The setter is static,
// so the delay holds for trackers made later in the test.
void TestQuillonTap::init() {
  // Every test gets a short long-press delay so it runs fast.
  QuillonGestureTracker::setLongPressDelayMs(40);
}

void TestQuillonTap::tapShrinksGivesHapticThenCallsAction() {
  auto root = test::themedRoot(false);
  test::HapticLog haptics;
  QStringList order;
  // The haptic signal and the tap action append to the same list, which is how their order becomes
  // visible. With root as context object, the connection to the shared instance ends with this
  // test.
  QObject::connect(&QuillonHaptics::instance(), &QuillonHaptics::requested, root.get(),
                   [&order] { order << "haptic"; });
  auto* tap =
      new QuillonTap(new QLabel("Row"), {.onTap = [&order] { order << "tap"; }}, root.get());
  tap->resize(200, 40);
  root->show();
  QCOMPARE(tap->cursor().shape(), Qt::PointingHandCursor);
  sendMouse(tap, QEvent::MouseButtonPress, QPointF(20, 20), 1);
  // The press stays down while the scale settles at 0.97. With no long-press handler set, the
  // release afterwards still counts as a tap.
  QTRY_COMPARE_WITH_TIMEOUT(tap->currentScale(), 0.97, 1000);
  sendMouse(tap, QEvent::MouseButtonRelease, QPointF(20, 20), 2);
  QCOMPARE(order, QStringList({"haptic", "tap"}));
  QCOMPARE(haptics.kinds(), QList<QuillonHaptics::Kind>{QuillonHaptics::Kind::LightImpact});
  QTRY_COMPARE_WITH_TIMEOUT(tap->currentScale(), 1.0, 1000);
}

void TestQuillonTap::withoutTapForwardsDownAndUpButDoesNotShrink() {
  auto root = test::themedRoot(false);
  test::HapticLog haptics;
  QList<QPointF> downs, ups;
  QuillonTapOptions o;
  o.gestures.onTapDown = [&downs](QPointF p) { downs << p; };
  o.gestures.onTapUp = [&ups](QPointF p) { ups << p; };
  auto* tap = new QuillonTap(new QLabel("Info"), o, root.get());
  tap->resize(200, 40);
  root->show();
  sendMouse(tap, QEvent::MouseButtonPress, QPointF(12, 7), 1);
  // Gives a shrink time to show before the scale is read. 130 ms is also well past the 40 ms
  // long-press delay, yet the release must still arrive as a tap up.
  QTest::qWait(130);
  QCOMPARE(tap->currentScale(), 1.0);
  sendMouse(tap, QEvent::MouseButtonRelease, QPointF(12, 7), 2);
  QCOMPARE(downs, QList<QPointF>{QPointF(12, 7)});
  QCOMPARE(ups, QList<QPointF>{QPointF(12, 7)});
  QCOMPARE(haptics.spy.count(), 0);
}

void TestQuillonTap::clicksOnContentReachTheTap() {
  auto root = test::themedRoot(false);
  int taps = 0;
  auto* label = new QLabel("Content");
  auto* tap = new QuillonTap(label, {.onTap = [&taps] { ++taps; }}, root.get());
  tap->resize(200, 40);
  root->show();
  QVERIFY(QTest::qWaitForWindowExposed(root.get()));
  // The event goes to the label, so the tap sees it only if presses on its content are passed on.
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
  QCOMPARE(taps, 1);
}

void TestQuillonTap::longPressStartsMovesAndEnds() {
  auto root = test::themedRoot(false);
  QStringList log;
  QuillonTapOptions o;
  o.onTap = [&log] { log << "tap"; };
  o.gestures.onTapCancel = [&log] { log << "cancel"; };
  o.gestures.onLongPressStart = [&log](QPointF) { log << "start"; };
  o.gestures.onLongPressMoveUpdate = [&log](QPointF off, QPointF) {
    log << QString("move %1").arg(off.x());
  };
  o.gestures.onLongPressEnd = [&log](QPointF) { log << "end"; };
  auto* tap = new QuillonTap(new QLabel("Hold"), o, root.get());
  tap->resize(200, 40);
  root->show();
  sendMouse(tap, QEvent::MouseButtonPress, QPointF(50, 20), 1);
  // Waits for the long press to fire, which logs cancel and start. Moving before that would be a
  // plain move during a press, not a long-press update.
  QTRY_COMPARE_WITH_TIMEOUT(log.size(), 2, 1000);
  sendMouse(tap, QEvent::MouseMove, QPointF(70, 20), 2);
  sendMouse(tap, QEvent::MouseButtonRelease, QPointF(70, 20), 3);
  // The move is the offset from the press point: 70 - 50 = 20. No tap is logged although onTap is
  // set, because the long press has already cancelled it.
  QCOMPARE(log, QStringList({"cancel", "start", "move 20", "end"}));
  QTRY_COMPARE_WITH_TIMEOUT(tap->currentScale(), 1.0, 1000);
}

void TestQuillonTap::horizontalFlingVelocity_data() {
  QTest::addColumn<double>("dx");
  QTest::addColumn<int>("ms");
  QTest::addColumn<double>("velocity");
  // Velocities are in pixels per second and their sign gives the direction: 60 px in 60 ms is
  // 1000, and -30 px in 300 ms is -100.
  QTest::newRow("fast right") << 60.0 << 60 << 1000.0;
  QTest::newRow("slow left") << -30.0 << 300 << -100.0;
}

void TestQuillonTap::horizontalFlingVelocity() {
  QFETCH(double, dx);
  QFETCH(int, ms);
  QFETCH(double, velocity);
  auto root = test::themedRoot(false);
  // An optional keeps "never called" apart from a velocity of zero, and has to be checked before
  // it is read.
  std::optional<double> seen;
  bool tapped = false;
  QuillonTapOptions o;
  o.onTap = [&tapped] { tapped = true; };
  o.gestures.onHorizontalDragEnd = [&seen](double v) { seen = v; };
  auto* tap = new QuillonTap(new QLabel("Swipe"), o, root.get());
  tap->resize(300, 40);
  root->show();
  const QPointF start(150, 20);
  sendMouse(tap, QEvent::MouseButtonPress, start, 1000);
  // Even steps over `ms`, so the speed over the last 100 ms is dx/ms.
  for (int i = 1; i <= 6; ++i) {
    // The fast row moves 10 px every 10 ms, the slow one -5 px every 50 ms. Both durations divide
    // evenly by 6, so the integer timestamps lose nothing.
    sendMouse(tap, QEvent::MouseMove, start + QPointF(dx * i / 6, 0), 1000 + ms * i / 6);
  }
  sendMouse(tap, QEvent::MouseButtonRelease, start + QPointF(dx, 0), 1000 + ms);
  QVERIFY(seen.has_value());
  // Allows 5 % either way, so 950 to 1050 for the fast row. The outer abs keeps the limit positive
  // for leftward flings.
  QVERIFY2(std::abs(*seen - velocity) < std::abs(velocity) * 0.05,
           qPrintable(QString::number(*seen)));
  QVERIFY(!tapped);
}

void TestQuillonTap::dragFollowsThePointerWhileTheTapMoves() {
  auto root = test::themedRoot(false, {600, 100});
  QuillonTapOptions o;
  auto* tap = new QuillonTap(new QLabel("|"), o, root.get());
  // Like a resize handle: every drag step moves the tap itself by the step.
  o.gestures.onHorizontalDragUpdate = [tap](double dx) {
    tap->move(tap->x() + static_cast<int>(std::lround(dx)), tap->y());
  };
  // The drag handler captures the tap, so the tap has to exist first. It is built with empty
  // options and receives the handler here.
  tap->setOptions(o);
  tap->setGeometry(100, 0, 8, 100);
  root->show();
  const QPoint grabbed(4, 50);
  const QPoint pointer = tap->mapToGlobal(grabbed);
  sendMouse(tap, QEvent::MouseButtonPress, grabbed, 1000);
  // The pointer moves 100 to the right in ten steps; each event is read where the tap is now.
  for (int i = 1; i <= 10; ++i) {
    // Once the tap has followed a step, the next local position is the same again: 4 + 10 = 14 in
    // each round. A drag measured in local coordinates would see one step of 10 and then none, so
    // movement has to be judged independently of the tap's own position.
    const QPoint at = pointer + QPoint(10 * i, 0);
    sendMouse(tap, QEvent::MouseMove, tap->mapFromGlobal(at), 1000 + 16 * i);
  }
  sendMouse(tap, QEvent::MouseButtonRelease, tap->mapFromGlobal(pointer + QPoint(100, 0)), 1200);
  QCOMPARE(tap->x(), 200);
  // So the tap is still under the pointer where it was grabbed.
  QCOMPARE(tap->mapFromGlobal(pointer + QPoint(100, 0)), grabbed);
}

void TestQuillonTap::doubleTapIsNotAlsoATap() {
  auto root = test::themedRoot(false);
  int taps = 0;
  int doubles = 0;
  QuillonTapOptions o;
  o.onTap = [&taps] { ++taps; };
  o.gestures.onDoubleTap = [&doubles] { ++doubles; };
  auto* tap = new QuillonTap(new QLabel("Twice"), o, root.get());
  tap->resize(100, 40);
  root->show();
  // The sequence a window system delivers for a double click.
  sendMouse(tap, QEvent::MouseButtonPress, QPointF(5, 5), 1);
  sendMouse(tap, QEvent::MouseButtonRelease, QPointF(5, 5), 2);
  sendMouse(tap, QEvent::MouseButtonDblClick, QPointF(5, 5), 3);
  sendMouse(tap, QEvent::MouseButtonRelease, QPointF(5, 5), 4);
  QCOMPARE(doubles, 1);
  // Two clicks give one tap and one double tap, so an owner that sets both handlers must expect a
  // single tap along with the double one.
  QCOMPARE(taps, 1);
}

void TestQuillonTap::keyboardActivation() {
  auto root = test::themedRoot(false);
  int taps = 0;
  auto* tap = new QuillonTap(new QLabel("Key"), {.onTap = [&taps] { ++taps; }}, root.get());
  auto* inert = new QuillonTap(new QLabel("Inert"), {}, root.get());
  root->show();
  QCOMPARE(tap->focusPolicy(), Qt::StrongFocus);
  QCOMPARE(inert->focusPolicy(), Qt::NoFocus);
  QTest::keyClick(tap, Qt::Key_Space);
  // In Qt, Key_Enter is the keypad key and distinct from Key_Return. Space and Enter count as one
  // tap each.
  QTest::keyClick(tap, Qt::Key_Enter);
  QCOMPARE(taps, 2);
}

TELLUMO_TEST_MAIN(TestQuillonTap)
#include "test_quillon_tap.moc"
