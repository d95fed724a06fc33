#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include "support/test_main.h"

#include "shared/navigation/navigator.h"
#include "shared/widgets/desktop_sheet_stack.h"
#include "shared/widgets/desktop_sheet_stack_panel.h"
#include "shared/widgets/desktop_sheet_stack_tabs.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_buttons.h"
#include "shared/widgets/quillon_bottom_sheet_chrome.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/top_notification.h"
#include "shared/widgets/top_notification_widget.h"
#include "shared/widgets/window_buttons_corner.h"
#include "sheet_test_support.h"
#include "support/task_wait.h"

using namespace tellumo::app;
using tellumo::Json;
using tellumo::test::ChoiceSheet;
using tellumo::test::dumped;
using tellumo::test::TestWindow;
using tellumo::test::waitForTask;

namespace {

TellumoDesktopSheetStackController& stack() {
  return TellumoDesktopSheetStackController::instance();
}

QStringList titles() {
  QStringList list;
  for (const auto& e : stack().entries()) list.append(e->title);
  return list;
}

}  // namespace

// The sheet panel of the business shell: tabs opened through the sheet entry point, their
// selection, closing, and the results they hand back.
class TestDesktopSheetStack : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void secondTabShowsStrip();
  void closeKeepsSelection_data();
  void closeKeepsSelection();
  void selectOutsideTabsChangesNothing_data();
  void selectOutsideTabsChangesNothing();
  void titlesCountOpenTabs();
  void contentClosesItsTab();
  void crossGivesNoValue();
  void escapeClosesSelectedTab();
  void notDismissibleTab();
  void detachWithTabsOpen();
  void tabHasItsOwnNavigatorAndBannerArea();
  void closeButtonClearsTheWindowButtons();
  void tabStripKeepsClearOfTheWindowButtons();
  void contentStandsAtItsOwnHeight_data();
  void contentStandsAtItsOwnHeight();

 private:
  QCoro::Task<Json> open(QWidget* content, bool dismissible = true) {
    QuillonSheetOptions options;
    options.isDismissible = dismissible;
    return QuillonBottomSheet::show(content, _window->page, options);
  }
  TellumoDesktopSheetPanelHost* host() const {
    return _panel ? _panel->findChild<TellumoDesktopSheetPanelHost*>() : nullptr;
  }

  std::unique_ptr<TestWindow> _window;
  QPointer<QWidget> _panel;
};

void TestDesktopSheetStack::initTestCase() {
  SideSheetRoute::setAnimationScaleForTesting(0);
  TopNotification::setTimeScaleForTesting(0);
}

// A window with the shell's panel at its right edge: the stack is attached and empty.
void TestDesktopSheetStack::init() {
  _window = std::make_unique<TestWindow>();
  _panel = QuillonBottomSheet::buildDesktopPanelHost(false, 520, _window.get());
  _window->layout()->addWidget(_panel);
  _window->show();
  _window->activateWindow();
  QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
  QVERIFY(stack().isPanelAttached());
  QVERIFY(stack().entries().isEmpty());
}

// Removing the window removes the panel: the stack is detached and empty again.
void TestDesktopSheetStack::cleanup() {
  TopNotification::resetForTesting();
  _window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!stack().isPanelAttached());
  QVERIFY(stack().entries().isEmpty());
  for (auto* sheet : SideSheetRoute::openSheets()) delete sheet;
}

void TestDesktopSheetStack::secondTabShowsStrip() {
  QVERIFY(host()->placeholder()->isVisible());
  auto a = open(new ChoiceSheet(nullptr));
  QVERIFY(SideSheetRoute::openSheets().isEmpty());
  QCOMPARE(titles(), QStringList{"Sheet 1"});
  QVERIFY(!host()->tabStrip()->isVisible());
  QVERIFY(host()->currentPage());

  auto b = open(new ChoiceSheet(nullptr));
  QCOMPARE(titles(), (QStringList{"Sheet 1", "Sheet 2"}));
  QCOMPARE(stack().selectedIndex(), 1);
  QVERIFY(host()->tabStrip()->isVisible());
  const auto chips = host()->tabStrip()->chips();
  QCOMPARE(chips.size(), 2);
  QVERIFY(!chips[0]->isSelected());
  QVERIFY(chips[1]->isSelected());
  QCOMPARE(host()->currentPage()->entryId(), stack().entries()[1]->id);

  QTest::mouseClick(chips[0], Qt::LeftButton, {}, QPoint(20, chips[0]->height() / 2));
  QCOMPARE(stack().selectedIndex(), 0);
  QCOMPARE(host()->currentPage()->entryId(), stack().entries()[0]->id);
}

