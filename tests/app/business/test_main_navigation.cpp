// The business shell as a seller uses it: the sidebar's pages (a new page on every visit), the
// resize handle, desktop tabs with their menu in the sheet panel, the split view, a tab dragged
// onto another, the panel's width and theme, the page switch offered to hosted pages, and the
// profile block loaded from the stand-in.
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/main_navigation/business_page_factory.h"
#include "modules/business/pages/main_navigation/desktop_page_area.h"
#include "modules/business/pages/main_navigation/desktop_tab_actions.h"
#include "modules/business/pages/main_navigation/desktop_tab_bar.h"
#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "modules/business/pages/main_navigation/sidebar_widgets.h"
#include "shared/theme/theme_context.h"
#include "shared/widgets/desktop_sheet_stack.h"
#include "shared/widgets/desktop_sheet_stack_panel.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_gesture_tracker.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// Marks the page the shell built for an index, and counts what it built.
QList<int>& shellBuiltPages() {
  static QList<int> built;
  return built;
}

QWidget* shellMarkerPage(int index) {
  shellBuiltPages() << index;
  auto* page = new QWidget();
  page->setObjectName(QStringLiteral("page_%1").arg(index));
  return page;
}

void shellClick(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
  QVERIFY(widget);
  // Widgets a layout has just taken in show on the next turn of the event loop.
  QTRY_VERIFY(widget->isVisible());
  QTest::mouseClick(widget, button, {}, widget->rect().center());
}

TellumoDesktopSheetPanelHost* shellPanelHost(MainNavigationPage* shell) {
  return shell->panelBox()->findChild<TellumoDesktopSheetPanelHost*>();
}

QString shellToken(const QByteArray& payload) {
  return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") +
         QString::fromLatin1(
             payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
         QStringLiteral(".c2ln");
}

}  // namespace

class TestMainNavigation final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void sidebarShowsOnePageAtATime();
  void resizeHandleCollapsesAndResizes();
  void resizeHandleStaysUnderThePointer();
  void tabsOpenAddAndClose();
  void tabChipsFollowLargerText();
  void tabMenuSplitsInTheSheetPanel();
  void dividerKeepsPagesAndSidesChangeAlone();
  void draggedTabStartsASplit();
  void panelFollowsTheWindowAndTheTheme();
  void hostedPagesReachThePageSwitch();
  void entranceRunsOnceAfterTheFirstFrame();
  void profileBlockFromTheStandIn();
  void usernameSearchReachesTheStandIn_data();
  void usernameSearchReachesTheStandIn();
  void profileFailuresKeepTheFallbacks();

 private:
  MainNavigationPage* openShell(bool dark = false);

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestMainNavigation::init() {
  // A signed-in seller, a fresh window and marker pages that count their builds.
  _env = std::make_unique<SellerEnvironment>();
  shellBuiltPages().clear();
  business_pages::setFactoryForTesting(&shellMarkerPage);
  QuillonGestureTracker::setLongPressDelayMs(60);
}

void TestMainNavigation::cleanup() {
  // The window goes first: its panel hands back every open sheet.
  _window.reset();
  QuillonGestureTracker::setLongPressDelayMs(500);
  business_pages::setFactoryForTesting({});
  _env.reset();
}

MainNavigationPage* TestMainNavigation::openShell(bool dark) {
  _window = std::make_unique<BusinessWindow>(dark);
  auto* shell = _window->host(new MainNavigationPage());
  [&] { QTRY_VERIFY(!shell->isUserDataLoading()); }();
  return shell;
}

