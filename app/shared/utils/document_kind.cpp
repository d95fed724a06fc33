/*
 * Recognises file types by comparing leading bytes with known signatures; nothing after the header
 * is examined.
 */
#include "shared/utils/document_kind.h"

namespace tellumo::app::document_kind {

bool isPdf(const QByteArray& bytes) {
  // The header opens the file, "%PDF-" and a version such as "1.7".
  return bytes.size() >= 8 && bytes.startsWith("%PDF-") && bytes.at(5) >= '1' &&
         bytes.at(5) <= '9' && bytes.at(6) == '.';
}

QString imageEnding(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xD8\xFF")) return QStringLiteral("jpg");
  if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return QStringLiteral("png");
  if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return QStringLiteral("gif");
  // The four bytes between "RIFF" and "WEBP" differ from file to file, so they are not compared.
  if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
    return QStringLiteral("webp");
  }
  // Two letters alone are a weak sign, so a minimum length is required too.
  if (bytes.size() >= 26 && bytes.startsWith("BM")) return QStringLiteral("bmp");
  return {};
}

}  // namespace tellumo::app::document_kind
