// The driver's Orders tab: accepted orders, one order and its security code, the request inbox
// with accept and reject, request pricing, issue and accident reports, the order chat, the
// cleaning certificate upload and the join by security code. Every route wants a signed-in
// driver (one order also its seller); a driver id or user name in a path or body must be the
// caller's own, and an order is served only to its driver.
#include <algorithm>
#include <cctype>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// Measured in bytes, not characters, so text with accented or non-Latin letters in UTF-8 reaches
// the limit sooner.
constexpr std::size_t kBoardMaxMessageBytes = 4000;
constexpr std::size_t kBoardMaxCertificateBytes = 8 * 1024 * 1024;
// This cap covers the messages of all orders together, not one chat.
constexpr std::size_t kBoardMaxStoredMessages = 2000;
constexpr std::size_t kBoardMaxStoredCertificates = 64;

// Gives the caller's identity or ends the request with a 403. Most board handlers start with it,
// so their later ownership checks deal with a driver.
const Identity& boardCaller(const Request& request) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  return me;
}

// The empty test is needed because all_of is true for an empty range. The lambda takes unsigned
// char because isdigit is undefined for negative values, which a plain char can hold.
bool boardDigits(const std::string& value) {
  return !value.empty() &&
         std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A user id or driver id (digits, a number, or a whole real) or the caller's own user name.
void boardRequireCaller(const Identity& me, const Json& value) {
  const std::string text = jsonIdText(value);
  // A user name is accepted only from a JSON string and must match exactly. An empty one is
  // refused, so a missing form field does not pass.
  if (value.is_string() && text == me.username && !text.empty()) return;
  if ((value.is_number() || boardDigits(text)) && me.owns(Json(text))) return;
  throw HttpError(403, "Access denied");
}

// order_id wins unless it is absent or null, then id is used: {"order_id": null, "id": 7} gives 7.
// Orders, requests and reports take their order number through this function, so records of either
// shape can be compared.
Json boardOrderId(const Json& record) {
  if (record.contains("order_id") && !record["order_id"].is_null()) return record["order_id"];
  return record.value("id", Json());
}

// The caller's accepted order with `id`; 404 for an unknown one, 403 for another driver's.
Json& boardOwnOrder(DevState& state, const Identity& me, const std::string& id) {
  // Ids are compared as text, so the caller can pass a path value directly. The returned reference
  // points into movexaBoardOrders and should be used before that list grows or shrinks.
  for (Json& order : state.movexaBoardOrders) {
    if (jsonIdText(boardOrderId(order)) != id) continue;
    if (!me.owns(order.value("driver_id", Json()))) throw HttpError(403, "Access denied");
    return order;
  }
  throw HttpError(404, "Order not found");
}

// Removes driver_id from a copy. The security code remains in it, so the result is meant for
// people entitled to see the code.
Json boardPublicOrder(const Json& order) {
  Json copy = order;
  copy.erase("driver_id");
  return copy;
}

// Six letters and digits without the look-alikes 0/O and 1/I.
std::string boardNewSecurityCode() {
  static const std::string alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  const std::string bytes = crypto::randomBytes(6);
  std::string code;
  // The alphabet has 24 letters and 8 digits, 32 in all. Since 256 is a multiple of 32, the
  // remainder favours no character. A byte of 35 gives index 3, the letter D. Changing the
  // alphabet's length could make some characters more likely than others.
  for (const char c : bytes) code += alphabet[static_cast<unsigned char>(c) % alphabet.size()];
  return code;
}

Reply boardAcceptances(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  const std::string driver = request.param("driver");
  // Stricter than boardRequireCaller: the path must hold digits, so a user name is refused here
  // even when it is the caller's own.
  if (!boardDigits(driver) || !me.owns(Json(driver))) throw HttpError(403, "Access denied");
  Json list = Json::array();
  // Collects the caller's entries from three lists in this order: map acceptances, other
  // acceptances, then board orders. They are passed on as stored, driver_id included.
  for (const auto* source :
       {&state.movexaMapAcceptances, &state.movexaAcceptances, &state.movexaBoardOrders}) {
    for (const Json& acceptance : *source) {
      if (me.owns(acceptance.value("driver_id", Json()))) list.push_back(acceptance);
    }
  }
  return ok(Json{{"acceptances", list}});
}

// One order with its codes, for its driver and for the seller who sold it; anyone else is
// refused.
Reply boardOrder(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  if (!me.isDriver()) {
    for (const Json& order : state.movexaBoardOrders) {
      if (jsonIdText(boardOrderId(order)) != request.param("order")) continue;
      // Leaving the loop leads to the same 403 as an unknown order, so a seller cannot tell from
      // the answer whether the order exists.
      if (!me.owns(order.value("seller_id", Json()))) break;
      return ok(Json{{"order", boardPublicOrder(order)}});
    }
    throw HttpError(403, "Access denied");
  }
  return ok(Json{{"order", boardPublicOrder(boardOwnOrder(state, me, request.param("order")))}});
}

Reply boardSecurityCode(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  const Json& order = boardOwnOrder(state, me, request.param("order"));
  const std::string code = order.value("security_code", std::string());
  if (code.empty()) return fail(404, "No security code for this order");
  return ok(Json{{"security_code", code}});
}

// --- Request inbox ---------------------------------------------------------------------------

bool boardRequestHandled(const Json& row, const Identity& me) {
  for (const Json& driver : row.value("handled_by", Json::array())) {
    if (me.owns(driver)) return true;
  }
  return false;
}

Reply boardRequests(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  boardRequireCaller(me, Json(request.param("who")));
  // Counts the inbox calls of each user, starting at 1 for the first. The access checks come
  // before it, so a refused call does not advance the counter.
  const int poll = ++state.movexaRequestPolls[me.userId];
  Json rows = Json::array();
  for (const Json& row : state.movexaBoardRequests) {
    if (!me.owns(row.value("driver_id", Json()))) continue;
    if (boardRequestHandled(row, me)) continue;
    // Lets a request turn up after the inbox has been read a few times: with the value 2 it is
    // skipped on polls 1 and 2 and shown from poll 3. Without the field it is there from the first
    // poll.
    if (row.value("appears_after_polls", 0) >= poll) continue;
    Json copy = row;
    // These three fields steer the inbox itself and are removed from the copy that goes out. The
    // stored row keeps them for the next poll.
    copy.erase("driver_id");
    copy.erase("handled_by");
    copy.erase("appears_after_polls");
    rows.push_back(std::move(copy));
  }
  // The inbox service sends its list as JSON text.
  return ok(Json{{"requests", rows.dump()}, {"resolvedDriverId", me.userId}});
}

Json* boardFindRequest(DevState& state, const Identity& me, const Json& orderId) {
  const std::string id = jsonIdText(orderId);
  for (Json& row : state.movexaBoardRequests) {
    // The row must match both the order and the caller. The search goes on past another driver's
    // row, so the same order can be offered to several drivers in separate rows. The result is
    // null when the caller has no such row.
    if (jsonIdText(boardOrderId(row)) == id && me.owns(row.value("driver_id", Json()))) {
      return &row;
    }
  }
  return nullptr;
}

Reply boardAnswerRequest(const Request& request, DevState& state, bool accept) {
  const Identity& me = boardCaller(request);
  const Json& body = request.body;
  if (!body.contains("orderId") || !body.contains("driverId")) {
    return fail(400, "orderId and driverId are required");
  }
  boardRequireCaller(me, body["driverId"]);
  Json* row = boardFindRequest(state, me, body["orderId"]);
  if (!row) return refusal(404, "Request not found");
  // A request can be answered once, whether with accept or reject. Both answers are recorded in
  // handled_by before the branch below, so a second attempt gets a 409 and the row leaves the
  // inbox.
  if (boardRequestHandled(*row, me)) return refusal(409, "Request already answered");
  (*row)["handled_by"].push_back(me.userId);
  if (!accept) return ok(Json{{"message", "Request rejected"}});
  // The accepted order starts as a copy of the request, without the two inbox fields. The request
  // row stays where it is, marked as handled.
  Json order = *row;
  order.erase("handled_by");
  order.erase("appears_after_polls");
  order["driver_id"] = me.userId;
  order["status"] = "accepted";
  order["accepted_at"] = utcNowIso();
  order["security_code"] = boardNewSecurityCode();
  // The same code is stored under two spellings. boardSecurityCode and boardJoin read
  // security_code, so that one must stay.
  order["securityCode"] = order["security_code"];
  // The offered amount becomes the bid, or 0.0 when the request has none.
  order["bid_amount"] = order.value("amount", Json(0.0));
  state.movexaBoardOrders.push_back(std::move(order));
  return ok(Json{{"message", "Order accepted"}});
}

// --- Pricing ---------------------------------------------------------------------------------

Reply boardGetPricing(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  boardRequireCaller(me, Json(request.param("who")));
  // Looked up by the caller's user id, not by the path value, so the same prices are found
  // whichever form of the caller's id the path uses. Nothing is stored when the defaults are
  // returned.
  const auto it = state.movexaPricing.find(me.userId);
  if (it == state.movexaPricing.end()) {
    return ok(Json{{"price_per_km", 1.2}, {"cleaning_certificate_price", 25.0}});
  }
  return ok(it->second);
}

Reply boardPutPricing(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  boardRequireCaller(me, Json(request.param("who")));
  const Json& body = request.body;
  const auto price = body.find("price_per_km");
  const auto cleaning = body.find("cleaning_certificate_price");
  // Both prices are required because saving replaces the whole entry. The end() tests must come
  // before the type tests, which dereference the iterators.
  if (price == body.end() || cleaning == body.end() || !price->is_number() ||
      !cleaning->is_number()) {
    return refusal(400, "price_per_km and cleaning_certificate_price must be numbers");
  }
  // Zero is allowed and so are the upper limits themselves: one million per kilometre and one
  // billion for the certificate.
  if (price->get<double>() < 0 || cleaning->get<double>() < 0 || price->get<double>() > 1e6 ||
      cleaning->get<double>() > 1e9) {
    return refusal(400, "Prices must lie between 0 and a sane maximum");
  }
  state.movexaPricing[me.userId] = Json{{"price_per_km", price->get<double>()},
                                        {"cleaning_certificate_price", cleaning->get<double>()}};
  return ok(Json{{"message", "Pricing saved"}});
}

// --- Reports ---------------------------------------------------------------------------------

Json& boardOrderOfBody(DevState& state, const Identity& me, const Json& body) {
  // Shared by both report routes. Missing fields give 400, a driverId that is not the caller's
  // gives 403, and then boardOwnOrder answers 404 or 403 for the order. The reference it returns
  // lets the caller set flags on the stored order.
  if (!body.contains("orderId") || !body.contains("driverId")) {
    throw HttpError(400, "orderId and driverId are required");
  }
  boardRequireCaller(me, body["driverId"]);
  return boardOwnOrder(state, me, jsonIdText(body["orderId"]));
}

Reply boardReportIssue(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  Json& order = boardOrderOfBody(state, me, request.body);
  const std::string type = text(request.body, "issueType");
  if (type.empty() || type.size() > 200) return refusal(400, "issueType is required");
  // Issues and accidents share one list and one numbering. Reports are appended and not removed
  // here, so the size plus one is unused: after two reports the next gets id 3.
  const auto issueId = static_cast<std::int64_t>(state.movexaReports.size() + 1);
  state.movexaReports.push_back(Json{{"id", issueId},
                                     {"order_id", boardOrderId(order)},
                                     {"driver_id", me.userId},
                                     {"type", type},
                                     {"description", text(request.body, "issueDescription")}});
  // The order points to its latest report. An earlier one stays in movexaReports but is no longer
  // linked from the order.
  order["has_issue"] = 1;
  order["issue_id"] = issueId;
  return ok(Json{{"issue_id", issueId}, {"message", "Issue reported"}});
}

Reply boardTruckAccident(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  Json& order = boardOrderOfBody(state, me, request.body);
  const Json lat = request.body.value("latitude", Json());
  const Json lng = request.body.value("longitude", Json());
  // A position is optional: a missing coordinate reads as null and is stored as null. A number
  // sent as a string is refused.
  if ((!lat.is_null() && !lat.is_number()) || (!lng.is_null() && !lng.is_number())) {
    return refusal(400, "latitude and longitude must be numbers or null");
  }
  const auto issueId = static_cast<std::int64_t>(state.movexaReports.size() + 1);
  state.movexaReports.push_back(Json{{"id", issueId},
                                     {"order_id", boardOrderId(order)},
                                     {"driver_id", me.userId},
                                     {"type", "truck_accident"},
                                     {"latitude", lat},
                                     {"longitude", lng}});
  order["has_issue"] = 1;
  // Set for accidents alone. A later ordinary issue changes issue_id but leaves this flag
  // standing.
  order["issue_emergency"] = true;
  order["issue_id"] = issueId;
  return created(Json{{"issue_id", issueId}, {"message", "Accident reported"}});
}

// --- Order chat ------------------------------------------------------------------------------

Reply boardMessages(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  const Json& order = boardOwnOrder(state, me, request.param("order"));
  // The id is taken from the order that was found and compared as text with the id in each
  // message. boardSendMessageImpl stores messages with that same order id, which is what makes
  // them turn up here.
  const std::string id = jsonIdText(boardOrderId(order));
  Json list = Json::array();
  for (const Json& message : state.movexaOrderMessages) {
    if (jsonIdText(message.value("order_id", Json())) == id) list.push_back(message);
  }
  return ok(Json{{"messages", list}});
}

Reply boardSendMessageImpl(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  const Json& body = request.body;
  if (!body.contains("sender_id") || !body.contains("order_id")) {
    return fail(400, "sender_id and order_id are required");
  }
  boardRequireCaller(me, body["sender_id"]);
  // The type is required and has a single accepted value, which is also what gets stored.
  if (text(body, "sender_type") != "driver") return fail(403, "Drivers send as driver");
  const std::string recipient = text(body, "recipient_type");
  if (recipient != "customer" && recipient != "seller") {
    return fail(400, "recipient_type must be customer or seller");
  }
  const std::string message = text(body, "message");
  if (message.empty()) return fail(400, "message is required");
  if (message.size() > kBoardMaxMessageBytes) return fail(413, "message is too long");
  // Ownership is checked before the list is trimmed, so a refused message does not push out an
  // older one.
  const Json& order = boardOwnOrder(state, me, jsonIdText(body["order_id"]));
  // New messages go to the end, so the first is the oldest. Removing one before the append keeps a
  // full list at 2000.
  if (state.movexaOrderMessages.size() >= kBoardMaxStoredMessages) {
    state.movexaOrderMessages.erase(state.movexaOrderMessages.begin());
  }
  Json stored{{"id", static_cast<std::int64_t>(state.movexaOrderMessages.size() + 1)},
              {"order_id", boardOrderId(order)},
              {"sender_id", me.userId},
              {"sender_type", "driver"},
              {"recipient_type", recipient},
              {"message", message},
              {"created_at", utcNowIso()}};
  state.movexaOrderMessages.push_back(stored);
  return created(Json{{"message", stored}});
}

// --- Cleaning certificate --------------------------------------------------------------------

Reply boardUploadCertificate(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  // raw can be null, so it is tested before it is dereferenced here and below.
  if (!request.raw || !request.raw->is_multipart_form_data()) {
    return fail(400, "Expected a multipart form");
  }
  const httplib::Request& raw = *request.raw;
  // Reads a form field as text and gives an empty string when it is absent. A missing driverId
  // therefore ends in a 403 from boardRequireCaller.
  const auto field = [&raw](const char* name) {
    return raw.has_file(name) ? raw.get_file_value(name).content : std::string();
  };
  const std::string orderId = field("orderId");
  boardRequireCaller(me, Json(field("driverId")));
  Json& order = boardOwnOrder(state, me, orderId);
  if (!raw.has_file("certificate")) return refusal(400, "certificate file is required");
  // get_file_value returns its result by value. Binding a reference to its content member keeps
  // that temporary alive to the end of the function.
  const std::string& bytes = raw.get_file_value("certificate").content;
  if (bytes.empty()) return refusal(400, "certificate file is empty");
  if (bytes.size() > kBoardMaxCertificateBytes) return refusal(413, "certificate is too large");
  // The image type is judged by the first bytes, not by the file name or content type the client
  // declares. The size test comes first so that the indexing stays in range.
  const bool jpeg = bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                    static_cast<unsigned char>(bytes[1]) == 0xD8;
  const bool png = bytes.rfind("\x89PNG", 0) == 0;
  if (!jpeg && !png) return refusal(415, "certificate must be a JPEG or PNG image");
  std::string scope = field("cleaningScope");
  if (scope.empty()) scope = "full_truck";
  if (scope.size() > 200) return refusal(400, "cleaningScope is too long");
  // Makes room before the insert, so a store that holds 64 files still holds 64 afterwards.
  if (state.movexaCertificates.size() >= kBoardMaxStoredCertificates) {
    state.movexaCertificates.erase(state.movexaCertificates.begin());
  }
  // Twelve random bytes become 24 hex digits, followed by the extension for the detected type. The
  // name is both the key in the store and the last part of the URL, which boardCertificateFile
  // looks up again.
  const std::string name = crypto::toHex(crypto::randomBytes(12)) + (png ? ".png" : ".jpg");
  state.movexaCertificates[name] = DevState::StoredFile{png ? "image/png" : "image/jpeg", bytes};
  const std::string url = state.origin + "/uploads/certificates/" + name;
  // A second upload replaces the link on the order. The earlier file remains in the store under
  // its own name until it is pushed out.
  order["cleaning_certificate_url"] = url;
  order["cleaning_scope"] = scope;
  return ok(Json{{"certificateUrl", url}, {"cleaningScope", scope}});
}

Reply boardCertificateFile(const Request& request, DevState& state) {
  const auto it = state.movexaCertificates.find(request.param("file"));
  if (it == state.movexaCertificates.end()) return fail(404, "Not found");
  return rawReply(200, it->second.contentType, it->second.bytes);
}

// --- Join ------------------------------------------------------------------------------------

Reply boardJoin(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  const Json& body = request.body;
  if (!body.contains("driver_id")) return refusal(400, "driver_id is required");
  boardRequireCaller(me, body["driver_id"]);
  const std::string code = text(body, "security_code");
  // The minimum length matters beyond tidiness: an order without a code reads as an empty string
  // below, and an empty input would match it. Codes are compared exactly, so lower case does not
  // match a generated code.
  const bool wellFormed =
      code.size() >= 4 && code.size() <= 12 &&
      std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c); });
  if (!wellFormed) return refusal(400, "Invalid security code");
  for (const Json& order : state.movexaBoardOrders) {
    if (order.value("security_code", std::string()) != code) continue;
    const std::string id = jsonIdText(boardOrderId(order));
    // The code is right, but the caller may already hold this order, through acceptance or an
    // earlier join. All records with the same order id are checked, because joining adds a further
    // one.
    for (const Json& mine : state.movexaBoardOrders) {
      if (jsonIdText(boardOrderId(mine)) == id && me.owns(mine.value("driver_id", Json()))) {
        return refusal(409, "You already have this order");
      }
    }
    // Joining adds a copy and leaves the first driver's record as it was. The copy carries the
    // same code, so another driver can join with it too. It is made before the append, which may
    // move the elements that order refers to.
    Json joined = order;
    joined["driver_id"] = me.userId;
    joined["joined_at"] = utcNowIso();
    state.movexaBoardOrders.push_back(joined);
    return ok(Json{{"order", boardPublicOrder(joined)}, {"message", "Order joined"}});
  }
  return refusal(404, "Order not found");
}

}  // namespace

