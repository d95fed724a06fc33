// The seller's dashboard: the own business profile, the figures of a period, followers, top
// products, the chart series, and the uploaded pictures those records point to. Each request of
// the area is kept for tests (path, query, whether an Authorization header came).
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "request_log.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

constexpr const char* kDashboardFile = "business_dashboard.json";

// Returns a reference, so the fallback is a static. A missing or misshapen member reads as an
// empty list, and the handlers then answer with zeros or empty lists rather than an error.
const Json& dashboardList(const DevState& state, const char* name) {
  static const Json empty = Json::array();
  const Json& file = state.fixtures.file(kDashboardFile);
  if (!file.is_object()) return empty;
  const auto it = file.find(name);
  return it != file.end() && it->is_array() ? *it : empty;
}

// The id must be a whole JSON number; a record with a text id or without the key is skipped as
// somebody else's.
bool dashboardOwnedBy(const Json& record, const char* key, std::int64_t userId) {
  const auto it = record.find(key);
  return it != record.end() && it->is_number_integer() && it->get<std::int64_t>() == userId;
}

// Signed in, after the request has been recorded: the routes are public to the router so that a
// request without a token still reaches the record.
const Identity& dashboardCaller(const Request& request) {
  // Throws instead of returning a Reply, so a handler can take the identity in its first line and
  // go on. The reference points into the request and must not outlive it.
  if (request.caller) return *request.caller;
  const std::string header = request.header("Authorization");
  // A header that came but led to no caller means a bad or ended session; no header at all means
  // the client never signed in.
  throw HttpError(401, header.empty() ? "Authentication required" : "Invalid or expired session");
}

