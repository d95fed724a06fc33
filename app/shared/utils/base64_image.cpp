/*
 * Turns Base64 text into bytes and cuts the encoded part out of a data URI. The comma functions
 * return views into the caller's text, so that text must outlive them; such a view can go straight
 * to decodeStrict. Both decodeStrict overloads share one template, so UTF-16 and UTF-8 text follow
 * the same rules.
 */
#include "shared/utils/base64_image.h"

namespace tellumo::app::base64_image {

namespace {

// The value of one alphabet character, or -1.
int base64ImageDigit(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

char16_t base64ImageUnit(QChar c) { return c.unicode(); }
// A byte past ASCII stays past the alphabet.
char16_t base64ImageUnit(char c) { return char16_t(static_cast<unsigned char>(c)); }

template <typename Text>
std::optional<QByteArray> base64ImageDecode(const Text& text) {
  const auto length = qsizetype(text.size());
  // This also guarantees at least four characters, so reading the last two below stays in range.
  if (length == 0 || length % 4 != 0) return std::nullopt;
  qsizetype padding = 0;
  if (base64ImageUnit(text[length - 1]) == u'=') {
    padding = base64ImageUnit(text[length - 2]) == u'=' ? 2 : 1;
  }
  // Only the trailing padding is left out of the loop. An "=" anywhere else reaches
  // base64ImageDigit, gives -1 and refuses the text.
  const qsizetype digits = length - padding;
  QByteArray out;
  out.reserve(digits * 3 / 4);
  quint32 buffer = 0;
  int bits = 0;
  for (qsizetype i = 0; i < digits; ++i) {
    const int value = base64ImageDigit(base64ImageUnit(text[i]));
    if (value < 0) return std::nullopt;
    // Old bits are never cleared; they move up and out of the 32 bits, and only the lowest ones
    // are read. "TWE=" has the values 19, 22, 4 and yields the bytes 77 and 97 with two zero bits
    // left; "TWF=" leaves 01 and is refused.
    buffer = (buffer << 6) | static_cast<quint32>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.append(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // What a correct encoder leaves after the last byte is zero.
  if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace

std::optional<QByteArray> decodeStrict(QStringView text) { return base64ImageDecode(text); }

std::optional<QByteArray> decodeStrict(std::string_view text) {
  return base64ImageDecode(text);
}

QStringView afterLastComma(QStringView text) {
  const qsizetype comma = text.lastIndexOf(u',');
  return comma < 0 ? text : text.mid(comma + 1);
}

QStringView betweenFirstAndSecondComma(QStringView text) {
  const qsizetype first = text.indexOf(u',');
  if (first < 0) return text;
  // "data:image/png;base64,AAAA,BBBB" gives "AAAA" here, while afterLastComma gives "BBBB".
  const qsizetype second = text.indexOf(u',', first + 1);
  return second < 0 ? text.mid(first + 1) : text.mid(first + 1, second - first - 1);
}

std::string_view betweenFirstAndSecondComma(std::string_view text) {
  const std::size_t first = text.find(',');
  if (first == std::string_view::npos) return text;
  const std::size_t second = text.find(',', first + 1);
  return second == std::string_view::npos ? text.substr(first + 1)
                                          : text.substr(first + 1, second - first - 1);
}

}  // namespace tellumo::app::base64_image
