// Attaching a photo or a PDF to the next message of a conversation: the menu, the source sheet,
// the two selectors with their checks, and the upload that creates the attachment message.
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <limits>

#include "modules/movexa/pages/movexa_messages_page/chat_attachment_rules.h"
#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/platform/file_selector_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/image_picker.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ca = chat_attachments;
namespace dm = driver_messages;
using namespace messages_ui;

namespace {

// The name is the value the sheet closes with and also the ending of the row's object name; title
// and subtitle are only shown.
struct SheetRow {
  QString name;
  QuillonGlyph glyph;
  QString title;
  QString subtitle;
};

// A section header, a card of two navigation rows and a full-width Cancel; each row closes the
// sheet with its name, Cancel with nothing.
QWidget* choiceSheet(const QString& objectName, QuillonGlyph glyph, const QString& heading,
                     const SheetRow (&rows)[2], bool filledCard, bool isLight,
                     const QString& cancelText) {
  QVBoxLayout* column = nullptr;
  QWidget* sheet = sheetBox(objectName, &column);
  column->addWidget(sheetTitle(glyph, ink(isLight), heading, {}, isLight, sheet));
  // The container starts without a parent and is handed to the card further down. The rows and the
  // divider are its children, so they move along with it.
  auto* inner = new QWidget();
  auto* list = new QVBoxLayout(inner);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  bool first = true;
  // The parameter is a reference to an array of exactly two entries, so a caller with three does
  // not compile. Two rows get one divider between them.
  for (const SheetRow& entry : rows) {
    if (!first) list->addWidget(new QuillonDivider({}, inner));
    first = false;
    // The callback keeps its own copy of the name and so does not depend on the caller's array.
    const QString name = entry.name;
    QuillonListTile* row = QuillonListTile::navigation(
        QuillonIcon{entry.glyph}, entry.title,
        [sheet, name] {
          QuillonHaptics::lightImpact();
          closeSheetOf(sheet, Json(name.toStdString()));
        },
        entry.subtitle);
    row->setParent(inner);
    // The sheet's name goes in front of the row's, which gives attachment_menu_photo or
    // image_source_camera. The Cancel button follows the same pattern, as in
    // attachment_menu_cancel.
    row->setObjectName(objectName + QLatin1Char('_') + name);
    list->addWidget(row);
  }
  QuillonCardOptions card;
  // Without this the card keeps its default colour. Both callers pass the light theme flag, so the
  // colour is set explicitly in the light theme only.
  if (filledCard) card.color = cardColor(isLight);
  card.borderRadius = 16;
  column->addWidget(new QuillonCard(inner, card, sheet));
  QuillonButtonOptions cancel;
  cancel.label = cancelText;
  cancel.isSecondary = true;
  cancel.width = std::numeric_limits<double>::infinity();
  auto* cancelButton = new QuillonButton(cancel, sheet);
  cancelButton->setObjectName(objectName + QStringLiteral("_cancel"));
  // The callback closes the sheet through the button's own pointer, so it can be added only once
  // the button exists.
  QuillonButtonOptions options = cancelButton->options();
  options.onPressed = [cancelButton] {
    QuillonHaptics::lightImpact();
    // A null value is not a string, and that is how the callers recognise that nothing was chosen.
    closeSheetOf(cancelButton, Json());
  };
  cancelButton->setOptions(options);
  column->addWidget(cancelButton);
  column->addStretch(1);
  return sheet;
}

// This platform offers the picker no camera, so that source fails as the platform says.
const QString kNoCameraText = QStringLiteral("The camera is not available on this platform");

}  // namespace

void MovexaMessagesPage::_showError(const QString& message) {
  TopNotification::error(this, message);
}

// Returns at once while the menu runs on its own; the outcome arrives through onPicked. That
// callback is not called when the driver cancels or the chosen file is rejected, so a caller must
// not wait for it.
void MovexaMessagesPage::_showAttachmentOptions(QWidget* context, bool isLight,
                                                std::function<void(QString, QString)> onPicked) {
  (void)_runAttachmentMenu(QPointer<QWidget>(context), isLight, std::move(onPicked));
}

