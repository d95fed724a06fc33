/*
 * Checks that PageIndicator turns gestures into page requests instead of changing the page itself:
 * it calls the AnimateToPage callback it was given and takes its current index from
 * setCurrentIndex(). PagedView supplies that callback and logs what was asked, so the tests read
 * view.moves after each gesture. Swipes and scrubs are tested first through direct calls such as
 * swipe() and scrubTo(), then through mouse events with timestamps, followed by the arrow keys.
 * HapticLog captures the feedback that goes with a request or a change of target.
 */
#include "support/test_main.h"
#include <QtTest>

#include "kit_test_support.h"
#include "shared/widgets/page_indicator.h"
#include "shared/widgets/quillon_gesture_tracker.h"

using namespace tellumo::app;
using test::sendMouse;

// A paged view stand-in that records where the indicator asked it to go.
struct PagedView {
  QList<int> moves;
  int lastDuration = 0;
  // The lambda holds a pointer to this object, so the view must stay in place while the indicator
  // may still call it. It only records: the indicator is not told of a new index, so it stays on
  // its old page after a request.
  PageIndicator::AnimateToPage controller() {
    return [this](int page, int ms, const QEasingCurve&) {
      moves << page;
      lastDuration = ms;
    };
  }
};

class TestPageIndicator : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test finds this slot by its name and runs it before each test function and each data row.
  void init();
  void dotsShowTheCurrentPage();
  void swipe_data();
  void swipe();
  void scrub_data();
  void scrub();
  void tapOnDots();
  void mouseSwipeAndLongPressScrub();
  void arrowKeysMoveOnePage();
};

void TestPageIndicator::init() {
  // Short long-press delay for every test, so real-pointer scrubbing stays fast.
  QuillonGestureTracker::setLongPressDelayMs(40);
}

void TestPageIndicator::dotsShowTheCurrentPage() {
  auto root = test::themedRoot(false);
  PagedView view;
  // Declared after root, so it is destroyed first and leaves its parent's child list; otherwise
  // root would try to delete an object on the stack.
  PageIndicator ind(1, 4, view.controller(), root.get());
  QCOMPARE(ind.dotRect(1).width(), 22.0);
  for (int i : {0, 2, 3}) QCOMPARE(ind.dotRect(i).width(), 7.0);
  QCOMPARE(ind.dotOpacity(1), 0.9);
  QCOMPARE(ind.dotOpacity(0), 0.25);
  // Pill: 18 each side, dots with 4 of margin each side, 7 high plus 11 above and below.
  QCOMPARE(ind.sizeHint().height(), 29);
  ind.setCurrentIndex(2);
  // The widths animate, so the new dot is polled until it is full width. The old dot is then read
  // without a wait and must have shrunk by that time.
  QTRY_COMPARE_WITH_TIMEOUT(ind.dotRect(2).width(), 22.0, 1000);
  QCOMPARE(ind.dotRect(1).width(), 7.0);
}

void TestPageIndicator::swipe_data() {
  QTest::addColumn<int>("current");
  QTest::addColumn<double>("velocity");
  QTest::addColumn<int>("moveTo");  // -1: no move
  QTest::newRow("fast left goes forward") << 1 << -400.0 << 2;
  QTest::newRow("fast right goes back") << 1 << 400.0 << 0;
  QTest::newRow("first page, fast right") << 0 << 400.0 << -1;
  QTest::newRow("last page, fast left") << 3 << -400.0 << -1;
  // The limit itself does not count as a swipe, in either direction: the speed has to exceed 150.
  QTest::newRow("exactly 150 is slow") << 1 << 150.0 << -1;
  QTest::newRow("exactly -150 is slow") << 1 << -150.0 << -1;
}

void TestPageIndicator::swipe() {
  QFETCH(int, current);
  QFETCH(double, velocity);
  QFETCH(int, moveTo);
  test::HapticLog haptics;
  PagedView view;
  PageIndicator ind(current, 4, view.controller());
  ind.swipe(velocity);
  if (moveTo < 0) {
    QVERIFY(view.moves.isEmpty());
    QCOMPARE(haptics.spy.count(), 0);
  } else {
    QCOMPARE(view.moves, QList<int>{moveTo});
    QCOMPARE(view.lastDuration, 350);
    QCOMPARE(haptics.kinds(), QList<QuillonHaptics::Kind>{QuillonHaptics::Kind::SelectionClick});
  }
}

void TestPageIndicator::scrub_data() {
  QTest::addColumn<QList<double>>("offsets");
  QTest::addColumn<QList<int>>("targets");  // target after each offset
  QTest::addColumn<int>("moveTo");          // -1: no move on release
  // A page is 16 px of slide, counted from the page where the scrub began: 20 / 16 = 1.25 rounds
  // to 1, 40 / 16 = 2.5 rounds up to 3, and 100 / 16 = 6.25 is clamped to the last page, 3.
  QTest::newRow("20 right targets 1") << QList<double>{20} << QList<int>{1} << 1;
  QTest::newRow("40 rounds 2.5 away to 3") << QList<double>{40} << QList<int>{3} << 3;
  QTest::newRow("100 stays at the last") << QList<double>{100} << QList<int>{3} << 3;
  QTest::newRow("left stays at 0") << QList<double>{-50} << QList<int>{0} << -1;
  QTest::newRow("out and back changes nothing")
      << QList<double>{20, 40, 0} << QList<int>{1, 3, 0} << -1;
  QTest::newRow("no slide") << QList<double>{} << QList<int>{} << -1;
}