// Takes the query from the raw target as it was sent, before any decoding: "/a?x=1%202" gives
// "x=1%202". Without a raw request or a question mark it is empty.
std::string dashboardQueryOf(const Request& request) {
  if (!request.raw) return {};
  const std::string& target = request.raw->target;
  const auto mark = target.find('?');
  return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

// "2026-12-01T00:00:00.000" for a moment `secondsAgo` before now, in local time.
std::string dashboardLocalStamp(double secondsAgo) {
  const auto now = std::chrono::system_clock::now();
  // Counted in whole milliseconds, so fractions of a day survive: half a day is 43200 seconds, or
  // 43200000 ms.
  const auto at = now - std::chrono::milliseconds(static_cast<long long>(secondsAgo * 1000));
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  // Taken from the same moment as the seconds; a second reading of the clock could fall into the
  // next second and not fit them.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  std::tm local{};
  // localtime_r fills the caller's own tm, whereas localtime shares one buffer between threads.
  localtime_r(&seconds, &local);
  char text[64];
  // Every field is padded with zeros to a fixed width, which is what lets businessStats compare
  // stamps as plain text. tm_year counts from 1900 and tm_mon from 0, so 126 and 11 print as
  // 2026-12.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<long long>(millis < 0 ? 0 : millis));
  return text;
}

// A local date-time as the dashboard sends it ("2026-12-01T00:00:00.000", the fraction optional
// and up to six digits), normalised to three fraction digits so that texts compare as times.
std::optional<std::string> dashboardParseStamp(const std::string& text) {
  // Reads exactly count digits at a fixed place. A sign, a space or the end of the text gives no
  // value, where a library parser might accept part of it.
  auto digits = [&text](std::size_t from, std::size_t count) -> std::optional<int> {
    if (from + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  // The length is tested first, so the fixed positions after it are always inside the text. 19 is
  // the length of "2026-12-01T00:00:00".
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  const auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // The digits alone would let hour 99 through. Each field is held to its own range, and a leap
  // second written as 60 is refused.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
      *second > 59) {
    return std::nullopt;
  }
  std::string fraction;
  if (text.size() > 19) {
    // A bare dot at the end makes 20 characters and is refused. 26 is 19 plus the dot plus six
    // digits.
    if (text[19] != '.' || text.size() == 20 || text.size() > 26) return std::nullopt;
    fraction = text.substr(20);
    for (const char c : fraction) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
  }
  // resize both pads and cuts: no fraction becomes "000", "5" becomes "500", and "999999" becomes
  // "999" without rounding. The result has the same form as dashboardLocalStamp, as the comparison
  // requires.
  fraction.resize(3, '0');
  return text.substr(0, 19) + "." + fraction.substr(0, 3);
}

std::string dashboardLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

Reply businessProfile(const Request& request, DevState& state) {
  const Identity& me = dashboardCaller(request);
  const std::optional<std::string> name = request.queryValue("username");
  if (!name || name->empty()) return fail(400, "username is required");
  // Names compare without regard to case, as sign-in does.
  if (dashboardLower(*name) != dashboardLower(me.username)) return fail(403, "Access denied");
  // The first record of the caller that has a profile is returned as it stands.
  for (const Json& entry : dashboardList(state, "profiles")) {
    if (dashboardOwnedBy(entry, "user_id", me.userId) && entry.contains("profile")) {
      return ok(entry.at("profile"));
    }
  }
  // A seller without a kept profile still has the account's own names.
  Json profile = Json::object();
  profile["userName"] = me.username;
  if (const User* user = state.users.byId(me.userId)) {
    profile["businessName"] = user->companyName;
    profile["email"] = user->email;
  }
  return ok(profile);
}

Reply businessStats(const Request& request, DevState& state) {
  const Identity& me = dashboardCaller(request);
  const std::optional<std::string> startText = request.queryValue("startDate");
  const std::optional<std::string> endText = request.queryValue("endDate");
  // True when exactly one of the two came. With neither, start stays empty and all of the seller's
  // orders count.
  if (startText.has_value() != endText.has_value()) {
    return fail(400, "startDate and endDate go together");
  }
  std::optional<std::string> start, end;
  if (startText) {
    start = dashboardParseStamp(*startText);
    end = dashboardParseStamp(*endText);
    if (!start) return fail(400, "Invalid startDate");
    if (!end) return fail(400, "Invalid endDate");
  }
  double revenue = 0;
  int orders = 0;
  for (const Json& order : dashboardList(state, "orders")) {
    if (!dashboardOwnedBy(order, "seller_id", me.userId)) continue;
    const double daysAgo = order.value("days_ago", 0.0);
    // Orders are stored by age rather than by date, so they move along with the clock: days_ago
    // 1.5 is 129600 seconds before the moment of this request.
    const std::string placed = dashboardLocalStamp(daysAgo * 86400.0);
    // Both ends belong to the period. Testing start alone is enough, because end is set whenever
    // start is.
    if (start && (placed < *start || placed > *end)) continue;
    revenue += order.value("total", 0.0);
    ++orders;
  }
  // The period narrows only the orders; followers and views below are counted whatever dates were
  // sent.
  int followers = 0;
  for (const Json& follower : dashboardList(state, "followers")) {
    if (dashboardOwnedBy(follower, "seller_id", me.userId)) ++followers;
  }
  long long views = 0;
  for (const Json& product : dashboardList(state, "products")) {
    if (dashboardOwnedBy(product, "seller_id", me.userId)) views += product.value("views", 0LL);
  }
  Json stats = Json::object();
  // Sums of doubles carry small errors. 0.1 + 0.2 gives 0.30000000000000004, which becomes 30
  // after scaling and rounding and goes out as 0.3.
  stats["totalRevenue"] = std::round(revenue * 100.0) / 100.0;
  stats["totalOrders"] = orders;
  stats["followersCount"] = followers;
  stats["totalViews"] = views;
  return ok(Json{{"stats", stats}});
}

Reply businessFollowers(const Request& request, DevState& state) {
  const Identity& me = dashboardCaller(request);
  Json list = Json::array();
  for (const Json& follower : dashboardList(state, "followers")) {
    if (!dashboardOwnedBy(follower, "seller_id", me.userId)) continue;
    // The fixtures cannot lose a record, so followers the seller removed during the run are left
    // out here.
    if (accountFollowerRemoved(state, me.userId, follower.value("follower", ""))) continue;
    const std::string since = dashboardLocalStamp(follower.value("days_ago", 0.0) * 86400.0);
    Json entry{{"username", follower.value("follower", "")}};
    // The follower's public card where the fixture has one.
    if (follower.contains("name")) entry["name"] = follower["name"];
    if (follower.contains("profile_pic")) entry["profilePic"] = follower["profile_pic"];
    entry["isBusiness"] = follower.value("is_business", false);
    // The same moment goes out under two names.
    entry["followedAt"] = since;
    entry["followedDate"] = since;
    if (follower.contains("follower_count")) {
      // This is how many followers the follower has, not to be mixed up with followers_count of
      // the whole reply.
      entry["stats"] = Json{{"followers", follower["follower_count"]}};
    }
    list.push_back(std::move(entry));
  }
  Json stats = Json::object();
  // Counted from the finished list, so it agrees with the rows sent and leaves out removed
  // followers.
  stats["followers_count"] = list.size();
  return ok(Json{{"stats", stats}, {"followers", list}});
}

Reply businessTopProducts(const Request& request, DevState& state) {
  const Identity& me = dashboardCaller(request);
  Json rows = Json::array();
  for (const Json& product : dashboardList(state, "products")) {
    if (!dashboardOwnedBy(product, "seller_id", me.userId)) continue;
    Json row = Json::object();
    row["title"] = product.value("title", "");
    row["imageUrl"] = product.value("imageUrl", "");
    // The default keeps the member numeric when a product has no views, and the sort below needs a
    // number because get throws on null.
    row["views"] = product.value("views", 0LL);
    rows.push_back(std::move(row));
  }
  // Most viewed first.
  std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
    // A strict comparison, as the sort requires. Products with equal views keep the order they
    // have in the fixtures.
    return a["views"].get<long long>() > b["views"].get<long long>();
  });
  return ok(Json{{"data", rows}});
}

