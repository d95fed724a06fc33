/*
 * Turns a choice of gallery or camera into the path of a picture file. pickImage() asks the test
 * handler first, then runs one of two coroutines: the gallery one passes the chosen path through
 * prepare(), the camera one passes the dialog's photo through pickerWriteJpeg(). Both end in
 * pickerWrite() when encoding is needed, which scales, settles the format and name, and writes a
 * copy under the process's temporary folder. The handler and the camera factory are function-local
 * statics shared by all picks.
 */
#include "shared/services/image_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QUuid>

#include <qcoro/qcorosignal.h>

#include "shared/platform/file_selector_client.h"
#include "shared/widgets/camera_capture_dialog.h"
#include "shared/platform/camera/camera.h"
#include "shared/platform/camera/camera_frame_source.h"

namespace tellumo::app {

namespace {

ImagePicker::Handler& pickerHandler() {
  static ImagePicker::Handler handler;
  return handler;
}

ImagePicker::CameraFactory& pickerCameraFactory() {
  static ImagePicker::CameraFactory factory;
  return factory;
}

// One folder for the process; it goes when the process ends.
QString pickerFolder() {
  // Created on first use and never retried: if that fails, later calls also get an empty path and
  // pickerWrite() reports an error.
  static QTemporaryDir folder;
  return folder.isValid() ? folder.path() : QString();
}

// A limit counts as soon as it is set, whatever its value. With none set, quality 100 and jpeg
// false, the chosen file is handed on untouched.
bool pickerNeedsEncoding(const ImagePickOptions& options) {
  return options.maxWidth || options.maxHeight || options.quality < 100 || options.jpeg;
}

// A fresh folder per copy, so two picks of files with the same name never meet.
QString pickerCopyPath(const QString& fileName) {
  const QString folder = pickerFolder();
  if (folder.isEmpty()) return {};
  const QString own = folder + u'/' + QUuid::createUuid().toString(QUuid::Id128);
  if (!QDir().mkpath(own)) return {};
  return own + u'/' + fileName;
}

// The picture scaled into the box and written under `fileName`, in `format` where Qt writes
// it and no JPEG is asked for, else as a JPEG; a JPEG whose name says another format is named
// ".jpg", so that it goes out typed as what it is.
ImagePickResult pickerWrite(QImage image, const ImagePickOptions& options, QString fileName,
                            QByteArray format) {
  // A limit that is not set becomes the picture's own size, so it never binds. A 4000x3000 picture
  // with only maxWidth 1000 gets the box 1000x3000 and comes out as 1000x750. Smaller pictures are
  // not enlarged, and a limit of 0 or less turns scaling off.
  const int maxWidth = options.maxWidth.value_or(image.width());
  const int maxHeight = options.maxHeight.value_or(image.height());
  if (maxWidth > 0 && maxHeight > 0 && (image.width() > maxWidth || image.height() > maxHeight)) {
    image = image.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  format = format.toLower();
  // Both spellings become one, since the alpha check below compares with "jpeg" only.
  if (format == "jpg") format = "jpeg";
  if (options.jpeg || format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
    format = "jpeg";
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix != u"jpg" && suffix != u"jpeg") {
      // Only the last suffix is replaced: "trip.day1.gif" becomes "trip.day1.jpg".
      fileName = QFileInfo(fileName).completeBaseName() + QStringLiteral(".jpg");
    }
  }
  if (format == "jpeg" && image.hasAlphaChannel()) {
    // JPEG has no transparency: what was see-through becomes white, not black.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    image = flat;
  }
  const QString path = pickerCopyPath(fileName);
  if (path.isEmpty()) return {{}, QStringLiteral("No temporary folder is available")};
  QImageWriter writer(path, format);
  // Clamped because QImageWriter takes -1 as "use the default quality"; here a negative value
  // means 0.
  writer.setQuality(std::clamp(options.quality, 0, 100));
  if (!writer.write(image)) return {{}, writer.errorString()};
  return {path, {}};
}

ImagePickResult pickerWriteJpeg(QImage image, const ImagePickOptions& options) {
  // Photos can all share this name, as pickerCopyPath() gives each copy its own folder.
  return pickerWrite(std::move(image), options, QStringLiteral("photo.jpg"), "jpeg");
}

QWidget* pickerDialogParent() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  const auto windows = QApplication::topLevelWidgets();
  for (QWidget* window : windows) {
    // With no active window, the first visible ordinary window serves, which passes over popups
    // and tooltips. Without one the dialog gets no parent.
    if (window->isVisible() && window->windowType() == Qt::Window) return window;
  }
  return nullptr;
}

QCoro::Task<ImagePickResult> pickerFromGallery(ImagePickOptions options) {
  OpenFileOptions open;
  open.acceptedTypeGroups = {{QStringLiteral("Images"),
                              {"jpg", "jpeg", "png", "gif", "webp", "bmp"},
                              {"image/jpeg", "image/png", "image/gif", "image/webp", "image/bmp"}}};
  const FileSelector selector;
  QCoro::Task<std::optional<QString>> asked = selector.openFile(open);
  const std::optional<QString> chosen = co_await asked;
  // A cancelled dialog gives the empty result, which is neither picked() nor failed().
  if (!chosen || chosen->isEmpty()) co_return ImagePickResult{};
  co_return ImagePicker::prepare(*chosen, options);
}

QCoro::Task<ImagePickResult> pickerFromCamera(ImagePickOptions options) {
  if (!ImagePicker::cameraAvailable()) {
    co_return ImagePickResult{{}, QStringLiteral("No camera is available on this device")};
  }
  const ImagePicker::CameraFactory& factory = pickerCameraFactory();
  // A set factory replaces the device, and cameraAvailable() already counts it as a camera.
  QrFrameSource* source = factory ? factory(nullptr) : new CameraFrameSource();
  QPointer<CameraCaptureDialog> dialog = new CameraCaptureDialog(source, pickerDialogParent());
  // Not deleted on close: the signal's queued resume has the dialog as its context.
  dialog->open();
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int code = co_await finished;
  // The QPointer is null if the dialog was destroyed during the wait, for example along with its
  // parent window; that counts as a cancelled pick.
  if (!dialog) co_return ImagePickResult{};
  // Deletion waits for the event loop, and nothing below suspends before failure() or photo() has
  // been read.
  dialog->deleteLater();
  // An empty failure() text makes this a plain cancel, any other text an error.
  if (code != QDialog::Accepted) co_return ImagePickResult{{}, dialog->failure()};
  const QImage photo = dialog->photo();
  co_return pickerWriteJpeg(photo, options);
}

}  // namespace

