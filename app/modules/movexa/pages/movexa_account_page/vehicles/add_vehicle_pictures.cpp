// The plate block with its five plate pictures, the photo and document tiles, the captures with
// their uploads, and the full-screen viewer.
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/add_vehicle_modal.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_catalog.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_documents.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/wizard_motion.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/image_picker.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_zoom_view.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Used for camera and gallery picks alike, since both go through `vehiclePick()`.
constexpr int kVehiclePickQuality = 90;
// Upper bound for the bytes one preview tile reads from a file, 64 MiB.
constexpr qint64 kPreviewMaxBytes = qint64(64) * 1024 * 1024;

// `eu` is also the kind for codes that have no picture of their own.
enum class PlateKind { eu, ru, mx, ca, usa };

// Matches the exact code. "USA", "CA", "MX" and "RU" have their own pictures; "DE", for instance,
// falls through to the blue-band plate, which then shows "DE" on the band.
PlateKind plateKindOf(const QString& code) {
  if (code == QLatin1String("USA")) return PlateKind::usa;
  if (code == QLatin1String("CA")) return PlateKind::ca;
  if (code == QLatin1String("MX")) return PlateKind::mx;
  if (code == QLatin1String("RU")) return PlateKind::ru;
  return PlateKind::eu;
}

// The painted plate around its input: 260 x 60 with the region's bands.
class PlatePicture final : public QWidget {
 public:
  // `band` is the text painted on the plate, used by the `eu` and `usa` pictures; the other three
  // paint fixed text. Adding `input` to the layout makes it a child of the plate.
  PlatePicture(PlateKind kind, QString band, QWidget* input) : _kind(kind), _band(std::move(band)) {
    setFixedSize(260, 60);
    auto* layout = new QHBoxLayout(this);
    // The margins hold the input clear of the painted parts. The blue band runs from x = 1 to 35
    // and the input starts at 38. The `ru` block starts at x = 213, and the input ends at 260 - 52
    // = 208.
    const QMargins margins = _kind == PlateKind::eu   ? QMargins(38, 4, 6, 4)
                             : _kind == PlateKind::ru ? QMargins(6, 4, 52, 4)
                             : _kind == PlateKind::mx ? QMargins(6, 11, 6, 9)
                                                      : QMargins(6, 14, 6, 2);
    layout->setContentsMargins(margins);
    layout->addWidget(input);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel in on each side, so x runs from 1 to 259 and y from 1 to 59. The border is drawn
    // centred on this outline and is up to 2 pixels wide; without the inset its outer half would
    // be cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    const QColor paper = _kind == PlateKind::usa ? QColor(0xEE, 0xF2, 0xF8) : QColor(Qt::white);
    p.fillPath(shape, paper);
    // The bands below are plain rectangles; the clip rounds their outer corners to the shape of
    // the plate.
    p.setClipPath(shape);
    QFont small = font();
    small.setPixelSize(9);
    small.setBold(true);
    p.setFont(small);
    switch (_kind) {
      case PlateKind::eu: {
        // The stars take y = 5 to 35 and the country code y = 41 to 55, so the two texts do not
        // touch.
        const QRectF band(r.left(), r.top(), 34, r.height());
        p.fillRect(band, QColor(0x00, 0x33, 0x99));
        p.setPen(QColor(0xFF, 0xCC, 0x00));
        p.drawText(QRectF(band.left(), band.top() + 4, 34, 30), Qt::AlignCenter,
                   QStringLiteral("★★★\n★   ★\n★★★"));
        p.setPen(Qt::white);
        p.drawText(QRectF(band.left(), band.bottom() - 18, 34, 14), Qt::AlignCenter, _band);
        break;
      }
      case PlateKind::ru: {
        const QRectF block(r.right() - 46, r.top(), 46, r.height());
        p.setPen(QPen(QColor(0x22, 0x22, 0x22), 1));
        p.drawLine(QPointF(block.left(), r.top()), QPointF(block.left(), r.bottom()));
        const double stripe = 9;
        // Three stripes of 9 make a flag 27 high, from y = 9 to 36, above the text that starts at
        // 41. A width of 30 in a block of 46 leaves 8 pixels on each side.
        const QRectF flag(block.left() + 8, block.top() + 8, 30, stripe * 3);
        p.fillRect(QRectF(flag.left(), flag.top(), flag.width(), stripe), Qt::white);
        p.fillRect(QRectF(flag.left(), flag.top() + stripe, flag.width(), stripe),
                   QColor(0x00, 0x39, 0xA6));
        p.fillRect(QRectF(flag.left(), flag.top() + 2 * stripe, flag.width(), stripe),
                   QColor(0xD5, 0x2B, 0x1E));
        p.setPen(QColor(0x22, 0x22, 0x22));
        // The outline makes the white top stripe visible, which would otherwise vanish on the
        // white plate.
        p.drawRect(flag);
        p.drawText(QRectF(block.left(), block.bottom() - 18, 46, 14), Qt::AlignCenter,
                   QStringLiteral("RUS"));
        break;
      }
      case PlateKind::mx: {
        // The plate is 258 wide inside its outline, so each of the three colour fields is 86 wide
        // and they start at x = 1, 87 and 173.
        const double third = r.width() / 3;
        p.fillRect(QRectF(r.left(), r.top(), third, 11), QColor(0x00, 0x68, 0x47));
        p.fillRect(QRectF(r.left() + third, r.top(), third, 11), Qt::white);
        p.fillRect(QRectF(r.left() + 2 * third, r.top(), third, 11), QColor(0xCE, 0x11, 0x26));
        p.fillRect(QRectF(r.left(), r.bottom() - 9, r.width(), 9), QColor(0xDD, 0xDD, 0xDD));
        // The bottom strip is only 9 pixels high, so its text needs a smaller font. The painter
        // holds its own copy of the font, hence the second `setFont()`.
        small.setPixelSize(7);
        p.setFont(small);
        p.setPen(QColor(0x33, 0x33, 0x33));
        p.drawText(QRectF(r.left(), r.bottom() - 9, r.width(), 9), Qt::AlignCenter,
                   QStringLiteral("M É X I C O"));
        break;
      }
      case PlateKind::ca: {
        p.fillRect(QRectF(r.left(), r.top(), r.width(), 14), QColor(0xD5, 0x2B, 0x1E));
        p.setPen(Qt::white);
        p.drawText(QRectF(r.left(), r.top(), r.width(), 14), Qt::AlignCenter,
                   QStringLiteral("🍁  CANADA  🍁"));
        break;
      }
      case PlateKind::usa: {
        // The gradient runs between the plate's left and right edges, so the header strip goes
        // from dark to lighter blue over its whole width.
        QLinearGradient shade(r.topLeft(), r.topRight());
        shade.setColorAt(0, QColor(0x0D, 0x2C, 0x6C));
        shade.setColorAt(1, QColor(0x3C, 0x6E, 0xC8));
        p.fillRect(QRectF(r.left(), r.top(), r.width(), 14), shade);
        p.setPen(QColor(0xFF, 0xCC, 0x00));
        // Here `_band` holds the chosen state and not a country code, shown in capitals.
        p.drawText(QRectF(r.left(), r.top(), r.width(), 14), Qt::AlignCenter,
                   QStringLiteral("✦  ") + _band.toUpper() + QStringLiteral("  ✦"));
        break;
      }
    }
    // Clipping ends before the border is drawn; with it still on, the outer half of the line would
    // be lost.
    p.setClipping(false);
    const QColor border =
        _kind == PlateKind::ca ? QColor(0xD5, 0x2B, 0x1E) : QColor(0x33, 0x33, 0x33);
    p.setPen(QPen(border, _kind == PlateKind::ca ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
  }

 private:
  PlateKind _kind;
  QString _band;
};

// The viewer's root widget. It exists to ask for a definite height, which a plain widget would
// instead derive from its layout.
class ViewerSheet final : public QWidget {
 public:
  explicit ViewerSheet(int height) : _height(height) {}
  // Asked for, not required: where the sheet has less room it shrinks instead of scrolling.
  [[nodiscard]] QSize sizeHint() const override { return {560, _height}; }
  // By default a widget passes this question on to its layout, whose children may want a height
  // that depends on their width. Answering no leaves `sizeHint()` as the height asked for.
  [[nodiscard]] bool hasHeightForWidth() const override { return false; }

 private:
  int _height;
};

QString vehicleLocalPath(const QString& path) {
  return path.startsWith(QLatin1String("file://")) ? QUrl(path).toLocalFile() : path;
}

// Gives a null image when the file is missing or cannot be decoded, so callers that care have to
// test for it.
QImage vehicleLocalImage(const QString& path) {
  QImageReader reader(vehicleLocalPath(path));
  // Counts megabytes of decoded pixels, not file size. A small file that unpacks to more than this
  // fails to read.
  reader.setAllocationLimit(256);
  // Applies the orientation stored in the picture, so a photo taken with the camera turned appears
  // upright.
  reader.setAutoTransform(true);
  return reader.read();
}

// Tells a file on this machine from a server address by its start alone; it does not look whether
// the file exists.
bool vehicleIsLocal(const QString& photo) {
  return photo.startsWith(QLatin1Char('/')) || photo.startsWith(QLatin1String("file://"));
}

}  // namespace

// Makes the text input for the current region and puts it into the matching plate picture. It runs
// at each rebuild of the plate block, so a new region brings its own hint, length limit and
// colours.
QWidget* AddVehicleModal::_buildModernLicensePlateVisual() {
  const QString code = _state._euCountryCode;
  const PlateKind kind = plateKindOf(code);
  QuillonTextFieldOptions options;
  // The United States has a translated example; the hints for other codes come from the catalogue,
  // by code.
  options.hint =
      kind == PlateKind::usa ? t().licensePlateExampleUs() : vehicles::euLicensePlateHint(code);
  options.maxLength = vehicles::plateMaxLength(code);
  options.counterText = QString();
  options.asFormField = true;
  // No background of its own, so the painted plate shows through the input.
  options.filled = false;
  options.textAlign = Qt::AlignCenter;
  options.textCapitalization = QuillonCapitalization::Characters;
  QuillonTextStyle style;
  // The `eu` picture leaves the input the most height, so its text is slightly larger than on the
  // others.
  style.pixelSize = kind == PlateKind::eu ? 21 : 19;
  style.weight = 900;
  style.letterSpacing = 2;
  style.color = kind == PlateKind::usa ? QColor(0x0D, 0x1B, 0x3E) : QColor(0x11, 0x11, 0x11);
  options.style = style;
  options.contentPadding = QMargins(2, 0, 2, 0);
  // Fetched here and copied into the validator, which then needs neither the wizard nor its
  // translations when it runs.
  const QString required = t().licensePlateRequired();
  options.validator = [required](const QString& text) -> std::optional<QString> {
    if (text.isEmpty()) return required;
    return std::nullopt;
  };
  options.initialValue = _state._licensePlateController;
  // Stores each keystroke but does not rebuild: that would replace the very field being typed in
  // and lose its focus and caret.
  options.onChanged = [this](const QString& text) { _state._licensePlateController = text; };
  auto* input = new QuillonTextField(options);
  input->setText(_state._licensePlateController);
  input->setObjectName(QStringLiteral("wizard_plate"));
  // For the United States the band text is the chosen state, otherwise the region code. The `ru`,
  // `mx` and `ca` pictures receive the code but do not paint it.
  auto* plate = new PlatePicture(kind, kind == PlateKind::usa ? _state._usaState : code, input);
  plate->setObjectName(QStringLiteral("plate_picture_%1").arg(vehicles::regionKey(code)));
  return plate;
}

// Shows the code, a dash and the country's name. Where the catalogue has no name, the code stands
// in for it on the right as well.
QWidget* AddVehicleModal::_buildEUCountrySelector() {
  const QString name = vehicles::euCountryName(_state._euCountryCode);
  auto* tile = QuillonListTile::navigation(QuillonIcon{QuillonGlyph::Globe, 20, {}, {}},
                                           _state._euCountryCode + QStringLiteral(" — ") +
                                               (name.isEmpty() ? _state._euCountryCode : name),
                                           [this] { _showEUCountrySelector(); });
  tile->setObjectName(QStringLiteral("wizard_country_row"));
  return tile;
}

QWidget* AddVehicleModal::_buildUSAStateSelector() {
  auto* tile = QuillonListTile::navigation(
      QuillonIcon{QuillonGlyph::Pin, 20, {}, {}},
      t().stateLabel() + QStringLiteral(": ") + _state._usaState, [this] { _showStateSelector(); });
  tile->setObjectName(QStringLiteral("wizard_state_row"));
  return tile;
}

// Stacks the region chips, the plate, the two photo tiles and, where it applies, a row to pick the
// state or country. The chosen code steers all parts except the photos.
QWidget* AddVehicleModal::_buildModernLicensePlateField() {
  const bool light = _isLightMode;
  auto* column = ui::column(14);
  // The chips go on in a second row instead of running out of the narrow sheet.
  auto* chips = new ui::WrapRow(8);
  // Chips are compared by region key and not by country code, because countries share a region:
  // the tapped chip and `_euCountryCode` need not be the same text.
  const QString key = vehicles::regionKey(_state._euCountryCode);
  // On the first build there is no earlier region, so the current one is taken for both sides and
  // no chip animates.
  const QString shownKey = _shownRegionKey.isEmpty() ? key : _shownRegionKey;
  // Stored once the previous key has been copied; the next build eases from it.
  _shownRegionKey = key;
  for (const vehicles::RegionChip& chip : vehicles::regionChips()) {
    const bool on = chip.code == key;
    auto* pill = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.06), 999, std::nullopt, 1,
                                              QMargins(12, 6, 12, 6)});
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* label = new ui::Text(chip.flag + QLatin1Char(' ') + chip.label, 14, 600,
                               ui::foreground(light));
    label->setObjectName(QStringLiteral("region_chip_text"));
    pill->column()->addWidget(label);
    const QColor offFill = ui::tint(light, 0.06);
    const QColor onFill = ui::foreground(light);
    // After a change from one region to another, the old chip eases from on to off and the new one
    // from off to on. The rest have equal start and end and stay still.
    vehicles::blendLook(pill, chip.code == shownKey, on, vehicles::regionChipMotion(),
                        [pill, label, offFill, onFill, light](double level) {
                          pill->setFill(lerpColor(offFill, onFill, level));
                          label->setColor(
                              lerpColor(ui::foreground(light), ui::foreground(!light), level));
                        });
    QuillonTapOptions tap;
    // The code is copied into the handler, as the loop's `chip` is gone by the time of a tap.
    tap.onTap = [this, code = chip.code] {
      QuillonHaptics::selectionClick();
      // Decides from the tapped chip and the current code which code comes next and whether the
      // typed plate still applies. Both results go into the state before the rebuild, so the new
      // plate is drawn with the right text, hint and limit.
      const vehicles::ChipTap result = vehicles::chipTap(code, _state._euCountryCode);
      if (result.clearPlate) _state._licensePlateController.clear();
      _state._euCountryCode = result.euCountryCode;
      // This replaces the chip whose tap is being handled. It works because `rebuild()` delays
      // deleting the old content.
      rebuild();
    };
    auto* wrapper = new QuillonTap(pill, tap);
    wrapper->setObjectName(QStringLiteral("region_chip_%1").arg(chip.code));
    chips->addWidget(wrapper);
  }
  column->addWidget(chips);
  column->addWidget(_buildModernLicensePlateVisual(), 0, Qt::AlignHCenter);
  // Side by side where both fit with their whole titles, else one under the other.
  auto* photos = new ui::WrapRow(12, nullptr, true);
  // The handler drops the task; the capture carries on by itself and rebuilds the page when it has
  // a picture.
  photos->addWidget(_buildPhotoButton(
      t().front(), [this] { (void)_takeLicensePlatePhoto(QStringLiteral("front")); },
      _state._frontLicensePlatePhoto, t().frontPlate(), QStringLiteral("wizard_front_photo")));
  photos->addWidget(_buildPhotoButton(
      t().rear(), [this] { (void)_takeLicensePlatePhoto(QStringLiteral("rear")); },
      _state._rearLicensePlatePhoto, t().rearPlate(), QStringLiteral("wizard_rear_photo")));
  column->addWidget(photos);
  // The United States gets the state row, a code with a catalogue name gets the country row, and
  // any other code gets neither.
  if (_state._euCountryCode == QLatin1String("USA")) {
    column->addWidget(_buildUSAStateSelector());
  } else if (!vehicles::euCountryName(_state._euCountryCode).isEmpty()) {
    column->addWidget(_buildEUCountrySelector());
  }
  return ui::box(column);
}

