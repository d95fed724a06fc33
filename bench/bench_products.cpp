// The seller's Products page with 500 products, each carrying its own 1024 x 1024 JPEG as a
// data URI, beside 500 products without pictures, served by the stand-in over loopback:
// - first display: the page created, its products loaded, the list laid out and painted;
// - a settings change (the currency, back and forth) refreshing the page shown.
// The counters give the pictures decoded per iteration and the largest decoded side: each
// picture is decoded once, at the row's thumbnail size, and never again on a refresh. Fresh
// memory costs most here (each first touch of a page is a fault, and they are dear under
// virtualisation), so the first display also counts the process's page faults.
// And the memory a scroll through a catalogue of 2,000 products with pictures of their own
// leaves the page holding, after 200 rows and after all 2,000, with the ratio of the two
// printed at the end.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

#include "bench_ratio.h"
#include "bench_seller.h"
#include "modules/business/pages/products_page/products_page.h"
#include "shared/widgets/lazy_rows.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace tellumo;
using namespace tellumo::app;

namespace {

constexpr int kProducts = 500;

// A product photo stand-in: shaded fruit on a tinted ground, different for every product.
std::string benchPicture(int index) {
  QImage image(1024, 1024, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ground = QColor::fromHsv((index * 37) % 360, 60, 235);
  QRadialGradient light(QPointF(380, 300), 900);
  light.setColorAt(0, ground.lighter(115));
  light.setColorAt(1, ground.darker(160));
  p.fillRect(image.rect(), light);
  for (int k = 0; k < 3; ++k) {
    const QPointF centre(180 + (index * 53 + k * 211) % 680, 200 + (index * 29 + k * 157) % 640);
    const qreal radius = 90 + (index + k * 31) % 80;
    QRadialGradient fruit(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    const QColor skin = QColor::fromHsv((index * 11 + k * 47) % 360, 200, 220);
    fruit.setColorAt(0, skin.lighter(150));
    fruit.setColorAt(1, skin.darker(200));
    p.setBrush(fruit);
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, radius, radius * 0.92);
  }
  p.setPen(QColor(20, 20, 20));
  p.setFont(QFont(QStringLiteral("Sans"), 64, QFont::Bold));
  p.drawText(QRect(0, 860, 1024, 140), Qt::AlignCenter, QStringLiteral("Lot %1").arg(index));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return "data:image/jpeg;base64," + bytes.toBase64().toStdString();
}

const std::vector<std::string>& benchPictures() {
  static const std::vector<std::string> pictures = [] {
    std::vector<std::string> made;
    for (int i = 0; i < kProducts; ++i) made.push_back(benchPicture(i));
    return made;
  }();
  return pictures;
}

Json benchProduct(int index, bool withPicture, std::int64_t sellerId) {
  Json variant = Json::object();
  variant["title"] = "Orchard lot " + std::to_string(index);
  variant["subtitle"] = "";
  variant["category"] = "Fruits & Vegetables";
  variant["longDesc"] = "Hand-picked in the morning.";
  variant["price"] = 1.25 + (index % 40) * 0.5;
  variant["stock"] = index % 9 == 0 ? 0 : 10 + index % 70;
  variant["unit"] = index % 3 == 0 ? "kilogram" : "package";
  variant["alwaysAvailable"] = index % 13 == 0;
  variant["minOrder"] = 1;
  variant["images"] =
      withPicture ? Json::array({benchPictures()[std::size_t(index)]}) : Json::array();
  variant["isDefault"] = true;
  Json product = Json::object();
  product["id"] = 50000 + index;
  product["seller_id"] = sellerId;
  product["publish_status"] = index % 4 == 0 ? "draft" : "publish";
  product["variants"] = Json::array({std::move(variant)});
  return product;
}

struct ProductsScene {
  bench::SellerBench seller;
  std::int64_t sellerId = 0;
  int catalogue = -1;  // 1: with pictures, 0: without
  ProductsPage* page = nullptr;
};

ProductsScene& productsScene() {
  static auto* scene = [] {
    auto* made = new ProductsScene;
    made->sellerId = made->seller.server->withState([](devserver::DevState& state) {
      return state.users.byLogin("demo.seller")->identity().userId;
    });
    return made;
  }();
  return *scene;
}

void useCatalogue(ProductsScene& s, bool withPictures) {
  if (s.catalogue == int(withPictures)) return;
  std::vector<Json> products;
  for (int i = 0; i < kProducts; ++i) products.push_back(benchProduct(i, withPictures, s.sellerId));
  s.seller.server->withState(
      [&products](devserver::DevState& state) { state.businessProducts = std::move(products); });
  s.catalogue = int(withPictures);
}

// Creates and shows the page and waits for its first load; false when it did not list them all.
// Page faults of the whole process so far: the stand-in's threads and Qt's network thread too.
long productsPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

bool openProducts(ProductsScene& s) {
  s.page = new ProductsPage();
  s.seller.host(s.page);
  ProductsPage* page = s.page;
  if (!bench::spinUntil([page] { return page->productLoadsFinished() >= 1; })) return false;
  bench::settleWidgets();
  s.seller.paint();
  if (int(page->products().size()) != kProducts) {
    qWarning("listed %d products of %d", int(page->products().size()), kProducts);
    return false;
  }
  return true;
}

void BM_ProductsFirstDisplay(benchmark::State& state) {
  ProductsScene& s = productsScene();
  useCatalogue(s, state.range(0) != 0);
  int decodes = 0;
  int largest = 0;
  long faults = 0;
  double slowestMs = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    state.PauseTiming();
    // The page before goes, and the picture cache is cold: the first visit of a session.
    s.seller.clear();
    resetProductThumbnailsForTesting();
    const long faultsBefore = productsPageFaults();
    clock.start();
    state.ResumeTiming();
    if (!openProducts(s)) {
      state.SkipWithError("the page did not list every product");
      break;
    }
    state.PauseTiming();
    slowestMs = std::max(slowestMs, clock.nsecsElapsed() / 1e6);
    faults += productsPageFaults() - faultsBefore;
    const ProductThumbnailStats stats = productThumbnailStats();
    decodes = std::max(decodes, stats.decodes);
    largest = std::max(largest, stats.largestSide);
    state.ResumeTiming();
  }
  state.counters["decodes"] = decodes;
  state.counters["largest_side"] = largest;
  state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
  state.counters["slowest_ms"] = slowestMs;
  if (state.range(0) != 0) {
    double bytes = 0;
    for (const std::string& picture : benchPictures()) bytes += double(picture.size());
    state.counters["picture_kB"] = bytes / kProducts / 1e3;
  }
}

void BM_ProductsSettingsRefresh(benchmark::State& state) {
  ProductsScene& s = productsScene();
  useCatalogue(s, state.range(0) != 0);
  if (!openProducts(s)) {
    state.SkipWithError("the page did not list every product");
    return;
  }
  AppSettings& settings = AppSettings::instance();
  const ProductThumbnailStats before = productThumbnailStats();
  double slowestMs = 0;
  bool euro = false;
  QElapsedTimer clock;
  for (auto _ : state) {
    clock.start();
    euro = !euro;
    // Every settings change notifies once; the page builds itself again from it.
    settings.setMovexaCurrency(euro ? QStringLiteral("Euro") : QStringLiteral("Dollar"));
    bench::settleWidgets();
    s.seller.paint();
    slowestMs = std::max(slowestMs, clock.nsecsElapsed() / 1e6);
  }
  state.counters["decodes"] = productThumbnailStats().decodes - before.decodes;
  state.counters["slowest_ms"] = slowestMs;
}

constexpr int kScrollCatalogue = 2000;

// A small photo of its own for each product: the row shows a 56 px thumbnail of any size.
std::string scrollPicture(int index) {
  QImage image(160, 160, QImage::Format_RGB32);
  image.fill(QColor::fromHsv((index * 37) % 360, 120 + index % 100, 200));
  QPainter p(&image);
  p.setPen(Qt::black);
  p.drawText(image.rect(), Qt::AlignCenter, QString::number(index));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return "data:image/jpeg;base64," + bytes.toBase64().toStdString();
}

double heapMB() { return double(mallinfo2().uordblks) / 1e6; }

// Scrolls the page's list down a screen at a time until row `rows` has been shown.
bool scrollPast(ProductsScene& s, int rows) {
  auto* scroll = s.page->findChild<QScrollArea*>();
  auto* list = s.page->findChild<LazyRows*>();
  if (!scroll || !list || list->rowHeight() <= 0) return false;
  QScrollBar* bar = scroll->verticalScrollBar();
  const int top = list->mapTo(scroll->widget(), QPoint(0, 0)).y();
  // The pitch: a row and the divider under it.
  const int pitch = list->count() > 1
                        ? (list->sizeHint().height() - list->rowHeight()) / (list->count() - 1)
                        : list->rowHeight();
  const int target = std::min(bar->maximum(), top + rows * pitch - scroll->viewport()->height());
  for (int value = bar->value(); value < target; value += scroll->viewport()->height()) {
    bar->setValue(std::min(value, target));
    bench::settleWidgets();
    s.seller.paint();
  }
  bar->setValue(target);
  bench::settleWidgets();
  s.seller.paint();
  QCoreApplication::processEvents();
  bench::settleWidgets();
  return true;
}

void BM_ProductsScrollMemory(benchmark::State& state) {
  ProductsScene& s = productsScene();
  s.seller.clear();
  std::vector<Json> products;
  for (int i = 0; i < kScrollCatalogue; ++i) {
    Json product = benchProduct(i % kProducts, false, s.sellerId);
    product["id"] = 60000 + i;
    product["variants"][0]["title"] = "Orchard lot " + std::to_string(i);
    product["variants"][0]["images"] = Json::array({scrollPicture(i)});
    products.push_back(std::move(product));
  }
  s.seller.server->withState(
      [&products](devserver::DevState& state) { state.businessProducts = std::move(products); });
  s.catalogue = -1;
  double scrolledMB = 0;
  double pageMB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.seller.clear();
    resetProductThumbnailsForTesting();
    const double before = heapMB();
    state.ResumeTiming();
    s.page = new ProductsPage();
    s.seller.host(s.page);
    ProductsPage* page = s.page;
    if (!bench::spinUntil([page] { return page->productLoadsFinished() >= 1; }) ||
        int(page->products().size()) != kScrollCatalogue) {
      state.SkipWithError("the page did not list every product");
      break;
    }
    bench::settleWidgets();
    s.seller.paint();
    const double shown = heapMB();
    if (!scrollPast(s, int(state.range(0)))) {
      state.SkipWithError("the list did not scroll");
      break;
    }
    scrolledMB = heapMB() - shown;
    pageMB = heapMB() - before;
  }
  state.counters["scrolled_MB"] = scrolledMB;
  state.counters["page_MB"] = pageMB;
  s.seller.clear();
  resetProductThumbnailsForTesting();
}

BENCHMARK(BM_ProductsScrollMemory)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsFirstDisplay)
    ->ArgName("pictures")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsSettingsRefresh)
    ->ArgName("pictures")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  productsScene();
  tellumo::bench::RatioReporter ratios(
      {{"BM_ProductsScrollMemory", "scrolled_MB", 3.0,
        "memory a scroll past 2,000 products leaves, against one past 200"}});
  benchmark::RunSpecifiedBenchmarks(&ratios);
  benchmark::Shutdown();
  return 0;
}
