/*
 * Turns a chat message's stored attachment text into addresses that can be fetched, and settles
 * the texts, names and limits around them. An image address first loses its label and retired host
 * in imageUrl, then chatImageUrlCandidates normalizes its folder and spreads it into an ordered
 * list. A PDF takes a shorter path to a single address. The address functions get their hosts as a
 * Hosts value, so a result depends on that argument, except that the last image candidates come
 * from ApiConfig.
 */
#include "modules/movexa/pages/movexa_messages_page/chat_attachment_rules.h"

#include <QRegularExpression>
#include <QUrl>
#include <cmath>

#include "config/api_config.h"
#include "config/app_config.h"
#include "modules/movexa/pages/movexa_messages_page/chat_message_record.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::chat_attachments {

namespace {

const QString kUploads = QStringLiteral("/uploads/");
const QString kChatAttachments = QStringLiteral("/uploads/chat-attachments/");
// A folder named here directly after "/uploads/" is not mistaken for a bare file name during
// normalization.
const QStringList kKeptFolders{QStringLiteral("chat-attachments"), QStringLiteral("chat-images"),
                               QStringLiteral("files")};

bool containsAny(const QString& text, const QStringList& markers) {
  for (const QString& marker : markers) {
    // An empty marker is skipped because contains() is true for an empty string, which would make
    // every address look retired.
    if (!marker.isEmpty() && text.contains(marker)) return true;
  }
  return false;
}

QString lastComponent(const QString& path) {
  // The larger index wins when a path mixes both separators. With neither, both are -1, so cut + 1
  // is 0 and the whole path is returned.
  const qsizetype cut =
      std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

// Keeps the first position of a repeated entry, so the order of calls sets the order in which
// addresses are tried.
void addUnique(QStringList& list, const QString& entry) {
  const QString trimmed = entry.trimmed();
  if (!trimmed.isEmpty() && !list.contains(trimmed)) list << trimmed;
}

// Replaces only the path; host, query and fragment survive. Callers pass an already encoded path,
// and tolerant mode keeps its "%20" from being encoded again as "%2520".
QString withPath(QUrl url, const QString& path) {
  url.setPath(path, QUrl::TolerantMode);
  return url.toString(QUrl::FullyEncoded);
}

}  // namespace

Hosts Hosts::current() {
  const AppConfig& config = AppConfig::current();
  Hosts hosts;
  hosts.baseUrl = ApiConfig::baseUrl();
  hosts.defaultBaseUrl = ApiConfig::defaultBaseUrl();
  // Trailing slashes go because candidates are built by appending "/chat-attachments/", which
  // would otherwise follow a second slash. An unset store stays empty rather than becoming a bare
  // bucket path, and is then skipped.
  QString bucket = config.bucketPath;
  while (bucket.endsWith(QLatin1Char('/'))) bucket.chop(1);
  // The first store keeps uploads under its bucket; the second is the bucket's own host.
  hosts.firstStore = config.objectStoreUrl.isEmpty() ? QString() : config.objectStoreUrl + bucket;
  hosts.secondStore = config.secondObjectStoreUrl;
  hosts.imageMarkers = config.imageLegacyHostMarkers;
  hosts.pdfMarkers = config.pdfLegacyHostMarkers;
  return hosts;
}

std::optional<QString> attachmentUrl(const Json& message) {
  return chat_message_record::attachmentUrl(message, chat_message_record::Reader::driverMessages);
}

QString normalizeLegacyChatFileUrl(const QString& text) {
  QString result = text;
  if (result.startsWith(kUploads)) {
    bool kept = false;
    for (const QString& folder : kKeptFolders) {
      kept = kept || result.startsWith(kUploads + folder + QLatin1Char('/'));
    }
    const QString rest = result.mid(kUploads.size());
    if (!kept && !rest.isEmpty() && !rest.contains(QLatin1Char('/'))) {
      result = kChatAttachments + rest;
    }
  }
  const QUrl url(result, QUrl::StrictMode);
  // Text that strict parsing rejects still keeps the rewrite of the first pass.
  if (!url.isValid()) return result;
  QString path = url.path(QUrl::FullyEncoded);
  // Without this the split would begin with an empty segment and the count of two would not match.
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  const QStringList segments = path.split(QLatin1Char('/'));
  // "/uploads/" alone names no file and stays as it is.
  if (segments.size() == 2 && segments[0] == QLatin1String("uploads") && !segments[1].isEmpty() &&
      !kKeptFolders.contains(segments[1])) {
    return withPath(url, kChatAttachments + segments[1]);
  }
  return result;
}

QString imageUrl(const QString& url, const Hosts& hosts) {
  static const QRegularExpression camera(QStringLiteral("\U0001F4F7\\s*Image:\\s*"));
  static const QRegularExpression frame(QStringLiteral("\U0001F5BC\uFE0F\\s*Image:\\s*"));
  QString text = url;
  text.remove(camera);
  text.remove(frame);
  // Checked before the markers, so an address already on the base is kept even if a marker occurs
  // in it.
  if (!hosts.baseUrl.isEmpty() && text.startsWith(hosts.baseUrl)) return text;
  if (containsAny(text, hosts.imageMarkers)) {
    // Cutting the text keeps a query after the file name; the fallback below carries over the path
    // alone.
    if (const qsizetype at = text.indexOf(kUploads); at >= 0) return hosts.baseUrl + text.mid(at);
    const QUrl parsed(text, QUrl::StrictMode);
    const QString path = parsed.isValid() ? parsed.path(QUrl::FullyEncoded) : QString();
    return path.isEmpty() ? text : hosts.baseUrl + path;
  }
  if (!text.startsWith(QLatin1String("http"))) return hosts.baseUrl + text;
  return text;
}

QStringList chatImageUrlCandidates(const QString& url, const Hosts& hosts) {
  const QString normalized = normalizeLegacyChatFileUrl(url);
  const QUrl parsed(normalized, QUrl::StrictMode);
  const QString path = parsed.isValid() ? parsed.path(QUrl::FullyEncoded) : QString();
  QStringList out;
  QString name;
  if (parsed.isValid()) {
    // Taken from the parsed path, so a query does not end up in the file name. A path ending in a
    // slash gives an empty name and no store candidates.
    if (path.contains(kChatAttachments)) name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  } else if (normalized.contains(kChatAttachments)) {
    name = normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1);
  }
  if (!name.isEmpty()) {
    for (const QString& store : {hosts.firstStore, hosts.secondStore}) {
      if (!store.isEmpty()) addUnique(out, store + QStringLiteral("/chat-attachments/") + name);
    }
  }
  if (parsed.isValid()) {
    const QString backend = QStringLiteral("/backend/uploads/");
    // The longer form must be looked for first, since it contains "/uploads/" too.
    // "/backend/uploads/a.png" yields "/uploads/a.png", and the plain form yields the reverse.
    if (const qsizetype at = path.indexOf(backend); at >= 0) {
      addUnique(out, withPath(parsed, QString(path).replace(at, backend.size(), kUploads)));
    } else if (const qsizetype plain = path.indexOf(kUploads); plain >= 0) {
      addUnique(out, withPath(parsed, QString(path).replace(plain, kUploads.size(), backend)));
    }
  }
  for (const QString& candidate : ApiConfig::getImageUrlCandidates(normalized)) {
    addUnique(out, candidate);
  }
  return out;
}

