/*
 * Parses a JSON text that arrives in parts, without gathering the whole of it first. feed copies
 * the text into _outer, but cuts out each value that stands directly in an array there, parses it
 * once it ends and leaves its index in _pieces instead. So {"a":[10,{"b":2}]} leaves {"a":[0 ,1 ]}
 * in _outer. finish, called after the last part, parses _outer and swaps the indices for the
 * values. The scanning state lives in members, so a part may end at any byte, even inside an
 * escape.
 */
#include "tellumo/engine/json_piece_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tellumo/engine/json_fast_text.h"

namespace tellumo {

namespace {

// The byte 0x01 repeated eight times; multiplied by a character it fills a word with that
// character.
constexpr std::uint64_t kPieceOnes = ~std::uint64_t(0) / 255;
constexpr std::uint64_t kPieceHighs = kPieceOnes * 0x80;

// The XOR turns a matching byte into zero, and (x - ones) & ~x & highs is nonzero exactly when
// some byte of x is zero. A borrow can also mark a byte above a real match, so the result tells
// that there is a match, not where.
bool pieceWordHasQuoteOrSlash(std::uint64_t word) {
  const std::uint64_t quote = word ^ (kPieceOnes * '"');
  const std::uint64_t slash = word ^ (kPieceOnes * '\\');
  return ((((quote - kPieceOnes) & ~quote) | ((slash - kPieceOnes) & ~slash)) & kPieceHighs) != 0;
}

// Past every byte that is neither a quote nor a backslash: the bulk of a text.
void pieceSkipPlain(const char*& at, const char* end) {
  while (end - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    if (pieceWordHasQuoteOrSlash(word)) break;
    at += 8;
  }
  while (at != end && *at != '"' && *at != '\\') ++at;
}

bool pieceBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What ends a number or a literal; none of it belongs to one.
bool pieceEndsScalar(char c) {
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

JsonPieceReader::JsonPieceReader(JsonLimits limits) : _limits(limits) {}

void JsonPieceReader::feed(std::string_view part) {
  _fed += part.size();
  // Refused at the end whatever follows; nothing more is kept.
  if (_fed > _limits.maxBytes) {
    // Fresh objects are assigned because clear() could keep the room allocated.
    _gathered = std::string();
    _outer = std::string();
    _pieces = std::vector<Json>();
    return;
  }
  const char* at = part.data();
  const char* const end = at + part.size();
  // Where the value in reading begins in this part: its first byte, or the part's start when
  // an earlier part began it.
  const char* pieceFrom = at;
  while (at != end) {
    if (_mode == Mode::Outside) {
      scanOutside(at, end);
      // scanOutside stops just past the first byte of a value, so the value begins one byte back.
      pieceFrom = at - 1;
    } else {
      const char* before = at;
      scanPiece(at, end);
      // A scalar stops before the byte that ends it, which scanOutside then handles; a string or
      // container includes its closing byte.
      if (_mode == Mode::Outside) {
        endPiece(pieceFrom, at);
      } else if (at == before) {
        break;
      }
    }
  }
  if (_mode != Mode::Outside) {
    // The value is cut by the end of the part. Its bytes are copied, since the view need not
    // outlive this call, and later parts are added until endPiece reads the whole.
    if (!_gathering) _gathered.clear();
    _gathered.append(pieceFrom, std::size_t(end - pieceFrom));
    _gathering = true;
  }
}

void JsonPieceReader::scanOutside(const char*& at, const char* end) {
  const char* run = at;
  while (at != end) {
    if (_inString) {
      if (_escaped) {
        _escaped = false;
        ++at;
        continue;
      }
      pieceSkipPlain(at, end);
      if (at == end) break;
      if (*at == '\\') {
        _escaped = true;
      } else {
        _inString = false;
      }
      ++at;
      continue;
    }
    const char c = *at;
    if (_valueNext) {
      if (pieceBlank(c)) {
        ++at;
        continue;
      }
      _valueNext = false;
      // A closing bracket here means an empty array, or a comma with nothing after it. Such bytes
      // stay in the outer text, whose parse judges them.
      if (c != ',' && c != ':' && c != ']' && c != '}') {
        _outer.append(run, std::size_t(at - run));
        ++at;
        if (c == '[' || c == '{') {
          // The depth before the opening bracket is kept: the piece ends when closing brackets
          // bring _depth back to it.
          _pieceLevel = _depth;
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
        // Brackets are only counted here, not matched by kind, and a surplus closing one cannot
        // take the depth below zero.
        if (_depth > 0) --_depth;
        if (!_open.empty()) _open.pop_back();
        break;
      case ',':
        // Only a comma directly in an array announces a value to cut out; in an object a key
        // follows, which must stay in the outer text.
        _valueNext = !_open.empty() && _open.back() == '[';
        break;
      default:
        break;
    }
    ++at;
  }
  _outer.append(run, std::size_t(at - run));
}

void JsonPieceReader::scanPiece(const char*& at, const char* end) {
  if (_mode == Mode::Scalar) {
    while (at != end && !pieceEndsScalar(*at)) ++at;
    // Without an ending byte the scalar may go on in the next part: "12" then "3," is the one
    // number 123.
    if (at != end) _mode = Mode::Outside;
    return;
  }
  while (at != end) {
    if (_inString) {
      if (_escaped) {
        _escaped = false;
        ++at;
        continue;
      }
      pieceSkipPlain(at, end);
      if (at == end) return;
      if (*at++ == '\\') {
        _escaped = true;
      } else {
        _inString = false;
        if (_mode == Mode::Text) {
          _mode = Mode::Outside;
          return;
        }
      }
      continue;
    }
    const char c = *at++;
    if (c == '"') {
      _inString = true;
    } else if (c == '[' || c == '{') {
      // Counted from the start of the whole text, because the reader of a piece sees only the
      // nesting inside that piece.
      _deepest = std::max(_deepest, ++_depth);
    } else if (c == ']' || c == '}') {
      if (_depth > 0) --_depth;
      if (_depth == _pieceLevel) {
        _mode = Mode::Outside;
        return;
      }
    }
  }
}

void JsonPieceReader::endPiece(const char* begin, const char* end) {
  if (_gathering) {
    _gathered.append(begin, std::size_t(end - begin));
    readPiece(_gathered);
    // Kept for the next cut value: its room is already paid for.
    _gathered.clear();
    _gathering = false;
  } else {
    readPiece(std::string_view(begin, std::size_t(end - begin)));
  }
  _outer += std::to_string(_pieces.size() - 1);
  // A number followed by a blank: nothing after it can run on into it.
  _outer += ' ';
}

void JsonPieceReader::readPiece(std::string_view text) {
  // The slot is added even when nothing gets read, so that endPiece writes the right index.
  Json& value = _pieces.emplace_back();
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

// Walks the objects of the outer text and fills their arrays from _pieces. It does not go into the
// values it puts back, as those are already complete.
bool JsonPieceReader::putBack(Json& outer) {
  if (outer.is_object()) {
    for (auto member = outer.begin(); member != outer.end(); ++member) {
      if (!putBack(member.value())) return false;
    }
  } else if (outer.is_array()) {
    // Every element of an array of the outer text is the number of a value read apart.
    for (Json& element : outer) {
      if (!element.is_number_unsigned()) return false;
      const auto index = element.get<std::uint64_t>();
      if (index >= _pieces.size()) return false;
      element = std::move(_pieces[std::size_t(index)]);
    }
  }
  return true;
}

ParsedJson JsonPieceReader::finish() {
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
    // The bytes are all in _gathered already, since feed stores an unfinished value before it
    // returns; the empty range only triggers the read. This may set _broken, so it comes before
    // that check.
    endPiece(nullptr, nullptr);
  } else if (_mode != Mode::Outside) {
    // A string or container was still open when the text ended.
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
  _pieces.clear();
  return result;
}

}  // namespace tellumo