// Prefers the local file, so a fresh photo shows without waiting for the server. The address is
// used only when there is no usable local path; a local file that cannot be decoded shows the
// cross and does not fall back to the address.
QWidget* AddVehicleModal::picturePreview(const std::optional<QString>& localFile,
                                         const std::optional<QString>& address, int height) {
  const bool light = _isLightMode;
  QWidget* picture = nullptr;
  if (localFile && !localFile->isEmpty() && vehicleIsLocal(*localFile)) {
    // Decoded here just to learn whether the file is a readable picture. The view below gets the
    // file's bytes, not this image.
    const QImage image = vehicleLocalImage(*localFile);
    if (!image.isNull()) {
      auto* view = new NetworkImageView(NetworkImageOptions{.cornerRadius = 20});
      QByteArray bytes;
      QFile file(vehicleLocalPath(*localFile));
      // read(n) sets aside n bytes before it reads: ask for no more than the file holds.
      if (file.open(QIODevice::ReadOnly)) bytes = file.read(std::min(file.size(), kPreviewMaxBytes));
      view->setImageBytes(bytes);
      picture = view;
    }
  } else if (address && !address->isEmpty()) {
    auto* view = new NetworkImageView(NetworkImageOptions{.cornerRadius = 20});
    // Shown by the view when the picture cannot be loaded, the same cross as for a missing or
    // unreadable local one.
    view->setFallback(new ui::Glyph(
        ui::GlyphStyle{QuillonGlyph::CloseCircleFilled, QColor(0xE5, 0x39, 0x35), 40}));
    view->setUrl(ApiConfig::getImageUrl(*address));
    picture = view;
  }
  // Reached when neither source is given or the local file could not be decoded, so the tile keeps
  // its place in the layout.
  if (!picture) {
    picture = new ui::Glyph(
        ui::GlyphStyle{QuillonGlyph::CloseCircleFilled, QColor(0xE5, 0x39, 0x35), 40});
  }
  picture->setFixedHeight(height);
  picture->setObjectName(QStringLiteral("picture_preview"));
  QuillonTapOptions tap;
  // Holds copies of both values, so the viewer opens the picture this tile shows even if the state
  // has changed since.
  tap.onTap = [this, localFile, address] { _showFullScreenImage(localFile, address); };
  (void)light;
  return new QuillonTap(picture, tap);
}

