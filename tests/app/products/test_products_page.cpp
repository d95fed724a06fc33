// The Products page, its gate and the product editor against the stand-in: the first load and
// its counts, a failed refresh keeping the list, a bulk deletion with a bad id and a refused
// product, the editor's POST and PUT bodies, its time-out, closing without saving, the gate's
// three answers, a picked picture becoming a data URI, and pictures reordered by dragging.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <string_view>
#include "support/test_main.h"

#include "business_test_support.h"
#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/product_list_rules.h"
#include "modules/business/pages/products_page/products_page.h"
#include "shared/services/api_client.h"
#include "shared/services/image_picker.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

template <typename T>
T* productsSheetChild(const QString& name = {}) {
  for (SideSheetRoute* route : SideSheetRoute::openSheets()) {
    if (auto* found = route->findChild<T*>(name)) return found;
  }
  return nullptr;
}

QString productsTextOf(const QWidget* root, const char* name) {
  auto* line = root->findChild<QuillonTextLine*>(QString::fromLatin1(name));
  return line ? line->text() : QString();
}

Json productsStored(SellerEnvironment& env, std::int64_t id) {
  return env.server.server().withState([id](devserver::DevState& state) {
    for (const Json& product : state.businessProducts) {
      if (product.at("id").get<std::int64_t>() == id) return product;
    }
    return Json();
  });
}

// A small JPEG data URI of one colour.
QString productsPicture(const QColor& color) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(color);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(buffer.data().toBase64());
}

QStringList productsImagesOf(const Json& variant) {
  QStringList list;
  for (const Json& entry : variant.value("images", Json::array())) {
    list << QString::fromStdString(entry.get<std::string>());
  }
  return list;
}

std::size_t productsCount(SellerEnvironment& env) {
  return env.server.server().withState(
      [](devserver::DevState& state) { return state.businessProducts.size(); });
}

}  // namespace

class TestProductsPage final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void firstLoadShowsRowsAndCounts();
  void failedRefreshKeepsTheList();
  void bulkDeletionSkipsBadIdsAndReportsRefusals();
  void newProductIsPostedWhole();
  void editIsPutAndCloseWithoutSavingChangesNothing();
  void editedProductOpensWithWhatItHolds();
  void editorSpeaksTheSessionLanguageFromItsFirstStep();
  void webPictureIsShownInTheEditor();
  void saveTimesOut();
  void gateAnswers();
  void pickedPictureBecomesDataUri();
  void cameraFailureShowsItsBanner();
  void heldPictureIsDraggedIntoPlace();
  void picturesDecodeOnceAcrossRefreshes();
  void thumbnailOfEachImageForm_data();
  void thumbnailOfEachImageForm();
  void longCatalogueKeepsTheRowsNearTheView();

 private:
  ProductsPage* openPage();

  std::unique_ptr<SellerEnvironment> _env;
  std::unique_ptr<BusinessWindow> _window;
};

void TestProductsPage::init() {
  // A signed-in seller with the fixture catalogue and a fresh window.
  _env = std::make_unique<SellerEnvironment>();
}

void TestProductsPage::cleanup() {
  ImagePicker::setHandlerForTesting(nullptr);
  MultiStepProductModal::setSaveTimeoutForTesting(0);
  _window.reset();
  _env.reset();
}

ProductsPage* TestProductsPage::openPage() {
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new ProductsPage());
  [&] {
    QTRY_COMPARE(page->productLoadsFinished(), 1);
    QTRY_VERIFY(!page->isLoadingUserData());
  }();
  return page;
}

