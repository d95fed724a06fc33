/*
 * Lets the driver replace or remove a profile photo and reports each outcome. Camera and gallery
 * share one path: the picked file goes straight into a multipart upload, while removal sends a
 * DELETE request. Both network paths mark the sheet busy before their first wait, which rebuilds
 * the body with its actions blocked, and both end either in finish, which calls the page back and
 * closes the sheet, or in fail, which leaves it open. The coroutines hold the widget weakly and
 * check it after a wait before using it again, since it can be destroyed meanwhile.
 */
#include "modules/movexa/pages/movexa_account_page/profile/profile_image_modal.h"

#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_image_rules.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/image_picker.h"
#include "shared/services/preference_store.h"
#include "shared/services/stored_token.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// One limit for both width and height, so neither orientation is favoured; it is given to the
// picker for camera and gallery alike.
constexpr int kProfilePhotoSide = 512;
constexpr int kProfilePhotoQuality = 85;
const QColor kProfilePhotoRed(0xFF, 0x3B, 0x30);

}  // namespace

// The account map is shared with the caller and only read here. An empty map pointer is allowed:
// the remove row is then left out, and a removal finds no user id.
ProfileImageUploadModal::ProfileImageUploadModal(bool isLightMode,
                                                 std::shared_ptr<Json> accountMap,
                                                 Callback onUpdated, QWidget* parent)
    : QWidget(parent),
      _isLightMode(isLightMode),
      _accountMap(std::move(accountMap)),
      _onUpdated(std::move(onUpdated)) {
  setObjectName(QStringLiteral("profile_image_sheet"));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(24, 24, 24, 24);
  rebuild();
}

const AppLocalizations& ProfileImageUploadModal::t() const {
  return AppLocalizations::ofOrEnglish(this);
}

// Builds one tappable row from the current busy state, so a change of that state needs a rebuild
// to show. A destructive row takes red for its title, icon and icon background.
QWidget* ProfileImageUploadModal::_buildImageOption(QuillonGlyph icon, std::function<void()> onTap,
                                                    const QString& subtitle, const QString& title,
                                                    bool isDestructive, const QString& name) {
  const bool light = _isLightMode;
  const QColor accent = isDestructive ? kProfilePhotoRed : ui::foreground(light);
  auto* panel = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 16, std::nullopt, 1,
                                             QMargins(14, 12, 14, 12)});
  auto* line = ui::row(14);
  line->addWidget(new ui::Glyph(ui::GlyphStyle{
      icon, accent, 20, isDestructive ? ui::withAlpha(kProfilePhotoRed, 0.12) : ui::tint(light, 0.08),
      40, 12}));
  auto* texts = ui::column(2);
  texts->addWidget(new ui::Text(title, 16, 600, accent));
  auto* note = new ui::Text(subtitle, 13, 500, ui::tint(light, 0.5));
  note->setWordWrap(true);
  texts->addWidget(note);
  line->addLayout(texts, 1);
  line->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, ui::tint(light, 0.4), 16}));
  panel->column()->addLayout(line);
  QuillonTapOptions options;
  // The flag is read again at the moment of the tap, because the enabled state set below only
  // reflects the time the row was built.
  options.onTap = [this, onTap = std::move(onTap)] {
    if (_isUploading) return;
    QuillonHaptics::lightImpact();
    onTap();
  };
  auto* tap = new QuillonTap(panel, std::move(options));
  tap->setObjectName(name);
  tap->setCursor(Qt::PointingHandCursor);
  tap->setEnabled(!_isUploading);
  return tap;
}

