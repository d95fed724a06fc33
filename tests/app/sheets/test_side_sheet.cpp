#include "support/test_main.h"
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_buttons.h"
#include "shared/widgets/quillon_bottom_sheet_chrome.h"
#include "shared/widgets/quillon_bottom_sheet_maximized.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/window_buttons_corner.h"
#include "sheet_test_support.h"
#include "support/task_wait.h"

using namespace tellumo::app;
using tellumo::Json;
using tellumo::test::ChoiceSheet;
using tellumo::test::dumped;
using tellumo::test::TestWindow;
using tellumo::test::waitForTask;

// The side sheet: what it hands back, how it is dismissed, its size and the shared maximised state.
class TestSideSheet : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void contentClosesWithValue();
  void dismissal_data();
  void dismissal();
  void escapeClosesTopSheetOnly();
  void tabKeyStaysInsideSheet();
  void sizeAtMinimumWindow();
  void maximizedStateIsShared();
  void maximizedStateSurvivesRestart();
  void windowGoneGivesNull();
  void entersFromTheRight();
  void buttonsKeepClearOfTheWindowButtons_data();
  void buttonsKeepClearOfTheWindowButtons();

 private:
  SideSheetRoute* topSheet() const {
    const auto open = SideSheetRoute::openSheets();
    return open.isEmpty() ? nullptr : open.last();
  }

  std::unique_ptr<QTemporaryDir> _prefs;
  std::unique_ptr<TestWindow> _window;
};

void TestSideSheet::initTestCase() { SideSheetRoute::setAnimationScaleForTesting(0); }

// Every test starts with a fresh window, an empty preference folder and the run's maximised state
// as after a start of the application.
void TestSideSheet::init() {
  _prefs = std::make_unique<QTemporaryDir>();
  PreferenceStore::setDirectoryForTesting(_prefs->path());
  SheetMaximizedState::resetForTesting();
  _window = std::make_unique<TestWindow>();
  _window->show();
  _window->activateWindow();
  QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

// No sheet outlives its test.
void TestSideSheet::cleanup() {
  SideSheetRoute::setAnimationScaleForTesting(0);
  _window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(SideSheetRoute::openSheets().isEmpty());
  PreferenceStore::setDirectoryForTesting(QString());
}

void TestSideSheet::contentClosesWithValue() {
  auto* content = new ChoiceSheet(Json{{"slot", "morning"}});
  auto task = QuillonBottomSheet::show(content, _window->page);
  QVERIFY(topSheet());
  QCOMPARE(content->window(), _window.get());

  QTest::mouseClick(content->choose, Qt::LeftButton);
  // The opener hears of it in a later step, not inside the click.
  QVERIFY(!task.isReady());
  const auto result = waitForTask(std::move(task), 2000);
  QVERIFY(result.has_value());
  QCOMPARE(dumped(result), dumped(Json{{"slot", "morning"}}));
  QTRY_VERIFY(SideSheetRoute::openSheets().isEmpty());
}

void TestSideSheet::dismissal_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("dismissible");
  QTest::addColumn<bool>("closes");

  for (const bool dismissible : {true, false}) {
    const char* tag = dismissible ? "dismissible" : "not dismissible";
    QTest::addRow("barrier tap, %s", tag) << "barrier" << dismissible << dismissible;
    QTest::addRow("escape, %s", tag) << "escape" << dismissible << dismissible;
    // The close button is the way out even of a sheet that may not be dismissed.
    QTest::addRow("close button, %s", tag) << "close" << dismissible << true;
  }
}

void TestSideSheet::dismissal() {
  QFETCH(QString, how);
  QFETCH(bool, dismissible);
  QFETCH(bool, closes);

  QuillonSheetOptions options;
  options.isDismissible = dismissible;
  auto* content = new ChoiceSheet(Json(true));
  auto task = QuillonBottomSheet::show(content, _window->page, options);
  auto* sheet = topSheet();
  QVERIFY(sheet);

  if (how == "barrier") {
    // Left of the panel, over the dimmed page.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(100, 450));
  } else if (how == "escape") {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY2(focused && sheet->isAncestorOf(focused), "the sheet takes the keyboard");
    QTest::keyClick(focused, Qt::Key_Escape);
  } else {
    QTest::mouseClick(sheet->chrome()->closeButton(), Qt::LeftButton);
  }

  if (closes) {
    const auto result = waitForTask(std::move(task), 2000);
    QVERIFY(result.has_value());
    QVERIFY(result->is_null());
    return;
  }
  QTest::qWait(20);
  QVERIFY(!task.isReady());
  QCOMPARE(SideSheetRoute::openSheets().size(), 1);
  // A click on the panel never closes the sheet either.
  QTest::mouseClick(sheet->chrome(), Qt::LeftButton, {}, QPoint(10, 200));
  QTest::qWait(20);
  QVERIFY(!task.isReady());
  QTest::mouseClick(content->choose, Qt::LeftButton);
  QCOMPARE(dumped(waitForTask(std::move(task), 2000)), dumped(Json(true)));
}

