// The logo: the avatar built from a stored reference or an inline picture, the logo sheet, and
// the upload and removal behind it.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "modules/business/pages/business_account/account_profile_rules.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/image_picker.h"
#include "shared/services/stored_token.h"
#include "shared/utils/base64_image.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

// 5 * 1024 * 1024 = 5,242,880 bytes, held as qint64 to match what QFileInfo::size() returns.
constexpr qint64 kLogoMaxBytes = qint64(5) * 1024 * 1024;

// A glyph centred in its box, black in the light theme and white in the dark one.
class LogoGlyph final : public QWidget {
 public:
  // `glyphShare` is the part of the box width that the glyph takes up. The size is cut to whole
  // pixels, and without a `ground` no circle is painted behind the glyph.
  LogoGlyph(QuillonGlyph glyph, double size, double glyphShare, std::optional<QColor> ground = {})
      : _glyph(glyph), _share(glyphShare), _ground(ground) {
    setFixedSize(int(size), int(size));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_ground) {
      p.setPen(Qt::NoPen);
      p.setBrush(*_ground);
      p.drawEllipse(QRectF(rect()));
    }
    // The glyph's square is centred in the widget: with a width of 100 and a share of 0.4 the side
    // is 40 and the square starts at (30, 30).
    const double side = width() * _share;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    // The theme is asked at paint time, so the glyph takes the right colour at the next repaint
    // after a theme change.
    paintQuillonGlyph(p, _glyph, box, QuillonTheme::isLight(this) ? Qt::black : Qt::white, 1.8);
  }

 private:
  QuillonGlyph _glyph;
  double _share;
  std::optional<QColor> _ground;
};

// The avatar's circle with the small camera badge on its lower right edge.
class LogoAvatarFrame final : public QWidget {
 public:
  // Takes the image over as its child, so the frame deletes it. The 88 pixel picture sits 4 pixels
  // in from each side, which fills the fixed 96: 4 + 88 + 4.
  LogoAvatarFrame(QWidget* image, bool isLight) : _isLight(isLight) {
    setFixedSize(96, 96);
    image->setParent(this);
    image->setGeometry(4, 4, 88, 88);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // This disc covers the same square as the picture. Children are painted after their parent, so
    // it shows where the picture is missing or transparent.
    p.setBrush(_isLight ? QColor(0xEE, 0xEE, 0xEE) : QColor(0x1C, 0x1C, 0x1E));
    p.drawEllipse(QRectF(4, 4, 88, 88));
  }

 private:
  bool _isLight;
};

// The badge over the avatar, painted above the picture.
class LogoCameraBadge final : public QWidget {
 public:
  explicit LogoCameraBadge(QWidget* parent) : QWidget(parent) {
    // Clicks on the badge pass through to what lies below it, so it does not cut a dead corner out
    // of the avatar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The badge ends at 66 + 28 = 94, inside the frame's 96 pixels, so it is not clipped.
    setGeometry(66, 66, 28, 28);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool light = QuillonTheme::isLight(this);
    // Ring and disc take opposite colours, and both swap with the theme, so the badge stands out
    // from the picture.
    p.setPen(QPen(light ? Qt::white : Qt::black, 2));
    p.setBrush(light ? Qt::black : Qt::white);
    // A pen 2 wide reaches 1 pixel beyond the outline. Pulling the ellipse in by 1 on each side
    // keeps the whole ring inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    // A small camera: body and lens.
    const QColor ink = light ? Qt::white : Qt::black;
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    // The body runs from 7.5 to 20.5, so its middle is 14, half of the badge's 28. Its height from
    // 10 to 19 puts the middle at 14.5, which is where the lens is centred.
    p.drawRoundedRect(QRectF(7.5, 10, 13, 9), 2, 2);
    p.drawEllipse(QPointF(14, 14.5), 2.6, 2.6);
    // Three strokes draw the bump on top: up from the body's upper edge at y 10 to 8.2, across,
    // and down again.
    p.drawLine(QPointF(11.5, 10), QPointF(12.5, 8.2));
    p.drawLine(QPointF(12.5, 8.2), QPointF(15.5, 8.2));
    p.drawLine(QPointF(15.5, 8.2), QPointF(16.5, 10));
  }
};

}  // namespace

