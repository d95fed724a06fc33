/*
 * Checks how RebuildSchedule gathers rebuild requests into one run per event loop turn, and how
 * the page helpers swap scrolled content and centre a column. The schedule cases use a screen that
 * counts its rebuilds and pump the event loop by hand, because a request does nothing until
 * control returns to the loop. The later cases show real windows, since they measure geometry and
 * scroll positions that need a finished layout.
 */
#include "support/test_main.h"
#include <QtTest>

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "shared/widgets/rebuild_schedule.h"
#include "shared/widgets/scrolled_page.h"

using namespace tellumo::app;

namespace {

// A screen whose rebuilds are counted; each one starts the way the pages start theirs.
struct CountingScreen {
  // The schedule is built from &screen and its callback captures this, so screen comes first in
  // the member order and the struct has to stay where it was created.
  QWidget screen;
  int rebuilds = 0;
  // When set, a rebuild passes this colour to begin(), which makes it the screen's window colour;
  // when empty, the palette is left out of it.
  std::optional<QColor> ground;
  RebuildSchedule* schedule;

  explicit CountingScreen(RebuildSchedule::Watch watch)
      : schedule(new RebuildSchedule(
            &screen,
            [this] {
              ++rebuilds;
              if (ground) {
                schedule->begin(*ground);
              } else {
                schedule->begin();
              }
            },
            watch)) {}
};

// Works on a copy of the base palette, so the window colour is the sole difference a watcher can
// react to.
QPalette withWindow(const QPalette& base, const QColor& colour) {
  QPalette p = base;
  p.setColor(QPalette::Window, colour);
  return p;
}

// A column of `count` rows 100 px high.
QWidget* tallContent(int count) {
  // Has no parent; whoever receives the returned widget takes it over.
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  for (int i = 0; i < count; ++i) {
    auto* row = new QWidget();
    row->setFixedHeight(100);
    column->addWidget(row);
  }
  return content;
}

}  // namespace

class TestRebuildSchedule : public QObject {
  Q_OBJECT

 private slots:
  void requestsOfOneTurnGiveOneRebuild() {
    CountingScreen s(RebuildSchedule::Watch::nothing);
    s.schedule->request();
    s.schedule->request();
    s.schedule->request();
    QCOMPARE(s.rebuilds, 0);
    QCoreApplication::processEvents();
    QCOMPARE(s.rebuilds, 1);
    // A later request plans a rebuild again.
    s.schedule->request();
    QCoreApplication::processEvents();
    QCOMPARE(s.rebuilds, 2);
  }

  void aRebuildOutOfTurnStandsForThePlannedOne() {
    CountingScreen s(RebuildSchedule::Watch::nothing);
    s.schedule->request();
    // Calling begin() directly marks a rebuild as started and cancels the planned one. It does not
    // run the callback itself, so the count stays at 0.
    s.schedule->begin();
    QCoreApplication::processEvents();
    QCOMPARE(s.rebuilds, 0);
  }

  void paletteChangesAskOnlyWhenWatched_data() {
    QTest::addColumn<bool>("watched");
    QTest::addColumn<int>("rebuilds");
    QTest::newRow("palette watched") << true << 1;
    QTest::newRow("nothing watched") << false << 0;
  }
  void paletteChangesAskOnlyWhenWatched() {
    QFETCH(bool, watched);
    QFETCH(int, rebuilds);
    CountingScreen s(watched ? RebuildSchedule::Watch::palette : RebuildSchedule::Watch::nothing);
    s.screen.setPalette(withWindow(s.screen.palette(), QColor(0x12, 0x34, 0x56)));
    QCoreApplication::processEvents();
    QCOMPARE(s.rebuilds, rebuilds);
  }

  void theGroundARebuildSetsAsksForNoSecondOne() {
    CountingScreen s(RebuildSchedule::Watch::palette);
    const QColor ground(0x20, 0x30, 0x40);
    // The ground must differ from the current colour; otherwise setting it would change no palette
    // and the case would prove nothing.
    QVERIFY(s.screen.palette().color(QPalette::Window) != ground);
    s.ground = ground;
    s.schedule->request();
    QCoreApplication::processEvents();
    // A second round gives a rebuild wrongly requested by the palette change during the first one
    // the chance to run and be counted.
    QCoreApplication::processEvents();
    QCOMPARE(s.rebuilds, 1);
    QCOMPARE(s.screen.palette().color(QPalette::Window), ground);
    // With the ground in place, a later request gives exactly one rebuild again.
    s.schedule->request();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(s.rebuilds, 2);
  }

  void newContentKeepsTheScrollPosition() {
    QWidget page;
    page.resize(300, 400);
    auto* stack = new QStackedLayout(&page);
    stack->addWidget(firstLoadPane(QStringLiteral("first_load"), &page));
    auto* scroll = new QScrollArea(&page);
    scroll->setWidgetResizable(true);
    stack->addWidget(scroll);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(stack->currentIndex(), 0);

    showScrolledContent(stack, 1, scroll, [] { return tallContent(20); });
    QCoreApplication::processEvents();
    QCOMPARE(stack->currentIndex(), 1);
    // Twenty rows of 100 px make at least 2000 px in a page 400 px high, so 700 lies well inside
    // the scroll range and is not clamped.
    scroll->verticalScrollBar()->setValue(700);
    // QPointer turns null once the widget is deleted, which shows below that the old content is
    // gone as soon as the call returns.
    QPointer<QWidget> before = scroll->widget();

    QWidget* after = showScrolledContent(stack, 1, scroll, [] { return tallContent(20); });
    QVERIFY(before.isNull());
    QCOMPARE(scroll->widget(), after);
    // Read without pumping events first: the position has to be back before showScrolledContent
    // returns.
    QCOMPARE(scroll->verticalScrollBar()->value(), 700);
  }

  void theColumnStaysNarrowAndCentred() {
    const CentredColumn c =
        centredColumn(QStringLiteral("content"), 800, QMargins(24, 28, 24, 0), 24);
    auto* card = new QWidget();
    card->setMinimumHeight(50);
    c.column->addWidget(card);
    c.page->resize(1200, 400);
    c.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.page));
    const QRect box = c.column->parentWidget()->geometry();
    QCOMPARE(box.width(), 800);
    // QRect::right() is left + width - 1, hence the extra 1. Here left is 200 and right 999, which
    // leaves 200 on both sides; one pixel of rounding is allowed.
    QVERIFY(qAbs(box.left() - (1200 - box.right() - 1)) <= 1);
    // The side margins of 24 each come off inside the 800 px column, leaving 752.
    QCOMPARE(card->width(), 800 - 48);
    QCOMPARE(card->y(), 28);
    // The page has no parent to delete it; its column and card go with it as children.
    delete c.page;
  }
};

TELLUMO_TEST_MAIN(TestRebuildSchedule)

#include "test_rebuild_schedule.moc"
