/*
 * Builds the replies that handlers return and reads the parts of a request they ask for. JSON
 * replies from the helpers carry a success flag, while raw replies hold bytes with their own
 * content type. A lookup that finds nothing gives an empty value, but asking for a missing caller
 * throws.
 */
#include "tellumo/devserver/http.h"

#include <httplib.h>

namespace tellumo::devserver {

namespace {

Reply withSuccess(int status, Json body) {
  Reply reply;
  reply.status = status;
  // {"id": 7} goes out as {"success": true, "id": 7}; an object that sets success itself keeps its
  // value, and an array or null is left unwrapped.
  if (body.is_object() && !body.contains("success")) {
    Json out = Json::object();
    out["success"] = true;
    out.update(body);
    reply.body = std::move(out);
  } else {
    reply.body = std::move(body);
  }
  return reply;
}

}  // namespace

std::string Request::param(const std::string& name) const {
  const auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

std::optional<std::string> Request::queryValue(const std::string& name) const {
  const auto it = query.find(name);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

std::string Request::header(const std::string& name) const {
  return raw ? raw->get_header_value(name) : std::string();
}

const Identity& Request::identity() const {
  // runRoute catches this and answers 401, so a handler need not test for a caller first.
  if (!caller) throw HttpError(401, "Authentication required");
  return *caller;
}

Reply ok(Json body) { return withSuccess(200, std::move(body)); }

Reply created(Json body) { return withSuccess(201, std::move(body)); }

Reply fail(int status, std::string_view error) {
  Reply reply;
  reply.status = status;
  reply.body = Json::object();
  reply.body["success"] = false;
  reply.body["error"] = std::string(error);
  return reply;
}

Reply rawReply(int status, std::string contentType, std::string bytes) {
  Reply reply;
  reply.status = status;
  reply.body = nullptr;
  reply.rawBody = std::move(bytes);
  reply.contentType = std::move(contentType);
  return reply;
}

// Nothing means the request may go on; a reply is the refusal to send instead.
std::optional<Reply> refuseOtherUser(const Request& request, const Json& namedId) {
  // An empty id names nobody; the handler falls back to the caller.
  if (namedId.is_null() || (namedId.is_string() && namedId.get_ref<const std::string&>().empty())) {
    return std::nullopt;
  }
  if (!request.caller) return fail(401, "Authentication required");
  if (request.caller->owns(namedId)) return std::nullopt;
  return fail(403, "Access denied");
}

}  // namespace tellumo::devserver
