// The views of the Products page, built again from its state on every change.
#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/business/pages/products_page/product_list_rules.h"
#include "modules/business/pages/products_page/product_ui.h"
#include "modules/business/pages/products_page/products_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/base64_image.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/lazy_rows.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// Caps the width of the page's body; on a wider page the rest becomes equal space at both sides.
constexpr int kProductsMaxWidth = 1080;
constexpr int kProductsThumbSide = 56;
// Pixels held by decoded thumbnails; a 56 x 56 picture at 2x is about 50 KB, so this keeps the
// pictures of some 300 rows (many screens) for rows built again, and a long scroll no more.
constexpr int kProductsThumbCacheCost = 16 * 1024 * 1024;

// Built on first use and shared by both productThumbnail overloads. The cache owns the pixmaps put
// into it and deletes them when it needs room, so a pointer from object() has to be copied before
// the next insert. It has no lock, and QPixmap belongs to the GUI thread.
QCache<QByteArray, QPixmap>& productsThumbCache() {
  static QCache<QByteArray, QPixmap> cache(kProductsThumbCacheCost);
  return cache;
}

// One set of counters for the whole process, counted up in productThumbnail and set back by
// resetProductThumbnailsForTesting.
ProductThumbnailStats& productsThumbStats() {
  static ProductThumbnailStats stats;
  return stats;
}

// The rounded picture of a row, clipped to its corners.
class ProductsThumb final : public QWidget {
 public:
  // The pixmap is a shared handle onto the cached pixels, so a row stays paintable when the cache
  // drops its own entry.
  ProductsThumb(QPixmap pixmap, int side) : _pixmap(std::move(pixmap)) {
    setFixedSize(side, side);
    setObjectName(QStringLiteral("product_image"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    product_ui::paintRoundedPixmap(p, QRectF(rect()), _pixmap, 12, true);
  }

 private:
  QPixmap _pixmap;
};

// The margins and the glyph fill the fixed side exactly: 56 - 2 * 15 = 26. A change of one of the
// three needs the others changed with it. The radius of 12 matches the one ProductsThumb paints
// with, so rows with and without a picture line up.
QWidget* productsIconBox(QuillonGlyph glyph, bool isLight, const QString& name) {
  auto* box =
      new product_ui::Box(new product_ui::Glyph(glyph, 26, 0.45), 12, QMargins(15, 15, 15, 15),
                          isLight ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E));
  box->setFixedSize(kProductsThumbSide, kProductsThumbSide);
  box->setObjectName(name);
  return box;
}

// The radius of 4 is half the side of 8, which makes the box a circle.
QWidget* productsDot(QRgb color) {
  auto* dot = new product_ui::Box(nullptr, 4, QMargins(), QColor::fromRgba(color));
  dot->setFixedSize(8, 8);
  return dot;
}

// The confirmation of a bulk deletion; closes with true for "Delete".
QWidget* productsDeleteSheet(const AppLocalizations& l10n, int count) {
  // Has no parent here; productsRunDeleteSheet hands it to the bottom sheet.
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("delete_products_sheet"));
  QBoxLayout* column = product_ui::column(sheet, 14, QMargins(8, 0, 8, 16));
  column->addWidget(new DragHandle());
  column->addWidget(product_ui::row(
      {new product_ui::Glyph(QuillonGlyph::Trash, 24, 1.0, QColor::fromRgba(product_ui::kRed)),
       product_ui::text(l10n.tr(QStringLiteral("deleteProduct")), 22, 700)},
      10, 1));
  column->addWidget(
      product_ui::text(QStringLiteral("%1 %2").arg(count).arg(l10n.selected()), 16, 600, 0.8));
  column->addWidget(product_ui::paragraph(l10n.tr(QStringLiteral("deleteProductWarning")), 14, 400,
                                          0.6, Qt::AlignHCenter));
  // The buttons find the sheet's scope when they are pressed, not now: the sheet is not inside a
  // bottom sheet yet while it is being built. The guarded pointer turns a press after the sheet
  // has gone into a no-op.
  QPointer<QWidget> guard(sheet);
  const auto closeWith = [guard](bool value) {
    if (!guard) return;
    if (auto* scope = QuillonBottomSheetScope::of(guard)) scope->closeSheet(value);
  };
  auto* cancel = new QuillonButton(QuillonButtonOptions{
      .label = l10n.cancel(), .onPressed = [closeWith] { closeWith(false); }, .isSecondary = true});
  cancel->setObjectName(QStringLiteral("delete_cancel"));
  auto* remove = new QuillonButton(QuillonButtonOptions{
      .label = l10n.delete_(), .onPressed = [closeWith] { closeWith(true); }, .isSecondary = true});
  remove->setObjectName(QStringLiteral("delete_confirm"));
  column->addWidget(product_ui::row({cancel, remove}, 12));
  column->addStretch(1);
  return sheet;
}