// One row for both kinds of capture; `document` only selects the glyph shown before a picture is
// taken. The subtitle is made by the caller, which sets its text and object name, and the row's
// layout takes it over.
QWidget* AddVehicleModal::captureRow(bool taken, bool document, const QString& title,
                                     QLabel* subtitle, std::function<void()> onTap,
                                     const QString& name) {
  const QuillonGlyph idleGlyph = document ? QuillonGlyph::Document : QuillonGlyph::Plus;
  const bool light = _isLightMode;
  const QColor green(0x00, 0xC8, 0x53);
  auto* row = ui::row(12);
  row->setContentsMargins(12, 12, 12, 12);
  // The glyph's shape switches to the check mark at once; only colours are eased further down.
  auto* icon = new ui::Glyph(
      ui::GlyphStyle{taken ? QuillonGlyph::CheckCircleFilled : idleGlyph,
                     taken ? green : ui::foreground(light), 22, ui::tint(light, 0.06), 44, 12});
  row->addWidget(icon);
  auto* texts = ui::column(2);
  auto* heading = new ui::Text(title, 16, 600, ui::foreground(light));
  heading->setWordWrap(true);
  texts->addWidget(heading);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  row->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, ui::tint(light, 0.4), 16}));
  ui::PanelStyle style;
  style.radius = 16;
  style.padding = {};
  auto* panel = new ui::Panel(style);
  panel->column()->addLayout(row);
  // The row is built anew on every change, so its colours ease from the look shown before.
  const bool wasTaken = _shownCaptured.value(name, taken);
  // Has to follow the lookup above. Written first, old and new would be equal and the change would
  // never animate. For a row not seen before, the lookup returns `taken` itself, so it appears in
  // its final look.
  _shownCaptured.insert(name, taken);
  const QColor idleFill = ui::tint(light, 0.03);
  const QColor idleTile = ui::tint(light, 0.06);
  const QColor idleIcon = ui::foreground(light);
  vehicles::blendLook(panel, wasTaken, taken, vehicles::captureRowMotion(),
                      [panel, icon, green, idleFill, idleTile, idleIcon](double on) {
                        // Panel, icon tile and icon share one level from 0 to 1 and so change
                        // together. At 1 the panel is green at 8 % and the tile behind the icon
                        // green at 15 %.
                        panel->setFill(lerpColor(idleFill, ui::withAlpha(green, 0.08), on));
                        // The current style is copied, two colours are changed and it is set back,
                        // which keeps the glyph, its size and the corner radius.
                        ui::GlyphStyle look = icon->style();
                        look.tile = lerpColor(idleTile, ui::withAlpha(green, 0.15), on);
                        look.color = lerpColor(idleIcon, green, on);
                        icon->setStyle(look);
                      });
  QuillonTapOptions tap;
  tap.onTap = std::move(onTap);
  auto* wrapper = new QuillonTap(panel, tap);
  wrapper->setObjectName(name);
  return wrapper;
}