void TestProductsPage::firstLoadShowsRowsAndCounts() {
  _window = std::make_unique<BusinessWindow>();
  auto* page = _window->host(new ProductsPage());
  QVERIFY(page->isLoading());
  QTRY_COMPARE(page->productLoadsFinished(), 1);
  QCOMPARE(page->products().size(), std::size_t(4));
  QCOMPARE(productsTextOf(page, "total_count"), QStringLiteral("4"));
  QCOMPARE(productsTextOf(page, "active_count"), QStringLiteral("3 Active"));
  QCOMPARE(productsTextOf(page, "draft_count"), QStringLiteral("1 Draft"));
  const auto rows = page->findChildren<QWidget*>(QStringLiteral("product_row"));
  QCOMPARE(rows.size(), 4);
  // Pears: a JPEG data URI, 40 + 8 in stock, the lowest price of its two variants, per kg.
  QVERIFY(rows[0]->findChild<QWidget*>(QStringLiteral("product_image")));
  QCOMPARE(productsTextOf(rows[0], "product_stock"), QStringLiteral("Stock: 48"));
  QCOMPARE(productsTextOf(rows[0], "product_price"), AppSettings::instance().formatCurrency(2.5));
  QCOMPARE(productsTextOf(rows[0], "product_unit"), QStringLiteral("per kg"));
  QCOMPARE(productsTextOf(rows[1], "product_stock"), QStringLiteral("Always available"));
  QCOMPARE(productsTextOf(rows[2], "product_unit"), QStringLiteral("per L"));
  // The vinegar has no picture: the box icon.
  QVERIFY(rows[2]->findChild<QWidget*>(QStringLiteral("image_box_icon")));

  // A long press selects, a tap then toggles; the bar counts the keys.
  page->longPressProduct(0);
  page->tapProduct(2);
  QCOMPARE(page->selectedKeys().size(), 2);
  QCOMPARE(productsTextOf(page, "selection_count"), QStringLiteral("2 Selected"));
  page->tapProduct(2);
  QCOMPARE(page->selectedKeys().size(), 1);
  page->clearSelection();
  QVERIFY(!page->findChild<QWidget*>(QStringLiteral("selection_bar")));
}

void TestProductsPage::failedRefreshKeepsTheList() {
  ProductsPage* page = openPage();
  _env->server.server().setFault("/api/business/products", devserver::Fault{.status = 500});
  QVERIFY(waitForTask(page->_loadProducts()));
  QCOMPARE(page->products().size(), std::size_t(4));
  QVERIFY(page->findChild<QWidget*>(QStringLiteral("products_card")));
  QCOMPARE(currentBannerText(), QStringLiteral("Failed to load"));
  _env->server.server().setFault("/api/business/products",
                                 devserver::Fault{.replaceBody = std::string("<html>oops</html>")});
  QVERIFY(waitForTask(page->_loadProducts()));
  QCOMPARE(page->products().size(), std::size_t(4));
}

void TestProductsPage::bulkDeletionSkipsBadIdsAndReportsRefusals() {
  ProductsPage* page = openPage();
  // A record whose id is no whole number joins the selection; it is skipped without a request.
  std::vector<Json>& list = const_cast<std::vector<Json>&>(page->products());
  list.push_back(Json{{"id", "x-1"}, {"title", "Broken"}});
  for (int i : {0, 3, 4}) page->longPressProduct(i);
  QCOMPARE(page->selectedKeys().size(), 3);
  const int deletions = _env->server.server().requestCount("/api/business/products/:id");
  QVERIFY(waitForTask(page->deleteSelectedProducts()));
  QCOMPARE(_env->server.server().requestCount("/api/business/products/:id") - deletions, 2);
  // 301 went; 304 has open orders and stays, with the stand-in's reason in its banner.
  QCOMPARE(productsStored(*_env, 301), Json());
  QVERIFY(!productsStored(*_env, 304).is_null());
  QVERIFY(page->selectedKeys().isEmpty());
  // The last deletion's own banner may still be up for a moment before the summary.
  QTRY_COMPARE(currentBannerText(), QStringLiteral("Deleted: 1 Products"));
  QCOMPARE(page->products().size(), std::size_t(4));
}

