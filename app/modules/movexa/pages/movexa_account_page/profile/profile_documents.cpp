// The profile edit sheet's documents step: the identity and licence cards, their four photo
// slots, the source chooser, the picker and the uploads.
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_document_rules.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_modal.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/image_picker.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_transform_effect.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;
using profile_edit::DocumentSlot;

namespace {

// Fixed height of a slot, so empty and filled slots line up and a rebuild does not shift the card.
constexpr int kDocumentSlotHeight = 140;
const QColor kDocumentGreen(0x34, 0xC7, 0x59);
const QColor kDocumentWarning(0xFF, 0x95, 0x00);

// The pressable tile of a slot: it shrinks to 96 % while pressed and runs its action when the
// press ends on it. The kit tap gets no action of its own, so it adds no scale or haptic.
class AnimatedDocumentButton final : public QWidget {
 public:
  AnimatedDocumentButton(std::function<void()> onTap, QWidget* child) : _onTap(std::move(onTap)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The graphics effect scales only how the child is painted, so its layout size stays put and
    // neighbouring widgets do not move during a press. The child owns the effect once it is set.
    _effect = new QuillonTransformEffect(child);
    child->setGraphicsEffect(_effect);
    _scaleController = new QVariantAnimation(this);
    _scaleController->setDuration(100);
    _scaleController->setEasingCurve(QEasingCurve::OutCubic);
    _scaleController->setStartValue(1.0);
    _scaleController->setEndValue(0.96);
    // The pivot is worked out from the child's current size on every step, so the tile shrinks
    // about its centre even after a resize. A child of 200 by 140 is scaled about (100, 70).
    connect(_scaleController, &QVariantAnimation::valueChanged, this, [this, child](const QVariant& v) {
      _scale = v.toDouble();
      _effect->setTransform(QuillonTransformEffect::scaledAbout(
          _scale, QPointF(child->width() / 2.0, child->height() / 2.0)));
    });
    QuillonTapOptions options;
    options.gestures.onTapDown = [this](QPointF) { _handleTapDown(); };
    options.gestures.onTapUp = [this](QPointF) { _handleTapUp(); };
    options.gestures.onTapCancel = [this] { _handleTapCancel(); };
    auto* tap = new QuillonTap(child, std::move(options));
    tap->setCursor(Qt::PointingHandCursor);
    layout->addWidget(tap);
  }

  [[nodiscard]] double scale() const { return _scale; }

 private:
  // Changing the direction of a running animation turns it round from where it is, so a quick
  // release does not jump to 0.96 first. Once it has stopped, start() with Backward begins at the
  // end value and returns to 1.0.
  void run(QAbstractAnimation::Direction direction) {
    _scaleController->setDirection(direction);
    if (_scaleController->state() != QAbstractAnimation::Running) _scaleController->start();
  }
  void _handleTapDown() { run(QAbstractAnimation::Forward); }
  void _handleTapUp() {
    run(QAbstractAnimation::Backward);
    // The action comes last, so no member of this tile is used after a callback that may lead to
    // the tile being replaced.
    if (_onTap) _onTap();
  }
  void _handleTapCancel() { run(QAbstractAnimation::Backward); }

  std::function<void()> _onTap;
  QVariantAnimation* _scaleController;
  QuillonTransformEffect* _effect;
  double _scale = 1.0;
};

// The label along the bottom of a slot with a photo, white on a darkening gradient.
class DocumentCaption final : public QWidget {
 public:
  explicit DocumentCaption(const QString& label) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 14, 12, 8);
    auto* text = new ui::Text(label, 13, 600, Qt::white);
    text->setObjectName(QStringLiteral("document_caption"));
    line->addWidget(text);
  }

 protected:
  // The black runs from clear at the top to alpha 178 of 255, about 70 %, at the bottom, which
  // keeps white text readable on a bright photo.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 0, 178));
    painter.fillRect(rect(), gradient);
  }
};