// A capture row with the picture below it once there is one. The same tap handler serves the first
// photo and each retake; only the subtitle changes.
QWidget* AddVehicleModal::_buildPhotoButton(const QString& title, std::function<void()> onTap,
                                            const std::optional<QString>& photo,
                                            const QString& subtitle, const QString& name) {
  const bool light = _isLightMode;
  // An empty string counts as no photo, just like an unset value.
  const bool taken = photo && !photo->isEmpty();
  auto* column = ui::column(12);
  auto* sub = new ui::Text(taken ? t().retake() : subtitle, 13, 400, ui::tint(light, 0.6));
  // Half a narrow sheet is too short for "Front Plate" on one line: it wraps.
  sub->setWordWrap(true);
  sub->setObjectName(QStringLiteral("photo_subtitle"));
  column->addWidget(captureRow(taken, false, title, sub, std::move(onTap), name));
  if (taken) {
    // One field holds either form, while the preview wants them apart: a path such as "/tmp/a.jpg"
    // goes in as the local file with no address, an http address goes in the other way round.
    const bool local = vehicleIsLocal(*photo);
    column->addWidget(
        picturePreview(local ? photo : std::nullopt, local ? std::nullopt : photo, 200));
  }
  // Beside a tile with its picture, a tile without one keeps its own height.
  column->addStretch(1);
  return ui::box(column);
}