void TestDesktopSheetStack::closeKeepsSelection_data() {
  QTest::addColumn<int>("tabs");
  QTest::addColumn<int>("selected");
  QTest::addColumn<int>("closed");
  QTest::addColumn<QString>("expected");  // title of the tab selected afterwards; empty: none

  // The tab that was selected stays selected when one before it goes.
  QTest::newRow("left of the selected") << 3 << 1 << 0 << "B";
  QTest::newRow("right of the selected") << 3 << 0 << 2 << "A";
  QTest::newRow("selected in the middle: its right neighbour") << 3 << 1 << 1 << "C";
  QTest::newRow("selected last: the new last") << 3 << 2 << 2 << "B";
  QTest::newRow("the only tab: placeholder") << 1 << 0 << 0 << "";
}

void TestDesktopSheetStack::closeKeepsSelection() {
  QFETCH(int, tabs);
  QFETCH(int, selected);
  QFETCH(int, closed);
  QFETCH(QString, expected);

  const QStringList names{"A", "B", "C"};
  QMap<QString, QString> nameOfId;
  std::vector<QCoro::Task<Json>> tasks;
  for (int i = 0; i < tabs; ++i) {
    tasks.push_back(open(new ChoiceSheet(nullptr)));
    nameOfId.insert(stack().entries().last()->id, names[i]);
  }
  stack().select(selected);
  stack().closeEntry(stack().entries()[closed]->id);

  if (expected.isEmpty()) {
    QVERIFY(stack().entries().isEmpty());
    QCOMPARE(stack().selectedIndex(), 0);
    QVERIFY(!host()->currentPage());
    QVERIFY(host()->placeholder()->isVisible());
    return;
  }
  const auto entries = stack().entries();
  QCOMPARE(nameOfId.value(entries[stack().selectedIndex()]->id), expected);
  // The panel shows the tab the stack says is selected.
  QCOMPARE(host()->currentPage()->entryId(), entries[stack().selectedIndex()]->id);
  const auto chips = host()->tabStrip()->chips();
  QCOMPARE(chips.size(), tabs - 1);
  for (int i = 0; i < chips.size(); ++i)
    QCOMPARE(chips[i]->isSelected(), i == stack().selectedIndex());
}

void TestDesktopSheetStack::selectOutsideTabsChangesNothing_data() {
  QTest::addColumn<int>("index");
  QTest::newRow("negative") << -1;
  QTest::newRow("one past the last") << 2;
}

void TestDesktopSheetStack::selectOutsideTabsChangesNothing() {
  QFETCH(int, index);
  auto a = open(new ChoiceSheet(nullptr));
  auto b = open(new ChoiceSheet(nullptr));
  QSignalSpy changed(&stack(), &TellumoDesktopSheetStackController::changed);
  stack().select(index);
  QCOMPARE(changed.count(), 0);
  QCOMPARE(stack().selectedIndex(), 1);
}

void TestDesktopSheetStack::titlesCountOpenTabs() {
  auto a = open(new ChoiceSheet(nullptr));
  auto b = open(new ChoiceSheet(nullptr));
  stack().closeEntry(stack().entries()[0]->id);
  auto c = open(new ChoiceSheet(nullptr));
  QCOMPARE(titles(), (QStringList{"Sheet 2", "Sheet 2"}));
  QVERIFY(stack().entries()[0]->id != stack().entries()[1]->id);
  QVERIFY(stack().entries()[1]->id.startsWith("ds_"));
  QVERIFY(stack().entries()[1]->id.endsWith("_1"));
}

void TestDesktopSheetStack::contentClosesItsTab() {
  auto* first = new ChoiceSheet(Json{{"accepted", true}});
  auto firstTask = open(first);
  auto other = open(new ChoiceSheet(nullptr));
  stack().select(0);

  QTest::mouseClick(first->choose, Qt::LeftButton);
  QCOMPARE(stack().entries().size(), 1);
  // Not inside the close: the opener runs in a later step.
  QVERIFY(!firstTask.isReady());
  const auto result = waitForTask(std::move(firstTask), 2000);
  QCOMPARE(dumped(result), dumped(Json{{"accepted", true}}));
  QVERIFY(!other.isReady());
}

void TestDesktopSheetStack::crossGivesNoValue() {
  auto a = open(new ChoiceSheet(Json("prepared")));
  auto b = open(new ChoiceSheet(Json("other")));
  auto* chip = host()->tabStrip()->chips()[0];
  QVERIFY(chip->isClosable());
  QTest::mouseClick(chip, Qt::LeftButton, {}, chip->closeRect().center());
  const auto result = waitForTask(std::move(a), 2000);
  QVERIFY(result && result->is_null());
  QCOMPARE(titles(), QStringList{"Sheet 2"});
}

