/*
 * Checks drag scrolling that is installed for the whole application against the controls it must
 * not disturb: buttons, text fields, opted-out widgets, rows that swipe and pull to refresh. Each
 * case gets a new list and a new behaviour from init, and cleanup takes them down again. Most
 * cases set the scroll bars to a known value, send a press, five moves and a release through drag,
 * and then read the bars and the click count. Dragging up or left by some pixels raises the
 * matching bar by as many.
 */
#include "support/test_main.h"
#include <QApplication>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "desktop_scroll_behavior.h"
#include "shared/widgets/horizontal_drag.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"

using namespace tellumo::app;

namespace {

// A QCoro task runs as soon as it is called, and nothing here suspends, so the count is up and the
// task finished when the call returns. The pointer must stay valid until then.
QCoro::Task<void> countRefresh(int* calls) {
  ++*calls;
  co_return;
}

}  // namespace

class TestDesktopScrollBehavior final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void mouseDragScrollsAndCancelsTheClick();
  void shortPressStillClicks();
  void controlsKeepTheirOwnDrags_data();
  void controlsKeepTheirOwnDrags();
  void dragDevices_data();
  void dragDevices();
  void sidewaysDragsOnSwipeRows_data();
  void sidewaysDragsOnSwipeRows();
  void pullToRefreshOverDragScrolling_data();
  void pullToRefreshOverDragScrolling();

 private:
  void drag(QWidget* target, QPoint from, QPoint to);

  std::unique_ptr<QScrollArea> _area;
  // This and the next two are owned by the content widget of the scroll area and are valid only
  // between init and cleanup.
  QPushButton* _row = nullptr;
  QLineEdit* _field = nullptr;
  QWidget* _optedOut = nullptr;
  std::unique_ptr<DesktopScrollBehavior> _behavior;
};

// Each case: a 300 x 200 list three times as tall as its viewport, with a row button, a text
// field and an opted-out widget at the top, and the behaviour installed application-wide.
void TestDesktopScrollBehavior::init() {
  _area = std::make_unique<QScrollArea>();
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  _row = new QPushButton(QStringLiteral("row"));
  _row->setMinimumHeight(40);
  _field = new QLineEdit(QStringLiteral("some text to select"));
  _optedOut = new QWidget();
  _optedOut->setMinimumHeight(40);
  _optedOut->setProperty("tellumoNoDragScroll", true);
  column->addWidget(_row);
  column->addWidget(_field);
  column->addWidget(_optedOut);
  column->addStretch();
  content->setMinimumSize(300, 600);
  _area->setWidget(content);
  _area->setWidgetResizable(true);
  _area->resize(300, 200);
  _area->show();
  // The layout has to be done before the scroll bar is set, because setValue clamps to the range
  // the bar has at that moment.
  QVERIFY(QTest::qWaitForWindowExposed(_area.get()));
  _area->verticalScrollBar()->setValue(100);
  _behavior = std::make_unique<DesktopScrollBehavior>();
  _behavior->installApplicationWide();
}

void TestDesktopScrollBehavior::cleanup() {
  // The behaviour goes first, while the widgets it acts on still exist.
  _behavior.reset();
  _area.reset();
}