void TestMainNavigation::sidebarShowsOnePageAtATime() {
  MainNavigationPage* shell = openShell();
  QCOMPARE(shellBuiltPages(), QList<int>{0});
  const QList<QuillonTap*> taps = shell->sidebarView()->entryTaps();
  QCOMPARE(taps.size(), 5);

  QPointer<QWidget> home = shell->pageArea()->singlePage();
  shellClick(taps[2]);
  QCOMPARE(shell->currentIndex(), 2);
  QCOMPARE(shell->tabs().tabs, QList<int>{2});
  QTRY_VERIFY(!home);  // leaving a page discards it
  shellClick(taps[0]);
  shellClick(taps[2]);
  // Orders was built twice: every visit starts it anew.
  QCOMPARE(shellBuiltPages(), (QList<int>{0, 2, 0, 2}));
  QCOMPARE(shell->pageArea()->singlePage()->objectName(), QStringLiteral("page_2"));
  QTRY_COMPARE(int(shell->pageArea()->findChildren<QWidget*>(QRegularExpression("^page_")).size()),
               1);

  const auto entries = shell->sidebarView()->entries();
  QVERIFY(entries[2]->isSelected());
  QVERIFY(!entries[0]->isSelected());
  QCOMPARE(entries[2]->label(), QStringLiteral("Orders"));
  QTRY_COMPARE(entries[2]->shownGlyph(), QuillonGlyph::DocumentFilled);
  QCOMPARE(entries[0]->shownGlyph(), QuillonGlyph::House);
  QTRY_COMPARE(entries[2]->contentColor().rgb(), QColor(Qt::white).rgb());
}

void TestMainNavigation::resizeHandleCollapsesAndResizes() {
  MainNavigationPage* shell = openShell();
  ShellResizeHandle* handle = shell->resizeHandle();
  ShellSidebar* sidebar = shell->sidebarView();
  QCOMPARE(handle->width(), 6);
  QCOMPARE(handle->cursor().shape(), Qt::SplitHCursor);
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), handle->mapToGlobal(QPointF(3, 3)));
  QApplication::sendEvent(handle->tap(), &enter);
  QVERIFY(handle->isHovered());
  QCOMPARE(handle->width(), 8);
  QTRY_COMPARE(handle->barWidth(), 3.0);
  QCOMPARE(handle->barColor(), QColor(0, 0, 0, 64));

  shellClick(handle->tap());
  QCOMPARE(shell->sidebarModel().width, 72.0);
  QVERIFY(shell->sidebarModel().collapsed);
  QTRY_COMPARE(sidebar->width(), 72);
  QVERIFY(!sidebar->profile()->isVisible());
  QVERIFY(!sidebar->logo()->isWide());
  QVERIFY(!sidebar->entries()[0]->isWide());
  shellClick(handle->tap());
  QTRY_COMPARE(sidebar->width(), 260);
  QVERIFY(sidebar->profile()->isVisible());

  // A drag to 100 snaps to the narrow sidebar when it ends.
  QuillonTap* tap = handle->tap();
  const QPoint start = tap->rect().center();
  QTest::mousePress(tap, Qt::LeftButton, {}, start);
  QTest::mouseMove(tap, start + QPoint(-60, 0));
  QTest::mouseMove(tap, start + QPoint(-160, 0));
  QCOMPARE(shell->sidebarModel().width, 100.0);
  QVERIFY(!shell->sidebarModel().collapsed);
  QTest::mouseRelease(tap, Qt::LeftButton, {}, start + QPoint(-160, 0));
  QCOMPARE(shell->sidebarModel().width, 72.0);
  QVERIFY(shell->sidebarModel().collapsed);
  QTRY_COMPARE(sidebar->width(), 72);
  // The drag remembered nothing: a click restores the start width.
  shellClick(handle->tap());
  QCOMPARE(shell->sidebarModel().width, 260.0);
}

void TestMainNavigation::resizeHandleStaysUnderThePointer() {
  MainNavigationPage* shell = openShell();
  ShellSidebar* sidebar = shell->sidebarView();
  QuillonTap* tap = shell->resizeHandle()->tap();
  QTRY_VERIFY(tap->isVisible());
  // The pointer, in window coordinates: it presses on the handle and moves 80 to the right in
  // four steps, each after the sidebar (and with it the handle) has followed the last one. The
  // handle holds the mouse, so each event reaches it relative to where it is now.
  QWidget* window = _window.get();
  const QPoint start = tap->mapTo(window, tap->rect().center());
  QTest::mousePress(tap, Qt::LeftButton, {}, tap->mapFrom(window, start));
  for (int i = 1; i <= 4; ++i) {
    QTest::mouseMove(tap, tap->mapFrom(window, start + QPoint(20 * i, 0)));
    QTRY_COMPARE(sidebar->width(), static_cast<int>(shell->sidebarModel().width));
  }
  const QPoint end = start + QPoint(80, 0);
  QTest::mouseRelease(tap, Qt::LeftButton, {}, tap->mapFrom(window, end));
  QCOMPARE(shell->sidebarModel().width, 340.0);
  QCOMPARE(sidebar->width(), 340);
  QVERIFY(tap->rect().contains(tap->mapFrom(window, end)));
}