// A slot's box: what it shows stacked over one another, laid out by hand.
class DocumentSlotBox final : public QWidget {
 public:
  // Takes the parts over as children; any of them may be null, as badge and caption are for an
  // empty slot. Later children are painted above earlier ones, so the order in this list puts the
  // badge on top and the ground at the back.
  DocumentSlotBox(QWidget* ground, QWidget* badge, QWidget* caption, QWidget* centre)
      : _ground(ground), _badge(badge), _caption(caption), _centre(centre) {
    setFixedHeight(kDocumentSlotHeight);
    for (QWidget* part : {ground, caption, centre, badge}) {
      if (part) part->setParent(this);
    }
  }

 protected:
  // With no layout, the parts get their geometry only here. In a box of 200 by 140, a badge hint
  // of 24 by 24 lands at x = 200 - 8 - 24 = 168, y = 8, and a caption hint 38 high starts at y =
  // 102. The centre part is cut to the box's size so that it cannot spill over.
  void resizeEvent(QResizeEvent*) override {
    if (_ground) _ground->setGeometry(rect());
    if (_centre) {
      const QSize hint = _centre->sizeHint().boundedTo(size());
      _centre->setGeometry(QRect(QPoint((width() - hint.width()) / 2,
                                        (height() - hint.height()) / 2),
                                 hint));
    }
    if (_caption) {
      const int h = _caption->sizeHint().height();
      _caption->setGeometry(0, height() - h, width(), h);
    }
    if (_badge) {
      const QSize hint = _badge->sizeHint();
      _badge->setGeometry(width() - 8 - hint.width(), 8, hint.width(), hint.height());
    }
  }

 private:
  QPointer<QWidget> _ground;
  QPointer<QWidget> _badge;
  QPointer<QWidget> _caption;
  QPointer<QWidget> _centre;
};

}  // namespace

QWidget* ProfileEditModal::_buildDocumentsStep() {
  auto* column = ui::column(20);
  column->setContentsMargins(0, 8, 0, 8);
  column->addWidget(_buildDocumentCard(t().governmentId(), t().uploadFrontAndBackOfId(),
                                       static_cast<int>(QuillonGlyph::PersonAdd),
                                       DocumentSlot::idFront, DocumentSlot::idBack));
  column->addWidget(_buildDocumentCard(t().driversLicense(), t().uploadFrontAndBackOfLicense(),
                                       static_cast<int>(QuillonGlyph::CreditCard),
                                       DocumentSlot::licenseFront, DocumentSlot::licenseBack));
  column->addStretch(1);
  // Set only after both cards are built, because _buildDocumentCard() and
  // _buildMinimalDocumentUpload() read it to decide on their entrance. Setting it earlier would
  // drop the first entrance; leaving it unset would replay it on every rebuild.
  _documentsEntered = true;
  return ui::box(column);
}

QWidget* ProfileEditModal::_buildDocumentCard(const QString& title, const QString& subtitle,
                                              int glyph, DocumentSlot first, DocumentSlot second) {
  const bool light = _isLightMode;
  const bool entering = !_documentsEntered;
  auto* card = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 20});
  // The card is named after its first slot alone, so both slots passed in have to be of the same
  // kind.
  card->setObjectName(profile_edit::isLicense(first) ? QStringLiteral("license_card")
                                                     : QStringLiteral("id_card"));
  auto* header = ui::row(12);
  // The glyph takes the opposite theme's foreground and sits on the current one, so it stays
  // legible in light and dark mode.
  auto* badge = new ui::Glyph(ui::GlyphStyle{static_cast<QuillonGlyph>(glyph),
                                             ui::foreground(!light), 20, ui::foreground(light), 44,
                                             22});
  header->addWidget(badge);
  auto* texts = ui::column(2);
  auto* heading = new ui::Text(title, 17, 700, ui::foreground(light));
  heading->setWordWrap(true);
  texts->addWidget(heading);
  auto* note = new ui::Text(subtitle, 13, 500, ui::tint(light, 0.5));
  note->setWordWrap(true);
  texts->addWidget(note);
  header->addLayout(texts, 1);
  card->column()->addLayout(header);
  card->column()->addSpacing(14);
  auto* slotRow = ui::row(12);
  // Equal stretch gives the front and back slots the same width. The position, 0 or 1, only
  // staggers their entrance.
  slotRow->addWidget(_buildMinimalDocumentUpload(0, first, t().front()), 1);
  slotRow->addWidget(_buildMinimalDocumentUpload(1, second, t().back()), 1);
  card->column()->addLayout(slotRow);
  if (entering) {
    accountsheet::playEntrance(card, {300, QEasingCurve::OutQuart, 1.0, 0.0, 15.0});
    accountsheet::playEntrance(badge, {450, QEasingCurve::OutBack, 0.0, 1.0});
  }
  return card;
}

