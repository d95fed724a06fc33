/*
 * Builds one document page and keeps its tile and Continue button in step with the photo the page
 * holds. The constructor restores the photo and address from the record, builds the widgets, then
 * lets _refreshTile set their state from _capturedPhoto and _continueWaiting. A tap on the tile or
 * its button opens the camera sheet; a press on Continue goes through pressContinue, which may
 * wait for a running upload, writes the record and then calls _onNext. The tile's face paints its
 * text and icon itself, while "Take Photo" is a real widget laid over it, so both take their
 * measures from emptyTileMargin.
 */
#include "auth/pages/driver_registration/document_capture_page.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include <qcoro/qcorosignal.h>

#include "auth/pages/driver_registration/document_camera_sheet.h"
#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "shared/platform/camera/camera_controller.h"
#include "shared/platform/camera/camera_preview.h"
#include "shared/services/console_log.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace {

// Used both for the column's sum and for the real button's height; if the two differed, the button
// would no longer line up with the painted text.
constexpr double kTakePhotoHeight = 36;

// The empty tile's column (camera box, title, hint, "Take Photo") centred in the tile's
// height: its top, which is also the button's distance from the bottom.
double emptyTileMargin(const DocumentPageTraits& traits) {
  // The sum adds the box, the gap, 24 for the title, 20 for the hint, 12 of space and the button.
  // That makes 168 normally and 156 when compact, so a tile 220 high gets a margin of 26 or 32. A
  // tile lower than the column gets 0, never a negative margin.
  const double boxSide = traits.compactEmptyTile ? 56 : 64;
  const double titleGap = traits.compactEmptyTile ? 8 : 12;
  const double column = boxSide + titleGap + 24 + 20 + 12 + kTakePhotoHeight;
  return std::max(0.0, std::floor((traits.tileHeight - column) / 2));
}

// The photo tile's face: the empty "Take Photo" state, or the photo with its badge and bar.
class DocumentPhotoTile final : public IdentityPictureFace {
 public:
  DocumentPhotoTile(const DocumentCapturePage* page, QWidget* parent)
      : IdentityPictureFace(parent), _page(page) {}

 protected:
  // Paints the empty state and returns early, or goes on to the photo, badge and bar. A photo
  // whose image could not be had still gets the badge and the bar, so the user sees that one was
  // taken and can retake it.
  void paintFace(QPainter& p, bool light, const QColor& ink) override {
    // The half pixel inset puts the centre of the one pixel border line on pixel centres, which
    // keeps it sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 20, 20);
    p.fillPath(rounded, light ? QColor(Qt::white) : QColor(Qt::black));
    QColor border = ink;
    border.setAlphaF(0.1);
    p.setPen(QPen(border, 1));
    p.drawPath(rounded);
    const DocumentPageTraits& traits = _page->traits();
    if (!hasPicture()) {
      const bool compact = traits.compactEmptyTile;
      const double boxSide = compact ? 56 : 64;
      const double top = emptyTileMargin(traits);
      QRectF iconBox((width() - boxSide) / 2, top, boxSide, boxSide);
      QColor fill = ink;
      fill.setAlphaF(0.06);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(iconBox, 16, 16);
      QColor glyph = ink;
      glyph.setAlphaF(0.7);
      paintQuillonGlyph(p, QuillonGlyph::Camera, iconBox.adjusted(18, 18, -18, -18), glyph);
      QFont title = font();
      title.setPixelSize(16);
      title.setWeight(QFont::Bold);
      p.setFont(title);
      p.setPen(ink);
      // The gap, and the 24 added for the hint below, must match the sum in emptyTileMargin, or
      // the text runs into the button or drifts away from it.
      const double titleTop = iconBox.bottom() + (compact ? 8 : 12);
      p.drawText(QRectF(12, titleTop, width() - 24, 22), Qt::AlignCenter | Qt::TextSingleLine,
                 _page->t(traits.tileTitle));
      QFont hint = font();
      hint.setPixelSize(14);
      p.setFont(hint);
      QColor hintColor = ink;
      hintColor.setAlphaF(0.6);
      p.setPen(hintColor);
      // The hint is a single line: a longer translation ends in an ellipsis at the same width it
      // is drawn in, 16 in from either side.
      const QString text =
          QFontMetrics(hint).elidedText(_page->t(traits.tileHint), Qt::ElideRight, width() - 32);
      p.drawText(QRectF(16, titleTop + 24, width() - 32, 20), Qt::AlignCenter, text);
      return;
    }
    // The clip cuts the photo to the rounded corners; restore() lifts it again before the badge
    // and the bar are drawn.
    p.save();
    p.setClipPath(rounded);
    if (!picture().isNull()) {
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(CameraPreview::coverRect(picture().size(), box), picture());
    }
    p.restore();
    // Badge: a green disc with a white check, 12 in from the top right corner.
    const QRectF badge(width() - 12 - 32, 12, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(driver_colors::green);
    p.drawEllipse(badge);
    paintQuillonGlyph(p, QuillonGlyph::Check, badge.adjusted(7, 7, -7, -7), Qt::white, 2.6);
    const QRectF bar(12, height() - 12 - 40, width() - 24, 40);
    p.setBrush(QColor(0, 0, 0, int(0.7 * 255)));
    p.drawRoundedRect(bar, 12, 12);
    QFont label = font();
    label.setPixelSize(14);
    label.setWeight(QFont::DemiBold);
    p.setFont(label);
    p.setPen(Qt::white);
    p.drawText(bar, Qt::AlignCenter, _page->t("tapToRetakePhoto", "Tap to retake photo"));
  }

 private:
  const DocumentCapturePage* _page;
};

}  // namespace

