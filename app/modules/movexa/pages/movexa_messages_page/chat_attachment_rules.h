#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "tellumo/engine/json.h"

// Where a driver chat's attachments live and how they travel, without a screen: the address of
// an image or PDF message (also as older messages stored it), the image candidates to try, the
// failure texts, the download's file name, and the upload's checks, names and content types.
namespace tellumo::app::chat_attachments {

// The addresses the rules depend on; `current()` reads them from the configuration.
struct Hosts {
  QString baseUrl;
  QString defaultBaseUrl;
  // A chat attachment N is public at each store as its base + "/chat-attachments/" + N.
  QString firstStore;
  QString secondStore;
  QStringList imageMarkers;
  QStringList pdfMarkers;
  [[nodiscard]] static Hosts current();
};

// The message's attachment address: `file_url`, else `fileUrl`, else the first web address in
// `message_text`; none without one.
[[nodiscard]] std::optional<QString> attachmentUrl(const Json& message);

// A flat "/uploads/N" (also inside a full address) moved under "/uploads/chat-attachments/".
[[nodiscard]] QString normalizeLegacyChatFileUrl(const QString& text);
// The image address after its labels are removed and retired hosts moved to the base.
[[nodiscard]] QString imageUrl(const QString& url, const Hosts& hosts);
// The ordered candidates of an image address (the stores, the "/backend" twin, the backend
// candidates), trimmed, without empties or repeats.
[[nodiscard]] QStringList chatImageUrlCandidates(const QString& url, const Hosts& hosts);
// Everything an image bubble tries, in order; empty for a message without an address.
[[nodiscard]] QStringList imageCandidates(const Json& message, const Hosts& hosts);
// The PDF's address, or none.
[[nodiscard]] std::optional<QString> pdfUrl(const Json& message, const Hosts& hosts);
// `file_name`, else "Document.pdf".
[[nodiscard]] QString pdfFileName(const Json& message);

// Why an image did not load, and the detail line under "Image unavailable".
enum class ImageFailure { network, notFound, other };
[[nodiscard]] ImageFailure imageFailure(bool connectionFailed, const QString& description);
// "Network error", "Image not found", else `failedToLoad`.
[[nodiscard]] QString imageFailureDetail(ImageFailure failure, const QString& failedToLoad);
// The loading line: the rounded percentage, or `loadingText` without a total.
[[nodiscard]] QString loadingText(qint64 received, qint64 total, const QString& loadingText);

// "Tellumo_Image_<ms>." and the ending the picture's own bytes call for ("jpg" for a JPEG).
[[nodiscard]] QString downloadFileName(qint64 epochMs,
                                       const QString& ending = QStringLiteral("jpg"));

// Both kinds may be at most this large.
inline constexpr qint64 kMaxAttachmentBytes = 10485760;
[[nodiscard]] bool fitsSizeLimit(qint64 bytes);
// The path's last component (after the last slash or backslash), in lower case.
[[nodiscard]] QString uploadFileName(const QString& path);
// The path's last component as it is on disk.
[[nodiscard]] QString diskFileName(const QString& path);
// The file part's content type by kind ("image" or "pdf") and the name's ending.
[[nodiscard]] QString uploadContentType(const QString& kind, const QString& path);
// False for an image name without a known image ending (it goes as "image/jpeg").
[[nodiscard]] bool knownImageEnding(const QString& path);

}  // namespace tellumo::app::chat_attachments
