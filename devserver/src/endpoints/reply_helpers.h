#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "tellumo/devserver/http.h"

// Small pieces the endpoint areas share.
namespace tellumo::devserver::endpoints {

// A refusal the sign-in screens can read: they show `message`, other clients read `error`.
inline Reply refusal(int status, const std::string& text) {
  Reply reply = fail(status, text);
  reply.body["message"] = text;
  return reply;
}

// Length of every code the stand-in mails (sign-in, reset, registration).
constexpr int kMailedCodeDigits = 8;

inline std::string lowerAscii(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return value;
}

// A string member of a JSON body; empty when absent or of another type.
inline std::string text(const Json& body, const char* name) {
  const auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An id as text: a text as it is, an integer (or a whole real) as digits, anything else as JSON.
inline std::string jsonIdText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  if (id.is_number_float()) {
    const double value = id.get<double>();
    if (value == static_cast<double>(static_cast<std::int64_t>(value))) {
      return std::to_string(static_cast<std::int64_t>(value));
    }
  }
  return id.dump();
}

// Text placed in the stand-in's own HTML pages, markup characters escaped.
inline std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Standard Base64 as the fixtures keep pictures; anything else decodes to nothing.
[[nodiscard]] std::string fixtureBase64Decode(const std::string& text);

// A number member of a record, also when kept as text; 0 when absent or unreadable.
[[nodiscard]] double jsonNumber(const Json& record, const char* key);

// The current time in UTC to the second, as "2025-01-31T09:05:00Z".
[[nodiscard]] std::string utcNowIso();

// A position the body sends as the numbers `latName` and `lngName`: as the stand-in keeps it
// (`lat`, `lng`, `updated_at` in milliseconds), or in `error` why it cannot be taken.
struct BodyPosition {
  Json location;
  std::string error;
};
[[nodiscard]] BodyPosition bodyPosition(const Json& body, const std::string& latName,
                                        const std::string& lngName);

}  // namespace tellumo::devserver::endpoints