void TestMainNavigation::tabsOpenAddAndClose() {
  MainNavigationPage* shell = openShell();
  DesktopTabBar* bar = shell->tabBar();
  QCOMPARE(bar->chips().size(), 1);
  QVERIFY(!bar->chips()[0]->closeButton()->isVisible());
  shellClick(shell->sidebarView()->entryTaps()[2]);
  shellClick(bar->addButton());
  QCOMPARE(shell->tabs().tabs, (QList<int>{2, 2}));
  QCOMPARE(shell->tabs().activeTab, 1);
  // "+" keeps the page on screen.
  QCOMPARE(shellBuiltPages(), (QList<int>{0, 2}));
  shellClick(shell->sidebarView()->entryTaps()[0]);
  QCOMPARE(shell->tabs().tabs, (QList<int>{2, 0}));
  QCOMPARE(bar->chips()[0]->look().label, QStringLiteral("Orders"));
  QCOMPARE(bar->chips()[1]->look().label, QStringLiteral("Home"));
  QCOMPARE(bar->chips()[1]->look().glyph, QuillonGlyph::HouseFilled);
  QVERIFY(bar->chips()[1]->look().active);
  QTRY_COMPARE(bar->chips()[1]->targetFill().rgb(), QColor(Qt::black).rgb());

  shellClick(bar->chipTaps()[0]);
  QCOMPARE(shell->tabs().activeTab, 0);
  QCOMPARE(shell->currentIndex(), 2);
  QCOMPARE(shell->pageArea()->singlePage()->objectName(), QStringLiteral("page_2"));
  QVERIFY(bar->chips()[0]->closeButton()->isVisible());
  // The cross closes the tab without opening it first.
  shellClick(bar->chips()[1]->closeButton());
  QCOMPARE(shell->tabs().tabs, QList<int>{2});
  QCOMPARE(shell->tabs().activeTab, 0);
  QCOMPARE(bar->chips().size(), 1);
  QTRY_VERIFY(!bar->chips()[0]->closeButton()->isVisible());
}

void TestMainNavigation::tabChipsFollowLargerText() {
  MainNavigationPage* shell = openShell();
  DesktopTabBar* bar = shell->tabBar();
  shellClick(shell->sidebarView()->entryTaps()[4]);
  DesktopTabChip* chip = bar->chips()[0];
  QCOMPARE(chip->look().label, QStringLiteral("Account"));
  // The seller picks Large text: the program gives its root the larger font and scale.
  QFont font = QApplication::font();
  font.setPointSizeF(font.pointSizeF() * 1.15);
  ThemeContext::applyRootTheme(_window.get(), businessPalette(false), font, 1.15);
  QCoreApplication::processEvents();
  // The whole label shows: the chip is as wide as it asks to be, not cut to "Ac…".
  QVERIFY2(chip->width() >= chip->sizeHint().width(),
           qPrintable(QStringLiteral("%1 < %2").arg(chip->width()).arg(chip->sizeHint().width())));
}