// Works like the photo tile, but file and address are separate values here. A document known only
// by its address shows from the server; after a capture the local file is preferred, even once its
// upload has finished.
QWidget* AddVehicleModal::_buildDocumentCapture(const std::optional<QString>& file,
                                                const std::optional<QString>& address,
                                                std::function<void()> onTap,
                                                const QString& subtitle, const QString& title,
                                                const QString& name) {
  const bool light = _isLightMode;
  const bool captured = file.has_value() || (address && !address->isEmpty());
  auto* column = ui::column(12);
  auto* sub =
      new ui::Text(captured ? t().tapToRetakePhoto() : subtitle, 13, 400, ui::tint(light, 0.6));
  sub->setWordWrap(true);
  sub->setObjectName(QStringLiteral("document_subtitle"));
  column->addWidget(
      captureRow(captured, true, title, sub, std::move(onTap), name));
  if (captured) {
    column->addWidget(picturePreview(file, address, 120));
    // Only a label laid out under the preview; the tap that enlarges the picture belongs to the
    // preview itself.
    auto* hint = ui::pill(t().tapToEnlarge(), Qt::white, QColor(0, 0, 0, 160), 12, 600,
                          QuillonGlyph::Search);
    column->addWidget(hint, 0, Qt::AlignRight);
  }
  return ui::box(column);
}