QWidget* ProfileEditModal::_buildMinimalDocumentUpload(int position, DocumentSlot slot,
                                                       const QString& label) {
  const bool light = _isLightMode;
  const std::size_t i = index(slot);
  const std::optional<QString>& picked = _pickedPhotos[i];
  const std::optional<QString>& url = _fields.documentUrls[i];
  // A file picked in this sheet counts as a photo before any address exists, and an empty address
  // counts as none.
  const bool hasPhoto = picked.has_value() || (url && !url->isEmpty());

  QWidget* ground = nullptr;
  QWidget* badge = nullptr;
  QWidget* caption = nullptr;
  QWidget* centre = nullptr;
  if (hasPhoto) {
    NetworkImageOptions options;
    options.cornerRadius = 16;
    options.spinner = false;
    auto* image = new NetworkImageView(options);
    image->setObjectName(QStringLiteral("document_image"));
    auto* spinner = new TellumoLoadingIndicator(80);
    spinner->setObjectName(QStringLiteral("document_loading"));
    spinner->hide();
    image->setFallback(new ui::Glyph(
        ui::GlyphStyle{QuillonGlyph::Warning, kDocumentWarning, 32, ui::tint(light, 0.06), 0}));
    // The picked file wins over the stored address, so the new photo shows while its upload is
    // still running and also after it has failed. A file that cannot be opened hands empty bytes
    // to the image view.
    if (picked) {
      QFile file(*picked);
      image->setImageBytes(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    } else {
      const QString resolved = ApiConfig::getImageUrl(*url);
      // Connected before setUrl(), so a state change made during that call is not missed. The
      // spinner is the context object, so the connection ends with it. This connection is the only
      // thing that shows the spinner, so a local file never does.
      QObject::connect(image, &NetworkImageView::stateChanged, spinner,
                       [spinner, resolved](NetworkImageView::State state) {
                         spinner->setVisible(state == NetworkImageView::State::Loading);
                         if (state == NetworkImageView::State::Failed) {
                           consoleLine(QStringLiteral("❌ Error loading document image: ") +
                                       resolved + QStringLiteral(" cannot be shown"));
                         }
                       });
      image->setUrl(resolved);
    }
    ground = image;
    centre = spinner;
    // A failed upload keeps the photo on show and only swaps the green check for the warning
    // badge. The check is also shown while an upload is still running, since capture() clears the
    // flag first.
    const bool failed = _uploadFailed[i];
    badge = new ui::Glyph(ui::GlyphStyle{failed ? QuillonGlyph::Exclamation : QuillonGlyph::Check,
                                         Qt::white, 14, failed ? kDocumentWarning : kDocumentGreen,
                                         24, 12});
    badge->setObjectName(failed ? QStringLiteral("document_failed_badge")
                                : QStringLiteral("document_check_badge"));
    caption = new DocumentCaption(label);
    // The step is rebuilt on every change of upload state, so this flag keeps the badge and
    // caption from animating again. capture() clears it, which lets a newly picked photo play the
    // entrance once more.
    if (!_badgeShown[i]) {
      accountsheet::playEntrance(badge, {400, QEasingCurve::OutBack, 0.0, 1.0});
      accountsheet::playEntrance(caption, {300, QEasingCurve::OutQuart, 1.0, 0.0, 10.0});
    }
    _badgeShown[i] = true;
  } else {
    auto* panel = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.05), 16, ui::tint(light, 0.1)});
    ground = panel;
    auto* empty = ui::column(6);
    auto* camera =
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Camera, ui::tint(light, 0.3), 30});
    empty->addWidget(camera, 0, Qt::AlignHCenter);
    auto* text = new ui::Text(label, 13, 600, ui::tint(light, 0.6));
    text->setAlignment(Qt::AlignCenter);
    empty->addWidget(text);
    centre = ui::box(empty);
    centre->setObjectName(QStringLiteral("document_empty"));
    accountsheet::playEntrance(camera, {600, QEasingCurve::OutBack, 0.92, 1.0});
    // Reset so that the next photo in this slot animates its badge and caption.
    _badgeShown[i] = false;
  }
  auto* box = new DocumentSlotBox(ground, badge, caption, centre);
  const bool license = profile_edit::isLicense(slot);
  const bool front = profile_edit::isFront(slot);
  // The returned tasks are dropped and the coroutines carry on by themselves, so the code they
  // reach has to check that the modal still exists after each wait.
  auto* button = new AnimatedDocumentButton(
      [this, license, front] {
        if (license) {
          (void)_captureLicensePhoto(front);
        } else {
          (void)_captureIdPhoto(front);
        }
      },
      box);
  button->setObjectName(QStringLiteral("document_slot_") +
                        QLatin1String(profile_edit::documentType(slot)));
  button->setProperty("hasPhoto", hasPhoto);
  // First build of the step only. The value is 280 for the front slot and 380 for the back one, so
  // the two do not settle together.
  if (!_documentsEntered) {
    accountsheet::playEntrance(button,
                               {280 + 100 * position, QEasingCurve::OutQuart, 0.85, 0.0});
  }
  return button;
}