void TestProductsPage::newProductIsPostedWhole() {
  ProductsPage* page = openPage();
  page->_showAddProductModal(true);
  MultiStepProductModal* editor = nullptr;
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  QCOMPARE(editor->variants().size(), std::size_t(1));
  QCOMPARE(editor->publishStatus(), QStringLiteral("draft"));
  editor->variants()[0]["title"] = "Quince";
  editor->variants()[0]["description"] = "Fragrant";
  editor->variants()[0]["price"] = 3.0;
  editor->goNext();
  editor->goNext();
  // The price as its shortest decimal text.
  auto* price = editor->findChild<QuillonTextField*>(QStringLiteral("price_field"));
  QVERIFY(price);
  QCOMPARE(price->text(), QStringLiteral("3.0"));
  for (int step = 3; step < 6; ++step) editor->goNext();
  QCOMPARE(productsTextOf(editor, "editor_percent"), QStringLiteral("100%"));
  editor->setPublishStatus(QStringLiteral("publish"));
  QSignalSpy saved(editor, &MultiStepProductModal::saveFinished);
  const std::size_t before = productsCount(*_env);
  editor->goNext();
  QTRY_COMPARE(saved.size(), 1);
  QVERIFY(saved[0][0].toBool());
  // The page says so at once, and reloads.
  QCOMPARE(currentBannerText(), QStringLiteral("Product published successfully!"));
  QCOMPARE(productsCount(*_env), before + 1);
  const Json stored = _env->server.server().withState(
      [](devserver::DevState& state) { return state.businessProducts.back(); });
  QCOMPARE(stored["publish_status"].get<std::string>(), std::string("publish"));
  const Json& sent = stored["variants"][0];
  QCOMPARE(sent["title"].get<std::string>(), std::string("Quince"));
  QCOMPARE(sent["longDesc"].get<std::string>(), std::string("Fragrant"));
  QVERIFY(!sent.contains("description"));
  QVERIFY(sent["price"].is_number_float());
  QCOMPARE(sent["shipping"]["temperature_min"].get<double>(), 2.0);
  QCOMPARE(sent["location"]["country"].get<std::string>(), std::string("Germany"));
  QTRY_COMPARE(page->productLoadsFinished(), 2);
  QCOMPARE(page->products().size(), before + 1);
}

void TestProductsPage::editIsPutAndCloseWithoutSavingChangesNothing() {
  ProductsPage* page = openPage();
  const Json original = page->products()[0];
  page->tapProduct(0);
  MultiStepProductModal* editor = nullptr;
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  QCOMPARE(editor->publishStatus(), QStringLiteral("publish"));
  editor->variants()[0]["shipping"]["deliveryTime"] = "9";
  editor->variants()[0]["title"] = "Changed";
  // Closed without saving: the page's record is as it came.
  QuillonBottomSheetScope::of(editor)->closeSheet();
  QTRY_VERIFY(!productsSheetChild<MultiStepProductModal>());
  QCOMPARE(page->products()[0], original);

  page->tapProduct(0);
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  editor->variants()[1]["stock"] = 11;
  const std::size_t before = productsCount(*_env);
  QSignalSpy saved(editor, &MultiStepProductModal::saveFinished);
  QVERIFY(waitForTask(editor->_saveProduct()));
  QCOMPARE(saved.size(), 1);
  QVERIFY(saved[0][0].toBool());
  QCOMPARE(productsCount(*_env), before);
  const Json stored = productsStored(*_env, 301);
  QCOMPARE(stored["variants"].size(), std::size_t(2));
  QCOMPARE(stored["variants"][1]["stock"].get<int>(), 11);
  // Members the list handed over go back unchanged.
  QCOMPARE(stored["variants"][0]["longDesc"], original["variants"][0]["longDesc"]);
  QCOMPARE(stored["variants"][0]["images"], original["variants"][0]["images"]);

  // An edit the stand-in refuses keeps the editor open with the reason and the count.
  page->tapProduct(3);
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  QVERIFY(waitForTask(editor->_saveProduct()));
  QVERIFY(productsSheetChild<MultiStepProductModal>());
  QVERIFY(currentBannerText().startsWith(QStringLiteral("Error saving product: Exception: ")));
  QVERIFY(currentBannerText().endsWith(QStringLiteral(" (2 open orders)")));
}

