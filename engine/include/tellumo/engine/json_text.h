#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tellumo/engine/json.h"

// The one way text from outside becomes a `Json` value: replies, request bodies, files,
// channel messages. Depth and size are checked before the library sees the text, so no
// value read from outside is deeper than kJsonMaxDepth; the library's copies, comparisons
// and dumps recurse once per level and stay far from the end of any stack.
namespace tellumo {

// Far above any record of the backend, far below what a thread's stack holds.
inline constexpr int kJsonMaxDepth = 256;
inline constexpr std::size_t kJsonMaxBytes = std::size_t(64) * 1024 * 1024;

struct JsonLimits {
  std::size_t maxBytes = kJsonMaxBytes;
  int maxDepth = kJsonMaxDepth;
};

enum class JsonFailure { None, Malformed, TooLarge, TooDeep };

struct ParsedJson {
  // Discarded unless the text was read.
  Json value = Json(Json::value_t::discarded);
  JsonFailure failure = JsonFailure::None;
  JsonLimits limits;

  [[nodiscard]] bool ok() const { return failure == JsonFailure::None; }
  // Why the text was refused, for logs and error results; empty when it was read.
  [[nodiscard]] std::string error() const {
    switch (failure) {
      case JsonFailure::None:
        return {};
      case JsonFailure::Malformed:
        return "not valid JSON";
      case JsonFailure::TooLarge:
        return "larger than " + std::to_string(limits.maxBytes) + " bytes";
      case JsonFailure::TooDeep:
        return "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
    }
    return {};
  }
};

// The deepest nesting of arrays and objects in `text`, counted without parsing; stops
// counting once past `stopAbove`. Exact for valid JSON, and for any other text at least as
// deep as what the parser builds before it fails.
[[nodiscard]] inline int jsonTextDepth(std::string_view text, int stopAbove) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > stopAbove) return deepest;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

// Never throws for bad input; a value that fails any check is discarded.
[[nodiscard]] inline ParsedJson parseJson(std::string_view text, JsonLimits limits = {}) {
  ParsedJson result;
  result.limits = limits;
  if (text.size() > limits.maxBytes) {
    result.failure = JsonFailure::TooLarge;
    return result;
  }
  if (jsonTextDepth(text, limits.maxDepth) > limits.maxDepth) {
    result.failure = JsonFailure::TooDeep;
    return result;
  }
  result.value = Json::parse(text.begin(), text.end(), nullptr, false);
  if (result.value.is_discarded()) result.failure = JsonFailure::Malformed;
  return result;
}

// The value alone: discarded when the text was refused.
[[nodiscard]] inline Json parseJsonValue(std::string_view text, JsonLimits limits = {}) {
  return parseJson(text, limits).value;
}

}  // namespace tellumo