QCoro::Task<void> ProfileEditModal::_captureIdPhoto(bool front) {
  QCoro::Task<void> captured = capture(front ? DocumentSlot::idFront : DocumentSlot::idBack);
  co_await captured;
}

QCoro::Task<void> ProfileEditModal::_captureLicensePhoto(bool front) {
  QCoro::Task<void> captured =
      capture(front ? DocumentSlot::licenseFront : DocumentSlot::licenseBack);
  co_await captured;
}

// Asks for a source, runs the picker, shows the photo, then uploads it. The modal can be destroyed
// during any of the waits, so self is tested after the chooser and after the picker before a
// member is touched.
QCoro::Task<void> ProfileEditModal::capture(DocumentSlot slot) {
  QPointer self(this);
  const bool light = _isLightMode;
  auto* chooser = new QWidget();
  chooser->setObjectName(QStringLiteral("document_source_sheet"));
  auto* column = new QVBoxLayout(chooser);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  column->addWidget(accountui::sheetTitle(QuillonGlyph::Camera, t().chooseSource(), light));
  // Makes the tap handler of a row: it closes the sheet with the source's name, which comes back
  // below as the result of show().
  const auto choose = [chooser](const char* source) {
    return [chooser, source] { accountsheet::closeSheetOf(chooser, source); };
  };
  auto* camera = QuillonListTile::navigation({QuillonGlyph::Camera, 22}, t().camera(),
                                             choose("camera"), t().takeANewPhoto());
  camera->setObjectName(QStringLiteral("source_camera"));
  column->addWidget(camera);
  auto* gallery = QuillonListTile::navigation({QuillonGlyph::Grid, 22}, t().gallery(),
                                              choose("gallery"), t().chooseFromLibrary());
  gallery->setObjectName(QStringLiteral("source_gallery"));
  column->addWidget(gallery);
  QCoro::Task<Json> asked = QuillonBottomSheet::show(chooser, this);
  const Json source = co_await asked;
  // Only the two rows close the sheet with a string, so any other result counts as no choice and
  // ends quietly.
  if (!self || !source.is_string()) co_return;

  ImagePickOptions options;
  options.quality = 85;
  const ImageSource from = source == Json("camera") ? ImageSource::camera : ImageSource::gallery;
  QCoro::Task<ImagePickResult> picking = ImagePicker::pickImage(from, options);
  const ImagePickResult picked = co_await picking;
  if (!self) co_return;
  // A picker error is reported, whereas leaving the picker without a photo is not an error and
  // changes nothing.
  if (picked.failed()) {
    TopNotification::error(this, t().errorCapturingPhoto() + QStringLiteral(": ") + picked.error);
    co_return;
  }
  if (!picked.picked()) co_return;
  const std::size_t i = index(slot);
  _pickedPhotos[i] = picked.path;
  _uploadFailed[i] = false;
  // Numbers the picks of this slot, and the upload carries its own number along. If a second photo
  // raises it from 4 to 5 while the first is still uploading, the answer for 4 no longer matches
  // and is dropped.
  const int generation = ++_photoGeneration[i];
  _badgeShown[i] = false;
  // Runs after the slot's state is set and before the upload, so the photo appears without waiting
  // for the network.
  rebuild();
  QCoro::Task<void> sent = upload(slot, picked.path, generation);
  co_await sent;
}

