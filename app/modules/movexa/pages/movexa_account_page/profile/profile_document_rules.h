#pragma once

#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

namespace tellumo::app {
struct ApiResponse;
}

// How an identity or licence photo's upload ends, and what goes out with it.
namespace tellumo::app::profile_edit {

// The stored address, or the text the error banner shows after "Error uploading photo: "
// (refusals and a reply without an address carry "Exception: " in front, as the sheet reports
// a thrown error; a transport or decoding failure gives its own text).
struct DocumentUploadOutcome {
  std::optional<QString> url;
  QString failure;
};
[[nodiscard]] DocumentUploadOutcome documentUploadOutcome(const ApiResponse& reply, bool license,
                                                          const QString& uploadFailedText);

// The upload's `username`: the account map's `user_id`, else `userId`, else `id`, as text;
// `unknown` when none is present.
[[nodiscard]] QString documentUploader(const Json& account, const QString& unknown);

}  // namespace tellumo::app::profile_edit