void TestMainNavigation::tabMenuSplitsInTheSheetPanel() {
  MainNavigationPage* shell = openShell();
  DesktopTabBar* bar = shell->tabBar();
  shellClick(bar->addButton());
  shellClick(shell->sidebarView()->entryTaps()[3]);  // tabs [Home, Messages]
  auto& stack = TellumoDesktopSheetStackController::instance();
  QVERIFY(stack.isPanelAttached());

  // A right click opens the tab, then its menu, as a tab of the sheet panel.
  shellClick(bar->chipTaps()[0], Qt::RightButton);
  QCOMPARE(shell->tabs().activeTab, 0);
  QTRY_COMPARE(stack.entries().size(), 1);
  DesktopTabActionsSheet* menu = shellPanelHost(shell)->findChild<DesktopTabActionsSheet*>();
  QVERIFY(menu);
  QTRY_VERIFY(menu->isVisible());
  QStringList titles;
  for (QuillonListTile* row : menu->rows()) titles << row->titleLine()->text();
  QCOMPARE(titles, (QStringList{"Open Tab", "Split Left", "Split Right", "Close Tab"}));
  QVERIFY(!menu->row(DesktopTabActionsSheet::Action::ExitSplit));

  shellClick(menu->row(DesktopTabActionsSheet::Action::SplitLeft));
  // The menu closed itself; the split shows Home left and Messages right.
  QTRY_COMPARE(stack.entries().size(), 0);
  QVERIFY(shell->pageArea()->isSplit());
  QCOMPARE(shell->pageArea()->leftPage()->objectName(), QStringLiteral("page_0"));
  QCOMPARE(shell->pageArea()->rightPage()->objectName(), QStringLiteral("page_3"));
  QVERIFY(bar->splitBadge()->isVisible());
  QCOMPARE(bar->chips()[0]->look().glyph, QuillonGlyph::SplitColumnsFilled);
  QCOMPARE(bar->chips()[1]->look().glyph, QuillonGlyph::SplitColumnsFilled);
  QCOMPARE(shell->tabs().activeTab, 0);

  // Double click: the menu again, now with the way out of the split.
  QTest::mouseDClick(bar->chipTaps()[1], Qt::LeftButton, {}, bar->chipTaps()[1]->rect().center());
  QTRY_COMPARE(stack.entries().size(), 1);
  // The first menu's page may still wait for its deletion: take the one on show.
  QTRY_VERIFY(shellPanelHost(shell)->currentPage());
  menu = shellPanelHost(shell)->currentPage()->findChild<DesktopTabActionsSheet*>();
  QVERIFY(menu && menu->row(DesktopTabActionsSheet::Action::ExitSplit));
  QCOMPARE(shell->tabs().activeTab, 1);
  QTRY_VERIFY(menu->isVisible());
  shellClick(menu->row(DesktopTabActionsSheet::Action::ExitSplit));
  QTRY_COMPARE(stack.entries().size(), 0);
  QVERIFY(!shell->pageArea()->isSplit());
  QCOMPARE(shell->pageArea()->singlePage()->objectName(), QStringLiteral("page_3"));
  QVERIFY(!bar->splitBadge()->isVisible());
}

void TestMainNavigation::dividerKeepsPagesAndSidesChangeAlone() {
  MainNavigationPage* shell = openShell();
  shellClick(shell->tabBar()->addButton());
  shellClick(shell->sidebarView()->entryTaps()[1]);  // [Home, Products], Products active
  shell->_startDesktopSplit(1, 0);
  DesktopPageArea* area = shell->pageArea();
  QVERIFY(area->isSplit());
  QPointer<QWidget> left = area->leftPage();
  QPointer<QWidget> right = area->rightPage();
  const int width = area->width();
  QCOMPARE(left->width(), qRound(0.5 * (width - 12)));
  QCOMPARE(area->divider()->width(), 12);
  QCOMPARE(area->divider()->cursor().shape(), Qt::SizeHorCursor);

  DesktopSplitDivider* divider = area->divider();
  const QPoint at = divider->rect().center();
  QTest::mousePress(divider, Qt::LeftButton, {}, at);
  QTest::mouseMove(divider, at + QPoint(width / 10, 0));
  QTest::mouseRelease(divider, Qt::LeftButton, {}, at + QPoint(width / 10, 0));
  QVERIFY(qAbs(shell->tabs().splitRatio - (0.5 + double(width / 10) / width)) < 1e-9);
  QCOMPARE(left.data(), area->leftPage());
  QCOMPARE(right.data(), area->rightPage());
  QCOMPARE(left->width(), qRound(shell->tabs().splitRatio * (width - 12)));

  // The active tab is the right one: only that side builds a new page.
  shellClick(shell->sidebarView()->entryTaps()[4]);
  QCOMPARE(area->leftPage(), left.data());
  QCOMPARE(area->rightPage()->objectName(), QStringLiteral("page_4"));
  QTRY_VERIFY(!right);
  // A tab outside the split only moves the sidebar mark.
  shellClick(shell->tabBar()->addButton());
  shellClick(shell->sidebarView()->entryTaps()[2]);
  QCOMPARE(area->leftPage(), left.data());
  QCOMPARE(area->rightPage()->objectName(), QStringLiteral("page_4"));
  QCOMPARE(shell->currentIndex(), 2);
}

