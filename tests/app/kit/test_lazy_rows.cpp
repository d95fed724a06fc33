#include <QtTest>
#include "support/test_main.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include "shared/widgets/lazy_rows.h"

using namespace tellumo::app;

namespace {

class LazyTestRow final : public QWidget {
 public:
  explicit LazyTestRow(int height) : _height(height) {}
  [[nodiscard]] QSize sizeHint() const override { return {100, _height}; }

 private:
  int _height;
};

// A 400 x 300 scroll area: a 100 px header above the rows.
struct LazyScene {
  QScrollArea scroll;
  LazyRows* rows = nullptr;
  QList<int> built;

  LazyScene(int count, std::function<int(int)> heightOf, double reach = 1.0, double keep = 0) {
    scroll.resize(400, 300);
    scroll.setWidgetResizable(true);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget();
    header->setFixedHeight(100);
    column->addWidget(header);
    rows = new LazyRows(
        &scroll, LazyRowsOptions{.count = count,
                                 .build = [this, heightOf](int index) -> QWidget* {
                                   built << index;
                                   return new LazyTestRow(heightOf(index));
                                 },
                                 .separator = [](int) -> QWidget* { return new LazyTestRow(2); },
                                 .eagerRows = 6,
                                 .reach = reach,
                                 .keep = keep});
    column->addWidget(rows);
    column->addStretch(1);
    scroll.setWidget(content);
  }
};

}  // namespace

class TestLazyRows : public QObject {
  Q_OBJECT

 private slots:
  void buildsWhatComesNearTheViewport();
  void shortListIsWholeAndTallestRowSetsThePitch();
  void shortReachBuildsLittleAheadYetEveryShownRow();
  void farRowsAreGivenBackAndBuiltAgain();
};

void TestLazyRows::buildsWhatComesNearTheViewport() {
  LazyScene scene(1000, [](int) { return 30; });
  QCOMPARE(scene.built.size(), 6);
  scene.scroll.show();
  QVERIFY(QTest::qWaitForWindowExposed(&scene.scroll));
  QCOMPARE(scene.rows->height(), 1000 * 30 + 999 * 2);
  // The rows under the viewport and one viewport's height below it, 32 px apiece.
  QVERIFY2(scene.built.size() < 40, qPrintable(QString::number(scene.built.size())));
  QVERIFY(scene.rows->rowAt(12));
  QVERIFY(!scene.rows->rowAt(30));
  QCOMPARE(scene.rows->rowAt(5)->geometry(), QRect(0, 5 * 32, scene.rows->width(), 30));

  QScrollBar* bar = scene.scroll.verticalScrollBar();
  bar->setValue(100 + 600 * 32);
  QWidget* row = scene.rows->rowAt(600);
  QVERIFY(row);
  QVERIFY(row->isVisible());
  QCOMPARE(row->mapTo(scene.scroll.viewport(), QPoint(0, 0)).y(), 0);
  QVERIFY(!scene.rows->rowAt(400));
  bar->setValue(bar->maximum());
  QVERIFY(scene.rows->rowAt(999));
  // A taller viewport uncovers rows without any scrolling.
  bar->setValue(100 + 300 * 32);
  QVERIFY(!scene.rows->rowAt(303 + 20));
  scene.scroll.resize(400, 900);
  QTRY_VERIFY(scene.rows->rowAt(303 + 20));
  // Each row is built once, however often it came into view.
  QCOMPARE(QSet<int>(scene.built.begin(), scene.built.end()).size(), scene.built.size());
  QVERIFY(scene.built.size() < 300);
}

