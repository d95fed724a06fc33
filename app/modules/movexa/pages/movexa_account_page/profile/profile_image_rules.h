#pragma once

#include <QString>
#include <optional>

namespace tellumo::app {
struct ApiResponse;
}

// The profile photo's rules: what the upload is named and typed, and how the upload and the
// removal end.
namespace tellumo::app::profile_image {

// The lower-cased text after the last "." of the file's name (never of a folder), "jpg" when
// the name has none.
[[nodiscard]] QString extensionOf(const QString& path);
// png, jpg/jpeg, gif and webp by name; image/jpeg for anything else.
[[nodiscard]] QString contentTypeOf(const QString& extension);
// "profile_<user name>_<milliseconds>.<extension>".
[[nodiscard]] QString uploadFileName(const QString& username, qint64 milliseconds,
                                     const QString& extension);

// The stored address, or the text the banner shows after its ": " (a refusal carries
// "Exception: " in front, a transport or decoding failure its own text).
struct PhotoOutcome {
  std::optional<QString> url;
  QString failure;
  [[nodiscard]] bool ok() const { return failure.isEmpty(); }
};
[[nodiscard]] PhotoOutcome uploadOutcome(const ApiResponse& reply);
[[nodiscard]] PhotoOutcome removeOutcome(const ApiResponse& reply);

// A failure raised by the sheet itself, as the banner shows it.
[[nodiscard]] QString thrown(const QString& message);

}  // namespace tellumo::app::profile_image
