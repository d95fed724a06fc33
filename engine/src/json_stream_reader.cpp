#include "tellumo/engine/json_stream_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tellumo/engine/json_fast_text.h"

namespace tellumo {

namespace {

constexpr std::uint64_t kStreamOnes = ~std::uint64_t(0) / 255;
constexpr std::uint64_t kStreamHighs = kStreamOnes * 0x80;

bool streamWordHasQuoteOrSlash(std::uint64_t word) {
  const std::uint64_t quote = word ^ (kStreamOnes * '"');
  const std::uint64_t slash = word ^ (kStreamOnes * '\\');
  return ((((quote - kStreamOnes) & ~quote) | ((slash - kStreamOnes) & ~slash)) & kStreamHighs) != 0;
}

// Past every byte that is neither a quote nor a backslash: the bulk of a text.
void streamSkipPlain(const char*& at, const char* end) {
  while (end - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    if (streamWordHasQuoteOrSlash(word)) break;
    at += 8;
  }
  while (at != end && *at != '"' && *at != '\\') ++at;
}

bool streamBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What ends a number or a literal; none of it belongs to one.
bool streamEndsScalar(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case ',':
    case ':':
    case ']':
    case '}':
    case '[':
    case '{':
    case '"':
      return true;
    default:
      return false;
  }
}

}  // namespace

JsonStreamReader::JsonStreamReader(JsonLimits limits) : _limits(limits) {}

void JsonStreamReader::feed(std::string_view part) {
  _fed += part.size();
  // Refused at the end whatever follows; nothing more is kept.
  if (_fed > _limits.maxBytes) {
    _gathered = std::string();
    _outer = std::string();
    _elements = std::vector<Json>();
    return;
  }
  const char* at = part.data();
  const char* const end = at + part.size();
  // Where the value in reading begins in this part: its first byte, or the part's start when
  // an earlier part began it.
  const char* elementFrom = at;
  while (at != end) {
    if (_mode == Mode::Outside) {
      scanOutside(at, end);
      elementFrom = at - 1;
    } else {
      const char* before = at;
      scanElement(at, end);
      if (_mode == Mode::Outside) {
        endElement(elementFrom, at);
      } else if (at == before) {
        break;
      }
    }
  }
  if (_mode != Mode::Outside) {
    if (!_gathering) _gathered.clear();
    _gathered.append(elementFrom, std::size_t(end - elementFrom));
    _gathering = true;
  }
}

bool JsonStreamReader::stepInString(const char*& at, const char* end) {
  if (_escaped) {
    _escaped = false;
    ++at;
    return false;
  }
  streamSkipPlain(at, end);
  if (at == end) return false;
  if (*at++ == '\\') {
    _escaped = true;
    return false;
  }
  _inString = false;
  return true;
}

void JsonStreamReader::scanOutside(const char*& at, const char* end) {
  const char* run = at;
  while (at != end) {
    if (_inString) {
      (void)stepInString(at, end);
      continue;
    }
    const char c = *at;
    if (_valueNext) {
      if (streamBlank(c)) {
        ++at;
        continue;
      }
      _valueNext = false;
      if (c != ',' && c != ':' && c != ']' && c != '}') {
        _outer.append(run, std::size_t(at - run));
        ++at;
        if (c == '[' || c == '{') {
          _elementLevel = _depth;
          _deepest = std::max(_deepest, ++_depth);
          _mode = Mode::Container;
        } else if (c == '"') {
          _inString = true;
          _mode = Mode::Text;
        } else {
          _mode = Mode::Scalar;
        }
        return;
      }
    }
    switch (c) {
      case '"':
        _inString = true;
        break;
      case '[':
      case '{':
        _deepest = std::max(_deepest, ++_depth);
        _open.push_back(c);
        _valueNext = c == '[';
        break;
      case ']':
      case '}':
        if (_depth > 0) --_depth;
        if (!_open.empty()) _open.pop_back();
        break;
      case ',':
        _valueNext = !_open.empty() && _open.back() == '[';
        break;
      default:
        break;
    }
    ++at;
  }
  _outer.append(run, std::size_t(at - run));
}