// An edited product opens with what its record holds and goes back in the stored form: the long
// description it was saved with, the price in its shortest form with no currency label, and a
// nutrition value stored long ago with a comma, never touched, as a plain decimal.
void TestProductsPage::editedProductOpensWithWhatItHolds() {
  _env->server.server().withState([](devserver::DevState& state) {
    for (Json& product : state.businessProducts) {
      if (product.at("id") != Json(301)) continue;
      product["variants"][0]["nutrition"] = Json{{"fat", "7,5"}, {"servingSize", "per100g"}};
    }
  });
  ProductsPage* page = openPage();
  const Json original = page->products()[0];
  QCOMPARE(original.at("id"), Json(301));
  page->tapProduct(0);
  MultiStepProductModal* editor = nullptr;
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  auto* description = editor->findChild<QuillonTextField*>(QStringLiteral("Description"));
  QVERIFY(description);
  QCOMPARE(description->text(), QStringLiteral("Sweet, juicy pears from our orchard."));
  auto* next = editor->findChild<QuillonButton*>(QStringLiteral("editor_next"));
  QVERIFY(next);
  QCOMPARE(next->options().label, QStringLiteral("Continue Action"));

  editor->goNext();
  editor->goNext();
  auto* price = editor->findChild<QuillonTextField*>(QStringLiteral("price_field"));
  QVERIFY(price);
  QCOMPARE(price->text(), QStringLiteral("2.5"));
  // Nothing is written over the price field: no currency sign, no other label.
  const auto labels =
      price->parentWidget()->findChildren<QuillonTextLine*>(QString(), Qt::FindDirectChildrenOnly);
  QVERIFY2(labels.isEmpty(), qPrintable(labels.value(0) ? labels.value(0)->text() : QString()));

  QVERIFY(waitForTask(editor->_saveProduct()));
  const Json stored = productsStored(*_env, 301);
  QCOMPARE(stored["variants"][0]["longDesc"], original["variants"][0]["longDesc"]);
  QVERIFY(!stored["variants"][0].contains("description"));
  QCOMPARE(stored["variants"][0]["nutrition"]["fat"], Json("7.50"));
}

// Built before it has its place in the sheet, the editor shows its first step in the language of
// the session all the same: title, step line and the bar's button.
void TestProductsPage::editorSpeaksTheSessionLanguageFromItsFirstStep() {
  ProductsPage* page = openPage();
  _window->scope->setLocalizations(AppLocalizations(Locale("de", "DE")));
  page->tapProduct(0);
  MultiStepProductModal* editor = nullptr;
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  const auto shownLines = [editor] {
    QStringList lines;
    for (auto* line : editor->findChildren<QuillonTextLine*>()) {
      if (line->isVisible()) lines << line->text();
    }
    return lines;
  };
  QTRY_VERIFY2(shownLines().contains(QStringLiteral("Neues Produkt hinzufügen")),
               qPrintable(shownLines().join(u'|')));
  QVERIFY2(shownLines().contains(QStringLiteral("Schritt 1: Produktvarianten")),
           qPrintable(shownLines().join(u'|')));
  QVERIFY(!shownLines().contains(QStringLiteral("Add New Product")));
  auto* next = editor->findChild<QuillonButton*>(QStringLiteral("editor_next"));
  QVERIFY(next);
  QCOMPARE(next->options().label, QStringLiteral("Weiter"));
  // What was loaded stays in the fields.
  QStringList fields;
  for (auto* field : editor->findChildren<QuillonTextField*>()) {
    if (field->isVisible()) fields << field->text();
  }
  QVERIFY2(fields.contains(QStringLiteral("Sweet, juicy pears from our orchard.")),
           qPrintable(fields.join(u'|')));
}

// A picture stored as a web address is fetched and drawn in its tile of step 2.
void TestProductsPage::webPictureIsShownInTheEditor() {
  const QString path = QStringLiteral("/uploads/profile-images/profile-demo-seller.png");
  ProductsPage* page = openPage();
  page->tapProduct(0);
  MultiStepProductModal* editor = nullptr;
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  editor->setImages(0, {_env->server.url(path).toString()});
  editor->goNext();
  NetworkImageView* picture = nullptr;
  QTRY_VERIFY((picture = editor->findChild<NetworkImageView*>()));
  QTRY_COMPARE(picture->state(), NetworkImageView::State::Loaded);
  // The tile shows the file's own colour at its middle: the file read back here.
  const auto file = waitForTask(ApiClient::send(ApiRequest{.path = path, .signedIn = false}));
  QVERIFY(file && file->status == 200);
  const QImage original = QImage::fromData(file->body);
  QVERIFY(!original.isNull());
  const QColor expected = original.pixelColor(original.rect().center());
  auto* tile = editor->findChild<QuillonTap*>(QStringLiteral("image_tile"));
  QVERIFY(tile);
  const QImage shot = tile->grab().toImage();
  const QColor shown = shot.pixelColor(shot.rect().center());
  QVERIFY2(std::abs(shown.red() - expected.red()) < 24 &&
               std::abs(shown.green() - expected.green()) < 24 &&
               std::abs(shown.blue() - expected.blue()) < 24,
           qPrintable(shown.name() + " / " + expected.name()));
}