void TestMainNavigation::draggedTabStartsASplit() {
  MainNavigationPage* shell = openShell();
  DesktopTabBar* bar = shell->tabBar();
  shellClick(bar->addButton());
  shellClick(bar->addButton());
  shellClick(shell->sidebarView()->entryTaps()[2]);  // [Home, Home, Orders]
  QuillonTap* dragged = bar->chipTaps()[2];
  QuillonTap* target = bar->chipTaps()[0];
  // The new tab has its place in the row once the layout has run.
  QTRY_COMPARE(dragged->size(), bar->chips()[2]->sizeHint());
  const QPoint from = dragged->rect().center();
  QTest::mousePress(dragged, Qt::LeftButton, {}, from);
  QTRY_VERIFY(bar->dragImage());
  QVERIFY(bar->chips()[2]->isDragging());
  const QPoint over = dragged->mapFromGlobal(target->mapToGlobal(target->rect().center()));
  QTest::mouseMove(dragged, over);
  QVERIFY(bar->chips()[0]->hasDropHighlight());
  // The image is held where the chip was grabbed: its centre follows the pointer.
  const QPoint pointer =
      bar->dragImage()->parentWidget()->mapFromGlobal(dragged->mapToGlobal(over));
  const QPoint centre = bar->dragImage()->geometry().center();
  QVERIFY2((centre - pointer).manhattanLength() <= 2,
           qPrintable(QStringLiteral("%1,%2 vs %3,%4 (grabbed at %5,%6, chip %7x%8)")
                          .arg(centre.x())
                          .arg(centre.y())
                          .arg(pointer.x())
                          .arg(pointer.y())
                          .arg(from.x())
                          .arg(from.y())
                          .arg(bar->dragImage()->width())
                          .arg(bar->dragImage()->height())));
  QTest::mouseRelease(dragged, Qt::LeftButton, {}, over);
  QVERIFY(shell->tabs().showsSplit());
  QCOMPARE(shell->tabs().splitLeftTab, 0);
  QCOMPARE(shell->tabs().splitRightTab, 2);
  QCOMPARE(shell->tabs().activeTab, 2);
  QCOMPARE(shell->tabs().splitRatio, 0.5);
  QVERIFY(!bar->chips()[0]->hasDropHighlight());
  QVERIFY(!bar->chips()[2]->isDragging());
  QTRY_VERIFY(!bar->dragImage());

  // Dropped beside every tab, a drag does nothing.
  shell->_closeDesktopTab(1);  // ends nothing: tab 1 was no side of the split
  QVERIFY(shell->tabs().showsSplit());
  dragged = bar->chipTaps()[0];
  QTest::mousePress(dragged, Qt::LeftButton, {}, dragged->rect().center());
  QTRY_VERIFY(bar->dragImage());
  QTest::mouseMove(dragged, dragged->rect().center() + QPoint(0, 300));
  QTest::mouseRelease(dragged, Qt::LeftButton, {}, dragged->rect().center() + QPoint(0, 300));
  QCOMPARE(shell->tabs().splitLeftTab, 0);
  QCOMPARE(shell->tabs().splitRightTab, 1);
}