// Gives one address for a stored reference. Inline data and full web addresses come back
// unchanged; anything else becomes the first of the candidates, or ApiConfig's single address when
// there are none.
QString BusinessAccountPage::_buildImageUrl(const QString& reference) {
  if (reference.startsWith(QLatin1String("data:"))) return reference;
  if (reference.contains(QLatin1String("http://")) ||
      reference.contains(QLatin1String("https://"))) {
    return reference;
  }
  const QStringList candidates = _buildImageUrlCandidates(reference);
  return candidates.isEmpty() ? ApiConfig::getImageUrl(reference) : candidates.first();
}

// Gives the addresses to try in order. An empty reference has none, and inline data is its own
// single candidate because there is nothing to look up.
QStringList BusinessAccountPage::_buildImageUrlCandidates(const QString& reference) {
  if (reference.isEmpty()) return {};
  if (reference.startsWith(QLatin1String("data:"))) return {reference};
  return ApiConfig::getImageUrlCandidates(reference);
}

QString BusinessAccountPage::_getImageExtension(const QString& path) {
  return account_rules::imageExtension(path);
}

// Returns a picture widget for a reference, or the person glyph when there is nothing it can show.
// Each path returns a new widget without a parent, so the caller does not have to test for null
// but must take it over.
QWidget* BusinessAccountPage::_buildSmartProfileImage(const QString& reference, bool /*isLight*/,
                                                      double size) {
  // Each call makes a new glyph, so the one given to the view and the one returned after a failed
  // decode are separate widgets.
  auto fallback = [size] { return new LogoGlyph(QuillonGlyph::Person, size, 0.4); };
  // An inline SVG is treated like an empty reference and ends here, before any view is made.
  if (reference.isEmpty() || reference.startsWith(QLatin1String("<svg"))) return fallback();
  auto* view = new NetworkImageView(NetworkImageOptions{.circle = true});
  view->setFixedSize(int(size), int(size));
  view->setFallback(fallback());
  // Inline pictures are decoded on the spot and need no request. In a data address such as
  // "data:image/png;base64,AAAA" the payload is the part after the comma.
  if (reference.startsWith(QLatin1String("data:image"))) {
    const std::optional<QByteArray> bytes =
        base64_image::decodeStrict(base64_image::afterLastComma(reference));
    if (!bytes) {
      // The view has no parent yet, so nothing else would delete it when the method returns the
      // glyph in its place.
      delete view;
      return fallback();
    }
    view->setImageBytes(*bytes);
    return view;
  }
  // The view tries each candidate in turn, without credentials, and keeps the fallback when the
  // last one fails.
  view->setCandidates(_buildImageUrlCandidates(reference));
  return view;
}

// Assembles the avatar from the user data: the logo if there is one, else the person glyph, inside
// the frame with its badge. The size of 88 matches the square that the frame gives its image.
QWidget* BusinessAccountPage::_buildSmartAvatar(bool isLight) {
  const QString reference = account_rules::profileHasLogo(_userData)
                                ? json::textOr(json::first(_userData, {"profilePic"}))
                                : QString();
  QWidget* image = reference.isEmpty() ? new LogoGlyph(QuillonGlyph::Person, 88, 0.4)
                                       : _buildSmartProfileImage(reference, isLight, 88);
  auto* frame = new LogoAvatarFrame(image, isLight);
  // Created after the frame has taken its image, because a later child lies above its earlier
  // siblings. The frame is the badge's parent and deletes it, so the pointer is not kept.
  new LogoCameraBadge(frame);
  return frame;
}

