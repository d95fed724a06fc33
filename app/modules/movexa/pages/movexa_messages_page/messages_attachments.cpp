// The tab's attachment messages: image and PDF bubbles, opening PDFs, the full-window viewer and
// saving a picture into the download folder.
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>

#include <qcoro/qcoronetworkreply.h>

#include "modules/movexa/pages/movexa_messages_page/attachment_views.h"
#include "modules/movexa/pages/movexa_messages_page/chat_message_record.h"
#include "modules/movexa/pages/movexa_messages_page/messages_ui.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "shared/platform/permission_handler_client.h"
#include "shared/platform/url_launcher_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/network_access.h"
#include "shared/utils/clock.h"
#include "shared/utils/document_kind.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/pushed_page_route.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ca = chat_attachments;
using namespace messages_ui;

namespace {

std::optional<QString>& downloadFolderOverride() {
  // One value for the whole process, shared by the setter for tests and downloadFolder. As long as
  // it is empty the system's folder is used, and an override stays until it is replaced or reset.
  static std::optional<QString> folder;
  return folder;
}

QString downloadFolder() {
  // An override holding an empty text still counts as set; _downloadImage then reports that it
  // found no storage location.
  if (downloadFolderOverride()) return *downloadFolderOverride();
  return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// The outcome of one download: the bytes, or the failure's text.
struct Fetched {
  // Present only after a successful download. A failure leaves it empty and fills the error text.
  std::optional<QByteArray> bytes;
  QString error;
};

// The addresses are tried one after another in the given order, and the first complete 200 reply
// ends the search. The list is taken by value so that it outlives the waits.
QCoro::Task<Fetched> fetchFirst(QStringList candidates) {
  // Remembers the latest HTTP status that did not lead to a result. If the candidates answer 404
  // and then 500, the error text ends in 500; an address that gives no answer leaves the value
  // alone.
  std::optional<int> lastStatus;
  for (const QString& candidate : candidates) {
    const QUrl url(candidate);
    // Other schemes, such as file, are passed over without a request and without affecting the
    // reported status.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) continue;
    QPointer<QNetworkReply> reply = publicNetwork().get(QNetworkRequest(url));
    co_await reply.data();
    // The reply can be destroyed during the wait, so the guarded pointer is tested before it is
    // used.
    if (!reply) continue;
    // The deletion is deferred to the event loop, and nothing below waits in this pass, so the
    // reply can still be read.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer arrived, for example because the host could not be
    // reached.
    if (!status.isValid()) continue;
    // The status alone is not enough: a transfer can break off after the 200 header has come in.
    if (status.toInt() == 200 && reply->error() == QNetworkReply::NoError) {
      co_return Fetched{reply->readAll(), {}};
    }
    lastStatus = status.toInt();
  }
  if (!lastStatus)
    co_return Fetched{std::nullopt, QStringLiteral("Failed to download image from all URLs")};
  co_return Fetched{std::nullopt,
                    QStringLiteral("Failed to download image: ") + QString::number(*lastStatus)};
}

// Written whole or not at all, readable by the owner only.
bool saveOwnerOnly(const QString& path, const QByteArray& bytes, QString& error) {
  // QSaveFile collects the bytes in a temporary file and replaces the target on commit. Each early
  // return leaves a file already at that path untouched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
    return false;
  }
  // The rights are narrowed before any content is written, so the picture is not readable by
  // others in the meantime.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // A short write or the error value -1 differs from the expected size and skips the commit.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace

void MovexaMessagesPage::setDownloadFolderForTesting(std::optional<QString> folder) {
  // Passing no value switches back to the system's folder.
  downloadFolderOverride() = std::move(folder);
}

QString MovexaMessagesPage::_normalizeLegacyChatFileUrl(const QString& url) {
  return ca::normalizeLegacyChatFileUrl(url);
}

QStringList MovexaMessagesPage::_chatImageUrlCandidates(const QString& url) {
  return ca::chatImageUrlCandidates(url, ca::Hosts::current());
}

QWidget* MovexaMessagesPage::_buildImageMessage(const Json& message, bool isMine, bool isLight) {
  const QStringList candidates = ca::imageCandidates(message, ca::Hosts::current());
  consoleLine(
      QStringLiteral("🖼️ Image candidates: %1").arg(candidates.join(QStringLiteral(", "))));
  QPointer<MovexaMessagesPage> self(this);
  auto* bubble = new ChatImageBubble(candidates, isMine, isLight, [self](QStringList list) {
    if (self) self->_showFullScreenImage(list);
  });
  // Without an address there is nothing to open, so the bubble is returned without a tap area.
  if (candidates.isEmpty()) return bubble;
  QuillonTapOptions tap;
  QPointer<ChatImageBubble> guard(bubble);
  tap.onTap = [guard] {
    if (guard) guard->open();
  };
  tap.style.pressedScale = 0.97;
  tap.borderRadius = 16;
  return new QuillonTap(bubble, tap);
}

QWidget* MovexaMessagesPage::_buildMessageContent(const Json& message, bool isMine, bool isLight) {
  namespace record = chat_message_record;
  // The switch has no default, so compilers that check enum switches can warn about a kind added
  // later. Text leaves the switch and reaches the text builder below it.
  switch (record::contentKind(message, record::Reader::driverMessages)) {
    case record::ContentKind::image:
      return _buildImageMessage(message, isMine, isLight);
    case record::ContentKind::pdf:
      return _buildPDFMessage(message, isMine, isLight);
    case record::ContentKind::text:
      break;
  }
  return _buildTextMessage(message, isMine, isLight);
}

QWidget* MovexaMessagesPage::_buildPDFMessage(const Json& message, bool isMine, bool isLight) {
  const std::optional<QString> url = ca::pdfUrl(message, ca::Hosts::current());
  // The driver's own messages take the ink of the opposite theme, the others that of the current
  // one.
  const QColor foreground = isMine ? ink(!isLight) : ink(isLight);
  QPointer<MovexaMessagesPage> self(this);
  // The row is built even when the message yields no address; the missing value is passed on to
  // it.
  return new ChatPdfRow(ca::pdfFileName(message), url, foreground, [self](QString address) {
    if (self) (void)self->_openPDF(address);
  });
}

QCoro::Task<void> MovexaMessagesPage::_openPDF(QString url) {
  QPointer<MovexaMessagesPage> self(this);
  consoleLine(QStringLiteral("📄 Opening PDF %1").arg(url));
  const UrlLauncher launcher;
  // Only web addresses are handed to the system; the launcher refuses anything else.
  const bool can = co_await launcher.canLaunch(url);
  // The value starts as false, so an address that cannot be launched and a launch that fails lead
  // to the same message. Only the console tells them apart.
  bool opened = false;
  if (can) opened = co_await launcher.launch(url, UrlLauncher::Mode::ExternalApplication);
  // One check after both waits is enough, because the launcher is a local object and the page is
  // not used between them.
  if (!self) co_return;
  if (!can) consoleLine(QStringLiteral("📄 Could not launch URL"));
  if (!opened) {
    TopNotification::error(this, AppLocalizations::ofOrEnglish(this).failedToOpenPdf());
    co_return;
  }
  QuillonHaptics::lightImpact();
}

void MovexaMessagesPage::_showFullScreenImage(QStringList candidates) {
  if (candidates.isEmpty()) return;
  QPointer<MovexaMessagesPage> self(this);
  auto* viewer = new ChatImageViewer(candidates, [self](QStringList list) {
    if (self) (void)self->_downloadImage(list);
  }, this);
  emit imageViewerOpened(viewer);
  // The viewer fills the whole window: a side sheet would hold it at the sheet's width and at
  // the height of its bar, a strip without room for the picture.
  (void)PushedPageRoute::push(viewer, this);
}

// Permission, download, picture check, folder and writing follow in this order, and each step that
// fails ends the run with its own message. Nothing is written to disk before the bytes are known
// to be a picture.
QCoro::Task<void> MovexaMessagesPage::_downloadImage(QStringList candidates) {
  QPointer<MovexaMessagesPage> self(this);
  if (candidates.isEmpty()) co_return;
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
  const QString fail = QStringLiteral("Download failed: ");
  consoleLine(
      QStringLiteral("⬇️ Download candidates: %1").arg(candidates.join(QStringLiteral(", "))));
  const PermissionHandler permissions;
  QCoro::Task<std::map<Permission, PermissionStatus>> asked =
      permissions.request(std::vector<Permission>{Permission::Storage});
  const std::map<Permission, PermissionStatus> answers = co_await asked;
  if (!self) co_return;
  const auto storage = answers.find(Permission::Storage);
  // A missing answer for the storage permission is treated like a refusal.
  if (storage == answers.end() || !PermissionHandler::isGranted(storage->second)) {
    TopNotification::warning(this, t.storagePermissionRequiredImages());
    co_return;
  }
  TopNotification::info(this, t.downloadingImage());
  const Fetched fetched = co_await fetchFirst(candidates);
  if (!self) co_return;
  if (!fetched.bytes) {
    consoleLine(QStringLiteral("⬇️ %1").arg(fetched.error));
    TopNotification::error(this, fail + fetched.error);
    co_return;
  }
  // Saved under the ending its own bytes call for: the desktop opens a file by its name.
  const QString ending = document_kind::imageEnding(*fetched.bytes);
  // This catches a reply that arrives with status 200 but holds something else, such as an HTML
  // page.
  if (ending.isEmpty()) {
    consoleLine(QStringLiteral("⬇️ The download is no picture; not saved"));
    TopNotification::error(this, fail + t.tr(QStringLiteral("fileIsNotPicture")));
    co_return;
  }
  const QString folder = downloadFolder();
  // The folder has to exist already; none is created here.
  if (folder.isEmpty() || !QDir(folder).exists()) {
    TopNotification::error(this, fail + QStringLiteral("Could not find suitable storage location"));
    co_return;
  }
  // The name is built from the current time in milliseconds and the detected ending, not from the
  // address, so pictures saved at different moments do not depend on the server's file names.
  const QString path =
      QDir(folder).filePath(ca::downloadFileName(Clock::now().toMSecsSinceEpoch(), ending));
  QString error;
  if (!saveOwnerOnly(path, *fetched.bytes, error)) {
    consoleLine(QStringLiteral("⬇️ Saving failed: %1").arg(error));
    TopNotification::error(this, fail + error);
    co_return;
  }
  consoleLine(QStringLiteral("⬇️ Image saved to %1").arg(path));
  TopNotification::success(this, t.imageSaved());
}

}  // namespace tellumo::app