void TestProductsPage::saveTimesOut() {
  ProductsPage* page = openPage();
  MultiStepProductModal::setSaveTimeoutForTesting(150);
  _env->server.server().setFault("/api/business/products", devserver::Fault{.delayMs = 1500});
  page->_showAddProductModal(true);
  MultiStepProductModal* editor = nullptr;
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  QVERIFY(waitForTask(editor->_saveProduct()));
  QVERIFY(!productsSheetChild<QWidget>(QStringLiteral("saving_product_sheet")));
  QCOMPARE(currentBannerText(), QStringLiteral("Error saving product: Exception: Request timed out "
                                               "after 30 seconds"));
  QVERIFY(productsSheetChild<MultiStepProductModal>());
}

void TestProductsPage::gateAnswers() {
  // Still loading: only the notice.
  _window = std::make_unique<BusinessWindow>();
  _env->server.server().setFault("/api/users/profile", devserver::Fault{.delayMs = 400});
  auto* page = _window->host(new ProductsPage());
  QVERIFY(page->isLoadingUserData());
  page->_showAddProductModal(true);
  QCOMPARE(currentBannerText(), QStringLiteral("Loading verification status..."));
  QVERIFY(SideSheetRoute::openSheets().isEmpty());
  QTRY_VERIFY(!page->isLoadingUserData());
  _window.reset();
  _env->server.server().clearFaults();

  // Without an address: half verified, the sheet with its two cards.
  _env->server.server().withState([](devserver::DevState& state) {
    state.businessProfiles.front()["user"].erase("business_address");
    // The seller's dashboard profile names one too; cleared as an edit of the account would.
    state.accountProfiles[1001]["businessAddress"] = "";
  });
  page = openPage();
  page->_showAddProductModal(true);
  QWidget* sheet = nullptr;
  QTRY_VERIFY((sheet = productsSheetChild<QWidget>(QStringLiteral("verification_sheet"))));
  QCOMPARE(productsTextOf(sheet, "verification_score"), QStringLiteral("50% Verified"));
  QCOMPARE(sheet->findChild<QWidget*>(QStringLiteral("requirement_profile"))->property("met"),
           QVariant(false));
  QCOMPARE(sheet->findChild<QWidget*>(QStringLiteral("requirement_payment"))->property("met"),
           QVariant(true));
  QVERIFY(!productsSheetChild<MultiStepProductModal>());
}

void TestProductsPage::pickedPictureBecomesDataUri() {
  ProductsPage* page = openPage();
  page->_showAddProductModal(true);
  MultiStepProductModal* editor = nullptr;
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  // A large picture goes through the picker's own scaling and re-encoding.
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("big.png"));
  QImage big(2400, 1800, QImage::Format_RGB32);
  big.fill(QColor(180, 40, 40));
  QVERIFY(big.save(source));
  ImagePickOptions asked;
  ImagePicker::setHandlerForTesting([&](ImageSource, ImagePickOptions options) {
    asked = options;
    return ImagePicker::prepare(source, options);
  });
  QVERIFY(waitForTask(editor->_pickImageFromGallery(0)));
  QCOMPARE(asked.maxWidth, std::optional<int>(1024));
  QCOMPARE(asked.quality, 85);
  const Json& images = editor->variants()[0]["images"];
  QCOMPARE(images.size(), std::size_t(1));
  const QString entry = QString::fromStdString(images[0].get<std::string>());
  QVERIFY(entry.startsWith(QStringLiteral("data:image/jpeg;base64,")));
  const QByteArray bytes = QByteArray::fromBase64(entry.mid(entry.indexOf(',') + 1).toLatin1());
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  // The label says JPEG whatever the file holds; the picker keeps a PNG a PNG.
  QVERIFY2(reader.format() == "jpeg" || reader.format() == "png", reader.format().constData());
  const QSize size = reader.size();
  QVERIFY(size.width() <= 1024 && size.height() <= 1024);
  QCOMPARE(size.width(), 1024);

  // The sixth picture is dropped without a message.
  for (int i = 0; i < 5; ++i) editor->appendImage(0, entry);
  QCOMPARE(editor->variants()[0]["images"].size(), std::size_t(5));
}

