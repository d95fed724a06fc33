#include "support/test_main.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

#include "../kit/kit_test_support.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_tap.h"

using namespace tellumo::app;
using tellumo::app::test::HapticLog;
using tellumo::app::test::sendMouse;
using tellumo::app::test::settle;
using Kind = QuillonHaptics::Kind;

namespace {

// The mouse over a row's tap, which moves with the swipe: positions are given where the tap was
// at the press, and each event reaches the tap relative to where it is now, as a real pointer's
// do.
struct Pointer {
  QWidget* target;
  QPointF origin = target->mapToGlobal(QPointF());
  void send(QEvent::Type type, QPointF at, quint64 ts) const {
    sendMouse(target, type, target->mapFromGlobal(origin + at), ts);
  }
};

// A conversation row with a pin action on the left and a delete action on the right.
struct Row {
  int pinned = 0;
  int deleted = 0;
  int tapped = 0;
  std::unique_ptr<QWidget> window;
  QuillonSwipeAction* swipe = nullptr;

  explicit Row(bool withLeading = true, bool withTrailing = true) {
    window = tellumo::app::test::themedRoot(false, {400, 120});
    QuillonSwipeActionOptions options;
    if (withLeading) {
      options.leading = QuillonSwipeSpec{.icon = {QuillonGlyph::Bell},
                                         .label = "Pin",
                                         .alternateLabel = "Unpin",
                                         .onTrigger = [this] { ++pinned; },
                                         .iconRotation = -0.5};
    }
    if (withTrailing) {
      options.trailing = QuillonSwipeSpec{.icon = {QuillonGlyph::Trash},
                                          .label = "Delete",
                                          .onTrigger = [this] { ++deleted; },
                                          .backgroundColor = QColor(Qt::red),
                                          .foregroundColor = QColor(Qt::white)};
    }
    options.onTap = [this] { ++tapped; };
    options.margin = QMargins(16, 0, 16, 8);
    swipe = new QuillonSwipeAction(new QLabel("Anna: see you at the depot"), options, window.get());
    swipe->setGeometry(0, 0, 400, 80);
    window->show();
  }

  // A mouse drag on the row by `dx` over `ms`, released there.
  void drag(double dx, quint64 ms = 400, bool release = true) {
    const Pointer mouse{swipe->tap()};
    const QPointF start(200, 30);
    quint64 t = 1000;
    mouse.send(QEvent::MouseButtonPress, start, t);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
      t += ms / steps;
      mouse.send(QEvent::MouseMove, start + QPointF(dx * i / steps, 0), t);
    }
    if (release) mouse.send(QEvent::MouseButtonRelease, start + QPointF(dx, 0), t + 1);
  }
};

void sendWheel(QWidget* w, QPointF pixels, Qt::ScrollPhase phase, quint64 ts) {
  QWheelEvent e(QPointF(100, 30), w->mapToGlobal(QPointF(100, 30)), pixels.toPoint(),
                pixels.toPoint() * 3, Qt::NoButton, Qt::NoModifier, phase, false);
  e.setTimestamp(ts);
  QApplication::sendEvent(w, &e);
}

}  // namespace

// Dragging a row to reveal its actions: threshold, resistance, flings, spring-back, trackpads.
class TestQuillonSwipeAction : public QObject {
  Q_OBJECT

 private slots:
  void onlyTrailingDoesNotMoveRight();
  void halfwayRevealsAtHalfOpacity();
  void crossingTheThresholdClicksEachWay();
  void releasePastThresholdFiresOnceAndSpringsBack();
  void releases_data();
  void releases();
  void alternateLabel();
  void tapStillTaps();
  void trackpadScrollSwipes();
  void actionMayRemoveTheRow();
  void contentKeepsItsHeightInAColumn();
};

void TestQuillonSwipeAction::onlyTrailingDoesNotMoveRight() {
  Row row(false, true);
  row.drag(150, 400, false);
  QCOMPARE(row.swipe->offset(), 0.0);
  QVERIFY(row.swipe->revealGeometry().isEmpty());
}

void TestQuillonSwipeAction::halfwayRevealsAtHalfOpacity() {
  Row row;
  row.drag(-46, 400, false);
  QCOMPARE(row.swipe->offset(), -46.0);
  QCOMPARE(row.swipe->revealProgress(), 0.5);
  // The trailing area at the right edge inside the margin, as wide as the travel.
  QCOMPARE(row.swipe->revealGeometry(), QRect(400 - 16 - 46, 0, 46, 72));
  QCOMPARE(row.swipe->tap()->geometry(), QRect(16 - 46, 0, 368, 72));
  QVERIFY(!row.swipe->isArmed());
}