// The page is held by a QPointer, passed by value, because this coroutine stays suspended for as
// long as the sheet is open and the page can be destroyed meanwhile.
QCoro::Task<void> productsRunDeleteSheet(QPointer<ProductsPage> page, int count) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
  const Json answer = co_await QuillonBottomSheet::show(productsDeleteSheet(l10n, count), page);
  // Deletes on an explicit true and on nothing else; an answer that is not a boolean counts as a
  // cancel. The page is tested first, since it may have gone during the wait.
  if (!page || !answer.is_boolean() || !answer.get<bool>()) co_return;
  co_await page->deleteSelectedProducts();
}

}  // namespace

// Gives back a cached picture, or decodes, scales and caches a new one. A null pixmap means that
// there was no text or that it could not be decoded; _buildProductRow tells those two apart by
// testing the text itself. The side is part of the key, so one picture asked for at two sizes gets
// two entries.
QPixmap productThumbnail(std::string_view imageText, int side) {
  if (imageText.empty()) return {};
  // Keyed by a digest: a picture's text runs to tens of kilobytes, and a key holds its text.
  const QByteArray cacheKey =
      QByteArray::number(side) + ':' +
      QCryptographicHash::hash(QByteArrayView(imageText.data(), qsizetype(imageText.size())),
                               QCryptographicHash::Sha256);
  // Failures are cached as null pixmaps too, so a broken picture is not decoded again each time
  // its row is built.
  if (QPixmap* cached = productsThumbCache().object(cacheKey)) return *cached;
  QPixmap pixmap;
  // Straight from the record's text: no widened copy of the whole picture first.
  const std::string_view payload = base64_image::betweenFirstAndSecondComma(imageText);
  // Text that is not valid base64 leaves the pixmap null and is not counted as a decode.
  if (const std::optional<QByteArray> bytes = base64_image::decodeStrict(payload)) {
    QBuffer buffer;
    buffer.setData(*bytes);
    // The reader needs an open device: both size() and read() take their bytes from this buffer.
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt counts this limit in megabytes and applies it to all image readers of the process. A
    // picture that would need more memory is refused, and read() then gives a null image.
    reader.setAllocationLimit(64);
    // Two pixels for each logical one, so that a row stays sharp on a 2x screen: a side of 56
    // gives a target of 112.
    const int target = side * 2;
    const QSize full = reader.size();
    // JPEG decodes straight at the smaller size; only what the row shows is ever held.
    if (full.isValid() && (full.width() > target || full.height() > target)) {
      // Expanding makes the shorter edge fill the square and lets the longer one run over. A 4000
      // x 3000 photo with a target of 112 becomes 149 x 112, so the row can be filled without
      // stretching the picture.
      reader.setScaledSize(full.scaled(target, target, Qt::KeepAspectRatioByExpanding));
    }
    const QImage image = reader.read();
    ProductThumbnailStats& stats = productsThumbStats();
    // Counts attempts: bytes that turn out not to be an image are included. Such an image has zero
    // width and height, so it leaves largestSide as it was.
    ++stats.decodes;
    stats.largestSide = std::max({stats.largestSide, image.width(), image.height()});
    if (!image.isNull()) pixmap = QPixmap::fromImage(image);
  }
  // Four bytes for each pixel: 149 x 112 costs 66752. The floor of 1 gives null pixmaps a cost as
  // well; at zero they would never count towards the limit and could pile up.
  const int cost = std::max(1, int(pixmap.width() * pixmap.height() * 4));
  // The cache takes ownership of the heap copy and may delete it at once if it costs more than the
  // whole limit. That is why the local pixmap is returned and not the one just inserted.
  productsThumbCache().insert(cacheKey, new QPixmap(pixmap), cost);
  return pixmap;
}

