#include <QtTest>
#include "support/test_main.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

#include "shared/widgets/incremental_rows.h"

using namespace tellumo::app;

namespace {

// A scrolled column of rows 40 px high, built by IncrementalRows under a trailing stretch.
struct RowsView {
  explicit RowsView(int count, bool towardStart = false, int rowsPerBlock = 0) {
    scroll.resize(300, 400);
    scroll.setWidgetResizable(true);
    auto* body = new QWidget;
    column = new QVBoxLayout(body);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    rows = new IncrementalRows(column, scroll.verticalScrollBar(),
                               {.count = count,
                                .first = 12,
                                .batch = 12,
                                .towardStart = towardStart,
                                .rowsPerBlock = rowsPerBlock},
                               [this](int index) {
                                 built << index;
                                 auto* row = new QWidget;
                                 row->setObjectName(QStringLiteral("row_%1").arg(index));
                                 row->setFixedHeight(40);
                                 return row;
                               });
    column->addStretch(1);
    scroll.setWidget(body);
    scroll.show();
  }
  // The row widgets in layout order, by their index (rows of a block in the block's order).
  QList<int> order() const {
    QList<int> out;
    for (int i = 0; i < column->count(); ++i) {
      QWidget* w = column->itemAt(i)->widget();
      if (!w) continue;
      if (!w->layout()) {
        out << w->objectName().mid(4).toInt();
        continue;
      }
      for (int j = 0; j < w->layout()->count(); ++j) {
        out << w->layout()->itemAt(j)->widget()->objectName().mid(4).toInt();
      }
    }
    return out;
  }
  // Where row `index` is in the scroll area's viewport.
  int topInView(int index) {
    QWidget* row = scroll.findChild<QWidget*>(QStringLiteral("row_%1").arg(index));
    return row ? row->mapTo(scroll.viewport(), QPoint(0, 0)).y() : -1;
  }
  QScrollArea scroll;
  QVBoxLayout* column = nullptr;
  IncrementalRows* rows = nullptr;
  QList<int> built;
};

QList<int> upTo(int n) {
  QList<int> out;
  for (int i = 0; i < n; ++i) out << i;
  return out;
}

}  // namespace

class TestIncrementalRows : public QObject {
  Q_OBJECT

 private slots:
  void buildsAScreenfulThenFollowsTheScrolling();
  void shortListIsBuiltWhole();
  void takenOutColumnStopsGrowing();
  void towardStartGrowsUpAndKeepsTheViewStill();
  void blocksKeepTheOrderAndTheView();
};

void TestIncrementalRows::buildsAScreenfulThenFollowsTheScrolling() {
  RowsView view(100);
  QVERIFY(QTest::qWaitForWindowExposed(&view.scroll));
  // 12 rows (480 px) leave less than a page below the 400 px in view: one batch more, then
  // nothing until the user scrolls.
  QTRY_COMPARE(view.rows->built(), 24);
  QTest::qWait(50);
  QCOMPARE(view.rows->built(), 24);
  QScrollBar* bar = view.scroll.verticalScrollBar();
  bar->setValue(bar->maximum());
  QTRY_COMPARE(view.rows->built(), 36);
  // To the end, batch by batch: every row once, in its place, above the stretch.
  QTRY_VERIFY((bar->setValue(bar->maximum()), view.rows->built() == 100));
  QCOMPARE(view.built, upTo(100));
  QCOMPARE(view.order(), upTo(100));
  QVERIFY(view.column->itemAt(view.column->count() - 1)->spacerItem());
}

void TestIncrementalRows::shortListIsBuiltWhole() {
  RowsView view(5);
  QCOMPARE(view.rows->built(), 5);
  QTest::qWait(30);
  QCOMPARE(view.built, upTo(5));
}