void TestSideSheet::escapeClosesTopSheetOnly() {
  auto* first = new ChoiceSheet(Json("first"));
  auto firstTask = QuillonBottomSheet::show(first, _window->page);
  // Opened from inside the first sheet: it comes up on top of it.
  auto* second = new ChoiceSheet(Json("second"));
  auto secondTask = QuillonBottomSheet::show(second, first);
  QCOMPARE(SideSheetRoute::openSheets().size(), 2);
  auto* top = topSheet();
  QVERIFY(top->isAncestorOf(second));

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  const auto secondResult = waitForTask(std::move(secondTask), 2000);
  QVERIFY(secondResult && secondResult->is_null());
  QTRY_COMPARE(SideSheetRoute::openSheets().size(), 1);
  QVERIFY(!firstTask.isReady());
  QVERIFY(topSheet()->isAncestorOf(first));

  // The first sheet has the keyboard again.
  QWidget* focused = QApplication::focusWidget();
  QVERIFY(focused && topSheet()->isAncestorOf(focused));
  QTest::keyClick(focused, Qt::Key_Escape);
  const auto firstResult = waitForTask(std::move(firstTask), 2000);
  QVERIFY(firstResult && firstResult->is_null());
}

void TestSideSheet::tabKeyStaysInsideSheet() {
  auto* field = new QLineEdit(_window->page);
  field->setFocus();
  auto* content = new ChoiceSheet(nullptr);
  auto task = QuillonBottomSheet::show(content, _window->page);
  auto* sheet = topSheet();
  bool reachedButton = false;
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY2(focused && sheet->isAncestorOf(focused), "focus left the sheet");
    reachedButton = reachedButton || focused == content->choose;
  }
  QVERIFY(reachedButton);
  sheet->closeWith(nullptr);
  (void)waitForTask(std::move(task), 2000);
}

void TestSideSheet::sizeAtMinimumWindow() {
  QuillonSheetOptions options;
  options.maxHeight = 300;
  // Content taller than maxHeight: the panel keeps to the limit and the content scrolls.
  auto task = QuillonBottomSheet::show(new ChoiceSheet(nullptr, 600), _window->page, options);
  auto* sheet = topSheet();
  QCOMPARE(sheet->panel()->geometry(), QRect(1400 - 12 - 420, 300, 420, 300));
  // It scrolls with the kit's thin bar, not the platform's with its arrows.
  auto* area =
      sheet->chrome()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
  QVERIFY(area);
  QTRY_VERIFY(area->verticalScrollBar()->isVisible());
  QCOMPARE(area->verticalScrollBar()->width(), 10);

  sheet->chrome()->toggleMaximize();
  QCOMPARE(sheet->targetPanelRect(), QRectF(1400 - 12 - 640, 12, 640, 876));
  QTRY_COMPARE(sheet->panel()->geometry(), QRect(1400 - 12 - 640, 12, 640, 876));

  // The window grows: the panel follows to the new size.
  _window->resize(2000, 1200);
  QTRY_COMPARE(sheet->panel()->geometry(), QRect(2000 - 12 - 640, 12, 640, 1176));
  sheet->closeWith(nullptr);
  (void)waitForTask(std::move(task), 2000);
}

void TestSideSheet::maximizedStateIsShared() {
  auto first = QuillonBottomSheet::show(new ChoiceSheet(nullptr), _window->page);
  auto* sheet = topSheet();
  QVERIFY(!sheet->chrome()->isMaximized());
  QTest::mouseClick(sheet->chrome()->maximizeButton(), Qt::LeftButton);
  QVERIFY(sheet->chrome()->isMaximized());
  QCOMPARE(PreferenceStore::instance().getBool(SheetMaximizedState::kPreferenceKey),
           std::optional<bool>(true));
  sheet->closeWith(nullptr);
  (void)waitForTask(std::move(first), 2000);

  // Later in the run, without reading the store (which now says otherwise).
  QVERIFY(PreferenceStore::instance().setBool(SheetMaximizedState::kPreferenceKey, false));
  auto second = QuillonBottomSheet::show(new ChoiceSheet(nullptr), _window->page);
  QVERIFY(topSheet()->chrome()->isMaximized());
  QCOMPARE(topSheet()->panel()->width(), 640);
  topSheet()->closeWith(nullptr);
  (void)waitForTask(std::move(second), 2000);
}

