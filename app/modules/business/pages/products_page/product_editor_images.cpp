// Step 2: up to five pictures per variant, picked from the gallery or the camera and kept as
// JPEG data URIs inside the variant.
#include <QFile>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/product_editor_rules.h"
#include "modules/business/pages/products_page/product_image_drag.h"
#include "modules/business/pages/products_page/product_ui.h"
#include "modules/business/pages/products_page/products_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/image_picker.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Outer side of a tile. The box around a picture pads it by 4 on each side, so the picture itself
// gets 110 - 8 = 102.
constexpr int kImagesTileSide = 110;
constexpr int kImagesRemoveSide = 20;

// A stored picture, fitted whole into its rounded box.
class ImagesPicture final : public QWidget {
 public:
  explicit ImagesPicture(QPixmap pixmap) : _pixmap(std::move(pixmap)) {
    setFixedSize(kImagesTileSide - 8, kImagesTileSide - 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    product_ui::paintRoundedPixmap(p, QRectF(rect()), _pixmap, 16, false);
  }

 private:
  QPixmap _pixmap;
};

// The null default covers a variant without the key. The variant must be a JSON object, since
// value() throws on other types.
QStringList imagesOf(const Json& variant) {
  return json::textList(variant.value("images", Json()));
}

Json imagesJson(const QStringList& images) {
  Json list = Json::array();
  for (const QString& image : images) list.push_back(image.toStdString());
  return list;
}

}  // namespace

// Replaces the whole list of one variant and rebuilds, because the counter, the tiles and the
// positions held by their handlers are worked out when a section is built. The limit is not
// checked here but in appendImage().
void MultiStepProductModal::setImages(int variantIndex, const QStringList& images) {
  if (variantIndex < 0 || variantIndex >= int(_variants.size())) return;
  _variants[std::size_t(variantIndex)]["images"] = imagesJson(images);
  rebuild();
}

// Last step of a pick. The index is checked before the variant is read, as the picker may have
// been open for a long time and the variant may be gone.
void MultiStepProductModal::appendImage(int variantIndex, const QString& dataUri) {
  if (variantIndex < 0 || variantIndex >= int(_variants.size())) return;
  QStringList images = imagesOf(_variants[std::size_t(variantIndex)]);
  // The limit is checked again here: two picks may have been under way.
  if (images.size() >= product_editor::kMaxImages) return;
  // With four stored, the first of two picks makes five and the second returns above, dropping its
  // picture.
  images.append(dataUri);
  setImages(variantIndex, images);
}

QWidget* MultiStepProductModal::_buildStep2Content() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* body = new QWidget();
  QBoxLayout* column = product_ui::column(body, 20);
  column->addWidget(
      product_ui::heading(QuillonGlyph::Grid, l10n.productImages(), l10n.uploadPhotosOfProduct()));
  for (int i = 0; i < int(_variants.size()); ++i) column->addWidget(_buildVariantImageSection(i));
  return stepScroll(body, QMargins(24, 16, 24, 350));
}