// Gives code outside this unnamed namespace the same lookup, with the same 404 and 403 exceptions.
Json& movexaOwnOrder(DevState& state, const Identity& me, const std::string& id) {
  return boardOwnOrder(state, me, id);
}

Json movexaOrderId(const Json& record) { return boardOrderId(record); }

// Fills the board's lists from the fixture, or leaves them as they are when the file is not an
// object. Entries are appended, so it is meant to run once for a fresh state.
void seedMovexaBoard(DevState& state) {
  const Json& fixture = state.fixtures.file("movexa_board.json");
  if (!fixture.is_object()) return;
  for (Json order : fixture.value("orders", Json::array())) {
    // The order service sends the address as JSON text.
    if (order.contains("deliveryAddress") && order["deliveryAddress"].is_object()) {
      // An address given as an object is turned into a string that contains JSON. One that is
      // already a string is left alone, so it is not encoded twice.
      order["deliveryAddress"] = order["deliveryAddress"].dump();
    }
    state.movexaBoardOrders.push_back(std::move(order));
  }
  for (const Json& row : fixture.value("requests", Json::array())) {
    state.movexaBoardRequests.push_back(row);
  }
  for (const Json& run : fixture.value("navigation_sessions", Json::array())) {
    Json record = run;
    // The driver's user id becomes the key under which the run is filed, so it is removed from the
    // record. A run without one is filed under 0.
    const std::int64_t driver = record.value("driver_user_id", std::int64_t{0});
    record.erase("driver_user_id");
    state.movexaNavigationSessions[driver].push_back(std::move(record));
  }
  for (const Json& message : fixture.value("messages", Json::array())) {
    state.movexaOrderMessages.push_back(message);
  }
}

