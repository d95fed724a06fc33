/*
 * Checks small widgets and helpers that mostly keep their state in static members: a queue of
 * actions run after a drawn frame, a drag handle with a delayed haptic, a visibility flag, a
 * toolbar wrapper and a hairline colour. The queue cases hand an engine to FrameScheduler,
 * schedule actions and then force a redraw to release them. Because handler, delay and engine are
 * shared by the whole process, cleanup() puts them back after each case.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "shared/theme/theme_context.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/keyboard_toolbar.h"
#include "shared/widgets/navigation_visibility.h"
#include "shared/widgets/schedule_after_pointer_update.h"
#include "shared/widgets/tellumo_desktop_layout.h"
#include "tellumo/engine/engine.h"

using namespace tellumo::app;

class TestSmallControls final : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();

  void hoverChangesRunAfterTheFrameInOrder();
  void hoverChangeOfGoneViewIsDropped();
  void dragHandleTakesNoSpace();
  void dragHandleHapticOnlyWhileShown_data();
  void dragHandleHapticOnlyWhileShown();
  void navigationVisibilityNotifiesChangesOnly();
  void keyboardToolbarShowsPageUnchanged();
  void hairlineColor_data();
  void hairlineColor();
};

// Leaves no engine in the frame queue and no haptic listener for the next case.
void TestSmallControls::cleanup() {
  FrameScheduler::setEngine(nullptr);
  DragHandle::setHapticHandler(nullptr);
  // The haptic case shortens this delay to 40, which would otherwise carry over to later cases.
  DragHandle::setHapticDelayMs(250);
}

void TestSmallControls::hoverChangesRunAfterTheFrameInOrder() {
  auto engine = tellumo::engine::Engine::createWithoutApplication({}, QSize(100, 80));
  FrameScheduler::setEngine(engine.get());
  QStringList applied;
  scheduleAfterPointerUpdate([&] { applied << "enter"; });
  // Both actions wait for the same frame and must keep the order in which they were scheduled, or
  // a leave could be applied before its enter.
  scheduleAfterPointerUpdate([&] { applied << "leave"; });
  // No frame is asked for: nothing runs while none is drawn.
  QTest::qWait(30);
  QVERIFY(applied.isEmpty());

  engine->ForceRedraw();
  QTRY_COMPARE(applied, QStringList({"enter", "leave"}));
  // Registered once: later frames run nothing again.
  engine->ForceRedraw();
  QTest::qWait(20);
  QCOMPARE(applied, QStringList({"enter", "leave"}));

  // A change scheduled from inside an action waits for the frame after.
  scheduleAfterPointerUpdate([&] {
    applied << "first";
    // Scheduled while the queue is being run. The list goes from two entries to three with this
    // frame, and "next frame" stays out until another redraw.
    scheduleAfterPointerUpdate([&] { applied << "next frame"; });
  });
  engine->ForceRedraw();
  QTRY_COMPARE(applied.size(), 3);
  QTest::qWait(20);
  QCOMPARE(applied.size(), 3);
  engine->ForceRedraw();
  QTRY_COMPARE(applied.last(), "next frame");
}

void TestSmallControls::hoverChangeOfGoneViewIsDropped() {
  auto engine = tellumo::engine::Engine::createWithoutApplication({}, QSize(100, 80));
  FrameScheduler::setEngine(engine.get());
  auto* card = new QWidget();
  int ran = 0;
  scheduleAfterPointerUpdate(card, [&] { ++ran; });
  // The sum tells the outcomes apart: 10 means only this action ran, 11 would mean the deleted
  // card's action ran as well. As this one comes second in the queue, reaching 10 also shows that
  // the first was passed over.
  scheduleAfterPointerUpdate([&] { ran += 10; });
  delete card;
  engine->ForceRedraw();
  QTRY_COMPARE(ran, 10);
}

void TestSmallControls::dragHandleTakesNoSpace() {
  QWidget sheet;
  auto* column = new QVBoxLayout(&sheet);
  // Without margins and spacing, the handle is the only thing that could push the row below 0.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* handle = new DragHandle();
  auto* row = new QLabel(QStringLiteral("first row"));
  column->addWidget(handle);
  column->addWidget(row);
  column->addStretch();
  sheet.resize(200, 200);
  sheet.show();
  QVERIFY(QTest::qWaitForWindowExposed(&sheet));
  QCOMPARE(handle->size(), QSize(0, 0));
  QCOMPARE(row->y(), 0);
}

void TestSmallControls::dragHandleHapticOnlyWhileShown_data() {
  QTest::addColumn<bool>("removedEarly");
  QTest::addColumn<int>("haptics");
  QTest::newRow("stays on screen") << false << 1;
  QTest::newRow("removed within the delay") << true << 0;
}

void TestSmallControls::dragHandleHapticOnlyWhileShown() {
  QFETCH(bool, removedEarly);
  QFETCH(int, haptics);
  int requested = 0;
  DragHandle::setHapticHandler([&] { ++requested; });
  DragHandle::setHapticDelayMs(40);
  QWidget sheet;
  auto* handle = new DragHandle(&sheet);
  sheet.show();
  // Deleted straight after show(), well inside the 40 ms, so the pending haptic must go with the
  // widget. The wait of 120 is three times the delay.
  if (removedEarly) delete handle;
  QTest::qWait(120);
  QCOMPARE(requested, haptics);
  // Once only, however often it shows again.
  if (!removedEarly) {
    handle->hide();
    handle->show();
    QTest::qWait(120);
    QCOMPARE(requested, 1);
  }
}

void TestSmallControls::navigationVisibilityNotifiesChangesOnly() {
  auto& flag = NavigationVisibility::isVisible();
  // Brings the shared flag to a known state before the spy listens, so the counts below do not
  // depend on what ran earlier.
  QVERIFY(NavigationVisibility::show());
  QSignalSpy spy(&flag, &NavigationVisibility::valueChanged);
  QCOMPARE(NavigationVisibility::hide(), false);
  // Both functions return the resulting visibility. The second hide() changes nothing and so sends
  // no signal, which leaves the count at 1.
  QCOMPARE(NavigationVisibility::hide(), false);
  QCOMPARE(spy.count(), 1);
  QVERIFY(!flag.value());
  QVERIFY(NavigationVisibility::show());
  QVERIFY(flag.value());
  QCOMPARE(spy.count(), 2);
  QCOMPARE(spy.last().at(0).toBool(), true);
}

void TestSmallControls::keyboardToolbarShowsPageUnchanged() {
  auto* page = new QLabel(QStringLiteral("page"));
  KeyboardToolbar toolbar(page);
  toolbar.resize(320, 240);
  toolbar.show();
  QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
  QCOMPARE(toolbar.child(), page);
  // The page gets the full 320 x 240, so the toolbar reserves no room for itself here.
  QCOMPARE(page->geometry(), QRect(0, 0, 320, 240));

  // Built without a page, it must cope with a null child and create no widgets of its own.
  KeyboardToolbar empty;
  QCOMPARE(empty.child(), nullptr);
  QVERIFY(empty.findChildren<QWidget*>().isEmpty());
}

void TestSmallControls::hairlineColor_data() {
  QTest::addColumn<QColor>("window");
  QTest::addColumn<QColor>("expected");
  // The line contrasts with the window: white on a dark background, black on a light one, each at
  // an opacity of 0.12.
  QColor white(Qt::white), black(Qt::black);
  white.setAlphaF(0.12f);
  black.setAlphaF(0.12f);
  QTest::newRow("dark theme") << QColor(0x13, 0x13, 0x13) << white;
  QTest::newRow("light theme") << QColor(0xFC, 0xFC, 0xFC) << black;
}

void TestSmallControls::hairlineColor() {
  QFETCH(QColor, window);
  QFETCH(QColor, expected);
  QWidget root;
  QPalette palette = root.palette();
  palette.setColor(QPalette::Window, window);
  root.setPalette(palette);
  // The colour is asked for on a child that sets no palette itself, so the window colour has to
  // reach it by inheritance from the root.
  auto* inner = new QWidget(&root);
  QCOMPARE(TellumoDesktopLayout::hairlineColor(inner), expected);
}

TELLUMO_TEST_MAIN(TestSmallControls)
#include "test_small_controls.moc"