void JsonStreamReader::scanElement(const char*& at, const char* end) {
  if (_mode == Mode::Scalar) {
    while (at != end && !streamEndsScalar(*at)) ++at;
    if (at != end) _mode = Mode::Outside;
    return;
  }
  while (at != end) {
    if (_inString) {
      if (stepInString(at, end) && _mode == Mode::Text) {
        _mode = Mode::Outside;
        return;
      }
      continue;
    }
    const char c = *at++;
    if (c == '"') {
      _inString = true;
    } else if (c == '[' || c == '{') {
      _deepest = std::max(_deepest, ++_depth);
    } else if (c == ']' || c == '}') {
      if (_depth > 0) --_depth;
      if (_depth == _elementLevel) {
        _mode = Mode::Outside;
        return;
      }
    }
  }
}

void JsonStreamReader::endElement(const char* begin, const char* end) {
  if (_gathering) {
    _gathered.append(begin, std::size_t(end - begin));
    readElement(_gathered);
    // Kept for the next cut value: its room is already paid for.
    _gathered.clear();
    _gathering = false;
  } else {
    readElement(std::string_view(begin, std::size_t(end - begin)));
  }
  _outer += std::to_string(_elements.size() - 1);
  // A number followed by a blank: nothing after it can run on into it.
  _outer += ' ';
}

void JsonStreamReader::readElement(std::string_view text) {
  Json& value = _elements.emplace_back();
  // Nothing more is read of a text already refused.
  if (_broken || _deepest > _limits.maxDepth) return;
  switch (json_fast_detail::Reader(text, _limits.maxDepth).read(value)) {
    case json_fast_detail::Reader::Outcome::Read:
      return;
    case json_fast_detail::Reader::Outcome::NotMine: {
      // A byte-order mark counts only at the start of the whole text.
      if (text.substr(0, 3) == "\xEF\xBB\xBF") break;
      ParsedJson parsed = parseJson(text, _limits);
      if (!parsed.ok()) break;
      value = std::move(parsed.value);
      return;
    }
    case json_fast_detail::Reader::Outcome::Malformed:
    case json_fast_detail::Reader::Outcome::TooDeep:
      break;
  }
  _broken = true;
  value = Json();
}

bool JsonStreamReader::putBack(Json& outer) {
  if (outer.is_object()) {
    for (auto member = outer.begin(); member != outer.end(); ++member) {
      if (!putBack(member.value())) return false;
    }
  } else if (outer.is_array()) {
    // Every element of an array of the outer text is the number of a value read apart.
    for (Json& element : outer) {
      if (!element.is_number_unsigned()) return false;
      const auto index = element.get<std::uint64_t>();
      if (index >= _elements.size()) return false;
      element = std::move(_elements[std::size_t(index)]);
    }
  }
  return true;
}

ParsedJson JsonStreamReader::finish() {
  ParsedJson result;
  result.limits = _limits;
  if (_fed > _limits.maxBytes) {
    result.failure = JsonFailure::TooLarge;
    return result;
  }
  if (_deepest > _limits.maxDepth) {
    result.failure = JsonFailure::TooDeep;
    return result;
  }
  if (_mode == Mode::Scalar) {
    // A number or literal that ends the text.
    _mode = Mode::Outside;
    endElement(nullptr, nullptr);
  } else if (_mode != Mode::Outside) {
    _broken = true;
  }
  if (_broken) {
    result.failure = JsonFailure::Malformed;
    return result;
  }
  ParsedJson outer = readJsonText(_outer, _limits);
  if (!outer.ok()) {
    result.failure = outer.failure;
    return result;
  }
  if (!putBack(outer.value)) {
    result.failure = JsonFailure::Malformed;
    return result;
  }
  result.value = std::move(outer.value);
  _elements.clear();
  return result;
}

}  // namespace tellumo