void TestProductsPage::cameraFailureShowsItsBanner() {
  ProductsPage* page = openPage();
  page->_showAddProductModal(true);
  MultiStepProductModal* editor = nullptr;
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  ImagePicker::setHandlerForTesting([](ImageSource, ImagePickOptions) {
    return ImagePickResult{QString(), QStringLiteral("No camera available")};
  });
  QVERIFY(waitForTask(editor->_pickImageFromCamera(0)));
  QCOMPARE(currentBannerText(), QStringLiteral("Failed to take photo: No camera available"));
  QVERIFY(editor->variants()[0]["images"].empty());
}

void TestProductsPage::heldPictureIsDraggedIntoPlace() {
  ProductsPage* page = openPage();
  page->_showAddProductModal(true);
  MultiStepProductModal* editor = nullptr;
  QTRY_VERIFY((editor = productsSheetChild<MultiStepProductModal>()));
  const QString a = productsPicture(Qt::red);
  const QString b = productsPicture(Qt::green);
  const QString c = productsPicture(Qt::blue);
  // As a side sheet the editor takes the height the window allows.
  QTRY_VERIFY(editor->height() > _window->height() / 2);
  editor->setImages(0, {a, b, c});
  editor->goNext();
  QCOMPARE(editor->currentStep(), 2);

  // Held on the first tile, let go over the third: it lands just before the third.
  QList<QuillonTap*> tiles;
  QTRY_COMPARE((tiles = editor->findChildren<QuillonTap*>(QStringLiteral("image_tile"))).size(), 3);
  QuillonTap* held = tiles[0];
  QuillonTap* over = tiles[2];
  QTRY_VERIFY(over->isVisible() && !over->visibleRegion().isEmpty());
  const QPoint grab = held->rect().center();
  QTest::mousePress(held, Qt::LeftButton, {}, grab);
  QWidget* lifted = nullptr;
  QTRY_VERIFY((lifted = editor->window()->findChild<QWidget*>(QStringLiteral("image_drag_image"))));
  QCOMPARE(lifted->size(), QSize(110, 110));
  QVERIFY(held->child()->graphicsEffect());
  const QPoint target = held->mapFromGlobal(over->mapToGlobal(over->rect().center()));
  QTest::mouseMove(held, target);
  QVERIFY(over->findChild<QWidget*>(QStringLiteral("image_drop_ring")));
  // The copy stays where the tile was grabbed: its centre is under the pointer.
  const QPoint pointer = lifted->parentWidget()->mapFromGlobal(held->mapToGlobal(target));
  QVERIFY((lifted->geometry().center() - pointer).manhattanLength() <= 2);
  QTest::mouseRelease(held, Qt::LeftButton, {}, target);
  QCOMPARE(productsImagesOf(editor->variants()[0]), (QStringList{b, a, c}));
  QVERIFY(!editor->window()->findChild<QWidget*>(QStringLiteral("image_drag_image")));

  // Let go beside every tile: nothing moves. Over the add tile: to the end.
  QTRY_COMPARE((tiles = editor->findChildren<QuillonTap*>(QStringLiteral("image_tile"))).size(), 3);
  held = tiles[0];
  QTest::mousePress(held, Qt::LeftButton, {}, grab);
  QTRY_VERIFY(editor->window()->findChild<QWidget*>(QStringLiteral("image_drag_image")));
  QTest::mouseMove(held, grab + QPoint(0, -400));
  QTest::mouseRelease(held, Qt::LeftButton, {}, grab + QPoint(0, -400));
  QCOMPARE(productsImagesOf(editor->variants()[0]), (QStringList{b, a, c}));
  QVERIFY(!held->child()->graphicsEffect());
  QVERIFY(!editor->window()->findChild<QWidget*>(QStringLiteral("image_drag_image")));
  auto* add = editor->findChild<QWidget*>(QStringLiteral("add_image_tile"));
  QVERIFY(add);
  QTest::mousePress(held, Qt::LeftButton, {}, grab);
  QTRY_VERIFY(editor->window()->findChild<QWidget*>(QStringLiteral("image_drag_image")));
  const QPoint end = held->mapFromGlobal(add->mapToGlobal(add->rect().center()));
  QTest::mouseMove(held, end);
  QTest::mouseRelease(held, Qt::LeftButton, {}, end);
  QCOMPARE(productsImagesOf(editor->variants()[0]), (QStringList{a, c, b}));

  // The save sends the pictures in their new order.
  editor->variants()[0]["title"] = "Plums";
  QVERIFY(waitForTask(editor->_saveProduct()));
  const Json stored = _env->server.server().withState(
      [](devserver::DevState& state) { return state.businessProducts.back(); });
  QCOMPARE(stored["variants"][0]["title"].get<std::string>(), std::string("Plums"));
  QCOMPARE(productsImagesOf(stored["variants"][0]), (QStringList{a, c, b}));
}