void TestDesktopSheetStack::escapeClosesSelectedTab() {
  auto a = open(new ChoiceSheet(nullptr));
  auto b = open(new ChoiceSheet(nullptr));
  QWidget* focused = QApplication::focusWidget();
  QVERIFY2(focused && host()->currentPage()->isAncestorOf(focused), "the new tab has the keyboard");
  QTest::keyClick(focused, Qt::Key_Escape);
  const auto result = waitForTask(std::move(b), 2000);
  QVERIFY(result && result->is_null());
  QCOMPARE(stack().entries().size(), 1);
  QVERIFY(!a.isReady());
}

void TestDesktopSheetStack::notDismissibleTab() {
  auto* content = new ChoiceSheet(Json("signed"));
  auto task = open(content, false);
  auto other = open(new ChoiceSheet(nullptr));
  QVERIFY(!host()->tabStrip()->chips()[0]->isClosable());
  stack().select(0);

  auto* chrome = host()->currentPage()->findChild<DesktopSheetContent*>();
  QVERIFY(chrome);
  QTest::mouseClick(chrome->closeButton(), Qt::LeftButton);
  QTest::keyClick(chrome, Qt::Key_Escape);
  QTest::qWait(20);
  QCOMPARE(stack().entries().size(), 2);
  QVERIFY(!task.isReady());

  QTest::mouseClick(content->choose, Qt::LeftButton);
  QCOMPARE(dumped(waitForTask(std::move(task), 2000)), dumped(Json("signed")));
}

void TestDesktopSheetStack::detachWithTabsOpen() {
  QPointer<ChoiceSheet> content = new ChoiceSheet(Json(1));
  auto a = open(content);
  auto b = open(new ChoiceSheet(Json(2)));
  auto c = open(new ChoiceSheet(Json(3)));
  delete _panel;
  QVERIFY(!stack().isPanelAttached());
  QVERIFY(stack().entries().isEmpty());
  QVERIFY(!content);
  for (auto* task : {&a, &b, &c}) {
    const auto result = waitForTask(std::move(*task), 2000);
    QVERIFY(result && result->is_null());
  }

  // Without the panel the next sheet is a side sheet.
  auto side = open(new ChoiceSheet(nullptr));
  QCOMPARE(SideSheetRoute::openSheets().size(), 1);
  SideSheetRoute::openSheets().first()->closeWith(nullptr);
  QVERIFY(waitForTask(std::move(side), 2000).has_value());
}

void TestDesktopSheetStack::tabHasItsOwnNavigatorAndBannerArea() {
  auto* content = new ChoiceSheet(nullptr);
  auto task = open(content);
  auto* page = host()->currentPage();
  QCOMPARE(Navigator::of(content), page->navigator());

  // A page pushed inside the tab still closes the tab through the sheet's scope.
  auto* inner = new ChoiceSheet(Json("from inner page"));
  auto innerPush = page->navigator()->push(inner, {}, PageTransition::None);
  QCOMPARE(page->navigator()->depth(), 2);

  // Banners from inside the tab cover the tab, not the whole window.
  TopNotification::info(inner, QStringLiteral("Saved"));
  QCOMPARE(TopNotification::currentBanner()->parentWidget(), page);

  QTest::mouseClick(inner->choose, Qt::LeftButton);
  QCOMPARE(dumped(waitForTask(std::move(task), 2000)), dumped(Json("from inner page")));
  // The tab's navigator went with the tab: the inner push ends too.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(waitForTask(std::move(innerPush), 2000).has_value());
}

