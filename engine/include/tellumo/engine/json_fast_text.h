#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tellumo/engine/json_text.h"

// Reading and writing texts of many megabytes (catalogue lists whose records carry pictures as
// data URIs): a string is found with a word-wide scan and copied whole, where the library
// handles it a character at a time and keeps a second copy of every character for its error
// messages. The results are those of parseJson and Json::dump(); what this reader does not take
// on (a leading byte-order mark, a number beyond a double's range) goes to them.
namespace tellumo {

namespace json_fast_detail {

constexpr std::uint64_t kOnes = ~std::uint64_t(0) / 255;
constexpr std::uint64_t kHighs = kOnes * 0x80;

// True when one of the eight bytes is a quote, a backslash, a control character or not ASCII.
inline bool wordNeedsCare(std::uint64_t word) {
  const std::uint64_t quote = word ^ (kOnes * '"');
  const std::uint64_t slash = word ^ (kOnes * '\\');
  const std::uint64_t below = (word - kOnes * 0x20) & ~word;
  const std::uint64_t isQuote = (quote - kOnes) & ~quote;
  const std::uint64_t isSlash = (slash - kOnes) & ~slash;
  return ((below | isQuote | isSlash) & kHighs) != 0 || (word & kHighs) != 0;
}

inline bool plainByte(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

class Reader {
 public:
  enum class Outcome { Read, Malformed, TooDeep, NotMine };

  Reader(std::string_view text, int maxDepth)
      : _at(text.data()), _end(text.data() + text.size()), _maxDepth(maxDepth) {}

  Outcome read(Json& out) {
    if (_end - _at >= 3 && std::memcmp(_at, "\xEF\xBB\xBF", 3) == 0) return Outcome::NotMine;
    skipBlanks();
    if (!value(out, 0)) return _failure;
    skipBlanks();
    return _at == _end ? Outcome::Read : Outcome::Malformed;
  }

 private:
  bool fail(Outcome why = Outcome::Malformed) {
    _failure = why;
    return false;
  }

  void skipBlanks() {
    while (_at != _end && (*_at == ' ' || *_at == '\n' || *_at == '\r' || *_at == '\t')) ++_at;
  }

  bool take(char c) {
    if (_at == _end || *_at != c) return false;
    ++_at;
    return true;
  }

  bool word(const char* literal, std::size_t size) {
    if (std::size_t(_end - _at) < size || std::memcmp(_at, literal, size) != 0) return false;
    _at += size;
    return true;
  }

  bool value(Json& out, int depth) {
    if (_at == _end) return fail();
    switch (*_at) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        ++_at;
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        if (!word("true", 4)) return fail();
        out = true;
        return true;
      case 'f':
        if (!word("false", 5)) return fail();
        out = false;
        return true;
      case 'n':
        if (!word("null", 4)) return fail();
        out = nullptr;
        return true;
      default:
        return number(out);
    }
  }

  bool object(Json& out, int depth) {
    if (depth > _maxDepth) return fail(Outcome::TooDeep);
    ++_at;
    out = Json(Json::value_t::object);
    auto& members = out.get_ref<Json::object_t&>();
    skipBlanks();
    if (take('}')) return true;
    for (;;) {
      if (!take('"')) return fail();
      std::string key;
      if (!string(key)) return false;
      skipBlanks();
      if (!take(':')) return fail();
      skipBlanks();
      // A repeated key keeps its first place and takes the last value, as the library does.
      if (!value(members[std::move(key)], depth)) return false;
      skipBlanks();
      if (take('}')) return true;
      if (!take(',')) return fail();
      skipBlanks();
    }
  }

  bool array(Json& out, int depth) {
    if (depth > _maxDepth) return fail(Outcome::TooDeep);
    ++_at;
    out = Json(Json::value_t::array);
    auto& elements = out.get_ref<Json::array_t&>();
    skipBlanks();
    if (take(']')) return true;
    for (;;) {
      elements.emplace_back();
      if (!value(elements.back(), depth)) return false;
      skipBlanks();
      if (take(']')) return true;
      if (!take(',')) return fail();
      skipBlanks();
    }
  }

  // After the opening quote; leaves `_at` after the closing one.
  bool string(std::string& out) {
    for (;;) {
      const char* run = _at;
      while (_end - _at >= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, _at, 8);
        if (wordNeedsCare(bytes)) break;
        _at += 8;
      }
      while (_at != _end && plainByte(static_cast<unsigned char>(*_at))) ++_at;
      out.append(run, std::size_t(_at - run));
      if (_at == _end) return fail();
      const auto c = static_cast<unsigned char>(*_at);
      if (c == '"') {
        ++_at;
        return true;
      }
      if (c == '\\') {
        ++_at;
        if (!escape(out)) return fail();
      } else if (c >= 0x80) {
        if (!multiByte(out)) return fail();
      } else {
        // Within 0x20 and 0x7F all but the two above are plain: a control character.
        return fail();
      }
    }
  }