// Drags in even steps with the left button, from and to being in the target's own coordinates. A
// drag of 60 pixels arrives as five moves of 12.
void TestDesktopScrollBehavior::drag(QWidget* target, QPoint from, QPoint to) {
  // The pointer moves on the screen; the content scrolls away under it.
  const QPointF origin = target->mapToGlobal(QPointF(0, 0));
  QTest::mousePress(target, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 5; ++step) {
    const QPointF at = QPointF(from) + QPointF(to - from) * step / 5.0;
    // The global position is built from the origin taken before the press. Mapping each point anew
    // would add the distance the target has scrolled, and the pointer would no longer move evenly
    // on the screen.
    QMouseEvent move(QEvent::MouseMove, at, origin + at, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
  }
  QTest::mouseRelease(target, Qt::LeftButton, {}, to);
}

void TestDesktopScrollBehavior::mouseDragScrollsAndCancelsTheClick() {
  _area->verticalScrollBar()->setValue(0);
  QSignalSpy clicked(_row, &QPushButton::clicked);
  const QPoint start = _row->rect().center();
  drag(_row, start, start - QPoint(0, 60));
  // The whole 60 pixels arrive; nothing is lost to the distance that tells a drag from a click.
  QCOMPARE(_area->verticalScrollBar()->value(), 60);
  QCOMPARE(clicked.count(), 0);
  // The button saw the press, so it must also have been let go when the drag took over.
  QVERIFY(!_row->isDown());
  QVERIFY(!_behavior->isDragging());

  // Dragging down on the empty part of the list scrolls back; the top clamps.
  drag(_area->viewport(), QPoint(150, 125), QPoint(150, 195));
  // 70 pixels back from 60 would give -10, which the bar holds at 0.
  QCOMPARE(_area->verticalScrollBar()->value(), 0);
}

void TestDesktopScrollBehavior::shortPressStillClicks() {
  _area->verticalScrollBar()->setValue(0);
  QSignalSpy clicked(_row, &QPushButton::clicked);
  // A press and release without a move between them must reach the button as one ordinary click.
  QTest::mouseClick(_row, Qt::LeftButton, {}, _row->rect().center());
  QCOMPARE(clicked.count(), 1);
  QCOMPARE(_area->verticalScrollBar()->value(), 0);
}

void TestDesktopScrollBehavior::controlsKeepTheirOwnDrags_data() {
  QTest::addColumn<QString>("target");
  QTest::newRow("text field") << "field";
  QTest::newRow("opted out") << "optedOut";
}

void TestDesktopScrollBehavior::controlsKeepTheirOwnDrags() {
  QFETCH(QString, target);
  _area->verticalScrollBar()->setValue(0);
  QWidget* widget = target == "field" ? static_cast<QWidget*>(_field) : _optedOut;
  const QPoint start(5, widget->height() / 2);
  // The drag goes up by 40 as well as sideways. From the top of the list that would scroll to 40
  // if the behaviour took it, so a value still at 0 shows that it did not.
  drag(widget, start, start + QPoint(120, -40));
  QCOMPARE(_area->verticalScrollBar()->value(), 0);
}

void TestDesktopScrollBehavior::dragDevices_data() {
  using Type = QInputDevice::DeviceType;
  using Pointer = QPointingDevice::PointerType;
  QTest::addColumn<int>("type");
  QTest::addColumn<int>("pointer");
  QTest::addColumn<bool>("drags");
  QTest::newRow("mouse") << int(Type::Mouse) << int(Pointer::Generic) << true;
  QTest::newRow("touch screen") << int(Type::TouchScreen) << int(Pointer::Finger) << true;
  QTest::newRow("touchpad") << int(Type::TouchPad) << int(Pointer::Finger) << true;
  QTest::newRow("pen tip") << int(Type::Stylus) << int(Pointer::Pen) << true;
  // The device type is the same as for the pen tip, so the answer has to depend on the pointer
  // type too.
  QTest::newRow("pen eraser") << int(Type::Stylus) << int(Pointer::Eraser) << false;
  QTest::newRow("puck") << int(Type::Puck) << int(Pointer::Cursor) << false;
}

void TestDesktopScrollBehavior::dragDevices() {
  QFETCH(int, type);
  QFETCH(int, pointer);
  QFETCH(bool, drags);
  const QPointingDevice device(QStringLiteral("test device"), 4242, QInputDevice::DeviceType(type),
                               QPointingDevice::PointerType(pointer),
                               QInputDevice::Capability::Position, 1, 1);
  // Asks the static rule directly; no drag is sent and the list is not involved.
  QCOMPARE(DesktopScrollBehavior::dragsWith(&device), drags);
}

// A list that scrolls both ways: a mainly sideways drag on a row that swipes stays the row's,
// the same drag beside it scrolls, and a mainly upward drag on the row still scrolls. A list
// that scrolls only up and down leaves every sideways drag to what lies below.
void TestDesktopScrollBehavior::sidewaysDragsOnSwipeRows_data() {
  QTest::addColumn<bool>("wide");
  QTest::addColumn<bool>("onSwipeRow");
  QTest::addColumn<QPoint>("move");
  QTest::addColumn<int>("scrolledX");
  QTest::addColumn<int>("scrolledY");
  // Starts from 0 across and 50 down. A move of (-80, 10) that scrolls ends at 80 and 50 - 10 =
  // 40; one left to the row keeps 0 and 50. The upward move (-10, -60) ends at 10 and 110.
  QTest::newRow("sideways on the swipe row") << true << true << QPoint(-80, 10) << 0 << 50;
  QTest::newRow("sideways beside it") << true << false << QPoint(-80, 10) << 80 << 40;
  QTest::newRow("upwards on the swipe row") << true << true << QPoint(-10, -60) << 10 << 110;
  QTest::newRow("sideways, list scrolls only down") << false << false << QPoint(-80, 10) << 0
                                                     << 50;
}

void TestDesktopScrollBehavior::sidewaysDragsOnSwipeRows() {
  QFETCH(bool, wide);
  QFETCH(bool, onSwipeRow);
  QFETCH(QPoint, move);
  QFETCH(int, scrolledX);
  QFETCH(int, scrolledY);
  _area->widget()->setMinimumSize(wide ? 600 : 200, 600);
  // The row "beside" the swipe row is this same button with the property set to false, so the
  // property alone makes the difference.
  _row->setProperty(kHorizontalDragProperty, onSwipeRow);
  // The new minimum size reaches the scroll bars only after a layout pass, so the range is
  // awaited. The wide case needs more than the 80 pixels it scrolls, or the result would be
  // clamped.
  if (wide) QTRY_VERIFY(_area->horizontalScrollBar()->maximum() > 100);
  else QTRY_COMPARE(_area->horizontalScrollBar()->maximum(), 0);
  _area->verticalScrollBar()->setValue(50);
  _area->horizontalScrollBar()->setValue(0);
  const QPoint start(150, _row->height() / 2);
  drag(_row, start, start + move);
  QCOMPARE(_area->horizontalScrollBar()->value(), scrolledX);
  QCOMPARE(_area->verticalScrollBar()->value(), scrolledY);
}

void TestDesktopScrollBehavior::pullToRefreshOverDragScrolling_data() {
  QTest::addColumn<bool>("onRow");
  QTest::addColumn<int>("pull");
  QTest::addColumn<int>("refreshes");
  // The pull that sets off a refresh lies above 70 and at most at 100 pixels, the same on a row as
  // on the empty part.
  QTest::newRow("empty part, 70") << false << 70 << 0;
  QTest::newRow("empty part, 100") << false << 100 << 1;
  QTest::newRow("on a row, 70") << true << 70 << 0;
  QTest::newRow("on a row, 100") << true << 100 << 1;
}

// Both watch the whole application: the drag that scrolls a list at its top must still reach
// the refresh control, whose lists the root builds after this behaviour is in place.
void TestDesktopScrollBehavior::pullToRefreshOverDragScrolling() {
  QFETCH(bool, onRow);
  QFETCH(int, pull);
  QFETCH(int, refreshes);
  _area->verticalScrollBar()->setValue(0);
  int calls = 0;
  auto* control =
      new TellumoSliverRefreshControl(_area.get(), [&calls] { return countRefresh(&calls); });
  QSignalSpy clicked(_row, &QPushButton::clicked);
  QWidget* target = onRow ? static_cast<QWidget*>(_row) : _area->viewport();
  const QPoint start = onRow ? _row->rect().center() : QPoint(150, 150);
  // The list is at its top and the drag goes down, so there is nothing to scroll and the bar must
  // stay at 0 while the pull is measured.
  drag(target, start, start + QPoint(0, pull));
  QCOMPARE(calls, refreshes);
  QCOMPARE(clicked.count(), 0);
  QCOMPARE(_area->verticalScrollBar()->value(), 0);
  QTRY_VERIFY(!control->isRefreshing());
  // The refresh callback holds a reference to the local `calls`, so the control is removed before
  // this function returns.
  delete control;
}

TELLUMO_TEST_MAIN(TestDesktopScrollBehavior)
#include "test_desktop_scroll_behavior.moc"