void TestProductsPage::picturesDecodeOnceAcrossRefreshes() {
  resetProductThumbnailsForTesting();
  ProductsPage* page = openPage();
  QSet<std::string> pictures;
  for (const Json& product : page->products()) {
    const std::string image = product.value("imageUrl", std::string());
    if (!image.empty()) pictures.insert(image);
  }
  QVERIFY(!pictures.isEmpty());
  QCOMPARE(productThumbnailStats().decodes, int(pictures.size()));
  // A settings change builds the rows again from the decoded pictures.
  AppSettings& settings = AppSettings::instance();
  const QString currency = settings.movexaCurrency();
  QVERIFY(settings.setMovexaCurrency(currency == "Euro" ? "Dollar" : "Euro"));
  const auto rows = page->findChildren<QWidget*>(QStringLiteral("product_row"));
  QCOMPARE(productsTextOf(rows.last(), "product_price"),
           settings.formatCurrency(products::minPriceOf(page->products().back())));
  QVERIFY(settings.setMovexaCurrency(currency));
  QCOMPARE(productThumbnailStats().decodes, int(pictures.size()));
  // So does the next visit of the page.
  _window.reset();
  openPage();
  QCOMPARE(productThumbnailStats().decodes, int(pictures.size()));
}

void TestProductsPage::thumbnailOfEachImageForm_data() {
  QTest::addColumn<QString>("text");
  // The colour the thumbnail shows; invalid when the row shows the placeholder instead.
  QTest::addColumn<QColor>("shows");
  QTest::addColumn<int>("side");
  QImage large(1024, 1024, QImage::Format_RGB32);
  large.fill(QColor(20, 160, 60));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  large.save(&buffer, "JPEG", 85);
  const QString bare = QString::fromLatin1(buffer.data().toBase64());
  const QString uri = QStringLiteral("data:image/jpeg;base64,") + bare;
  const QColor green(20, 160, 60);
  QTest::newRow("data URI") << uri << green << 112;
  QTest::newRow("bare Base64") << bare << green << 112;
  QTest::newRow("a third part") << uri + QStringLiteral(",AAAA") << green << 112;
  QTest::newRow("small picture") << productsPicture(QColor(200, 30, 30)) << QColor(200, 30, 30)
                                 << 40;
  QTest::newRow("web address") << QStringLiteral("https://cdn.example/p/1.jpg") << QColor() << 0;
  QTest::newRow("blank inside") << QString(uri).insert(40, QLatin1Char(' ')) << QColor() << 0;
  QTest::newRow("past ASCII") << QString(uri).replace(40, 1, QChar(0xE9)) << QColor() << 0;
  QTest::newRow("no picture") << QStringLiteral("data:text/plain;base64,aGVsbG8h") << QColor() << 0;
}

