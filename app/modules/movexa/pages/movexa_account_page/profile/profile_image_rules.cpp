/*
 * Turns a photo's path into an upload name and content type, and a backend reply into an address
 * or a failure text. Both outcomes are tested in the same order: no answer gives the transport
 * error, and a status other than 200 gives a refusal. An upload then also needs a JSON body with
 * `success` true and an `imageUrl`. Refusals take their text from the reply and their prefix from
 * `thrown`, so a caller can show `failure` as it stands.
 */
#include "modules/movexa/pages/movexa_account_page/profile/profile_image_rules.h"

#include <QFileInfo>

#include "shared/services/api_client.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::profile_image {

namespace {

// The reply's `message`, else `fallback`; none when a body that is there is no JSON.
std::optional<QString> photoMessage(const ApiResponse& reply, const QString& fallback) {
  if (reply.body.trimmed().isEmpty()) return fallback;
  if (!reply.hasJson()) return std::nullopt;
  const Json* message = json::first(reply.json, {"message"});
  return message ? json::text(*message).value_or(fallback) : fallback;
}

PhotoOutcome photoRefusal(const ApiResponse& reply, const QString& fallback) {
  if (const std::optional<QString> message = photoMessage(reply, fallback)) {
    return {std::nullopt, thrown(*message)};
  }
  return {std::nullopt, reply.jsonError};
}

}  // namespace

QString thrown(const QString& message) { return QStringLiteral("Exception: ") + message; }

QString extensionOf(const QString& path) {
  const QString name = QFileInfo(path).fileName().toLower();
  // Works on the file name alone: `/a.b/IMG.PNG` gives `png`, `a.tar.gz` gives `gz`, and both
  // `photo` and `photo.` give `jpg`.
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
  return extension.isEmpty() ? QStringLiteral("jpg") : extension;
}

QString contentTypeOf(const QString& extension) {
  if (extension == u"png") return QStringLiteral("image/png");
  if (extension == u"gif") return QStringLiteral("image/gif");
  if (extension == u"webp") return QStringLiteral("image/webp");
  return QStringLiteral("image/jpeg");
}

QString uploadFileName(const QString& username, qint64 milliseconds, const QString& extension) {
  return QStringLiteral("profile_") + username + u'_' + QString::number(milliseconds) + u'.' +
         extension;
}

PhotoOutcome uploadOutcome(const ApiResponse& reply) {
  if (!reply.answered()) return {std::nullopt, reply.error};
  const QString fallback = QStringLiteral("Upload failed");
  if (reply.status != 200) return photoRefusal(reply, fallback);
  if (!reply.hasJson()) return {std::nullopt, reply.jsonError};
  const Json* url = json::first(reply.json, {"imageUrl"});
  // Only the JSON boolean counts as success; the text "true" or the number 1 is a refusal.
  if (reply.member("success") != Json(true) || !url) return photoRefusal(reply, fallback);
  return {json::text(*url).value_or(QString()), {}};
}

PhotoOutcome removeOutcome(const ApiResponse& reply) {
  if (!reply.answered()) return {std::nullopt, reply.error};
  if (reply.status != 200) return photoRefusal(reply, QStringLiteral("Remove failed"));
  // A removal ends with an address that is set but empty; an absent one goes with a failure.
  return {QString(), {}};
}

}  // namespace tellumo::app::profile_image