QCoro::Task<void> MovexaMessagesPage::_runAttachmentMenu(
    QPointer<QWidget> context, bool isLight, std::function<void(QString, QString)> onPicked) {
  // The menu leads to one of the two selectors, and the path that passes its checks goes to
  // onPicked together with its kind. Both the page and the context widget can disappear during the
  // waits, so each has its own guard.
  QPointer<MovexaMessagesPage> self(this);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  const SheetRow rows[2] = {
      {QStringLiteral("photo"), QuillonGlyph::Box, t.photo(), t.takeOrUploadPhoto()},
      {QStringLiteral("document"), QuillonGlyph::Document, t.document(), t.uploadPdfFile()}};
  QWidget* sheet = choiceSheet(QStringLiteral("attachment_menu"), QuillonGlyph::Document,
                               t.sendAttachment(), rows, isLight, isLight, t.cancel());
  // The signal comes before the wait, because the sheet has already closed when the wait ends.
  emit attachmentSheetShown(sheet);
  // If the context widget is null or already destroyed, the sheet is shown over the page.
  const Json picked = co_await QuillonBottomSheet::show(sheet, context ? context.data() : this);
  if (!self || !picked.is_string()) co_return;
  // The context is tested again, since it may have been destroyed while the sheet was open.
  if (context) context->setFocus();
  std::optional<QString> file;
  QString kind;
  // The sheet can return just two names, so anything other than photo means the document row.
  if (picked.get<std::string>() == "photo") {
    file = co_await _selectImage();
    // The word must stay as it is: _uploadFileToServer compares its kind with the same text to
    // choose the image handling.
    kind = QStringLiteral("image");
  } else {
    file = co_await _selectPDF();
    kind = QStringLiteral("pdf");
  }
  // No path means either a cancelled choice or a rejected file. The selector has already reported
  // a rejection, so nothing is shown here.
  if (!self || !file) co_return;
  if (onPicked) onPicked(*file, kind);
}

QCoro::Task<std::optional<ImageSource>> MovexaMessagesPage::_showImageSourceDialog() {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  const SheetRow rows[2] = {
      {QStringLiteral("camera"), QuillonGlyph::Box, t.camera(), t.takeAPhoto()},
      {QStringLiteral("gallery"), QuillonGlyph::Grid, t.gallery(), t.chooseFromGallery()}};
  const bool isLight = _isLight();
  QWidget* sheet = choiceSheet(QStringLiteral("image_source"), QuillonGlyph::Grid,
                               t.selectImageSource(), rows, isLight, isLight, t.cancel());
  emit attachmentSheetShown(sheet);
  const Json picked = co_await QuillonBottomSheet::show(sheet, this);
  // Closing the sheet without a choice gives no source, and _selectImage then ends without a
  // message.
  if (!picked.is_string()) co_return std::nullopt;
  co_return picked.get<std::string>() == "camera" ? ImageSource::camera : ImageSource::gallery;
}

// A path is returned only for a file that exists and fits the size limit. Cancelling ends
// silently, while each failure shows its own message first.
QCoro::Task<std::optional<QString>> MovexaMessagesPage::_selectImage() {
  QPointer<MovexaMessagesPage> self(this);
  const std::optional<ImageSource> source = co_await _showImageSourceDialog();
  if (!self || !source) co_return std::nullopt;
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  const QString failed = t.failedToSelectImage() + QStringLiteral(": ");
  if (*source == ImageSource::camera) {
    consoleLine(QStringLiteral("📷 Image selection failed: %1").arg(kNoCameraText));
    _showError(failed + kNoCameraText);
    co_return std::nullopt;
  }
  ImagePickOptions options;
  options.maxWidth = 1920;
  options.maxHeight = 1080;
  options.quality = 85;
  // The camera branch has returned by now, so the gallery is the only source left.
  const ImagePickResult result = co_await ImagePicker::pickImage(ImageSource::gallery, options);
  if (!self) co_return std::nullopt;
  // The failure is tested before the missing choice, so that an error is reported and not mistaken
  // for a cancelled picker.
  if (result.failed()) {
    consoleLine(QStringLiteral("📷 Image selection failed: %1").arg(result.error));
    _showError(failed + result.error);
    co_return std::nullopt;
  }
  if (!result.picked()) co_return std::nullopt;
  const QFileInfo info(result.path);
  consoleLine(QStringLiteral("📷 Image picked: %1, %2 bytes, %3")
                  .arg(result.path)
                  .arg(info.size())
                  .arg(info.fileName()));
  // For a missing file QFileInfo reports a size of 0, which says nothing about the real file.
  // Existence is therefore tested before the size, so that the driver gets the right message.
  if (!info.exists()) {
    _showError(failed + QStringLiteral("The picked file cannot be read"));
    co_return std::nullopt;
  }
  if (!ca::fitsSizeLimit(info.size())) {
    _showError(t.imageTooLargeMax10mb());
    co_return std::nullopt;
  }
  co_return result.path;
}

QCoro::Task<std::optional<QString>> MovexaMessagesPage::_selectPDF() {
  QPointer<MovexaMessagesPage> self(this);
  OpenFileOptions options;
  // The filter applies to the selection dialog; the ending is still checked below before the path
  // is returned.
  options.acceptedTypeGroups = {FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}, {}}};
  const FileSelector selector;
  const std::optional<QString> path = co_await selector.openFile(options);
  if (!self || !path) co_return std::nullopt;
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  const QFileInfo info(*path);
  consoleLine(QStringLiteral("📄 PDF picked: %1, %2 bytes, %3")
                  .arg(*path)
                  .arg(info.size())
                  .arg(info.fileName()));
  if (!info.exists()) {
    _showError(t.failedToSelectPdf() + QStringLiteral(": The chosen file cannot be read"));
    co_return std::nullopt;
  }
  if (!ca::fitsSizeLimit(info.size())) {
    _showError(t.pdfTooLargeMax10mb());
    co_return std::nullopt;
  }
  // The test uses the name that will be sent, not the picked path. The comparison is case
  // sensitive, so what counts is the spelling uploadFileName returns.
  if (!ca::uploadFileName(*path).endsWith(QLatin1String(".pdf"))) {
    _showError(QStringLiteral("Invalid file format. Only PDF files are allowed."));
    co_return std::nullopt;
  }
  co_return *path;
}

