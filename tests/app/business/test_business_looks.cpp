// How the seller's side looks: the shell with the Home dashboard in both themes, with the sidebar
// wide and narrow, a split view, the tab menu and a chart sheet in the sheet panel. The PNGs are
// kept in the build folder for a person to look at; the checks make sure each part is drawn.
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/business_home_page/business_home_page.h"
#include "modules/business/pages/business_home_page/chart_modal_content.h"
#include "modules/business/pages/main_navigation/desktop_page_area.h"
#include "modules/business/pages/main_navigation/desktop_tab_bar.h"
#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "modules/business/pages/main_navigation/shell_assets.h"
#include "modules/business/pages/main_navigation/sidebar_widgets.h"
#include "shared/widgets/desktop_sheet_stack_panel.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_tap.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

QString looksShotPath(const QString& name) {
  const QString dir = qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath()) +
                      QStringLiteral("/screenshots/business");
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

QRect looksAreaOf(const QWidget* widget, const QWidget* window) {
  return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

}  // namespace

class TestBusinessLooks final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void screens_data();
  void screens();

 private:
  MainNavigationPage* openShell(bool dark);

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestBusinessLooks::initTestCase() {
  // The bundle the build lays beside the module: the logos the sidebar draws.
  setShellAssetsDirectoryForTesting(qEnvironmentVariable("TELLUMO_BUILD_DIR") +
                                    QStringLiteral("/data/assets"));
}

void TestBusinessLooks::cleanupTestCase() { setShellAssetsDirectoryForTesting({}); }

void TestBusinessLooks::init() { _env = std::make_unique<SellerEnvironment>(); }

void TestBusinessLooks::cleanup() {
  _window.reset();
  _env.reset();
}

MainNavigationPage* TestBusinessLooks::openShell(bool dark) {
  _window = std::make_unique<BusinessWindow>(dark);
  auto* shell = _window->host(new MainNavigationPage());
  [&] {
    QTRY_COMPARE(shell->logoController()->state(), QAbstractAnimation::Running);
    // The entrance is not what these pictures are about: show its end.
    shell->logoController()->setCurrentTime(shell->logoController()->duration());
    shell->sidebarItemsController()->setCurrentTime(shell->sidebarItemsController()->duration());
    auto* home = qobject_cast<BusinessHomePage*>(shell->pageArea()->singlePage());
    QVERIFY(home);
    QTRY_COMPARE(home->loadsFinished(), 1);
    QTRY_COMPARE(shell->sidebarView()->profile()->avatarView()->state(),
                 NetworkImageView::State::Loaded);
  }();
  return shell;
}

void TestBusinessLooks::screens_data() {
  QTest::addColumn<QString>("screen");
  QTest::addColumn<bool>("dark");
  for (const char* screen : {"home_wide", "home_narrow", "split", "tab_menu", "chart_sheet"}) {
    QTest::newRow(qPrintable(QStringLiteral("%1 light").arg(screen))) << screen << false;
    QTest::newRow(qPrintable(QStringLiteral("%1 dark").arg(screen))) << screen << true;
  }
}

void TestBusinessLooks::screens() {
  QFETCH(QString, screen);
  QFETCH(bool, dark);
  MainNavigationPage* shell = openShell(dark);
  QVERIFY(shell->sidebarView()->logo()->hasImage());
  const QColor ground = dark ? QColor(Qt::black) : QColor(Qt::white);

  if (screen == QLatin1String("home_narrow")) {
    QTest::mouseClick(shell->resizeHandle()->tap(), Qt::LeftButton);
    QTRY_COMPARE(shell->sidebarView()->width(), 72);
  } else if (screen == QLatin1String("split")) {
    QTest::mouseClick(shell->tabBar()->addButton(), Qt::LeftButton);
    QTest::mouseClick(shell->sidebarView()->entryTaps()[2], Qt::LeftButton);
    shell->_startDesktopSplit(1, 0);
    auto* left = qobject_cast<BusinessHomePage*>(shell->pageArea()->leftPage());
    QVERIFY(left);
    QTRY_COMPARE(left->loadsFinished(), 1);
  } else if (screen == QLatin1String("tab_menu")) {
    QTest::mouseClick(shell->tabBar()->addButton(), Qt::LeftButton);
    QTest::mouseClick(shell->tabBar()->chipTaps()[0], Qt::RightButton);
  } else if (screen == QLatin1String("chart_sheet")) {
    auto* home = shell->pageArea()->singlePage();
    auto* views = home->findChild<QuillonListTile*>(QStringLiteral("stat_row_total_views"));
    QTest::mouseClick(views, Qt::LeftButton, {}, views->rect().center());
    ChartModalContent* chart = nullptr;
    QTRY_VERIFY((chart = shell->panelBox()->findChild<ChartModalContent*>()));
    QTRY_VERIFY(!chart->isLoading());
  }
  // Animations of the look (fills, widths) settle.
  QTest::qWait(260);

  // Every tab fits: the row shows from its first tab on, none is cut at the left.
  auto* tabScroll = shell->tabBar()->findChild<QScrollArea*>();
  QCOMPARE(tabScroll->width(), tabScroll->maximumWidth());
  QCOMPARE(tabScroll->horizontalScrollBar()->value(), 0);
  // Chips measured in the window's font: the label is not cut.
  for (DesktopTabChip* chip : shell->tabBar()->chips()) {
    QCOMPARE(chip->width(), chip->sizeHint().width());
  }
  const QImage shot = _window->grab().toImage();
  QVERIFY(shot.save(
      looksShotPath(screen + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
  QWidget* window = _window.get();
  const double sidebarInk = inkShare(shot, looksAreaOf(shell->sidebarView(), window), ground);
  QVERIFY2(sidebarInk > 0.02, qPrintable(QString::number(sidebarInk)));
  const double tabsInk = inkShare(shot, looksAreaOf(shell->tabBar(), window), ground);
  QVERIFY2(tabsInk > 0.02, qPrintable(QString::number(tabsInk)));
  const double pageInk = inkShare(shot, looksAreaOf(shell->pageArea(), window), ground);
  QVERIFY2(pageInk > 0.02, qPrintable(QString::number(pageInk)));
  const double panelInk = inkShare(shot, looksAreaOf(shell->panelBox(), window), ground);
  if (screen == QLatin1String("tab_menu") || screen == QLatin1String("chart_sheet")) {
    QVERIFY2(panelInk > 0.004, qPrintable(QString::number(panelInk)));
  } else {
    // The empty panel shows only its small placeholder.
    QVERIFY2(panelInk > 0.0005 && panelInk < 0.02, qPrintable(QString::number(panelInk)));
  }
  // The ground is the theme's.
  QCOMPARE(shot.pixelColor(shell->sidebarView()->width() / 2, 700).rgb(), ground.rgb());
}

TELLUMO_TEST_MAIN(TestBusinessLooks)
#include "test_business_looks.moc"
