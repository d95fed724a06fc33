/*
 * Decides how a document photo's upload ended, giving either the stored address or the text to
 * show, and picks the name sent with it. It works only on its arguments and keeps no state.
 */
#include "modules/movexa/pages/movexa_account_page/profile/profile_document_rules.h"

#include "shared/services/api_client.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::profile_edit {

namespace {

QString documentThrown(const QString& text) { return QStringLiteral("Exception: ") + text; }

}  // namespace

DocumentUploadOutcome documentUploadOutcome(const ApiResponse& reply, bool license,
                                            const QString& uploadFailedText) {
  if (!reply.answered()) return {std::nullopt, reply.error};
  // A licence refused with 413 gives "Exception: Upload failed with status: 413" and its body is
  // ignored. An identity photo whose JSON says "too big" gives "Exception: Upload failed: 413 -
  // too big"; with an empty body, uploadFailedText stands in as the reason.
  if (reply.status != 200 && reply.status != 201) {
    const QString status = QString::number(reply.status);
    if (license) return {std::nullopt, documentThrown(QStringLiteral("Upload failed with status: ") + status)};
    QString reason = uploadFailedText;
    if (!reply.body.isEmpty()) {
      // A refusal whose body is not JSON fails in the reading, with the reader's own text.
      if (!reply.hasJson()) return {std::nullopt, reply.jsonError};
      if (const Json* why = json::first(reply.json, {"error", "message"})) {
        reason = json::text(*why).value_or(uploadFailedText);
      }
    }
    return {std::nullopt,
            documentThrown(QStringLiteral("Upload failed: ") + status + QStringLiteral(" - ") + reason)};
  }
  if (!reply.hasJson()) return {std::nullopt, reply.jsonError};
  // value() is asked only of an object; any other reply leaves data null.
  const Json data = reply.json.is_object() ? reply.json.value("data", Json()) : Json();
  // The first of the three that is there decides, even when it is empty.
  const Json* found = json::first(data, {"url"});
  if (!found) found = json::first(reply.json, {"url", "imageUrl"});
  const QString url = found ? json::text(*found).value_or(QString()) : QString();
  if (url.isEmpty()) return {std::nullopt, documentThrown(QStringLiteral("No image URL in response"))};
  return {url, {}};
}

QString documentUploader(const Json& account, const QString& unknown) {
  return json::firstText(account, {"user_id", "userId", "id"}).value_or(unknown);
}

}  // namespace tellumo::app::profile_edit