// The UTF-8 bytes stay alive until the inner call returns, which is as long as its view needs
// them. The same text reaches the same cache entry through either overload.
QPixmap productThumbnail(const QString& imageText, int side) {
  const QByteArray text = imageText.toUtf8();
  return productThumbnail(std::string_view(text.constData(), std::size_t(text.size())), side);
}

// Returns a copy, so a caller can compare the counters before and after a step.
ProductThumbnailStats productThumbnailStats() { return productsThumbStats(); }

// Pictures and counters go together: with the cache left full, the next request would be a hit and
// the decode count would stay at zero.
void resetProductThumbnailsForTesting() {
  productsThumbCache().clear();
  productsThumbStats() = {};
}

// While loading, this just shows the stack's first page and leaves the scroll area as it is.
// Otherwise it builds a whole new content widget, swaps it for the old one and shows the second
// page. The widgets take their texts and counts from the state as they are built, so a change of
// products or selection needs another call to be seen.
void ProductsPage::_rebuild() {
  const bool isLight = _appSettings->isLightMode(this);
  // The ground comes with the theme's palette from above; a palette set here would keep the
  // light one the page was built with.
  setAutoFillBackground(true);
  if (_isLoading) {
    _stack->setCurrentIndex(0);
    return;
  }
  // Has to be read before the swap below, because the position belongs to the content that is
  // about to go.
  const int scrolled = _scroll->verticalScrollBar()->value();
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("products_content"));
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget(content);
  body->setMaximumWidth(kProductsMaxWidth);
  centre->addStretch(1);
  // The large stretch gives the body practically all the width until it reaches its maximum; the
  // two side stretches then share what is left. On a page 1400 wide the body takes 1080 and each
  // side 160.
  centre->addWidget(body, 1000);
  centre->addStretch(1);

  // Chosen from the width at the time of building: 559 gets the narrow margin, 560 the wide one.
  const int side = width() < 560 ? 16 : 32;
  QBoxLayout* column = product_ui::column(body, 20, QMargins(side, 24, side, 40));
  column->addWidget(_buildQuillonHeader(isLight));
  column->addWidget(_buildProductsSummary(isLight));
  if (!_selectedProductKeys.isEmpty()) column->addWidget(_buildSelectionActionBar(isLight));
  if (_products.empty()) {
    column->addWidget(_buildEmptyState(isLight));
  } else {
    // Rows (and their pictures) are built as they come near the viewport: a refresh costs
    // the rows in view.
    auto* rows = new LazyRows(
        _scroll,
        LazyRowsOptions{
            .count = int(_products.size()),
            .build = [this, isLight](int index) -> QWidget* {
              // Rows are built later, as the list scrolls, and read _products at that moment. If
              // it has become shorter than the count given above, an empty widget stands in for
              // the row, so no access goes past the end.
              if (index >= int(_products.size())) return new QWidget();
              return _buildProductRow(index, isLight, index + 1 == int(_products.size()));
            },
            .separator = [](int) -> QWidget* {
              // Starts the line under the row's texts: 14 of row padding, 56 of picture and 14 of
              // gap make 84. _buildProductRow holds the paddings and the gap, so they change
              // together.
              return new QuillonDivider(QuillonDividerOptions{.margin = QMargins(84, 0, 0, 0)});
            },
            // The header and summary fill the top of the screen: a few rows show under them,
            // and those near the viewport are built when it shows. A settings change rebuilds
            // the page, so every row built ahead is paid for again: a short reach keeps that
            // to the rows in view, and scrolling builds the next ones before they show.
            .eagerRows = 8,
            .reach = 0.25,
            // Rows far from view give their widgets and pictures back: however far the seller
            // scrolls, the page holds about three screens of rows.
            .keep = 1.0});
    auto* card = new QuillonCard(
        rows, QuillonCardOptions{.padding = QMargins(0, 4, 0, 4),
                                 .color = QuillonTheme::withAlpha(isLight ? Qt::black : Qt::white,
                                                                  isLight ? 0.03 : 0.08),
                                 .borderRadius = 20});
    card->setObjectName(QStringLiteral("products_card"));
    column->addWidget(card);
  }
  column->addStretch(1);

  // The old content may contain the very button or row whose press led to this rebuild. Taking it
  // out first keeps setWidget from deleting it on the spot, and deleteLater lets the running
  // handler finish.
  if (QWidget* old = _scroll->takeWidget()) old->deleteLater();
  _scroll->setWidget(content);
  // The scroll bar keeps the value inside its range, so a position past the end of a shorter list
  // lands at its bottom.
  _scroll->verticalScrollBar()->setValue(scrolled);
  _stack->setCurrentIndex(1);
}