// Opens one picture on a black sheet with zoom and a close button. Both arguments are taken by
// value, since the tile that supplied them may be replaced while the viewer is open.
void AddVehicleModal::_showFullScreenImage(std::optional<QString> localFile,
                                           std::optional<QString> address) {
  const QWidget* top = window();
  // The sheet takes the height its content asks for: 90 % of the window.
  auto* sheet = new ViewerSheet(int((top ? top->height() : 900) * 0.9));
  sheet->setObjectName(QStringLiteral("vehicle_image_viewer"));
  // Filling and the black palette belong together: without the fill, the widget would not paint
  // the palette's window colour.
  sheet->setAutoFillBackground(true);
  QPalette palette = sheet->palette();
  palette.setColor(QPalette::Window, Qt::black);
  sheet->setPalette(palette);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 40, 20, 40);
  QuillonIconButtonOptions round;
  round.backgroundColor = QColor(0, 0, 0, 128);
  round.foregroundColor = Qt::white;
  auto* close = QuillonButton::icon(
      {QuillonGlyph::Close},
      [sheet] {
        // Looked up at the press and not when the button is made, because the sheet is placed in
        // its bottom sheet only at the end of this method.
        if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(sheet))
          scope->closeSheet();
      },
      round);
  close->setObjectName(QStringLiteral("viewer_close"));
  column->addWidget(close, 0, Qt::AlignRight);
  // Scale from 0.5 to 4 times, as the hint below promises.
  const auto zoomView = [](QImage image) {
    auto* zoom =
        new QuillonZoomView(std::move(image), QuillonZoomStyle{.minScale = 0.5, .maxScale = 4.0});
    zoom->setObjectName(QStringLiteral("viewer_picture"));
    return zoom;
  };
  if (localFile && !localFile->isEmpty()) {
    // A local file is read in full before the sheet opens, so it needs neither a spinner nor the
    // hidden zoom view used for addresses.
    column->addWidget(zoomView(vehicleLocalImage(*localFile)), 1);
  } else if (address && !address->isEmpty()) {
    // Starts empty and hidden. It shares the column with the network view, and only one of the two
    // is visible at a time, so each gets the whole space.
    auto* zoom = zoomView(QImage());
    // The network view shows the spinner and the failure; the loaded picture moves into the
    // zoom view.
    auto* view = new NetworkImageView(NetworkImageOptions{.cover = false});
    view->setObjectName(QStringLiteral("viewer_network_picture"));
    auto* failed = ui::column(10);
    failed->addStretch(1);
    failed->addWidget(
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::CloseCircleFilled, Qt::white, 48}), 0,
        Qt::AlignHCenter);
    auto* failedText = new ui::Text(t().failedToLoadImage(), 15, 500, Qt::white);
    failedText->setAlignment(Qt::AlignCenter);
    failed->addWidget(failedText);
    failed->addStretch(1);
    view->setFallback(ui::box(failed));
    zoom->hide();
    // With `zoom` as the context object, the connection ends when the zoom view is destroyed, and
    // the handler cannot reach it afterwards.
    QObject::connect(view, &NetworkImageView::stateChanged, zoom,
                     [view, zoom](NetworkImageView::State state) {
                       // While loading and after a failure the network view stays in front, with
                       // its spinner or the fallback built above.
                       if (state != NetworkImageView::State::Loaded) return;
                       zoom->setImage(view->image());
                       view->hide();
                       zoom->show();
                     });
    // Set after the fallback and the connection are in place, so that a picture that is ready at
    // once still reaches the zoom view.
    view->setUrl(ApiConfig::getImageUrl(*address));
    column->addWidget(view, 1);
    column->addWidget(zoom, 1);
  } else {
    // With nothing to show, the stretch still keeps the hint at the lower edge.
    column->addStretch(1);
  }
  auto* hint = new ui::Text(t().pinchToZoomDragToMove(), 13, 500, Qt::white);
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);
  QuillonSheetOptions options;
  options.backgroundColor = Qt::black;
  (void)QuillonBottomSheet::show(sheet, this, options);
}