void TestIncrementalRows::takenOutColumnStopsGrowing() {
  RowsView view(100);
  QVERIFY(QTest::qWaitForWindowExposed(&view.scroll));
  QTRY_COMPARE(view.rows->built(), 24);
  std::unique_ptr<QWidget> old(view.scroll.takeWidget());
  auto* replacement = new QWidget;
  replacement->setFixedHeight(2000);
  view.scroll.setWidget(replacement);
  QScrollBar* bar = view.scroll.verticalScrollBar();
  QTRY_VERIFY(bar->maximum() > 0);
  bar->setValue(bar->maximum());
  QTest::qWait(50);
  QCOMPARE(view.rows->built(), 24);
}

void TestIncrementalRows::towardStartGrowsUpAndKeepsTheViewStill() {
  RowsView view(100, true);
  QVERIFY(QTest::qWaitForWindowExposed(&view.scroll));
  QScrollBar* bar = view.scroll.verticalScrollBar();
  // The end in view from the start; one batch more fills the page above it.
  QTRY_COMPARE(view.rows->built(), 24);
  QTRY_COMPARE(bar->maximum(), 24 * 40 - view.scroll.viewport()->height());
  QCOMPARE(bar->value(), bar->maximum());
  QList<int> newestLast;
  for (int i = 23; i >= 0; --i) newestLast << i;
  QCOMPARE(view.order(), newestLast);

  // At the top a batch comes in above, and the row that was at the top stays where it was.
  bar->setValue(0);
  QWidget* top = view.scroll.findChild<QWidget*>(QStringLiteral("row_23"));
  QVERIFY(top);
  QTRY_COMPARE(view.rows->built(), 36);
  QTRY_COMPARE(bar->value(), 12 * 40);
  QTRY_COMPARE(top->mapTo(view.scroll.viewport(), QPoint(0, 0)).y(), 0);

  // Scrolled up a little, rows added stay off the view's distance to the end.
  bar->setValue(bar->maximum() - 100);
  view.rows->buildUpTo(40);
  QTRY_COMPARE(bar->maximum(), 40 * 40 - view.scroll.viewport()->height());
  QCOMPARE(bar->maximum() - bar->value(), 100);

  QTRY_VERIFY((bar->setValue(0), view.rows->built() == 100));
  newestLast.clear();
  for (int i = 99; i >= 0; --i) newestLast << i;
  QCOMPARE(view.order(), newestLast);
  QCOMPARE(view.built, upTo(100));
  QVERIFY(view.column->itemAt(view.column->count() - 1)->spacerItem());
}

void TestIncrementalRows::blocksKeepTheOrderAndTheView() {
  RowsView view(50, true, 12);
  QVERIFY(QTest::qWaitForWindowExposed(&view.scroll));
  QScrollBar* bar = view.scroll.verticalScrollBar();
  // Whole blocks: two of twelve rows fill the page, newest at the bottom, in view.
  QTRY_COMPARE(view.rows->built(), 24);
  QTRY_COMPARE(bar->maximum(), 24 * 40 - view.scroll.viewport()->height());
  QCOMPARE(bar->value(), bar->maximum());
  QTRY_COMPARE(view.topInView(0), view.scroll.viewport()->height() - 40);

  // A block added above leaves the row at the top where it was.
  bar->setValue(0);
  QTRY_COMPARE(view.rows->built(), 36);
  QTRY_COMPARE(view.topInView(23), 0);

  // The last block holds what is left; every row once, oldest at the top.
  QTRY_VERIFY((bar->setValue(0), view.rows->built() == 50));
  QList<int> newestLast;
  for (int i = 49; i >= 0; --i) newestLast << i;
  QTRY_COMPARE(view.order(), newestLast);
  QCOMPARE(view.built, upTo(50));
  QTRY_COMPARE(bar->maximum(), 50 * 40 - view.scroll.viewport()->height());
  QVERIFY(view.column->itemAt(view.column->count() - 1)->spacerItem());
}

TELLUMO_TEST_MAIN(TestIncrementalRows)
#include "test_incremental_rows.moc"