QWidget* ProductsPage::_buildQuillonHeader(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* texts = new QWidget();
  QBoxLayout* lines = product_ui::column(texts, 4);
  lines->addWidget(product_ui::text(l10n.products(), 34, 800));
  lines->addWidget(product_ui::text(l10n.manageYourInventory(), 15, 500, 0.55));
  auto* add = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::Plus}, [this, isLight] { _showAddProductModal(isLight); },
      QuillonIconButtonOptions{.size = 44});
  add->setObjectName(QStringLiteral("add_product_button"));
  // The last number is the index of the item that stretches: the texts take the spare width and
  // push the button to the right edge.
  QWidget* header = product_ui::row({texts, add}, 12, 0);
  header->setObjectName(QStringLiteral("products_header"));
  return header;
}

QWidget* ProductsPage::_buildProductsSummary(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // The two tests are made independently, and nothing here makes their counts add up to the total.
  int active = 0;
  int drafts = 0;
  for (const Json& product : _products) {
    if (products::isActive(product)) ++active;
    if (products::isDraft(product)) ++drafts;
  }
  auto* summary = new QWidget();
  summary->setObjectName(QStringLiteral("products_summary"));
  QBoxLayout* column = product_ui::column(summary, 6);
  QWidget* total = product_ui::text(QString::number(_products.size()), 44, 800);
  total->setObjectName(QStringLiteral("total_count"));
  column->addWidget(total);
  column->addWidget(product_ui::text(l10n.totalProducts(), 14, 500, 0.55));
  QWidget* activeText =
      product_ui::text(QStringLiteral("%1 %2").arg(active).arg(l10n.active()), 15, 600);
  activeText->setObjectName(QStringLiteral("active_count"));
  QWidget* draftText = product_ui::text(
      QStringLiteral("%1 %2").arg(drafts).arg(l10n.tr(QStringLiteral("draftLabel"))), 15, 600);
  draftText->setObjectName(QStringLiteral("draft_count"));
  auto* spacer = new QWidget();
  QWidget* counts = product_ui::row(
      {productsDot(product_ui::kGreen), activeText, new QWidget(), productsDot(product_ui::kOrange),
       draftText, spacer, new product_ui::Glyph(QuillonGlyph::ChevronRight, 16, 0.4)},
      8, 5);
  // Item 2 is the blank widget between the two counts. Its 12 pixels and the gap of 8 on both
  // sides keep them 28 apart. This index, and the 5 that makes the spacer stretch, follow the
  // order of the list above, so adding or moving an item means changing them.
  counts->layout()->itemAt(2)->widget()->setFixedWidth(12);
  column->addSpacing(6);
  column->addWidget(new product_ui::Box(counts, 16, QMargins(16, 14, 16, 14), std::nullopt, 0.05));
  return summary;
}

