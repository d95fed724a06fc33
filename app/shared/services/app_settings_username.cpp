/*
 * Reads a username out of a token's payload and cleans it. The token's second part goes through
 * base64url decoding, strict UTF-8 decoding and JSON parsing, and the name found there ends in
 * sanitizeUsername(). A failure at any of these steps gives an empty optional, not an error.
 */
#include <QByteArray>
#include <QStringDecoder>

#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app {

namespace {

// Base64url with its padding left off, as tokens carry it; the standard
// alphabet's "+" and "/" are accepted as well.
std::optional<QByteArray> decodeBase64Url(const QString& text) {
  QByteArray data = text.toLatin1();
  while (data.endsWith('=')) data.chop(1);
  for (const char c : data) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '+' || c == '/';
    if (!alphabet) return std::nullopt;
  }
  // Four characters carry three bytes. One left over holds only 6 bits, less than a byte, so no
  // valid text has that length; "YQ" has two left over and becomes "YQ==", the byte "a".
  if (data.size() % 4 == 1) return std::nullopt;
  data.replace('-', '+').replace('_', '/');
  while (data.size() % 4 != 0) data.append('=');
  auto result = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
  if (!result) return std::nullopt;
  return *result;
}

}  // namespace

// Outer whitespace is dropped, inner whitespace refuses the whole name: " anna " gives "anna",
// "anna b" gives nothing.
std::optional<QString> AppSettings::sanitizeUsername(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString trimmed = value->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  for (const QChar c : trimmed) {
    if (c.isSpace()) return std::nullopt;
  }
  return trimmed;
}

std::optional<Json> AppSettings::tokenPayload(const QString& token) {
  const QStringList parts = token.split(u'.');
  // Two parts are enough: "a.b" and "a.b.c" both use "b".
  if (parts.size() < 2) return std::nullopt;
  // Latin-1 would quietly map other characters onto the alphabet's bytes.
  for (const QChar c : parts[1]) {
    if (c.unicode() > 0x7f) return std::nullopt;
  }
  const auto bytes = decodeBase64Url(parts[1]);
  if (!bytes) return std::nullopt;
  // Stateless makes a multi-byte character cut off at the end count as an error instead of being
  // held for a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(*bytes);
  if (utf8.hasError()) return std::nullopt;
  Json payload = parseJsonValue(text.toStdString());
  if (payload.is_discarded() || !payload.is_object()) return std::nullopt;
  return payload;
}

std::optional<QString> AppSettings::extractUsernameFromToken(const std::optional<QString>& token) {
  if (!token || token->isEmpty()) return std::nullopt;
  const std::optional<Json> decoded = tokenPayload(*token);
  if (!decoded) return std::nullopt;
  const Json& payload = *decoded;

  // A top-level "username" wins over user.username. Once found it decides alone: if cleaning
  // refuses it, the nested one is not tried.
  const Json* name = json::first(payload, {"username"});
  if (!name) {
    const Json* user = json::first(payload, {"user"});
    if (!user || !user->is_object()) return std::nullopt;
    name = json::first(*user, {"username"});
    if (!name) return std::nullopt;
  }
  return sanitizeUsername(json::text(*name));
}

}  // namespace tellumo::app