// Each form a record's image takes, decoded for real: a picture of the picture's colour, the
// same from the record's own text and from a QString.
void TestProductsPage::thumbnailOfEachImageForm() {
  QFETCH(QString, text);
  QFETCH(QColor, shows);
  QFETCH(int, side);
  resetProductThumbnailsForTesting();
  const QByteArray utf8 = text.toUtf8();
  const QPixmap fromRecord =
      productThumbnail(std::string_view(utf8.constData(), std::size_t(utf8.size())), 56);
  QCOMPARE(fromRecord.isNull(), !shows.isValid());
  if (shows.isValid()) {
    const QColor centre = fromRecord.toImage().pixelColor(fromRecord.rect().center());
    QVERIFY2(std::abs(centre.red() - shows.red()) < 12 &&
                 std::abs(centre.green() - shows.green()) < 12 &&
                 std::abs(centre.blue() - shows.blue()) < 12,
             qPrintable(centre.name()));
  }
  // Decoded at the size shown (twice the side for sharp screens), never at the picture's own.
  QCOMPARE(productThumbnailStats().largestSide, side);
  const int decodes = productThumbnailStats().decodes;
  const QPixmap fromText = productThumbnail(text, 56);
  // The same text, so the same cached thumbnail: no second decode.
  QCOMPARE(productThumbnailStats().decodes, decodes);
  QCOMPARE(fromText.toImage(), fromRecord.toImage());
}

// 600 products with pictures of their own: however far the seller scrolls, the page holds the
// rows near the view and their pictures, and every row on screen shows its product.
void TestProductsPage::longCatalogueKeepsTheRowsNearTheView() {
  constexpr int kProducts = 600;
  _env->server.server().withState([](devserver::DevState& state) {
    for (int i = 0; i < kProducts; ++i) {
      const QColor color(i % 256, (i * 7) % 256, (i * 13) % 256);
      state.businessProducts.push_back(Json{
          {"id", 70000 + i},
          {"seller_id", 1001},
          {"publish_status", "publish"},
          {"variants",
           Json::array({Json{{"title", "Crate " + std::to_string(i)},
                             {"price", 2.5},
                             {"stock", 10},
                             {"unit", "piece"},
                             {"images", Json::array({productsPicture(color).toStdString()})}}})}});
    }
  });
  ProductsPage* page = openPage();
  QCOMPARE(int(page->products().size()), kProducts + 4);
  auto* scroll = page->findChild<QScrollArea*>();
  QVERIFY(scroll);
  QScrollBar* bar = scroll->verticalScrollBar();
  const auto live = [page](const char* name) {
    int count = 0;
    for (QWidget* widget : page->findChildren<QWidget*>(QString::fromLatin1(name))) {
      if (!widget->isHidden()) ++count;
    }
    return count;
  };
  // The title of the row at the middle of the viewport.
  const auto shownTitle = [scroll]() -> QString {
    QWidget* at = scroll->viewport()->childAt(scroll->viewport()->rect().center());
    for (; at; at = at->parentWidget()) {
      if (at->objectName() == "product_row") return productsTextOf(at, "product_title");
    }
    return {};
  };
  int most = 0;
  int mostPictures = 0;
  for (int value = 0; value < bar->maximum(); value += bar->pageStep() / 2) {
    bar->setValue(value);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY2(!shownTitle().isEmpty(), qPrintable(QString::number(value)));
    most = std::max(most, live("product_row"));
    mostPictures = std::max(mostPictures, live("product_image"));
  }
  bar->setValue(bar->maximum());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTRY_COMPARE(shownTitle().isEmpty(), false);
  const QString last = shownTitle();
  QVERIFY2(last.startsWith("Crate 59"), qPrintable(last));
  QVERIFY2(most < 80, qPrintable(QString::number(most)));
  QVERIFY2(mostPictures < 80, qPrintable(QString::number(mostPictures)));
  QVERIFY(live("product_row") < 80);
  // Back at the top, the first rows are built again.
  bar->setValue(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTRY_VERIFY(!page->findChildren<QWidget*>(QStringLiteral("product_row")).isEmpty());
  const auto rows = page->findChildren<QWidget*>(QStringLiteral("product_row"));
  bool pearsShown = false;
  for (QWidget* row : rows) {
    if (!row->isHidden() && row->isVisible() &&
        productsTextOf(row, "product_title").contains("Pears")) {
      pearsShown = true;
    }
  }
  QVERIFY(pearsShown);
}

TELLUMO_TEST_MAIN(TestProductsPage)
#include "test_products_page.moc"