QWidget* ProductsPage::_buildSelectionActionBar(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* bar = new QWidget();
  bar->setObjectName(QStringLiteral("selection_bar"));
  QBoxLayout* column = product_ui::column(bar, 12);
  // Counts the selected keys and not the rows on screen, so selected rows that are not built yet
  // are included.
  QWidget* count = product_ui::text(
      QStringLiteral("%1 %2").arg(_selectedProductKeys.size()).arg(l10n.selected()), 16, 700);
  count->setObjectName(QStringLiteral("selection_count"));
  column->addWidget(product_ui::row({new product_ui::Glyph(QuillonGlyph::CheckCircleFilled, 22, 1.0,
                                                           QColor::fromRgba(product_ui::kGreen)),
                                     count},
                                    10, 1));
  auto* cancel = new QuillonButton(QuillonButtonOptions{.label = l10n.cancel(),
                                                        .onPressed = [this] { clearSelection(); },
                                                        .isSecondary = true,
                                                        .height = 44});
  cancel->setObjectName(QStringLiteral("selection_cancel"));
  auto* remove = new QuillonButton(QuillonButtonOptions{
      .label = l10n.delete_(),
      .onPressed = [this] { _showBulkDeleteConfirmation(_appSettings->isLightMode(this)); },
      .isSecondary = true,
      .height = 44});
  remove->setObjectName(QStringLiteral("selection_delete"));
  column->addWidget(product_ui::row({cancel, remove}, 12));
  // The name selection_bar stays on the inner widget; what is returned is the tinted box around
  // it.
  return new product_ui::Box(bar, 16, QMargins(16, 14, 16, 14),
                             QuillonTheme::withAlpha(QColor::fromRgba(product_ui::kGreen), 0.10));
}

// Lays out picture, texts, prices and mark in one line, then wraps it in the tint and the tap
// handler. LazyRows calls it through the build callback in _rebuild, which has checked the index;
// there is no check here.
QWidget* ProductsPage::_buildProductRow(int index, bool isLight, bool) {
  const Json& product = _products[std::size_t(index)];
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const bool selected = _isProductSelected(product);
  const bool selecting = !_selectedProductKeys.isEmpty();

  QWidget* image = nullptr;
  // A text is decoded as the record holds it; any other value by its text form.
  const Json* imageValue = json::first(product, {"imageUrl"});
  const bool isText = imageValue && imageValue->is_string();
  // This local must outlive imageText, which points into it when the value is not a string. In the
  // string case the view points into the record itself, and neither is copied.
  const QByteArray otherText =
      imageValue && !isText ? json::textOr(imageValue).toUtf8() : QByteArray();
  const std::string_view imageText =
      isText ? std::string_view(imageValue->get_ref<const std::string&>())
             : std::string_view(otherText.constData(), std::size_t(otherText.size()));
  if (!imageText.empty()) {
    const QPixmap pixmap = productThumbnail(imageText, kProductsThumbSide);
    // Two placeholders tell two cases apart: the grid stands for a picture that could not be
    // decoded, the cube below for a product that has none.
    image = pixmap.isNull()
                ? productsIconBox(QuillonGlyph::Grid, isLight, QStringLiteral("image_placeholder"))
                : new ProductsThumb(pixmap, kProductsThumbSide);
  } else {
    image = productsIconBox(QuillonGlyph::CubeBox, isLight, QStringLiteral("image_box_icon"));
  }

  const QString title = json::textOr(json::first(product, {"title"}), l10n.unnamedProduct());
  QWidget* titleText = product_ui::text(title, 16, 600);
  titleText->setObjectName(QStringLiteral("product_title"));
  QString stock;
  switch (products::stockLine(product)) {
    case products::StockLine::AlwaysAvailable:
      stock = l10n.alwaysAvailable();
      break;
    case products::StockLine::OutOfStock:
      stock = l10n.outOfStock();
      break;
    case products::StockLine::Count:
      // The number is joined straight to the label, with no space added here.
      stock = l10n.stockCount() + QString::number(products::stockOf(product));
      break;
  }
  QWidget* stockText = product_ui::text(stock, 13, 500, 0.55);
  stockText->setObjectName(QStringLiteral("product_stock"));
  auto* middle = new QWidget();
  QBoxLayout* lines = product_ui::column(middle, 4);
  // Orange stands for every product that is not active, whether or not it counts as a draft in the
  // summary.
  lines->addWidget(product_ui::row(
      {productsDot(products::isActive(product) ? product_ui::kGreen : product_ui::kOrange),
       titleText},
      8, 1));
  lines->addWidget(stockText);

  auto* right = new QWidget();
  QBoxLayout* prices = product_ui::column(right, 4);
  auto* price = static_cast<QWidget*>(
      product_ui::text(_appSettings->formatCurrency(products::minPriceOf(product)), 16, 700));
  price->setObjectName(QStringLiteral("product_price"));
  // Both values go into one arg() call, so a percent sign followed by a digit in the translated
  // text is not mistaken for the second placeholder.
  auto* unit = product_ui::text(
      QStringLiteral("%1 %2").arg(l10n.perUnit(), products::unitOf(product)), 12, 500, 0.5);
  unit->setObjectName(QStringLiteral("product_unit"));
  prices->addWidget(price, 0, Qt::AlignRight);
  prices->addWidget(unit, 0, Qt::AlignRight);

  // A chevron while nothing is selected anywhere; once one product is, each row shows either a
  // filled check or an empty ring.
  QWidget* mark = nullptr;
  if (!selecting) {
    mark = new product_ui::Glyph(QuillonGlyph::ChevronRight, 16, 0.35);
  } else if (selected) {
    mark = new product_ui::Glyph(QuillonGlyph::CheckCircleFilled, 24, 1.0,
                                 QColor::fromRgba(product_ui::kGreen));
  } else {
    // The ring has the size of the check, 24, so the prices beside it do not move when a row is
    // toggled.
    auto* ring = new product_ui::Box(nullptr, 12, QMargins(), std::nullopt, 0.15);
    ring->setFixedSize(24, 24);
    mark = ring;
  }
  QWidget* line = product_ui::row({image, middle, right, mark}, 14, 1);
  auto* tinted = new product_ui::Box(line, 14, QMargins(14, 12, 14, 12),
                                     selected ? std::optional<QColor>(QuillonTheme::withAlpha(
                                                    QColor::fromRgba(product_ui::kGreen), 0.12))
                                              : std::nullopt);
  // The handlers keep the row's index and not its record, so they act on whatever _products holds
  // there when pressed. Rows must therefore be built again whenever the order or length of the
  // list changes. The guarded pointer makes a press after the page has gone do nothing.
  QPointer self(this);
  auto* tap = new QuillonTap(
      tinted, QuillonTapOptions{.onTap =
                                    [self, index] {
                                      if (self) self->tapProduct(index);
                                    },
                                .gestures = QuillonGestures{.onLongPress = [self, index] {
                                  if (self) self->longPressProduct(index);
                                }}});
  tap->setObjectName(QStringLiteral("product_row"));
  tap->setProperty("selected", selected);
  return tap;
}