void TestQuillonSwipeAction::crossingTheThresholdClicksEachWay() {
  Row row;
  HapticLog haptics;
  const Pointer mouse{row.swipe->tap()};
  mouse.send(QEvent::MouseButtonPress, {200, 30}, 1000);
  mouse.send(QEvent::MouseMove, {190, 30}, 1100);
  mouse.send(QEvent::MouseMove, {100, 30}, 1200);
  QVERIFY(row.swipe->isArmed());
  QCOMPARE(row.swipe->revealProgress(), 1.0);
  QTRY_COMPARE_WITH_TIMEOUT(row.swipe->revealIconScale(), QuillonSwipeAction::kArmedIconScale,
                            1000);
  // Past 92 the row resists, from the offset it has reached: 8 more pixels move it less
  // than a third of that.
  const double before = row.swipe->offset();
  QCOMPARE(before, -(92 + 8 * 0.35));
  mouse.send(QEvent::MouseMove, {92, 30}, 1300);
  QCOMPARE(row.swipe->offset(), -(92 + (-before + 8 - 92) * 0.35));
  QCOMPARE(haptics.kinds(), QList{Kind::SelectionClick});
  // Back under the threshold in the same drag: a second click.
  mouse.send(QEvent::MouseMove, {170, 30}, 1400);
  QVERIFY(!row.swipe->isArmed());
  QCOMPARE(haptics.kinds(), (QList{Kind::SelectionClick, Kind::SelectionClick}));
  mouse.send(QEvent::MouseButtonRelease, {170, 30}, 1500);
  QCOMPARE(row.deleted, 0);
}

void TestQuillonSwipeAction::releasePastThresholdFiresOnceAndSpringsBack() {
  Row row;
  HapticLog haptics;
  row.drag(-140);
  settle();
  QCOMPARE(row.deleted, 1);
  QCOMPARE(row.pinned, 0);
  QCOMPARE(haptics.kinds().last(), Kind::MediumImpact);
  QVERIFY(row.swipe->isSpringingBack());
  QElapsedTimer clock;
  clock.start();
  QTRY_COMPARE_WITH_TIMEOUT(row.swipe->offset(), 0.0, 2000);
  QVERIFY(clock.elapsed() >= 250);
  QVERIFY(row.swipe->revealGeometry().isEmpty());
  QCOMPARE(row.deleted, 1);
}

void TestQuillonSwipeAction::releases_data() {
  // Pointer moves as (x offset from the press, ms after the press).
  QTest::addColumn<QList<QPointF>>("moves");
  QTest::addColumn<int>("pinned");
  QTest::addColumn<int>("deleted");

  QTest::newRow("slow release at 60 right")
      << QList<QPointF>{{20, 100}, {40, 200}, {60, 300}} << 0 << 0;
  QTest::newRow("slow release at 60 left")
      << QList<QPointF>{{-20, 100}, {-40, 200}, {-60, 300}} << 0 << 0;
  QTest::newRow("slow release past 92 right")
      << QList<QPointF>{{40, 100}, {80, 200}, {120, 300}} << 1 << 0;
  // 30 px in 15 ms is 2000 px/s: a fling fires although the row moved less than 92.
  QTest::newRow("fling left") << QList<QPointF>{{-10, 5}, {-20, 10}, {-30, 15}} << 0 << 1;
  // A fling to the right fires the leading action even from left of the start.
  QTest::newRow("fling right from the left side")
      << QList<QPointF>{{-20, 100}, {-40, 200}, {-60, 300}, {-45, 310}, {-30, 320}, {-10, 330}} << 1
      << 0;
  QTest::newRow("slow drag past 92 left, then back")
      << QList<QPointF>{{-60, 100}, {-120, 200}, {-60, 300}, {-30, 400}} << 0 << 0;
}

void TestQuillonSwipeAction::releases() {
  QFETCH(QList<QPointF>, moves);
  QFETCH(int, pinned);
  QFETCH(int, deleted);
  Row row;
  const Pointer mouse{row.swipe->tap()};
  const quint64 t0 = 1000;
  mouse.send(QEvent::MouseButtonPress, {200, 30}, t0);
  for (const QPointF& move : moves)
    mouse.send(QEvent::MouseMove, {200 + move.x(), 30}, t0 + static_cast<quint64>(move.y()));
  const QPointF last = moves.last();
  mouse.send(QEvent::MouseButtonRelease, {200 + last.x(), 30},
             t0 + static_cast<quint64>(last.y()) + 1);
  settle();
  QCOMPARE(row.pinned, pinned);
  QCOMPARE(row.deleted, deleted);
  QTRY_COMPARE_WITH_TIMEOUT(row.swipe->offset(), 0.0, 2000);
}

void TestQuillonSwipeAction::alternateLabel() {
  QuillonSwipeSpec spec{.icon = {QuillonGlyph::Bell}, .label = "Pin", .alternateLabel = "Unpin"};
  QCOMPARE(spec.shownLabel(), QStringLiteral("Pin"));
  spec.useAlternate = true;
  QCOMPARE(spec.shownLabel(), QStringLiteral("Unpin"));
  // No alternate icon given: the icon stays.
  QCOMPARE(spec.shownIcon().glyph, QuillonGlyph::Bell);
}

void TestQuillonSwipeAction::tapStillTaps() {
  Row row;
  HapticLog haptics;
  QTest::mouseClick(row.swipe->tap(), Qt::LeftButton, {}, QPoint(100, 30));
  QCOMPARE(row.tapped, 1);
  QCOMPARE(haptics.kinds(), QList{Kind::LightImpact});
  QCOMPARE(row.swipe->offset(), 0.0);
}