QCoro::Task<ImagePickResult> ImagePicker::pickImage(ImageSource source, ImagePickOptions options) {
  if (const Handler& handler = pickerHandler()) co_return handler(source, options);
  if (source == ImageSource::camera) {
    QCoro::Task<ImagePickResult> fromCamera = pickerFromCamera(options);
    co_return co_await fromCamera;
  }
  QCoro::Task<ImagePickResult> fromGallery = pickerFromGallery(options);
  co_return co_await fromGallery;
}

bool ImagePicker::cameraAvailable() {
  return static_cast<bool>(pickerCameraFactory()) || camera::present();
}

ImagePickResult ImagePicker::prepare(const QString& path, const ImagePickOptions& options) {
  QImageReader reader(path);
  // Applies the orientation stored in the file, so the size limits are measured on the upright
  // picture.
  reader.setAutoTransform(true);
  if (!pickerNeedsEncoding(options)) {
    // canRead() checks for a readable format without decoding the whole picture.
    if (!reader.canRead()) return {{}, QStringLiteral("The chosen file is not a picture")};
    return {path, {}};
  }
  // Asked before read(), while the reader still stands at the start of the file.
  const QByteArray format = reader.format();
  const QImage image = reader.read();
  if (image.isNull()) return {{}, QStringLiteral("The chosen file is not a picture")};
  return pickerWrite(image, options, QFileInfo(path).fileName(), format);
}

void ImagePicker::setHandlerForTesting(Handler handler) { pickerHandler() = std::move(handler); }

void ImagePicker::setCameraForTesting(CameraFactory factory) {
  pickerCameraFactory() = std::move(factory);
}

}  // namespace tellumo::app