// Builds the card of one variant. The index must be valid here, unlike in the setters. The
// handlers keep only the index and a position and read _variants again when they run, since no
// reference taken during the build is sure to last.
QWidget* MultiStepProductModal::_buildVariantImageSection(int index) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  Json& v = _variants[std::size_t(index)];
  // A missing, null or otherwise typed value is overwritten with an empty array, so building the
  // step already changes the variant. contains() comes first because operator[] would insert a
  // null.
  if (!v.contains("images") || !v["images"].is_array()) v["images"] = Json::array();
  const QStringList images = imagesOf(v);
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("image_section"));
  QBoxLayout* column = product_ui::column(section, 16);
  const QString title = product_editor::textOf(v, "title");
  QWidget* counter = product_ui::text(
      QStringLiteral("%1/%2").arg(images.size()).arg(product_editor::kMaxImages), 14, 500, 0.4);
  counter->setObjectName(QStringLiteral("image_counter"));
  column->addWidget(product_ui::row(
      {product_ui::text(title.isEmpty()
                            ? QStringLiteral("%1 %2").arg(l10n.variantLabel()).arg(index + 1)
                            : title,
                        18, 600),
       counter},
      8, 0));

  auto* grid = new QWidget();
  auto* cells = new QGridLayout(grid);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(12);
  const QColor tileFill = _isLight ? QColor(Qt::white) : QColor(Qt::black);
  // Dropping picture `from` on picture `to` puts it just before `to`; on the add tile, last.
  auto* drag = new ProductImageDrag(section, [this, index](int from, std::optional<int> to) {
    if (index >= int(_variants.size())) return;
    const QStringList current = imagesOf(_variants[std::size_t(index)]);
    setImages(index, to ? product_editor::reorderImages(current, from, *to)
                        : product_editor::moveImageToEnd(current, from));
  });
  // Counts the tiles placed, three to a row: the fifth picture has cell 4 and lands in row 1,
  // column 1. The add tile takes the next free cell after the loop.
  int cell = 0;
  for (int i = 0; i < std::min<int>(images.size(), product_editor::kMaxImages); ++i) {
    const QString& entry = images[i];
    QWidget* picture = nullptr;
    const product_editor::ImageForm form = product_editor::imageForm(entry);
    // Bare Base64 is decoded the same way as a data URI. A null pixmap leaves picture unset, which
    // leads to the warning tile below.
    if (form == product_editor::ImageForm::DataUri || form == product_editor::ImageForm::Base64) {
      const QPixmap pixmap = productThumbnail(entry, kImagesTileSide);
      if (!pixmap.isNull()) picture = new ImagesPicture(pixmap);
    } else if (form == product_editor::ImageForm::Url) {
      // Loaded from the address itself, cropped to fill the tile; the warning mark if it fails.
      auto* view = new NetworkImageView(NetworkImageOptions{.cornerRadius = 16});
      view->setFixedSize(kImagesTileSide - 8, kImagesTileSide - 8);
      view->setFallback(new product_ui::Glyph(QuillonGlyph::Warning, 24, 0.4));
      view->setUrl(entry);
      picture = view;
    }
    // Reached when the form is none of the three or the pixmap is null. The entry still gets a
    // tile, so the user can remove it and i goes on matching its position in the stored list.
    if (!picture) {
      consoleLine(QStringLiteral("⚠️ A stored picture could not be shown"));
      picture = new product_ui::Glyph(QuillonGlyph::Warning, 24, 0.4);
    }
    auto* tile = new product_ui::Box(picture, 20, QMargins(4, 4, 4, 4), tileFill, 0.0);
    tile->setFixedSize(kImagesTileSide, kImagesTileSide);
    QWidget* remove = product_ui::tappable(
        new product_ui::Box(new product_ui::Glyph(QuillonGlyph::Close, 12, 1.0, QColor(Qt::white)),
                            10, QMargins(4, 4, 4, 4), QColor::fromRgba(product_ui::kRed)),
        [this, index, i] {
          if (index >= int(_variants.size())) return;
          QStringList current = imagesOf(_variants[std::size_t(index)]);
          // i is the position at build time, so it is compared with the list as it is now before
          // anything is removed.
          if (i < current.size()) current.removeAt(i);
          setImages(index, current);
        },
        QStringLiteral("remove_image"));
    // Outside the tile's layout: it sizes itself to its 12-point cross and 4 around it.
    remove->setParent(tile);
    remove->setFixedSize(kImagesRemoveSide, kImagesRemoveSide);
    // Top right corner, 4 from both edges: x is 110 - 4 - 20 = 86. No show() is needed, as the
    // tile is not visible yet and shows its children with itself.
    remove->move(kImagesTileSide - 4 - kImagesRemoveSide, 4);
    // No tap action: a held tile lifts for reordering, its remove button keeps its own taps.
    auto* holder = new QuillonTap(tile);
    holder->setObjectName(QStringLiteral("image_tile"));
    drag->addPicture(holder, tile, i);
    cells->addWidget(holder, cell / 3, cell % 3);
    ++cell;
  }
  // At the limit the add tile is left out, and with it the drop target for moving a picture to the
  // end.
  if (images.size() < product_editor::kMaxImages) {
    auto* inner = new QWidget();
    QBoxLayout* lines = product_ui::column(inner, 4);
    lines->addWidget(new product_ui::Glyph(QuillonGlyph::Plus, 24, 0.54), 0, Qt::AlignHCenter);
    lines->addWidget(product_ui::text(l10n.add(), 12, 500, 0.54), 0, Qt::AlignHCenter);
    auto* box = new product_ui::Box(inner, 20, QMargins(16, 16, 16, 16), tileFill, 0.0);
    box->setFixedSize(kImagesTileSide, kImagesTileSide);
    QWidget* add = product_ui::tappable(
        box, [this, index] { _showImagePicker(index); }, QStringLiteral("add_image_tile"));
    drag->setAddTile(add);
    cells->addWidget(add, cell / 3, cell % 3);
  }
  // Column 3 stays empty and takes all spare width, which keeps the three tile columns together on
  // the left.
  cells->setColumnStretch(3, 1);
  column->addWidget(grid);
  if (images.isEmpty()) {
    column->addWidget(new product_ui::Box(
        product_ui::row({new product_ui::Glyph(QuillonGlyph::Grid, 32, 0.54),
                         product_ui::text(l10n.noImagesAddedYet(), 14, 400, 0.54)},
                        12, 1),
        20, QMargins(16, 16, 16, 16), std::nullopt, 0.04));
  }
  return new product_ui::Box(section, 20, QMargins(16, 16, 16, 16), std::nullopt, 0.03);
}