void TestMainNavigation::panelFollowsTheWindowAndTheTheme() {
  MainNavigationPage* shell = openShell();
  QCOMPARE(shell->panelBox()->width(), 560);
  _window->resize(2000, 900);
  QTRY_COMPARE(shell->panelBox()->width(), 680);
  _window->resize(1500, 900);
  QTRY_COMPARE(shell->panelBox()->width(), 600);
  _window->resize(1200, 900);
  QTRY_COMPARE(shell->panelBox()->width(), 520);
  _window->resize(1400, 900);

  // A sheet open in the panel stays open through a theme switch and takes the new ground.
  auto* content = new QLabel(QStringLiteral("Details"));
  QCoro::Task<Json> opened = QuillonBottomSheet::show(content, shell);
  TellumoDesktopSheetPanelHost* host = shellPanelHost(shell);
  QTRY_VERIFY(host->currentPage());
  QVERIFY(!host->isDark());
  _window->setPalette(businessPalette(true));
  QTRY_VERIFY(host->isDark());
  QCOMPARE(shell->panelBox()->palette().color(QPalette::Window).rgb(), QColor(Qt::black).rgb());
  QCOMPARE(TellumoDesktopSheetStackController::instance().entries().size(), 1);
  QCOMPARE(QuillonBottomSheetScope::of(content)->dark(), true);
  const QImage shot = _window->grab().toImage();
  QCOMPARE(shot.pixelColor(shell->sidebarView()->width() / 2, 700).rgb(), QColor(Qt::black).rgb());

  // The shell goes: the open sheet completes without a value.
  _window.reset();
  const std::optional<Json> result = waitForTask(std::move(opened), 2000);
  QVERIFY(result && result->is_null());
  QVERIFY(!TellumoDesktopSheetStackController::instance().isPanelAttached());
}

void TestMainNavigation::hostedPagesReachThePageSwitch() {
  MainNavigationPage* shell = openShell();
  QWidget* page = shell->pageArea()->singlePage();
  BusinessShellNavigation* found = BusinessShellNavigation::of(page);
  QCOMPARE(found, static_cast<BusinessShellNavigation*>(shell));
  found->_onBottomNavTapped(4);
  QCOMPARE(shell->currentIndex(), 4);
  QCOMPARE(shell->pageArea()->singlePage()->objectName(), QStringLiteral("page_4"));
  QVERIFY(shell->sidebarView()->entries()[4]->isSelected());

  // A sheet in the shell's panel finds it too; a widget outside finds none.
  auto* sheet = new QWidget();
  (void)QuillonBottomSheet::show(sheet, shell);
  QTRY_VERIFY(sheet->isVisible());
  QCOMPARE(BusinessShellNavigation::of(sheet), static_cast<BusinessShellNavigation*>(shell));
  QWidget outside;
  QCOMPARE(BusinessShellNavigation::of(&outside), nullptr);
}

void TestMainNavigation::entranceRunsOnceAfterTheFirstFrame() {
  _window = std::make_unique<BusinessWindow>();
  auto* shell = new MainNavigationPage();
  ShellLogo* logo = shell->sidebarView()->logo();
  // Before the first frame: everything still waits for its entrance.
  QCOMPARE(logo->entranceOpacity(), 0.0);
  QCOMPARE(logo->entranceScale(), 0.8);
  QCOMPARE(shell->sidebarView()->entries()[4]->entrance(), 0.0);
  QCOMPARE(shell->logoController()->duration(), 800);
  QCOMPARE(shell->sidebarItemsController()->duration(), 600);
  QSignalSpy logoDone(shell->logoController(), &QAbstractAnimation::finished);
  QSignalSpy itemsDone(shell->sidebarItemsController(), &QAbstractAnimation::finished);
  _window->host(shell);
  QTRY_COMPARE_WITH_TIMEOUT(logoDone.count(), 1, 3000);
  QTRY_COMPARE(itemsDone.count(), 1);
  QCOMPARE(logo->entranceOpacity(), 1.0);
  QCOMPARE(logo->entranceScale(), 1.0);
  for (ShellSidebarEntry* entry : shell->sidebarView()->entries()) QCOMPARE(entry->entrance(), 1.0);
}

void TestMainNavigation::profileBlockFromTheStandIn() {
  BusinessConsoleCapture console;
  MainNavigationPage* shell = openShell();
  QVERIFY(shell->userData());
  ShellProfileBlock* profile = shell->sidebarView()->profile();
  QCOMPARE(profile->handle(), QStringLiteral("@demo.seller"));
  QCOMPARE(profile->business(), QStringLiteral("Lindqvist Orchard Goods"));
  // A path on the backend: loaded from the base URL, without any credential.
  NetworkImageView* avatar = profile->avatarView();
  QTRY_COMPARE(avatar->state(), NetworkImageView::State::Loaded);
  QCOMPARE(avatar->source(), _env->server.baseUrl() +
                                 QStringLiteral("/uploads/profile-images/profile-demo-seller.png"));
  QVERIFY(!profile->showsInitial());
  const auto uploads = _env->requestsTo("/uploads/profile-images/profile-demo-seller.png");
  QCOMPARE(uploads.size(), std::size_t(1));
  QVERIFY(!uploads[0].authorization);
  // The name came from the token and is kept for the next start.
  QCOMPARE(PreferenceStore::instance().getString("username"),
           std::optional<QString>("demo.seller"));
  for (const QString& line : BusinessConsoleCapture::lines()) {
    QVERIFY2(!line.contains(_env->token), qPrintable(line));
  }
  QVERIFY(BusinessConsoleCapture::contains(
      QStringLiteral("token found: true, length: %1").arg(_env->token.size())));
}