// Builds a complete new body from the theme, the account map and the busy flag, then swaps it for
// the old one. No row is updated in place, so whatever changes one of these inputs must call this
// again to be seen.
void ProfileImageUploadModal::rebuild() {
  const bool light = _isLightMode;
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(accountui::sheetTitle(QuillonGlyph::Camera, t().profilePhoto(), light));
  column->addSpacing(4);
  // The row drops the task it gets. A QCoro coroutine starts at once and runs on without its task
  // object, which is why the coroutines guard the widget themselves.
  column->addWidget(_buildImageOption(
      QuillonGlyph::Camera, [this] { (void)_pickImageFromCamera(); },
      t().useCameraToTakeANewPhoto(), t().takePhoto(), false, QStringLiteral("photo_camera")));
  column->addWidget(_buildImageOption(
      QuillonGlyph::Grid, [this] { (void)_pickImageFromGallery(); }, t().selectAnExistingPhoto(),
      t().chooseFromGallery(), false, QStringLiteral("photo_gallery")));
  // Removal is offered only when the map holds a non-empty address; an empty string, as left by an
  // earlier removal, counts as no photo.
  const std::optional<QString> current =
      _accountMap ? json::firstText(*_accountMap, {"profileImage"}) : std::nullopt;
  if (current && !current->isEmpty()) {
    column->addWidget(_buildImageOption(
        QuillonGlyph::Trash, [this] { (void)_removeProfileImage(); },
        t().removeCurrentProfilePhoto(), t().removePhoto(), true, QStringLiteral("photo_remove")));
  }
  if (_isUploading) {
    auto* busy = ui::column(10);
    busy->setContentsMargins(0, 12, 0, 12);
    busy->addWidget(new TellumoLoadingIndicator(80), 0, Qt::AlignHCenter);
    auto* text = new ui::Text(t().uploadingImage(), 14, 500, ui::tint(light, 0.6));
    text->setAlignment(Qt::AlignCenter);
    busy->addWidget(text);
    QWidget* box = ui::box(busy);
    box->setObjectName(QStringLiteral("photo_busy"));
    column->addWidget(box);
  }
  column->addSpacing(4);
  QuillonButtonOptions cancel;
  cancel.label = t().cancel();
  cancel.isSecondary = true;
  cancel.height = 50;
  // While a request runs the button gets no handler, so Cancel can't close the sheet in the middle
  // of it.
  if (!_isUploading) {
    cancel.onPressed = [this] {
      QuillonHaptics::lightImpact();
      accountsheet::closeSheetOf(this);
    };
  }
  auto* button = new QuillonButton(cancel);
  button->setObjectName(QStringLiteral("photo_cancel"));
  column->addWidget(button);
  // The old body is deleted later, not at once: a tap on the remove row reaches this code while
  // that row's own handler is still running, and the row is part of the old body. On the first
  // call there is nothing to replace.
  if (_body) {
    _column->replaceWidget(_body, body);
    _body->deleteLater();
  } else {
    _column->addWidget(body);
  }
  _body = body;
}

// The flag has to change before the rebuild, which reads it for the rows, the busy indicator and
// Cancel. Setting the same value again does nothing.
void ProfileImageUploadModal::setBusy(bool busy) {
  if (_isUploading == busy) return;
  _isUploading = busy;
  rebuild();
}

QCoro::Task<void> ProfileImageUploadModal::_pickImageFromCamera() {
  QCoro::Task<void> picked = pick(true);
  co_await picked;
}

QCoro::Task<void> ProfileImageUploadModal::_pickImageFromGallery() {
  QCoro::Task<void> picked = pick(false);
  co_await picked;
}

// Waits for the picker, then for the upload, so the task ends when the whole change is done. A
// picker failure is shown with the text of the source that was used.
QCoro::Task<void> ProfileImageUploadModal::pick(bool camera) {
  QPointer self(this);
  ImagePickOptions options;
  options.maxWidth = kProfilePhotoSide;
  options.maxHeight = kProfilePhotoSide;
  options.quality = kProfilePhotoQuality;
  QCoro::Task<ImagePickResult> picking =
      ImagePicker::pickImage(camera ? ImageSource::camera : ImageSource::gallery, options);
  const ImagePickResult picked = co_await picking;
  // The picker can stay open for a long time, and the sheet may be gone when it returns; nothing
  // below may touch the widget then.
  if (!self) co_return;
  if (picked.failed()) {
    TopNotification::error(this, (camera ? t().cameraAccessFailed() : t().galleryAccessFailed()) +
                                     QStringLiteral(": ") + picked.error);
    co_return;
  }
  // Neither failed nor picked means there is no file to send; the sheet stays open without a
  // message.
  if (!picked.picked()) co_return;
  QCoro::Task<void> uploaded = _uploadImage(picked.path);
  co_await uploaded;
}

// Shared end of upload and removal. The banner and the callback come before the close, while the
// sheet is still there to serve them; an empty address tells the page the photo was removed.
void ProfileImageUploadModal::finish(const QString& address, const QString& banner) {
  TopNotification::success(this, banner);
  if (_onUpdated) _onUpdated(address);
  accountsheet::closeSheetOf(this);
}

// Writes the same text to the console and to the banner. It leaves the busy flag alone, so callers
// must clear it afterwards.
void ProfileImageUploadModal::fail(const QString& prefix, const QString& failure) {
  consoleLine(QStringLiteral("❌ ") + prefix + QStringLiteral(": ") + failure);
  TopNotification::error(this, prefix + QStringLiteral(": ") + failure);
}

