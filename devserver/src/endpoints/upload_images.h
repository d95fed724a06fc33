#pragma once

#include <optional>
#include <string>

// Pictures clients upload: recognised by their first bytes, never by the name or type they
// were sent under.
namespace tellumo::devserver::endpoints {

struct ImageKind {
  const char* contentType;
  const char* extension;  // with its "."
};

// JPEG, PNG, GIF, WebP or BMP; none for anything else.
[[nodiscard]] inline std::optional<ImageKind> imageKindOf(const std::string& bytes) {
  const auto starts = [&bytes](const char* magic, std::size_t at = 0) {
    return bytes.compare(at, std::char_traits<char>::length(magic), magic) == 0;
  };
  if (bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8) {
    return ImageKind{"image/jpeg", ".jpg"};
  }
  if (starts("\x89PNG")) return ImageKind{"image/png", ".png"};
  if (starts("GIF87a") || starts("GIF89a")) return ImageKind{"image/gif", ".gif"};
  if (bytes.size() > 12 && starts("RIFF") && starts("WEBP", 8)) {
    return ImageKind{"image/webp", ".webp"};
  }
  if (bytes.size() > 26 && starts("BM")) return ImageKind{"image/bmp", ".bmp"};
  return std::nullopt;
}

}  // namespace tellumo::devserver::endpoints