void TestSideSheet::maximizedStateSurvivesRestart() {
  auto first = QuillonBottomSheet::show(new ChoiceSheet(nullptr), _window->page);
  topSheet()->chrome()->toggleMaximize();
  topSheet()->closeWith(nullptr);
  (void)waitForTask(std::move(first), 2000);

  // A new run: the state in memory is gone, the file is read again.
  SheetMaximizedState::resetForTesting();
  PreferenceStore::instance().reload();
  auto second = QuillonBottomSheet::show(new ChoiceSheet(nullptr), _window->page);
  QVERIFY(topSheet()->chrome()->isMaximized());
  QTest::mouseClick(topSheet()->chrome()->maximizeButton(), Qt::LeftButton);
  topSheet()->closeWith(nullptr);
  (void)waitForTask(std::move(second), 2000);

  SheetMaximizedState::resetForTesting();
  PreferenceStore::instance().reload();
  auto third = QuillonBottomSheet::show(new ChoiceSheet(nullptr), _window->page);
  QVERIFY(!topSheet()->chrome()->isMaximized());
  QCOMPARE(topSheet()->panel()->width(), 420);
  topSheet()->closeWith(nullptr);
  (void)waitForTask(std::move(third), 2000);
}

void TestSideSheet::windowGoneGivesNull() {
  QPointer<ChoiceSheet> content = new ChoiceSheet(Json(1));
  auto task = QuillonBottomSheet::show(content, _window->page);
  _window.reset();
  QVERIFY(!content);
  const auto result = waitForTask(std::move(task), 2000);
  QVERIFY(result && result->is_null());
}

void TestSideSheet::entersFromTheRight() {
  SideSheetRoute::setAnimationScaleForTesting(1);
  auto task = QuillonBottomSheet::show(new ChoiceSheet(nullptr), _window->page);
  auto* sheet = topSheet();
  const QRect target = sheet->targetPanelRect().toAlignedRect();
  // Before the first frame the page stands one window width to the right of its place.
  QCOMPARE(sheet->panel()->x(), target.x() + _window->width());
  QTRY_COMPARE_WITH_TIMEOUT(sheet->panel()->geometry(), target, 3000);

  QElapsedTimer exit;
  exit.start();
  sheet->closeWith(Json("done"));
  QVERIFY(!task.isReady());
  QCOMPARE(dumped(waitForTask(std::move(task), 3000)), dumped(Json("done")));
  // The value comes once the exit has played.
  QVERIFY(exit.elapsed() >= SideSheetRoute::kExitMs - 20);
}

void TestSideSheet::buttonsKeepClearOfTheWindowButtons_data() {
  QTest::addColumn<bool>("maximized");
  QTest::addColumn<bool>("animated");
  QTest::newRow("normal") << false << false;
  QTest::newRow("maximized") << true << false;
  QTest::newRow("maximized, sliding in") << true << true;
}

// A sheet as tall as the window has its top right corner under the window's own buttons: its
// maximise and close buttons move left of them; a sheet lower down keeps them at its edge.
void TestSideSheet::buttonsKeepClearOfTheWindowButtons() {
  QFETCH(bool, maximized);
  QFETCH(bool, animated);
  if (maximized) {
    auto first = QuillonBottomSheet::show(new ChoiceSheet(nullptr), _window->page);
    topSheet()->chrome()->toggleMaximize();
    topSheet()->closeWith(nullptr);
    (void)waitForTask(std::move(first), 2000);
  }
  SideSheetRoute::setAnimationScaleForTesting(animated ? 1 : 0);
  auto task = QuillonBottomSheet::show(new ChoiceSheet(nullptr), _window->page);
  SideSheetRoute* sheet = topSheet();
  const QRect target = sheet->targetPanelRect().toAlignedRect();
  QTRY_COMPARE_WITH_TIMEOUT(sheet->panel()->geometry(), target, 3000);
  const auto inWindow = [this](const QWidget* w) {
    return QRect(w->mapTo(_window.get(), QPoint(0, 0)), w->size());
  };
  const QRect buttons = WindowButtonsCorner::rectIn(_window.get());
  if (maximized) {
    QCOMPARE(target.top(), 12);
    QTRY_VERIFY(inWindow(sheet->chrome()->closeButton()).right() <
                buttons.left() - WindowButtonsCorner::kGap);
  }
  const QRect close = inWindow(sheet->chrome()->closeButton());
  const QRect maximize = inWindow(sheet->chrome()->maximizeButton());
  QVERIFY(target.contains(close) && target.contains(maximize));
  if (maximized) {
    QVERIFY(maximize.right() < close.left());
  } else {
    QVERIFY(close.top() > buttons.bottom());
    // Where the sheet's own insets put it: 20 in from its right edge.
    QCOMPARE(close.right(), target.right() - 20);
  }
  sheet->closeWith(nullptr);
  (void)waitForTask(std::move(task), 3000);
}

TELLUMO_TEST_MAIN(TestSideSheet)
#include "test_side_sheet.moc"
