#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>

#include "tellumo/devserver/http.h"

// Size limits on the members of a body the stand-in keeps, so a client cannot make it hold
// megabytes per record.
namespace tellumo::devserver::endpoints {

struct FieldLimit {
  const char* name;
  std::size_t maxBytes;
};

// Texts of an ordinary form field: names, addresses, phone numbers.
inline constexpr std::size_t kShortFieldBytes = 256;
// Free texts: descriptions, notes.
inline constexpr std::size_t kLongFieldBytes = 8 * 1024;

// 413 naming the first member of `limits` that is longer than its limit (texts by their
// UTF-8 length, other values by the length of their JSON text); nothing when all fit.
[[nodiscard]] inline std::optional<Reply> refuseOversizedFields(
    const Json& body, std::initializer_list<FieldLimit> limits) {
  if (!body.is_object()) return std::nullopt;
  for (const FieldLimit& limit : limits) {
    const auto it = body.find(limit.name);
    if (it == body.end()) continue;
    const std::size_t size = it->is_string()
                                 ? it->get_ref<const std::string&>().size()
                                 : it->dump(-1, ' ', false, Json::error_handler_t::replace).size();
    if (size > limit.maxBytes) {
      Reply reply = fail(413, std::string(limit.name) + " is longer than " +
                                  std::to_string(limit.maxBytes) + " bytes");
      reply.body["message"] = reply.body["error"];
      return reply;
    }
  }
  return std::nullopt;
}

}  // namespace tellumo::devserver::endpoints