// Shows the logo sheet with a preview, the two picture sources and, when a logo is set, its
// removal. The buttons only start the work; _uploadProfilePicture and _removeProfilePicture close
// the sheet themselves.
void BusinessAccountPage::_showProfilePictureModal(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const bool hasLogo = account_rules::profileHasLogo(_userData);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("logo_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 8, 20, 24);
  column->setSpacing(14);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* title = new QuillonTextLine(l10n.businessLogo(), [](const QWidget* w) {
    return QuillonTextStyle{20, 700, std::nullopt, QuillonTheme::textColor(w)};
  });
  column->addWidget(title);

  auto* preview = new NetworkImageView(NetworkImageOptions{.cornerRadius = 16});
  preview->setObjectName(QStringLiteral("logo_preview"));
  preview->setFixedSize(100, 100);
  // Stays visible when there is no logo, since the view is given no address then.
  preview->setFallback(new LogoGlyph(QuillonGlyph::Buildings, 100, 0.4,
                                     QuillonTheme::withAlpha(QColor(128, 128, 128), 0.12)));
  if (hasLogo) {
    preview->setUrl(_buildImageUrl(json::textOr(json::first(_userData, {"profilePic"}))));
  }
  column->addWidget(preview, 0, Qt::AlignHCenter);
  auto* hint = new QuillonTextLine(l10n.imageFormats(), [](const QWidget* w) {
    return QuillonTextStyle{13, 500, std::nullopt,
                            QuillonTheme::withAlpha(QuillonTheme::textColor(w), 0.5)};
  });
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);

  // The button actions run later, so they hold the page through a QPointer and test it before the
  // call.
  QPointer self(this);
  const double fill = std::numeric_limits<double>::infinity();
  auto* gallery = new QuillonButton(QuillonButtonOptions{.label = l10n.chooseFromGallery(),
                                                         .onPressed =
                                                             [self] {
                                                               QuillonHaptics::lightImpact();
                                                               if (self)
                                                                 self->_uploadProfilePicture(
                                                                     LogoSource::gallery);
                                                             },
                                                         .width = fill});
  gallery->setObjectName(QStringLiteral("logo_gallery"));
  column->addWidget(gallery);
  auto* camera = new QuillonButton(QuillonButtonOptions{.label = l10n.takePhoto(),
                                                        .onPressed =
                                                            [self] {
                                                              QuillonHaptics::lightImpact();
                                                              if (self)
                                                                self->_uploadProfilePicture(
                                                                    LogoSource::camera);
                                                            },
                                                        .isSecondary = true,
                                                        .width = fill});
  camera->setObjectName(QStringLiteral("logo_camera"));
  column->addWidget(camera);
  // Without a logo there is nothing to remove, so the button is not built at all.
  if (hasLogo) {
    auto* remove = new QuillonButton(
        QuillonButtonOptions{.label = l10n.removeLogo(),
                             .onPressed =
                                 [self] {
                                   QuillonHaptics::lightImpact();
                                   if (self) self->_removeProfilePicture();
                                 },
                             .backgroundColor = QColor(Qt::transparent),
                             .foregroundColor = QuillonTheme::destructiveColor(this),
                             .width = fill});
    remove->setObjectName(QStringLiteral("logo_remove"));
    column->addWidget(remove);
  }
  // _closeLogoSheet finds the sheet through this member, so it has to be set for the buttons to be
  // able to close it.
  _logoSheet = sheet;
  (void)QuillonBottomSheet::show(sheet, this);
}

// Closes the logo sheet if one is remembered. The member is cleared afterwards, so a second call
// does nothing, and the sheet's scope is tested because the sheet may not be inside one.
void BusinessAccountPage::_closeLogoSheet() {
  if (!_logoSheet) return;
  if (auto* scope = QuillonBottomSheetScope::of(_logoSheet)) scope->closeSheet();
  _logoSheet = nullptr;
}

// Runs a logo change from start to end: close the sheet, pick a picture, check its size, upload it
// and reload the user data. Each wait is followed by a test of the page, because the user can
// leave during the picking or the upload.
QCoro::Task<void> BusinessAccountPage::_uploadProfilePicture(LogoSource source) {
  QPointer self(this);
  _closeLogoSheet();
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  ImagePickOptions options;
  options.maxWidth = 800;
  options.maxHeight = 800;
  options.quality = 85;
  const ImageSource from =
      source == LogoSource::camera ? ImageSource::camera : ImageSource::gallery;
  const ImagePickResult picked = co_await ImagePicker::pickImage(from, options);
  if (!self) co_return;
  // An error while picking is reported, but a picker that was left without a choice ends quietly
  // below.
  if (picked.failed()) {
    _showSafeNotification(l10n.errorUploadingLogo() + QStringLiteral(": ") + picked.error, true);
    co_return;
  }
  if (!picked.picked()) co_return;
  const qint64 size = QFileInfo(picked.path).size();
  // The limit itself is allowed: 5,242,880 bytes pass and one byte more is refused. The size is
  // that of the file the picker returned, and the test comes before any of it is sent.
  if (size > kLogoMaxBytes) {
    _showSafeNotification(QStringLiteral("Image size must be less than 5MB"), true);
    co_return;
  }
  _showSafeNotification(l10n.uploadingLogo(), false, true);
  const Json result = co_await _uploadImageToServer(picked.path);
  if (!self) co_return;
  if (result.value("success", false) == true) {
    // The new logo is taken from the reloaded user data. The `imageUrl` in the result is not read
    // here.
    co_await _loadUserData();
    if (!self) co_return;
    _showSafeNotification(l10n.logoUploadedSuccess());
    co_return;
  }
  const QString error = json::textOr(json::first(result, {"error"}), l10n.unknownError());
  // A rejected session is handled apart from other failures: the stored token is removed and the
  // user is told to sign in again. Returning here keeps the general upload error from being shown
  // as well.
  if (result.value("needsLogin", false) == true) {
    const bool removed = co_await StoredToken::remove();
    // The dialog does not depend on whether the removal worked, so the outcome is dropped on
    // purpose.
    Q_UNUSED(removed);
    if (!self) co_return;
    if (isVisible()) _showSessionExpiredDialog();
    co_return;
  }
  _showSafeNotification(l10n.failedToUploadLogo() + QStringLiteral(": ") + error, true);
}