  bool hex4(std::uint32_t& out) {
    if (_end - _at < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *_at++;
      std::uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = std::uint32_t(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = std::uint32_t(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = std::uint32_t(c - 'A' + 10);
      } else {
        return false;
      }
      out = out * 16 + digit;
    }
    return true;
  }

  bool escape(std::string& out) {
    if (_at == _end) return false;
    const char c = *_at++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    std::uint32_t code;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low;
      if (!word("\\u", 2) || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | (code >> 18));
      out += char(0x80 | ((code >> 12) & 0x3F));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
    return true;
  }

  // One well-formed UTF-8 sequence (no overlong forms, no surrogates, nothing past U+10FFFF).
  bool multiByte(std::string& out) {
    const auto lead = static_cast<unsigned char>(*_at);
    int trailing = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trailing = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trailing = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trailing = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (_end - _at <= trailing) return false;
    for (int i = 1; i <= trailing; ++i) {
      const auto next = static_cast<unsigned char>(_at[i]);
      if (next < low || next > high) return false;
      low = 0x80;
      high = 0xBF;
    }
    out.append(_at, std::size_t(trailing + 1));
    _at += trailing + 1;
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool number(Json& out) {
    const char* start = _at;
    const bool negative = take('-');
    if (_at == _end || !digit(*_at)) return fail();
    if (*_at == '0') {
      ++_at;
    } else {
      while (_at != _end && digit(*_at)) ++_at;
    }
    bool whole = true;
    if (_at != _end && *_at == '.') {
      whole = false;
      ++_at;
      if (_at == _end || !digit(*_at)) return fail();
      while (_at != _end && digit(*_at)) ++_at;
    }
    if (_at != _end && (*_at == 'e' || *_at == 'E')) {
      whole = false;
      ++_at;
      if (_at != _end && (*_at == '+' || *_at == '-')) ++_at;
      if (_at == _end || !digit(*_at)) return fail();
      while (_at != _end && digit(*_at)) ++_at;
    }
    if (whole) {
      // Unsigned when it has no sign, signed when it has: the library's two integer kinds.
      std::uint64_t magnitude = 0;
      bool fits = true;
      for (const char* d = start + (negative ? 1 : 0); d != _at; ++d) {
        const auto next = std::uint64_t(*d - '0');
        if (magnitude > (~std::uint64_t(0) - next) / 10) {
          fits = false;
          break;
        }
        magnitude = magnitude * 10 + next;
      }
      if (fits && !negative) {
        out = magnitude;
        return true;
      }
      if (fits && magnitude <= std::uint64_t(1) << 63) {
        out = magnitude == std::uint64_t(1) << 63 ? INT64_MIN : -std::int64_t(magnitude);
        return true;
      }
    }
    double real = 0;
    const auto [end, error] = std::from_chars(start, _at, real);
    // Out of range means past a double (the library refuses it) or below its smallest step
    // (the library keeps what strtod gives): either way the library decides.
    if (error == std::errc::result_out_of_range) return fail(Outcome::NotMine);
    if (error != std::errc() || end != _at) return fail();
    out = real;
    return true;
  }

  const char* _at;
  const char* _end;
  int _maxDepth;
  Outcome _failure = Outcome::Malformed;
};

// Nothing in it that dump() escapes or checks; DEL is left to dump() as well.
inline bool plainText(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  for (; end - at >= 8; at += 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, at, 8);
    const std::uint64_t del = bytes ^ (kOnes * 0x7F);
    if (wordNeedsCare(bytes) || (((del - kOnes) & ~del & kHighs) != 0)) return false;
  }
  for (; at != end; ++at) {
    if (!plainByte(static_cast<unsigned char>(*at)) || *at == 0x7F) return false;
  }
  return true;
}

inline void appendString(std::string& out, const std::string& text,
                         Json::error_handler_t handler) {
  if (plainText(text)) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += Json(text).dump(-1, ' ', false, handler);
}

}  // namespace json_fast_detail

// As parseJson(text, limits), taking large texts much faster.
[[nodiscard]] inline ParsedJson readJsonText(std::string_view text, JsonLimits limits = {}) {
  ParsedJson result;
  result.limits = limits;
  if (text.size() > limits.maxBytes) {
    result.failure = JsonFailure::TooLarge;
    return result;
  }
  Json value;
  switch (json_fast_detail::Reader(text, limits.maxDepth).read(value)) {
    case json_fast_detail::Reader::Outcome::Read:
      result.value = std::move(value);
      return result;
    case json_fast_detail::Reader::Outcome::TooDeep:
      // What was read up to there is valid, so the text is at least that deep.
      result.failure = JsonFailure::TooDeep;
      return result;
    case json_fast_detail::Reader::Outcome::Malformed:
      // A text that is also too deep is refused for its depth, as parseJson checks that first.
      result.failure = jsonTextDepth(text, limits.maxDepth) > limits.maxDepth
                           ? JsonFailure::TooDeep
                           : JsonFailure::Malformed;
      return result;
    case json_fast_detail::Reader::Outcome::NotMine:
      break;
  }
  return parseJson(text, limits);
}

// About the length of value's text, for reserving it once: exact for texts with nothing to
// escape, and numbers counted at their longest.
[[nodiscard]] inline std::size_t jsonTextSizeHint(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      std::size_t size = 2;
      for (auto member = value.begin(); member != value.end(); ++member) {
        size += member.key().size() + 4 + jsonTextSizeHint(member.value());
      }
      return size;
    }
    case Json::value_t::array: {
      std::size_t size = 2;
      for (const Json& element : value) size += 1 + jsonTextSizeHint(element);
      return size;
    }
    case Json::value_t::string:
      return value.get_ref<const std::string&>().size() + 2;
    default:
      return 24;
  }
}

// Appends what value.dump(-1, ' ', false, handler) gives, without building it a character at a
// time for strings that need no escaping.
inline void appendJsonText(std::string& out, const Json& value,
                           Json::error_handler_t handler = Json::error_handler_t::strict) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto member = value.begin(); member != value.end(); ++member) {
        if (!first) out += ',';
        first = false;
        json_fast_detail::appendString(out, member.key(), handler);
        out += ':';
        appendJsonText(out, member.value(), handler);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += ',';
        first = false;
        appendJsonText(out, element, handler);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      json_fast_detail::appendString(out, value.get_ref<const std::string&>(), handler);
      return;
    default:
      out += value.dump(-1, ' ', false, handler);
      return;
  }
}

}  // namespace tellumo