// --- Captures --------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AddVehicleModal::_uploadDocumentToServer(QString path,
                                                                             QString documentType) {
  // Read before the wait. After it the coroutine uses only its own locals and no member, so it can
  // finish even when the wizard is gone; its callers then check their own guard. The account
  // pointer may be null here.
  const QString user = vehicles::uploadUserName(_accountData.get(), t().unknown());
  std::optional<QString> url =
      co_await vehicles::uploadDocumentToServer(std::move(path), std::move(documentType), user);
  co_return url;
}

namespace {

// Reduces a pick to a path or nothing. A failure is logged, a dismissed picker is not, and callers
// treat both alike. It is a free function and so does not depend on the wizard surviving the wait.
QCoro::Task<std::optional<QString>> vehiclePick(ImageSource source) {
  ImagePickOptions options;
  options.quality = kVehiclePickQuality;
  const ImagePickResult result = co_await ImagePicker::pickImage(source, options);
  if (result.failed()) {
    // No camera on this machine: the capture ends unchanged.
    consoleLine(QStringLiteral("❌ Image pick failed: ") + result.error);
    co_return std::nullopt;
  }
  if (!result.picked()) co_return std::nullopt;
  co_return result.path;
}

}  // namespace

// Goes straight to the camera, shows the photo at once from its local file and uploads it
// afterwards. `side` is taken by value because it is needed after both waits.
QCoro::Task<void> AddVehicleModal::_takeLicensePlatePhoto(QString side) {
  QPointer self(this);
  const std::optional<QString> path = co_await vehiclePick(ImageSource::camera);
  // Tested in this order: without the wizard there is no state to write to, and without a path the
  // earlier photo stays as it was.
  if (!self || !path) co_return;
  const bool front = side == QLatin1String("front");
  (front ? _state._frontLicensePlatePhoto : _state._rearLicensePlatePhoto) = *path;
  // Runs before the upload, so the driver sees the photo and a green row while the server is still
  // working.
  rebuild();
  QuillonHaptics::mediumImpact();
  TopNotification::info(
      this, QStringLiteral("Uploading ") + side + QStringLiteral(" license plate photo..."));
  const std::optional<QString> url =
      co_await _uploadDocumentToServer(*path, QStringLiteral("license_plate_") + side);
  if (!self) co_return;
  // The local path stays in the field, so the photo remains visible and `_validateAndSave()` tries
  // the upload again.
  if (!url) {
    TopNotification::info(this, t().photoSavedLocallyServerUnavailable());
    co_return;
  }
  // Fetched anew after the wait. If photo A is uploading and the driver takes photo B, the field
  // holds B's path when A's address arrives; it differs from A's path, so A's address is dropped.
  std::optional<QString>& field =
      front ? _state._frontLicensePlatePhoto : _state._rearLicensePlatePhoto;
  // A newer photo taken meanwhile stands.
  if (field != path) co_return;
  // The address takes the path's place in the same field. A value that starts with "http" is not
  // uploaded again at the save.
  field = url;
  rebuild();
  TopNotification::success(this, (front ? t().front() : t().rear()) + QLatin1Char(' ') +
                                     t().licensePlatePhotoUploadedSuccessfully());
  consoleLine(QStringLiteral("📸 License plate photo uploaded: ") + *url);
}