// Sends the picture and describes the outcome as JSON: `success` with `imageUrl`, or `success`
// false with an `error` text and, for a rejected session, `needsLogin`. A null value comes back
// when the page is gone; _uploadProfilePicture tests its own page pointer before it looks at the
// result. The path is taken by value because it is still needed after the first wait.
QCoro::Task<Json> BusinessAccountPage::_uploadImageToServer(QString path) {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return Json();
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const auto failure = [](const QString& error) {
    return Json{{"success", false}, {"error", error.toStdString()}};
  };
  // Without a token nothing is read or sent. This result carries no `needsLogin`, so the caller
  // shows the text as an ordinary error.
  if (!token || token->isEmpty()) co_return failure(l10n.authRequiredPleaseLogin());
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    co_return failure(l10n.networkError() + QStringLiteral(": ") + file.errorString());
  }
  // The whole file is held in memory for the request, which the size check in
  // _uploadProfilePicture keeps to 5,242,880 bytes.
  const QByteArray bytes = file.readAll();
  file.close();
  // Takes the part after the last slash: "/tmp/pick/logo.png" gives "logo.png".
  const QString fileName = path.section(QLatin1Char('/'), -1);
  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/business/upload-logo");
  // The body is multipart, whose content type has to name its own boundary, so the JSON type must
  // not be set.
  request.jsonContentType = false;
  StoredToken::apply(request, token);
  request.parts = {MultipartPart::file(QStringLiteral("businessLogo"), fileName, bytes,
                                       QStringLiteral("image/") + _getImageExtension(path))};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return Json();
  // Tested before the status, since a request that got no answer has no meaningful status to
  // judge.
  if (!reply.answered())
    co_return failure(l10n.networkError() + QStringLiteral(": ") + reply.error);
  // Has to come before the general status test, which would otherwise catch 401 and 403 and return
  // them without `needsLogin`.
  if (reply.status == 401 || reply.status == 403) {
    Json result = failure(l10n.sessionExpiredPleaseLogin());
    result["needsLogin"] = true;
    co_return result;
  }
  if (reply.status != 200) {
    co_return failure(l10n.serverError() + QStringLiteral(": ") + QString::number(reply.status));
  }
  if (!reply.hasJson()) {
    co_return failure(l10n.networkError() + QStringLiteral(": ") + reply.jsonError);
  }
  // Status 200 is not enough: the reply must also carry `success` as JSON true. Otherwise the
  // server's own message is returned, or a general text when it sent none.
  if (reply.member("success") == Json(true)) {
    co_return Json{{"success", true}, {"imageUrl", reply.member("imageUrl")}};
  }
  co_return failure(json::text(reply.member("message")).value_or(l10n.uploadFailed()));
}

// Removes the logo by updating the user data, with no separate request for the picture. Like the
// upload, it closes the sheet first and tests the page after each wait.
QCoro::Task<void> BusinessAccountPage::_removeProfilePicture() {
  QPointer self(this);
  _closeLogoSheet();
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  _showSafeNotification(l10n.removingLogo(), false, true);
  Json cleared = Json::object();
  // The key is sent with an explicit null. Leaving it out would not say that the picture is to be
  // cleared.
  cleared["profilePic"] = nullptr;
  const bool updated = co_await _updateUserData(std::move(cleared));
  if (!self) co_return;
  // The data is reloaded whether or not the update worked, while the success notice below depends
  // on it.
  co_await _loadUserData();
  if (!self) co_return;
  if (updated) _showSafeNotification(l10n.logoRemovedSuccess());
}

}  // namespace tellumo::app