// path is taken by value because a coroutine keeps its parameters in its own frame; a reference
// could dangle once the caller is gone.
QCoro::Task<void> ProfileEditModal::upload(DocumentSlot slot, QString path, int generation) {
  QPointer self(this);
  const bool license = profile_edit::isLicense(slot);
  const QString kind = license ? QStringLiteral("license") : QStringLiteral("ID");
  consoleLine(QStringLiteral("📤 Uploading ") + kind + QStringLiteral(" photo (") +
              QLatin1String(profile_edit::documentType(slot)) + QStringLiteral(")..."));
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/documents/upload-document");
  // The body goes out as multipart fields plus the image, so the JSON content type is switched
  // off.
  request.jsonContentType = false;
  request.parts << MultipartPart::field(QStringLiteral("documentType"),
                                        QLatin1String(profile_edit::documentType(slot)))
                << MultipartPart::field(QStringLiteral("username"),
                                        profile_edit::documentUploader(_accountMap, t().unknown()))
                << MultipartPart::fileFromDisk(QStringLiteral("image"), QFileInfo(path).fileName(),
                                               path, QStringLiteral("image/jpeg"));
  // Fetched before the wait, because t() needs a living modal and the outcome is worked out before
  // self is checked.
  const QString uploadFailedText = t().uploadFailed();
  QCoro::Task<ApiResponse> call = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await call;
  const profile_edit::DocumentUploadOutcome outcome =
      profile_edit::documentUploadOutcome(reply, license, uploadFailedText);
  // Logs from locals only, so the result is recorded even when the sheet has been closed in the
  // meantime.
  if (outcome.url) {
    consoleLine(QStringLiteral("✅ ") + kind + QStringLiteral(" photo uploaded: ") + *outcome.url);
  } else {
    consoleLine(QStringLiteral("❌ Error uploading ") + kind + QStringLiteral(" photo: ") +
                outcome.failure);
  }
  // self is tested first, so stillOpen() is never called with a destroyed modal.
  if (!self || !accountsheet::stillOpen(this)) co_return;
  const std::size_t i = index(slot);
  // A photo picked meanwhile stands: this answer is for one no longer shown.
  if (_photoGeneration[i] != generation) co_return;
  // The address stored earlier is left as it was; only the flag changes, which gives the photo its
  // warning badge at the rebuild.
  if (!outcome.url) {
    _uploadFailed[i] = true;
    rebuild();
    TopNotification::error(this, t().errorUploadingPhoto() + QStringLiteral(": ") + outcome.failure);
    co_return;
  }
  // The slot goes on showing the local file after this, because a picked photo takes precedence
  // over the address.
  _fields.documentUrls[i] = *outcome.url;
  _uploadFailed[i] = false;
  rebuild();
  const QString side = profile_edit::isFront(slot) ? t().front() : t().back();
  TopNotification::success(this, side + u' ' +
                                     (license ? t().licenseUploadedSuccessfully()
                                              : t().idUploadedSuccessfully()));
}

}  // namespace tellumo::app