void TestQuillonSwipeAction::trackpadScrollSwipes() {
  Row row;
  QuillonSwipeAction::setScrollIdleMs(30);
  // With phases: the row follows the fingers and the end releases it.
  sendWheel(row.swipe, {-30, 0}, Qt::ScrollBegin, 1000);
  for (int i = 0; i < 5; ++i) sendWheel(row.swipe, {-25, 0}, Qt::ScrollUpdate, 1100 + 40 * i);
  QVERIFY(row.swipe->offset() <= -92);
  sendWheel(row.swipe, {0, 0}, Qt::ScrollEnd, 1300);
  settle();
  QCOMPARE(row.deleted, 1);
  // Momentum after the end changes nothing.
  sendWheel(row.swipe, {-20, 0}, Qt::ScrollMomentum, 1310);
  QCOMPARE(row.deleted, 1);
  QTRY_COMPARE_WITH_TIMEOUT(row.swipe->offset(), 0.0, 2000);

  // Without phases: going quiet ends it; a short slow scroll fires nothing.
  sendWheel(row.swipe, {20, 0}, Qt::NoScrollPhase, 2000);
  sendWheel(row.swipe, {20, 0}, Qt::NoScrollPhase, 2100);
  QCOMPARE(row.swipe->offset(), 40.0);
  QTRY_VERIFY_WITH_TIMEOUT(row.swipe->isSpringingBack() || row.swipe->offset() == 0, 1000);
  QCOMPARE(row.pinned, 0);

  // Vertical scrolls are left to the list around the row.
  QWheelEvent vertical(QPointF(100, 30), row.swipe->mapToGlobal(QPointF(100, 30)), QPoint(0, -40),
                       QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(row.swipe, &vertical);
  QVERIFY(!vertical.isAccepted());
  QuillonSwipeAction::setScrollIdleMs(120);
}

void TestQuillonSwipeAction::actionMayRemoveTheRow() {
  // Deleting the conversation removes its row from inside the action.
  auto window = tellumo::app::test::themedRoot(false, {400, 120});
  QPointer<QuillonSwipeAction> swipe;
  QuillonSwipeActionOptions options;
  options.trailing = QuillonSwipeSpec{.icon = {QuillonGlyph::Trash},
                                      .label = "Delete",
                                      .onTrigger = [&swipe] { delete swipe.data(); }};
  swipe = new QuillonSwipeAction(new QLabel("row"), options, window.get());
  swipe->setGeometry(0, 0, 400, 80);
  window->show();
  QWidget* target = swipe->tap();
  const Pointer mouse{target};
  mouse.send(QEvent::MouseButtonPress, {200, 30}, 1000);
  mouse.send(QEvent::MouseMove, {100, 30}, 1100);
  mouse.send(QEvent::MouseMove, {50, 30}, 1200);
  // The release is delivered to the tap inside the row, which the action deletes.
  const QPointF at = mouse.origin + QPointF(50, 30);
  QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(at), at, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  release.setTimestamp(1300);
  QApplication::sendEvent(target, &release);
  QTRY_VERIFY_WITH_TIMEOUT(swipe.isNull(), 1000);
}

void TestQuillonSwipeAction::contentKeepsItsHeightInAColumn() {
  // A wrapped text, whose height depends on its width, in a scrolling column of more rows than
  // the view holds.
  auto window = tellumo::app::test::themedRoot(false, {240, 200});
  auto* scroll = new QScrollArea(window.get());
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setGeometry(0, 0, 240, 200);
  auto* inner = new QWidget();
  auto* column = new QVBoxLayout(inner);
  auto* text = new QLabel(QString("Anna: the pallets wait at the depot until six ").repeated(6));
  text->setWordWrap(true);
  QuillonSwipeActionOptions options;
  options.trailing = QuillonSwipeSpec{.icon = {QuillonGlyph::Trash}, .label = "Delete"};
  options.margin = QMargins(16, 4, 16, 8);
  auto* swipe = new QuillonSwipeAction(text, options);
  column->addWidget(swipe);
  for (int i = 0; i < 12; ++i) column->addWidget(new QLabel("row"));
  scroll->setWidget(inner);
  QVERIFY(swipe->hasHeightForWidth());
  QCOMPARE(swipe->heightForWidth(240), text->heightForWidth(240 - 32) + 12);
  window->show();
  QTRY_VERIFY_WITH_TIMEOUT(text->width() > 0 && text->isVisible(), 20000);
  QTRY_COMPARE_WITH_TIMEOUT(text->height(), text->heightForWidth(text->width()), 20000);
  QVERIFY(inner->height() > scroll->viewport()->height());
  // A row whose content has no such height keeps its plain size hint.
  QuillonSwipeAction plain(new QWidget(), options);
  QVERIFY(!plain.hasHeightForWidth());
}

TELLUMO_TEST_MAIN(TestQuillonSwipeAction)
#include "test_quillon_swipe_action.moc"