// Five tabs are wider than the panel: the strip scrolls them in the part left of the window's
// buttons, and the tab just opened shows whole there.
void TestDesktopSheetStack::tabStripKeepsClearOfTheWindowButtons() {
  std::vector<QCoro::Task<Json>> tabs;
  for (int i = 0; i < 5; ++i) tabs.push_back(open(new ChoiceSheet(nullptr)));
  auto* strip = host()->tabStrip();
  const QRect buttons(_window->width() - 3 * 46, 0, 3 * 46, 32);
  const auto shownOfChip = [&](const DesktopSheetTabChip* chip) {
    const QRect inViewport(chip->mapTo(strip->viewport(), QPoint(0, 0)), chip->size());
    const QRect shown = inViewport.intersected(strip->viewport()->rect());
    return shown.translated(strip->viewport()->mapTo(_window.get(), QPoint(0, 0)));
  };
  const auto chips = strip->chips();
  QCOMPARE(chips.size(), 5);
  // Once the row is laid out, the tab just opened shows whole.
  QTRY_VERIFY(chips.last()->x() > chips[3]->x() + chips[3]->width());
  QTRY_COMPARE(shownOfChip(chips.last()).size(), chips.last()->size());
  const auto clear = [&] {
    for (DesktopSheetTabChip* chip : chips) {
      const QRect shown = shownOfChip(chip);
      if (!shown.isEmpty() && shown.right() >= buttons.left() - WindowButtonsCorner::kGap) {
        return false;
      }
    }
    return true;
  };
  QTRY_VERIFY(clear());
  QTRY_COMPARE(shownOfChip(chips.last()).size(), chips.last()->size());
  QVERIFY(clear());
  // No chip is squeezed to make room, not even when the texts grow with the tabs open: the
  // strip scrolls.
  QFont larger = _window->font();
  larger.setPointSizeF(larger.pointSizeF() * 1.3);
  _window->setFont(larger);
  QTRY_COMPARE(chips.last()->width(), chips.last()->sizeHint().width());
  for (DesktopSheetTabChip* chip : chips) QCOMPARE(chip->width(), chip->sizeHint().width());
  QTRY_COMPARE(shownOfChip(chips.last()).size(), chips.last()->size());
  // The strip itself, its scroll bar too, ends there.
  QVERIFY(QRect(strip->mapTo(_window.get(), QPoint(0, 0)), strip->size()).right() <
          buttons.left() - WindowButtonsCorner::kGap);
  // The first tab scrolls back into the free part too.
  stack().select(0);
  QTRY_COMPARE(shownOfChip(chips.first()).size(), chips.first()->size());
}

void TestDesktopSheetStack::contentStandsAtItsOwnHeight_data() {
  QTest::addColumn<bool>("list");
  QTest::newRow("form") << false;
  QTest::newRow("list") << true;
}

// A tab is as tall as the panel. A form in it stays under its title as it is laid out, its
// fields not spread down the panel; a sheet with a list gives the list the height.
void TestDesktopSheetStack::contentStandsAtItsOwnHeight() {
  QFETCH(bool, list);
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("Join Group"));
  column->addWidget(title);
  auto* label = new QLabel(QStringLiteral("Group Code"));
  column->addWidget(label);
  auto* field = new QLineEdit();
  column->addWidget(field);
  QListWidget* rows = nullptr;
  if (list) {
    rows = new QListWidget();
    column->addWidget(rows);
  }
  auto* confirm = new QPushButton(QStringLiteral("Join Group"));
  column->addWidget(confirm);
  auto task = open(content);
  QTRY_VERIFY(confirm->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const auto top = [content](const QWidget* w) { return w->mapTo(content, QPoint(0, 0)).y(); };
  const auto bottom = [&top](const QWidget* w) { return top(w) + w->height(); };
  // The texts keep their own height: a taller label would draw its text in the middle of the gap.
  QTRY_COMPARE(title->height(), title->sizeHint().height());
  QCOMPARE(label->height(), label->sizeHint().height());
  QCOMPARE(top(label) - bottom(title), 12);
  QCOMPARE(top(field) - bottom(label), 12);
  const int panel = host()->height();
  if (list) {
    // The list takes what the form leaves; the button ends near the panel's foot.
    QVERIFY(rows->height() > panel / 2);
    QVERIFY(confirm->mapTo(host(), QPoint(0, confirm->height())).y() > panel - 40);
  } else {
    QCOMPARE(top(confirm) - bottom(field), 12);
    QVERIFY(bottom(confirm) < panel / 2);
  }
}

TELLUMO_TEST_MAIN(TestDesktopSheetStack)
#include "test_desktop_sheet_stack.moc"

// The panel's top right corner is the window's, where the window's own title strip puts its
// minimise, maximise and close buttons: the tab's close button must lie clear of them, and not
// right below the window's close button either, or a press meant for the tab closes the program.
void TestDesktopSheetStack::closeButtonClearsTheWindowButtons() {
  auto a = open(new ChoiceSheet(nullptr));
  QVERIFY(host()->currentPage());
  auto* chrome = host()->currentPage()->findChild<DesktopSheetContent*>();
  QVERIFY(chrome);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QRect strip(_window->width() - 3 * 46, 0, 3 * 46, 32);
  QTRY_VERIFY(!QRect(chrome->closeButton()->mapTo(_window.get(), QPoint(0, 0)),
                     chrome->closeButton()->size())
                   .intersects(strip));
  QVERIFY(chrome->closeButton()->mapTo(_window.get(), QPoint(0, 0)).y() < 48);
  const QRect close(chrome->closeButton()->mapTo(_window.get(), QPoint(0, 0)),
                    chrome->closeButton()->size());
  QVERIFY(close.right() < strip.left() - WindowButtonsCorner::kGap);
}