void TestLazyRows::shortListIsWholeAndTallestRowSetsThePitch() {
  LazyScene scene(5, [](int index) { return index == 3 ? 50 : 30; });
  QCOMPARE(scene.built.size(), 5);
  QCOMPARE(scene.rows->rowHeight(), 50);
  QCOMPARE(scene.rows->sizeHint().height(), 5 * 50 + 4 * 2);
  scene.scroll.show();
  QVERIFY(QTest::qWaitForWindowExposed(&scene.scroll));
  for (int i = 0; i < 5; ++i) {
    QCOMPARE(scene.rows->rowAt(i)->geometry().top(), i * 52);
    QVERIFY(scene.rows->rowAt(i)->isVisible());
  }
  QCOMPARE(scene.built.size(), 5);
}

void TestLazyRows::shortReachBuildsLittleAheadYetEveryShownRow() {
  // A quarter of the 300 px viewport ahead: 75 px below it, 32 px apiece.
  LazyScene scene(
      1000, [](int) { return 30; }, 0.25);
  scene.scroll.show();
  QVERIFY(QTest::qWaitForWindowExposed(&scene.scroll));
  // The header takes 100 px: rows 0-6 show, rows 7 and 8 lie within the reach.
  QVERIFY(scene.rows->rowAt(8));
  QVERIFY(!scene.rows->rowAt(9));
  QCOMPARE(scene.built.size(), 9);
  // Scrolling builds each row before it shows, a step at a time as a wheel moves.
  QScrollBar* bar = scene.scroll.verticalScrollBar();
  for (int value = 0; value <= 100 + 40 * 32; value += 90) {
    bar->setValue(value);
    const int shownTop = value - 100;
    for (int i = std::max(0, shownTop / 32); i <= (shownTop + 299) / 32; ++i) {
      QVERIFY2(scene.rows->rowAt(i) && scene.rows->rowAt(i)->isVisible(),
               qPrintable(QStringLiteral("row %1 at %2").arg(i).arg(value)));
    }
  }
  bar->setValue(100 + 600 * 32);
  QVERIFY(scene.rows->rowAt(600) && scene.rows->rowAt(600)->isVisible());
  QVERIFY(scene.rows->rowAt(600 + 11));
  QVERIFY(!scene.rows->rowAt(600 + 13));
  QVERIFY(!scene.rows->rowAt(600 - 4));
}

// Kept within a viewport's height of what is shown: a scroll through all 1,000 rows holds a
// few screens of them at any time, and a row that comes back is built again in its place.
void TestLazyRows::farRowsAreGivenBackAndBuiltAgain() {
  LazyScene scene(
      1000, [](int) { return 30; }, 0.25, 1.0);
  scene.scroll.show();
  QVERIFY(QTest::qWaitForWindowExposed(&scene.scroll));
  const QPointer<QWidget> first = scene.rows->rowAt(0);
  QVERIFY(first);
  QScrollBar* bar = scene.scroll.verticalScrollBar();
  int most = 0;
  for (int value = 0; value <= bar->maximum(); value += 90) {
    bar->setValue(value);
    const int shownTop = value - 100;
    for (int i = std::max(0, shownTop / 32); i <= std::min(999, (shownTop + 299) / 32); ++i) {
      QVERIFY2(scene.rows->rowAt(i) && scene.rows->rowAt(i)->isVisible(),
               qPrintable(QStringLiteral("row %1 at %2").arg(i).arg(value)));
    }
    most = std::max(most, scene.rows->builtRows());
  }
  // A viewport of 300 px and 300 px kept above and below it: about 30 rows of 32 px.
  QVERIFY2(most <= 32, qPrintable(QString::number(most)));
  QTRY_VERIFY(!first);
  QVERIFY(!scene.rows->rowAt(0));
  QCOMPARE(scene.rows->height(), 1000 * 30 + 999 * 2);
  bar->setValue(0);
  QWidget* again = scene.rows->rowAt(0);
  QVERIFY(again && again->isVisible());
  QCOMPARE(again->geometry(), QRect(0, 0, scene.rows->width(), 30));
  QCOMPARE(scene.built.count(0), 2);
  QVERIFY(!scene.rows->rowAt(999));
}

TELLUMO_TEST_MAIN(TestLazyRows)
#include "test_lazy_rows.moc"