Reply businessChart(const Request& request, DevState& state) {
  const Identity& me = dashboardCaller(request);
  // A missing parameter becomes empty text, which is no known metric or period, so it gets the
  // same 400 as a wrong one.
  const std::string metric = request.queryValue("metric").value_or("");
  const std::string period = request.queryValue("period").value_or("");
  if (metric != "orders" && metric != "followers" && metric != "views") {
    return fail(400, "Unknown metric");
  }
  if (period != "24h" && period != "7d" && period != "1m" && period != "6m" && period != "1y") {
    return fail(400, "Unknown period");
  }
  for (const Json& chart : dashboardList(state, "charts")) {
    if (dashboardOwnedBy(chart, "seller_id", me.userId) && chart.value("metric", "") == metric &&
        chart.value("period", "") == period && chart.contains("values")) {
      return ok(Json{{"metric", metric}, {"period", period}, {"data", chart.at("values")}});
    }
  }
  // A known metric and period without a kept series is not an error; the chart gets an empty list
  // to draw.
  return ok(Json{{"metric", metric}, {"period", period}, {"data", Json::array()}});
}

// Pictures the records point to ("/uploads/profile-images/x.png"), as the object store would
// serve them: public, no token.
Reply businessUpload(const Request& request, DevState& state) {
  const std::string path = request.param("path");
  // Three sources are asked in turn: logos uploaded in this run, pictures in the fixtures, then
  // the messenger's files. The first one that knows the path answers.
  if (std::optional<Reply> uploaded = accountUploadedFile(state, path)) return *uploaded;
  for (const Json& upload : dashboardList(state, "uploads")) {
    if (upload.value("path", "") != path) continue;
    const std::string base64 = upload.value("base64", "");
    // Text that does not decode gives no bytes, and the reply is then a 200 with an empty body.
    std::string bytes = fixtureBase64Decode(base64);
    Reply reply =
        rawReply(200, upload.value("content_type", "application/octet-stream"), std::move(bytes));
    reply.headers.emplace_back("Cache-Control", "public, max-age=3600");
    return reply;
  }
  if (auto chatFile = messengerUpload(state, path)) return *chatFile;
  return fail(404, "Not found");
}

}  // namespace

// The fixtures keep pictures as standard Base64; anything else decodes to nothing.
std::string fixtureBase64Decode(const std::string& text) {
  // Maps a character to its six bits, 0 to 63, and gives -1 for anything outside the alphabet,
  // including line breaks.
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  // Each character adds six bits, and a byte leaves as soon as eight are there. For "TQ==", T is
  // 19 and Q is 16, so the buffer holds 19 * 64 + 16 = 1232 in 12 bits; shifted right by 4 that is
  // 77, the letter M. The padding then ends the loop and the 4 bits left over are dropped.
  for (const char c : text) {
    if (c == '=') break;
    const int v = value(c);
    // One bad character throws away what was decoded so far, so a caller never gets half a
    // picture.
    if (v < 0) return {};
    // Old bits run off the top of the buffer in long texts. That is well defined for unsigned and
    // harmless, since at most 12 low bits are still in use.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

void addBusinessDashboard(Router& router) {
  startRequestRecord(router);
  // Wraps a handler so that the request is recorded before the handler runs. A request that
  // dashboardCaller then refuses by throwing is recorded all the same. The handler is captured by
  // value because the parameter is gone once the wrapper is returned; the router is captured by
  // reference and has to outlive its routes.
  const auto recorded = [&router](Reply (*handler)(const Request&, DevState&)) {
    return [&router, handler](const Request& request, DevState& state) {
      RecordedRequest record;
      record.path = request.path;
      record.userAgent = request.header("User-Agent");
      record.query = dashboardQueryOf(request);
      // Asks whether the header is present, so one with an empty value still counts as sent.
      record.authorization = request.raw && request.raw->has_header("Authorization");
      recordRequest(router, std::move(record));
      return handler(request, state);
    };
  };
  // Public applies to the router only: each handler except businessUpload starts with
  // dashboardCaller, and a new route added here has to do the same if it shows a seller's data.
  const RouteOptions open{.access = Access::Public};
  router.get("/api/business/profile", open, recorded(&businessProfile));
  router.get("/api/business/stats", open, recorded(&businessStats));
  router.get("/api/business/followers", open, recorded(&businessFollowers));
  router.get("/api/business/products/top", open, recorded(&businessTopProducts));
  router.get("/api/business/analytics/chart", open, recorded(&businessChart));
  router.get("/uploads/*path", open, recorded(&businessUpload));
}

}  // namespace tellumo::devserver::endpoints