QStringList imageCandidates(const Json& message, const Hosts& hosts) {
  const std::optional<QString> found = attachmentUrl(message);
  if (!found) return {};
  const QString url = imageUrl(*found, hosts);
  QStringList candidates = chatImageUrlCandidates(url, hosts);
  // Guarantees one entry to try whenever the message has an address.
  if (candidates.isEmpty()) candidates << normalizeLegacyChatFileUrl(url);
  return candidates;
}

std::optional<QString> pdfUrl(const Json& message, const Hosts& hosts) {
  static const QRegularExpression label(QStringLiteral("\U0001F4C4\\s*PDF:\\s*"));
  std::optional<QString> found = attachmentUrl(message);
  if (!found) return std::nullopt;
  QString text = *found;
  text.remove(label);
  if (!hosts.baseUrl.isEmpty() && text.startsWith(hosts.baseUrl)) return text;
  if (containsAny(text, hosts.pdfMarkers)) {
    // The last "/uploads/" counts here, while imageUrl cuts at the first.
    const qsizetype at = text.lastIndexOf(kUploads);
    return hosts.baseUrl + kUploads + (at >= 0 ? text.mid(at + kUploads.size()) : text);
  }
  if (!text.startsWith(QLatin1String("http"))) return hosts.baseUrl + text;
  return text;
}

QString pdfFileName(const Json& message) {
  const Json* name = json::first(message, {"file_name"});
  return name ? json::textOr(name) : QStringLiteral("Document.pdf");
}

ImageFailure imageFailure(bool connectionFailed, const QString& description) {
  // A failed connection outranks a "404" in the description.
  if (connectionFailed) return ImageFailure::network;
  if (description.contains(QLatin1String("404"))) return ImageFailure::notFound;
  return ImageFailure::other;
}

QString imageFailureDetail(ImageFailure failure, const QString& failedToLoad) {
  switch (failure) {
    case ImageFailure::network:
      return QStringLiteral("Network error");
    case ImageFailure::notFound:
      return QStringLiteral("Image not found");
    case ImageFailure::other:
      break;
  }
  return failedToLoad;
}

QString loadingText(qint64 received, qint64 total, const QString& loading) {
  // Covers an unknown size and also prevents a division by zero. Otherwise 1 of 8 bytes is 12.5,
  // which rounds to "13%".
  if (total <= 0) return loading;
  return QString::number(std::llround(double(received) * 100.0 / double(total))) + QLatin1Char('%');
}

QString downloadFileName(qint64 epochMs, const QString& ending) {
  return QStringLiteral("Tellumo_Image_") + QString::number(epochMs) + QLatin1Char('.') + ending;
}

// The limit itself passes: 10485760 fits, 10485761 does not, and a negative size is refused.
bool fitsSizeLimit(qint64 bytes) { return bytes >= 0 && bytes <= kMaxAttachmentBytes; }

QString uploadFileName(const QString& path) { return lastComponent(path).toLower(); }

QString diskFileName(const QString& path) { return lastComponent(path); }

bool knownImageEnding(const QString& path) {
  // Comparing the lower-cased name lets "A.PNG" match ".png".
  const QString name = uploadFileName(path);
  for (const char* ending : {".jpg", ".jpeg", ".png", ".webp"}) {
    if (name.endsWith(QLatin1String(ending))) return true;
  }
  return false;
}

QString uploadContentType(const QString& kind, const QString& path) {
  // The kind decides alone for a PDF; its ending is not looked at.
  if (kind == QLatin1String("pdf")) return QStringLiteral("application/pdf");
  const QString name = uploadFileName(path);
  if (name.endsWith(QLatin1String(".png"))) return QStringLiteral("image/png");
  if (name.endsWith(QLatin1String(".webp"))) return QStringLiteral("image/webp");
  return QStringLiteral("image/jpeg");
}

}  // namespace tellumo::app::chat_attachments