// The order matters: _refreshTile reads the photo that _loadInitialData restores and uses the tile
// and buttons that _build creates.
DocumentCapturePage::DocumentCapturePage(int step, DriverRecord initialData,
                                         std::function<void()> onNext, std::function<void()> onBack,
                                         QWidget* parent)
    : IdentityCapturePage(std::move(initialData), std::move(onNext), std::move(onBack), parent),
      _traits(documentPageTraits(step)) {
  _loadInitialData();
  _build();
  _refreshTile();
}

DocumentCapturePage::~DocumentCapturePage() {
  // The sheet may outlive the page for a moment; it must not call back into it.
  if (_sheet) _sheet->detachPage();
  releaseCamera();
}

QString DocumentCapturePage::t(const DocumentPageTraits::Text& text) const {
  return t(text.key, text.english);
}

// Empty texts leave the optionals unset, so the empty path that writeRecordKeys stores for "no
// photo" comes back as no photo and not as a photo with an empty name.
void DocumentCapturePage::_loadInitialData() {
  const QString path = driver_record::text(*_record, _traits.pathKey);
  const QString url = driver_record::text(*_record, _traits.urlKey);
  // A path whose file is gone is still the captured photo (the tile then has no picture).
  if (!path.isEmpty()) _capturedPhoto = path;
  if (!url.isEmpty()) _uploadedImageUrl = url;
}

QWidget* DocumentCapturePage::_buildHeader() {
  auto* header = new QWidget();
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new DriverIconTile(_traits.glyph, 80, header, std::nullopt, std::nullopt, 20),
                    0, Qt::AlignHCenter);
  column->addSpacing(20);
  DriverLabel* title = driverLabel(t(_traits.headerTitle), 32, 700, 1.0, header);
  title->setObjectName(QStringLiteral("step_title"));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addSpacing(8);
  // For step 3 with the English texts this gives "Step 3 of 10 - " followed by the step's label.
  const QString stepLine = t("stepXofY", "Step") + QStringLiteral(" %1 ").arg(_traits.step) +
                           t("ofLabel", "of") + QStringLiteral(" 10 - ") + t(_traits.stepLabel);
  DriverLabel* subtitle = driverLabel(stepLine, 16, 400, 0.5, header);
  subtitle->setObjectName(QStringLiteral("step_subtitle"));
  subtitle->setAlignment(Qt::AlignCenter);
  column->addWidget(subtitle);
  return header;
}

QWidget* DocumentCapturePage::_buildPhotoCapture() {
  auto* face = new DocumentPhotoTile(this, nullptr);
  face->setObjectName(QStringLiteral("photo_tile_face"));
  auto* layout = new QVBoxLayout(face);
  // The stretch pushes the button down and this bottom margin stops it where the painted column
  // ends, since the top and bottom margins are equal.
  layout->setContentsMargins(0, 0, 0, int(emptyTileMargin(_traits)));
  layout->addStretch(1);
  QuillonButtonOptions take;
  take.label = t("takePhoto", "Take Photo");
  take.onPressed = [this] { _pickImage(); };
  take.leadingIcon = {.glyph = QuillonGlyph::Camera};
  take.height = kTakePhotoHeight;
  _takePhoto = new QuillonButton(take, face);
  _takePhoto->setObjectName(QStringLiteral("take_photo_button"));
  layout->addWidget(_takePhoto, 0, Qt::AlignHCenter);
  _tileFace = face;
  QuillonTapOptions options;
  // Tile and button share one action. Should both report the same tap, the second call finds
  // _sheet set in _showCameraBottomSheet and returns.
  options.onTap = [this] { _pickImage(); };
  options.borderRadius = 20;
  _tile = new QuillonTap(face, options);
  _tile->setObjectName(QStringLiteral("photo_tile"));
  _tile->setFixedHeight(_traits.tileHeight);
  return _tile;
}