// Shows a small sheet with three choices, waits for it to close and then opens the chosen source.
// It returns the picked path and writes nothing to the state; that is left to the caller.
QCoro::Task<std::optional<QString>> AddVehicleModal::_pickImageMobile() {
  QPointer self(this);
  const bool light = _isLightMode;
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("image_source_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);
  column->addWidget(
      ui::wrapped(new ui::Text(t().selectImageSource(), 20, 700, ui::foreground(light))));
  // `value` travels through `closeSheet()` and becomes the result of the wait below. The tile
  // lives inside the sheet, so the captured pointer is valid whenever the tile can be tapped.
  const auto choice = [sheet](QuillonGlyph glyph, const QString& text, Json value,
                              const QString& name) {
    auto* tile = QuillonListTile::navigation(QuillonIcon{glyph, 22, {}, {}}, text, [sheet, value] {
      if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(sheet)) {
        scope->closeSheet(value);
      }
    });
    tile->setObjectName(name);
    return tile;
  };
  column->addWidget(
      choice(QuillonGlyph::Plus, t().camera(), "camera", QStringLiteral("source_camera")));
  column->addWidget(
      choice(QuillonGlyph::Grid, t().gallery(), "gallery", QStringLiteral("source_gallery")));
  // Cancel closes the sheet with a null value, which fails the string test below.
  column->addWidget(choice(QuillonGlyph::CloseCircleFilled, t().cancel(), Json(),
                           QStringLiteral("source_cancel")));
  const Json source = co_await QuillonBottomSheet::show(sheet, this);
  // Anything but a string means no source was chosen. The guard comes first, because the wizard
  // may have closed together with this sheet.
  if (!self || !source.is_string()) co_return std::nullopt;
  // "camera" opens the camera; the only other string the tiles send is "gallery".
  const std::optional<QString> path =
      co_await vehiclePick(source == Json("camera") ? ImageSource::camera : ImageSource::gallery);
  co_return path;
}

// Follows the same order as the plate photo: pick, show locally, upload, then store the address.
// This picture may come from the gallery as well, since a registration may already have been
// photographed.
QCoro::Task<void> AddVehicleModal::_captureVehicleRegistration() {
  QPointer self(this);
  const std::optional<QString> path = co_await _pickImageMobile();
  if (!self || !path) co_return;
  _state._vehicleRegistrationImage = *path;
  rebuild();
  TopNotification::info(this, t().uploadingVehicleRegistration());
  const std::optional<QString> url =
      co_await _uploadDocumentToServer(*path, QStringLiteral("vehicle_registration"));
  if (!self) co_return;
  // The file stays in the state, and the save uploads it again as long as there is no address.
  if (!url) {
    TopNotification::info(this, t().photoSavedLocallyServerUnavailable());
    co_return;
  }
  // A newer picture taken meanwhile stands, as for the plate photos.
  if (_state._vehicleRegistrationImage != *path) co_return;
  // The address has its own field, so the local path is kept and the preview goes on showing the
  // file after this rebuild.
  _state._vehicleRegistrationImageUrl = url;
  rebuild();
  TopNotification::success(this, t().vehicleRegUploadedSuccess());
  consoleLine(QStringLiteral("✅ Vehicle registration uploaded: ") + *url);
}

// Opens the camera directly, without the sheet that offers the gallery; the remaining steps match
// the registration capture.
QCoro::Task<void> AddVehicleModal::_captureInsuranceProof() {
  QPointer self(this);
  const std::optional<QString> path = co_await vehiclePick(ImageSource::camera);
  if (!self || !path) co_return;
  _state._insuranceProofImage = *path;
  rebuild();
  TopNotification::info(this, t().uploadingInsuranceProof());
  const std::optional<QString> url =
      co_await _uploadDocumentToServer(*path, QStringLiteral("insurance_proof"));
  if (!self) co_return;
  // No address is stored in this case. The picture stays on the tile, and the driver can go on and
  // leave the next try to the save.
  if (!url) {
    TopNotification::info(this, t().photoSavedLocallyServerUnavailable());
    co_return;
  }
  // A second capture during the upload changes the stored path, so the address that belongs to the
  // first picture is ignored.
  if (_state._insuranceProofImage != *path) co_return;
  _state._insuranceProofImageUrl = url;
  rebuild();
  TopNotification::success(this, t().insuranceProofUploadedSuccess());
  // Logged only here, after the result was tested, so reading the address is valid.
  consoleLine(QStringLiteral("✅ Insurance proof uploaded: ") + *url);
}

}  // namespace tellumo::app
