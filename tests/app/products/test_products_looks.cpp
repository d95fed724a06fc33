// How the Products tab looks in both themes: the list while selecting, the verification sheet
// of a seller not yet verified, and each step of the editor, the pictures step also with a
// picture held for reordering. The PNGs are kept in the build folder for a person to look at;
// the checks make sure each part is drawn.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVariantAnimation>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/main_navigation/desktop_page_area.h"
#include "modules/business/pages/main_navigation/main_navigation_page.h"
#include "modules/business/pages/main_navigation/shell_assets.h"
#include "modules/business/pages/main_navigation/sidebar_widgets.h"
#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/products_page.h"
#include "shared/widgets/quillon_tap.h"
#include "support/image_checks.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

QString productsLooksPath(const QString& name) {
  const QString dir = qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath()) +
                      QStringLiteral("/screenshots/products");
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

}  // namespace

class TestProductsLooks final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void screens_data();
  void screens();

 private:
  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestProductsLooks::initTestCase() {
  // The bundle the build lays beside the module: the logos the sidebar draws.
  setShellAssetsDirectoryForTesting(qEnvironmentVariable("TELLUMO_BUILD_DIR") +
                                    QStringLiteral("/data/assets"));
}

void TestProductsLooks::cleanupTestCase() { setShellAssetsDirectoryForTesting({}); }

void TestProductsLooks::init() {
  // The fixture seller with its four products; the gate's case clears the address itself.
  _env = std::make_unique<SellerEnvironment>();
}

void TestProductsLooks::cleanup() {
  _window.reset();
  _env.reset();
}

void TestProductsLooks::screens_data() {
  QTest::addColumn<QString>("screen");
  QTest::addColumn<bool>("dark");
  for (const char* screen : {"list_selecting", "gate", "step1", "step2", "step2_drag", "step3",
                             "step4", "step5", "step6"}) {
    QTest::newRow(qPrintable(QStringLiteral("%1 light").arg(screen))) << screen << false;
    QTest::newRow(qPrintable(QStringLiteral("%1 dark").arg(screen))) << screen << true;
  }
}

void TestProductsLooks::screens() {
  QFETCH(QString, screen);
  QFETCH(bool, dark);
  if (screen == QLatin1String("gate")) {
    // Without an address the seller is half verified.
    _env->server.server().withState([](devserver::DevState& state) {
      state.businessProfiles.front()["user"].erase("business_address");
      state.accountProfiles[1001]["businessAddress"] = "";
    });
  }
  // The Products tab of the shell, whose panel shows the sheets as seen in the product.
  _window = std::make_unique<BusinessWindow>(dark);
  auto* shell = _window->host(new MainNavigationPage());
  QTRY_VERIFY(!shell->isUserDataLoading());
  QTRY_COMPARE(shell->logoController()->state(), QAbstractAnimation::Running);
  // The shell's entrance is not what these pictures are about: show its end.
  shell->logoController()->setCurrentTime(shell->logoController()->duration());
  shell->sidebarItemsController()->setCurrentTime(shell->sidebarItemsController()->duration());
  QTest::mouseClick(shell->sidebarView()->entryTaps()[1], Qt::LeftButton);
  ProductsPage* page = nullptr;
  QTRY_VERIFY((page = qobject_cast<ProductsPage*>(shell->pageArea()->singlePage())));
  QTRY_COMPARE(page->productLoadsFinished(), 1);
  QTRY_VERIFY(!page->isLoadingUserData());
  QWidget* panel = shell->panelBox();
  if (screen == QLatin1String("list_selecting")) {
    page->longPressProduct(0);
    page->tapProduct(2);
  } else if (screen == QLatin1String("gate")) {
    page->_showAddProductModal(!dark);
    QTRY_VERIFY(panel->findChild<QWidget*>(QStringLiteral("verification_sheet")));
  } else {
    // The pears: two variants, the first with a picture.
    page->_showEditProductModal(page->products()[0], !dark);
    MultiStepProductModal* editor = nullptr;
    QTRY_VERIFY((editor = panel->findChild<MultiStepProductModal*>()));
    const int step = screen.mid(4, 1).toInt();
    if (screen == QLatin1String("step2_drag")) {
      const QString picture =
          QString::fromStdString(editor->variants()[0]["images"][0].get<std::string>());
      editor->setImages(0, {picture, picture, picture, picture});
    }
    while (editor->currentStep() < step) editor->goNext();
    QCOMPARE(editor->currentStep(), step);
    if (screen == QLatin1String("step2_drag")) {
      QList<QuillonTap*> tiles;
      QTRY_COMPARE((tiles = editor->findChildren<QuillonTap*>(QStringLiteral("image_tile"))).size(),
                   4);
      // The panel's entrance ends first: a seller cannot hold a tile that is still sliding in.
      QTest::qWait(400);
      QTest::mousePress(tiles[0], Qt::LeftButton, {}, tiles[0]->rect().center());
      QTRY_VERIFY(_window->findChild<QWidget*>(QStringLiteral("image_drag_image")));
      const QPoint over = tiles[0]->mapFromGlobal(tiles[2]->mapToGlobal(QPoint(70, 60)));
      QTest::mouseMove(tiles[0], over);
      QVERIFY(tiles[2]->findChild<QWidget*>(QStringLiteral("image_drop_ring")));
    }
  }
  // Sheet entrances and fills settle.
  QTest::qWait(350);
  const QImage shot = _window->grab().toImage();
  QVERIFY(shot.save(
      productsLooksPath(screen + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
  const QColor ground = dark ? QColor(Qt::black) : QColor(Qt::white);
  const QRect pageArea(page->mapTo(_window.get(), QPoint(0, 0)), page->size());
  // The page takes the theme's ground: below the list there is nothing else.
  QCOMPARE(shot.pixelColor(pageArea.bottomLeft() + QPoint(12, -12)), ground);
  const double pageInk = inkShare(shot, pageArea, ground);
  QVERIFY2(pageInk > 0.01, qPrintable(QString::number(pageInk)));
  if (screen == QLatin1String("list_selecting")) {
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("selection_bar")));
  } else {
    const QRect panelArea(panel->mapTo(_window.get(), QPoint(0, 0)), panel->size());
    const double sheetInk = inkShare(shot, panelArea, ground);
    QVERIFY2(sheetInk > 0.01, qPrintable(QString::number(sheetInk)));
    // Wrapping texts take the theme's ink once they are in place, not the one they were built
    // with (the gate's orange note is the faintest the design has).
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty()) continue;
      const QColor ink = shownOn(label->palette().color(QPalette::WindowText), ground);
      QVERIFY2(contrastRatio(ink, ground) > 1.8, qPrintable(label->text()));
    }
  }
}

TELLUMO_TEST_MAIN(TestProductsLooks)
#include "test_products_looks.moc"