void DocumentCapturePage::_build() {
  auto* frame = DriverPageFrame::filling(this);
  QWidget* body = frame->body();
  _content = body;
  fadeInBody(body);
  QVBoxLayout* column = frame->column();
  column->addSpacing(12);
  column->addWidget(_buildHeader());
  column->addSpacing(36);
  column->addWidget(driverSectionTitle(t(_traits.sectionTitle), body));
  column->addSpacing(14);
  column->addWidget(_buildPhotoCapture());
  column->addStretch(1);
  // The stretch above can shrink to nothing on a low window; this spacing still keeps the tile and
  // the buttons 36 apart.
  column->addSpacing(36);
  _back = driverBackButton([this] { _onBack(); }, nullptr, 52);
  _continue = driverPrimaryButton(t("uploadRequired", "Upload Required"), QuillonGlyph::ArrowRight,
                                  nullptr, body);
  _continue->setObjectName(QStringLiteral("continue_button"));
  column->addLayout(driverButtonRow(_back, _continue));
  _fadeController->start();
}

// Must run after each change of _capturedPhoto or _continueWaiting that the user should see, as
// nothing here watches them. The cast holds because _buildPhotoCapture sets _tileFace to a
// DocumentPhotoTile.
void DocumentCapturePage::_refreshTile() {
  static_cast<DocumentPhotoTile*>(_tileFace)->setPicture(_capturedPhoto);
  _takePhoto->setVisible(!_capturedPhoto);
  QuillonButtonOptions options = _continue->options();
  if (_capturedPhoto) {
    options.label = t(_traits.continueLabel);
    options.leadingIcon = {.glyph = QuillonGlyph::ArrowRight};
    // The dropped task still runs to its end: a QCoro task starts when called and does not need
    // its handle to go on.
    options.onPressed = [this] { (void)pressContinue(); };
  } else {
    options.label = t("uploadRequired", "Upload Required");
    options.leadingIcon = {};
    options.onPressed = nullptr;
  }
  options.isLoading = _continueWaiting;
  _continue->setOptions(std::move(options));
}

void DocumentCapturePage::_pickImage() {
  consoleLine(QStringLiteral("📷 Opening the camera for ") +
              QString::fromLatin1(_traits.documentKind));
  (void)_showCameraBottomSheet();
}

// Both keys are written on every call. Without an address the key becomes null, so an address that
// was in the record before cannot stay beside a different photo.
void DocumentCapturePage::writeRecordKeys() {
  if (_traits.writesDocumentType) driver_record::setText(*_record, "documentType", "id");
  driver_record::setText(*_record, _traits.pathKey, _capturedPhoto.value_or(QString()));
  if (_uploadedImageUrl) {
    driver_record::setText(*_record, _traits.urlKey, *_uploadedImageUrl);
  } else {
    driver_record::setNull(*_record, _traits.urlKey);
  }
}

// With no upload running this moves on at once, even without an address. With one running it
// suspends until uploadFinished, and a second press meanwhile is ignored through _continueWaiting.
QCoro::Task<void> DocumentCapturePage::pressContinue() {
  if (!_capturedPhoto || _continueWaiting) co_return;
  QPointer<DocumentCapturePage> self(this);
  if (isUploading()) {
    // The photo's address is still on its way: the button waits with it.
    _continueWaiting = true;
    _refreshTile();
    auto finished = qCoro(this, &DocumentCapturePage::uploadFinished);
    const bool succeeded = co_await finished;
    // The page can be deleted while it waits, for example after Back, so no member may be touched
    // before this check.
    if (!self) co_return;
    _continueWaiting = false;
    _refreshTile();
    // After a failed upload the page stays, and the refresh above has already taken the button out
    // of its loading state.
    if (!succeeded) co_return;
  }
  // The record comes first, because _onNext hands control away from this page and may start its
  // removal.
  writeRecordKeys();
  _onNext();
}

DocumentCameraSheet* DocumentCapturePage::sheet() const { return _sheet; }

}  // namespace tellumo::app

#include "moc_document_capture_page.cpp"