// Takes the place of the product card when the list is empty; its button opens the same dialog as
// the plus in the header.
QWidget* ProductsPage::_buildEmptyState(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* empty = new QWidget();
  empty->setObjectName(QStringLiteral("products_empty"));
  QBoxLayout* column = product_ui::column(empty, 10, QMargins(0, 48, 0, 24));
  column->addWidget(new product_ui::Glyph(QuillonGlyph::CubeBox, 56, 0.35), 0, Qt::AlignHCenter);
  column->addWidget(product_ui::text(l10n.noProducts(), 20, 700), 0, Qt::AlignHCenter);
  column->addWidget(product_ui::text(l10n.addFirstProductToGetStarted(), 14, 400, 0.55), 0,
                    Qt::AlignHCenter);
  auto* add = new QuillonButton(QuillonButtonOptions{
      .label = l10n.addProduct(), .onPressed = [this, isLight] { _showAddProductModal(isLight); }});
  add->setObjectName(QStringLiteral("empty_add_product"));
  add->setMinimumWidth(220);
  column->addSpacing(8);
  column->addWidget(add, 0, Qt::AlignHCenter);
  return empty;
}

// Starts the sheet's coroutine without waiting for it, so this returns while the sheet is still
// open. The count is fixed now, for the sheet's text; the deletion is given no keys and is left to
// the page once the user confirms.
void ProductsPage::_showBulkDeleteConfirmation(bool) {
  if (_selectedProductKeys.isEmpty()) return;
  (void)productsRunDeleteSheet(QPointer<ProductsPage>(this), int(_selectedProductKeys.size()));
}

}  // namespace tellumo::app