QCoro::Task<MovexaMessagesPage::UploadResult> MovexaMessagesPage::_uploadFileToServer(
    QString path, qint64 orderId, QString kind, QString partner) {
  // Failures are returned to the caller as text and not shown here; only a success is announced
  // directly. The guard matters after the upload, the one wait in this function.
  QPointer<MovexaMessagesPage> self(this);
  consoleLine(QStringLiteral("📤 Uploading %1 %2").arg(kind, path));
  // The summary is only a pointer to a record this function does not own, so what is needed from
  // it is copied into strings before the upload suspends the coroutine.
  const Json* summary = summaryFor(orderId, partner);
  const QString receiver = summary ? dm::otherUsername(*summary) : QString();
  // An attachment goes only to its own conversation; without its partner nothing is sent.
  if (receiver.isEmpty()) {
    consoleLine(QStringLiteral("📤 No receiver for this conversation; nothing uploaded"));
    co_return UploadResult{false, QStringLiteral("No receiver for this conversation")};
  }
  // Reading the summary without a null test is allowed here: the receiver is empty whenever the
  // summary is missing, and that case has returned above. A record without a type counts as
  // business.
  const QString receiverType =
      json::textOr(json::first(*summary, {"other_user_type"}), QStringLiteral("business"));
  const QString fileName = ca::uploadFileName(path);
  const QString contentType = ca::uploadContentType(kind, path);
  // An unknown ending is only noted in the console; the upload goes ahead.
  if (kind == QLatin1String("image") && !ca::knownImageEnding(path)) {
    consoleLine(QStringLiteral("📤 Image format not recognised, sending as image/jpeg"));
  }
  QFile file(path);
  // The file is opened before any request is made, so an unreadable one returns the system's error
  // text and nothing is sent.
  if (!file.open(QIODevice::ReadOnly)) {
    co_return UploadResult{false, file.errorString()};
  }
  // The whole file is held in memory for the upload. A path from the selectors has already passed
  // their size limit.
  const QByteArray bytes = file.readAll();
  file.close();
  // Two names travel with the file: the file_name field carries the result of uploadFileName,
  // while the file part itself carries that of diskFileName.
  QList<MultipartPart> parts{
      MultipartPart::field(QStringLiteral("sender"), me()),
      MultipartPart::field(QStringLiteral("receiver"), receiver),
      MultipartPart::field(QStringLiteral("message_type"), kind),
      MultipartPart::field(QStringLiteral("sender_type"), QStringLiteral("movexa")),
      MultipartPart::field(QStringLiteral("receiver_type"), receiverType),
      MultipartPart::field(QStringLiteral("file_name"), fileName),
      MultipartPart::file(QStringLiteral("file"), ca::diskFileName(path), bytes, contentType)};
  consoleLine(QStringLiteral("📤 Fields: receiver %1 (%2), file %3 as %4, %5")
                  .arg(receiver, receiverType, ca::diskFileName(path), contentType, fileName));
  // For order 42 the path reads /api/messages/orders/42/upload.
  const QString target = QStringLiteral("/api/messages/orders/") + ApiClient::segment(orderId) +
                         QStringLiteral("/upload");
  QCoro::Task<ApiResponse> sending = ApiClient::upload(target, std::move(parts));
  const ApiResponse reply = co_await sending;
  consoleLine(QStringLiteral("📤 Upload answered %1").arg(reply.status));
  if (reply.status == 200 || reply.status == 201) {
    // The page may have been closed during the upload. The server has accepted the file all the
    // same, so the result is still a success and only the message is dropped.
    if (self) {
      const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
      const QString label = kind == QLatin1String("image") ? t.image() : QStringLiteral("PDF");
      TopNotification::success(this, label + QStringLiteral(" uploaded successfully"));
    }
    co_return UploadResult{true, {}};
  }
  // Without an answer there is no status to report, so the transport error is returned. Otherwise
  // status and body are joined: a 413 with the body "too big" gives "Upload failed with status:
  // 413. Response: too big".
  if (!reply.answered()) co_return UploadResult{false, reply.error};
  co_return UploadResult{false, QStringLiteral("Upload failed with status: ") +
                                    QString::number(reply.status) + QStringLiteral(". Response: ") +
                                    QString::fromUtf8(reply.body)};
}

}  // namespace tellumo::app