// Opens a sheet with a camera and a gallery option. A tap closes the sheet first and then starts
// the pick, which waits a moment before it opens the picker.
void MultiStepProductModal::_showImagePicker(int index) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("image_picker_sheet"));
  QBoxLayout* column = product_ui::column(sheet, 16, QMargins(8, 0, 8, 20));
  column->addWidget(new DragHandle());
  column->addWidget(product_ui::row(
      {new product_ui::Glyph(QuillonGlyph::Plus, 22), product_ui::text(l10n.addImage(), 22, 700)},
      10, 1));
  // Both pointers turn null when their widget is destroyed, so a late tap touches neither a dead
  // sheet nor a dead modal.
  QPointer<QWidget> guard(sheet);
  QPointer self(this);
  const QColor fill = _isLight ? QColor(Qt::white) : QColor(Qt::black);
  // Captures by reference, which works because it is called only within this function. The tap
  // handler inside runs later and therefore copies what it needs.
  const auto option = [&](const QString& label, QuillonGlyph glyph, bool camera) {
    QWidget* line = product_ui::row(
        {new product_ui::Glyph(glyph, 28), product_ui::text(label, 16, 500)}, 16, 1);
    return product_ui::tappable(
        new product_ui::Box(line, 20, QMargins(16, 16, 16, 16), fill, 0.0),
        [guard, self, index, camera] {
          if (guard) {
            if (auto* scope = QuillonBottomSheetScope::of(guard)) scope->closeSheet();
          }
          if (!self) return;
          // Dropping the task does not stop the pick: a QCoro coroutine runs on without its Task
          // object, and failures are reported inside _runImagePick().
          if (camera) {
            (void)self->_pickImageFromCamera(index);
          } else {
            (void)self->_pickImageFromGallery(index);
          }
        },
        camera ? QStringLiteral("pick_camera") : QStringLiteral("pick_gallery"));
  };
  column->addWidget(product_ui::row({option(l10n.camera(), QuillonGlyph::Eye, true),
                                     option(l10n.gallery(), QuillonGlyph::Grid, false)},
                                    16));
  column->addStretch(1);
  (void)QuillonBottomSheet::show(sheet, this);
}

QCoro::Task<void> MultiStepProductModal::_pickImageFromGallery(int variantIndex) {
  co_await _runImagePick(variantIndex, false);
}

QCoro::Task<void> MultiStepProductModal::_pickImageFromCamera(int variantIndex) {
  co_await _runImagePick(variantIndex, true);
}

// Coroutine behind both sources: pause, pick, read the file, store it as a data URI. The modal can
// be destroyed during either co_await, so self is tested after each one before a member is used.
QCoro::Task<void> MultiStepProductModal::_runImagePick(int variantIndex, bool camera) {
  QPointer self(this);
  // The picker sheet has just closed; its exit runs first.
  QTimer pause;
  // The timer has no parent and lives in the coroutine frame, so it still fires and resumes the
  // coroutine if the modal is gone by then.
  pause.setSingleShot(true);
  pause.start(100);
  co_await pause;
  if (!self) co_return;
  const ImagePickResult result = co_await ImagePicker::pickImage(
      camera ? ImageSource::camera : ImageSource::gallery,
      ImagePickOptions{.maxWidth = 1024, .maxHeight = 1024, .quality = 85});
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (result.failed()) {
    consoleLine(QStringLiteral("❌ Picking a picture failed: %1").arg(result.error));
    TopNotification::error(this, (camera ? l10n.failedToTakePhoto() : l10n.failedToPickImage()) +
                                     QStringLiteral(": ") + result.error);
    co_return;
  }
  // Neither failed nor picked means that nothing was chosen, which ends without a message.
  if (!result.picked()) co_return;
  QFile file(result.path);
  if (!file.open(QIODevice::ReadOnly)) {
    consoleLine(QStringLiteral("❌ Reading the picked picture failed: %1").arg(file.errorString()));
    TopNotification::error(this,
                           l10n.failedToProcessImage() + QStringLiteral(": ") + file.errorString());
    co_return;
  }
  const QByteArray bytes = file.readAll();
  consoleLine(QStringLiteral("📷 Picked picture: %1 bytes").arg(bytes.size()));
  // Base64 turns every 3 bytes into 4 characters, so a file of 300,000 bytes adds 400,000
  // characters plus the prefix. appendImage() checks the index and the limit against the present
  // state.
  appendImage(variantIndex,
              QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64()));
}

}  // namespace tellumo::app