Reply boardSendOrderMessage(const Request& request, DevState& state) {
  return boardSendMessageImpl(request, state);
}

// The driver's position on one of its orders; the seller's map of the order follows it.
Reply boardDriverLocation(const Request& request, DevState& state) {
  const Identity& me = boardCaller(request);
  Json& order = boardOwnOrder(state, me, request.param("order"));
  const BodyPosition position = bodyPosition(request.body, "driver_latitude", "driver_longitude");
  // Checked before either write, so a bad position changes neither the order nor the driver's last
  // known location.
  if (!position.error.empty()) return fail(400, position.error);
  order["driver_location"] = position.location;
  // Filed under the driver id when the account has one, otherwise under the user id. Code that
  // reads driverLocations has to choose its key the same way.
  state.driverLocations[me.driverId.value_or(me.userId)] = position.location;
  return ok(Json{{"message", "Driver location updated"}});
}

void addMovexaBoard(Router& router) {
  router.get("/api/movexa/driver-acceptances/:driver", &boardAcceptances);
  // Its seller reads the order too.
  router.get("/api/movexa/orders/:order", {.role = Role::Anyone}, &boardOrder);
  router.put("/api/orders/:order/driver-location",
             {.body = BodyRule::Required, .role = Role::Driver}, &boardDriverLocation);
  router.get("/api/movexa/orders/:order/security-code", &boardSecurityCode);
  router.get("/api/movexa/driver-requests/:who", &boardRequests);
  // Accept and reject share one function. The lambdas supply the third argument, which a plain
  // route handler does not have.
  router.post("/api/movexa/accept-order", {.body = BodyRule::Required},
              [](const Request& request, DevState& state) {
                return boardAnswerRequest(request, state, true);
              });
  router.post("/api/movexa/reject-order", {.body = BodyRule::Required},
              [](const Request& request, DevState& state) {
                return boardAnswerRequest(request, state, false);
              });
  router.get("/api/movexa/driver/:who/pricing-settings", &boardGetPricing);
  router.put("/api/movexa/driver/:who/pricing-settings", {.body = BodyRule::Required},
             &boardPutPricing);
  router.post("/api/movexa/report-issue", {.body = BodyRule::Required}, &boardReportIssue);
  router.post("/api/movexa/truck-accident", {.body = BodyRule::Required}, &boardTruckAccident);
  router.get("/api/messages/order/:order", &boardMessages);
  router.post("/api/movexa/cleaning-certificate/upload", &boardUploadCertificate);
  // Served without a sign-in, so whoever has the link can open the file. The path must match the
  // start of the URL that boardUploadCertificate builds.
  router.get("/uploads/certificates/:file", {.access = Access::Public}, &boardCertificateFile);
  // Order codes are tried a few times a minute per driver.
  router.post("/api/movexa/orders/join", {.body = BodyRule::Required, .guessesBy = "caller"},
              &boardJoin);
}

}  // namespace tellumo::devserver::endpoints