// The path is taken by value so the coroutine keeps its own copy across the waits. Missing
// credentials and a refused upload all end in the one fail call at the bottom.
QCoro::Task<void> ProfileImageUploadModal::_uploadImage(QString path) {
  QPointer self(this);
  setBusy(true);
  const std::optional<QString> username =
      PreferenceStore::instance().getString(QStringLiteral("username"));
  QCoro::Task<std::optional<QString>> reading = StoredToken::read();
  const std::optional<QString> token = co_await reading;
  if (!self) co_return;
  QString failure;
  // Checked before the token, so when both are missing the username message is the one shown. In
  // either case no request is sent.
  if (!username || username->isEmpty()) {
    failure = profile_image::thrown(QStringLiteral("Username not found. Please log in again."));
  } else if (!token || token->isEmpty()) {
    failure = profile_image::thrown(QStringLiteral("Authentication token not found"));
  } else {
    // The extension feeds both the file name and the content type, which keeps the two in
    // agreement.
    const QString extension = profile_image::extensionOf(path);
    ApiRequest request = StoredToken::request("POST", QStringLiteral("/api/movexa/profile-image"),
                                              token);
    // The request carries form parts, so the JSON content type has to be switched off.
    request.jsonContentType = false;
    // The userId part carries the stored username here, whereas removal sends an id taken from the
    // account map.
    request.parts << MultipartPart::field(QStringLiteral("userId"), *username)
                  << MultipartPart::fileFromDisk(
                         QStringLiteral("profileImage"),
                         profile_image::uploadFileName(*username, Clock::now().toMSecsSinceEpoch(),
                                                       extension),
                         path, profile_image::contentTypeOf(extension));
    consoleLine(QStringLiteral("📤 Uploading profile image..."));
    QCoro::Task<ApiResponse> call = ApiClient::send(std::move(request));
    const ApiResponse reply = co_await call;
    if (!self) co_return;
    const profile_image::PhotoOutcome outcome = profile_image::uploadOutcome(reply);
    if (outcome.ok()) {
      consoleLine(QStringLiteral("✅ Profile image uploaded"));
      // Cleared before finish, so the rebuild happens while the sheet is still open and the page's
      // callback no longer finds it busy.
      setBusy(false);
      finish(*outcome.url, t().profileImageUpdated());
      co_return;
    }
    failure = outcome.failure;
  }
  fail(t().failedToUploadImage(), failure);
  setBusy(false);
}

// Follows the upload's order: busy, token, request, outcome. The id comes from the account map, so
// a missing map ends in the "User ID not found" failure without a request.
QCoro::Task<void> ProfileImageUploadModal::_removeProfileImage() {
  QPointer self(this);
  setBusy(true);
  const std::optional<QString> userId =
      _accountMap ? json::firstText(*_accountMap, {"user_id", "userId", "id"}) : std::nullopt;
  QCoro::Task<std::optional<QString>> reading = StoredToken::read();
  const std::optional<QString> token = co_await reading;
  if (!self) co_return;
  QString failure;
  if (!userId) {
    failure = profile_image::thrown(QStringLiteral("User ID not found"));
  } else if (!token || token->isEmpty()) {
    failure = profile_image::thrown(QStringLiteral("Authentication token not found"));
  } else {
    ApiRequest request = StoredToken::request("DELETE",
                                              QStringLiteral("/api/movexa/profile-image"), token);
    // The user is named in a JSON body rather than in the address, even though this is a DELETE
    // request.
    request.body = Json{{"userId", userId->toStdString()}};
    QCoro::Task<ApiResponse> call = ApiClient::send(std::move(request));
    const ApiResponse reply = co_await call;
    if (!self) co_return;
    const profile_image::PhotoOutcome outcome = profile_image::removeOutcome(reply);
    if (outcome.ok()) {
      consoleLine(QStringLiteral("✅ Profile image removed"));
      setBusy(false);
      finish(QString(), t().profileImageRemoved());
      co_return;
    }
    failure = outcome.failure;
  }
  // Reached by every failure above while the sheet still exists; clearing the flag afterwards
  // gives the rows and Cancel their handlers back for another try.
  fail(t().failedToRemoveImage(), failure);
  setBusy(false);
}

}  // namespace tellumo::app

#include "moc_profile_image_modal.cpp"