void TestMainNavigation::usernameSearchReachesTheStandIn_data() {
  QTest::addColumn<QString>("token");  // "-": none stored; "*": the seller's own
  QTest::addColumn<QString>("storedName");
  QTest::addColumn<QString>("sessionName");
  QTest::addColumn<QString>("sessionId");
  QTest::addColumn<QString>("asked");  // empty: no request
  QTest::addColumn<bool>("authorization");
  QTest::newRow("the seller's token") << "*"
                                      << ""
                                      << ""
                                      << ""
                                      << "username=demo.seller" << true;
  QTest::newRow("name only under user.username")
      << shellToken(R"({"user":{"username":"nested.name"}})") << "demo.seller"
      << ""
      << ""
      << "username=nested.name" << true;
  QTest::newRow("empty token: stored name, no Authorization") << ""
                                                              << " demo.seller "
                                                              << ""
                                                              << ""
                                                              << "username=demo.seller" << false;
  QTest::newRow("spaced names: the id") << "-"
                                        << "demo seller"
                                        << "Mara L"
                                        << "1001"
                                        << "username=1001" << false;
  QTest::newRow("blanks everywhere: no request") << "-"
                                                 << "   "
                                                 << " "
                                                 << ""
                                                 << "" << false;
}

void TestMainNavigation::usernameSearchReachesTheStandIn() {
  QFETCH(QString, token);
  QFETCH(QString, storedName);
  QFETCH(QString, sessionName);
  QFETCH(QString, sessionId);
  QFETCH(QString, asked);
  QFETCH(bool, authorization);
  _env.reset();
  _env = std::make_unique<SellerEnvironment>(false);
  if (token == QLatin1String("*")) token = _env->token;
  if (token != QLatin1String("-")) _env->plugins.secureStorage()["auth_token"] = token;
  PreferenceStore& store = PreferenceStore::instance();
  if (!storedName.isEmpty()) store.setString("username", storedName);
  if (!sessionName.isEmpty()) store.setString("user_name", sessionName);
  if (!sessionId.isEmpty()) store.setString("user_id", sessionId);
  QVERIFY(waitForTask(AppSettings::instance().loadUserData()));

  openShell();
  const auto requests = _env->requestsTo("/api/business/profile");
  if (asked.isEmpty()) {
    QVERIFY(requests.empty());
    return;
  }
  QCOMPARE(requests.size(), std::size_t(1));
  QCOMPARE(QString::fromStdString(requests[0].query), asked);
  QCOMPARE(requests[0].authorization, authorization);
}

void TestMainNavigation::profileFailuresKeepTheFallbacks() {
  // The stand-in refuses: the block keeps the session's name and the initial.
  _env->server.server().setFault("/api/business/profile", devserver::Fault{.status = 500});
  MainNavigationPage* shell = openShell();
  QVERIFY(!shell->userData());
  ShellProfileBlock* profile = shell->sidebarView()->profile();
  QCOMPARE(profile->handle(), QStringLiteral("@demo.seller"));
  QCOMPARE(profile->business(), QStringLiteral("Business"));
  QVERIFY(profile->showsInitial());
  QCOMPARE(profile->avatarView()->fallback()->isVisible(), true);

  // A body that is no JSON object changes nothing either.
  _window.reset();
  _env->server.server().setFault("/api/business/profile",
                                 devserver::Fault{.status = 200, .replaceBody = "<html></html>"});
  shell = openShell();
  QVERIFY(!shell->userData());
}

TELLUMO_TEST_MAIN(TestMainNavigation)
#include "test_main_navigation.moc"