void TestPageIndicator::scrub() {
  QFETCH(QList<double>, offsets);
  QFETCH(QList<int>, targets);
  QFETCH(int, moveTo);
  test::HapticLog haptics;
  PagedView view;
  PageIndicator ind(0, 4, view.controller());
  ind.beginScrub();
  QCOMPARE(ind.scrubTarget(), std::optional<int>(0));
  QCOMPARE(haptics.kinds().value(0), QuillonHaptics::Kind::MediumImpact);
  // Counts target changes from page 0, where the scrub starts. Sliding out and back goes 0, 1, 3,
  // 0, which is three changes and, with the impact from beginScrub(), four haptics.
  int changes = 0;
  int previous = 0;
  for (int i = 0; i < offsets.size(); ++i) {
    ind.scrubTo(offsets[i]);
    QCOMPARE(ind.scrubTarget(), std::optional<int>(targets[i]));
    if (targets[i] != previous) ++changes;
    previous = targets[i];
  }
  // One selection click per change of target, none for a move that keeps it.
  QCOMPARE(haptics.spy.count(), 1 + changes);
  // Only the release asks for a page, and only if the target differs from the starting page.
  ind.endScrub();
  QCOMPARE(ind.scrubTarget(), std::nullopt);
  QCOMPARE(ind.scrubOffset(), 0.0);
  QCOMPARE(view.moves, moveTo < 0 ? QList<int>{} : QList<int>{moveTo});
}

void TestPageIndicator::tapOnDots() {
  auto root = test::themedRoot(false);
  test::HapticLog haptics;
  PagedView view;
  auto* ind = new PageIndicator(1, 4, view.controller(), root.get());
  ind->resize(ind->sizeHint());
  root->show();
  // Page 1 is already current, so clicking its dot must give neither a request nor a haptic.
  QTest::mouseClick(ind, Qt::LeftButton, {}, ind->dotRect(1).center().toPoint());
  QVERIFY(view.moves.isEmpty());
  QCOMPARE(haptics.spy.count(), 0);
  QTest::mouseClick(ind, Qt::LeftButton, {}, ind->dotRect(3).center().toPoint());
  QCOMPARE(view.moves, QList<int>{3});
  QCOMPARE(haptics.kinds(), QList<QuillonHaptics::Kind>{QuillonHaptics::Kind::SelectionClick});
}

void TestPageIndicator::mouseSwipeAndLongPressScrub() {
  auto root = test::themedRoot(false);
  PagedView view;
  auto* ind = new PageIndicator(1, 4, view.controller(), root.get());
  ind->resize(ind->sizeHint());
  root->show();
  const QPointF mid = QRectF(ind->rect()).center();
  // A fast flick to the left: 40 px in 40 ms.
  sendMouse(ind, QEvent::MouseButtonPress, mid, 100);
  for (int i = 1; i <= 4; ++i)
    sendMouse(ind, QEvent::MouseMove, mid - QPointF(10 * i, 0), 100 + 10 * i);
  sendMouse(ind, QEvent::MouseButtonRelease, mid - QPointF(40, 0), 140);
  QCOMPARE(view.moves, QList<int>{2});
  // Press and hold, then slide 20 to the right: one page on.
  sendMouse(ind, QEvent::MouseButtonPress, mid, 1000);
  // The hold runs on real time, not on the event timestamps, so this polls until the delay set in
  // init() has passed.
  QTRY_VERIFY_WITH_TIMEOUT(ind->scrubTarget().has_value(), 1000);
  sendMouse(ind, QEvent::MouseMove, mid + QPointF(20, 0), 2000);
  QCOMPARE(ind->scrubTarget(), std::optional<int>(2));
  QTRY_COMPARE_WITH_TIMEOUT(ind->dotScale(2), 1.35, 1000);
  sendMouse(ind, QEvent::MouseButtonRelease, mid + QPointF(20, 0), 2100);
  // Both requests name page 2 because the indicator still stood on page 1 when the second gesture
  // began.
  QCOMPARE(view.moves, QList<int>({2, 2}));
  QTRY_COMPARE_WITH_TIMEOUT(ind->dotScale(2), 1.0, 1000);
}

void TestPageIndicator::arrowKeysMoveOnePage() {
  auto root = test::themedRoot(false);
  PagedView view;
  auto* ind = new PageIndicator(0, 3, view.controller(), root.get());
  root->show();
  QCOMPARE(ind->focusPolicy(), Qt::StrongFocus);
  // Left on the first page must neither wrap nor repeat page 0, so the log holds just the 1 from
  // the Right key.
  QTest::keyClick(ind, Qt::Key_Left);
  QTest::keyClick(ind, Qt::Key_Right);
  QCOMPARE(view.moves, QList<int>{1});
}

TELLUMO_TEST_MAIN(TestPageIndicator)
#include "test_page_indicator.moc"
