/*
 * Serves generated map tiles on a public route: the handler records the path and User-Agent, then
 * hands the request to serveTile. That reads the path from its end, so the style folders in front
 * may vary in depth, and checks the numbers against the zoom's grid before a picture is drawn.
 */
#include <charconv>
#include <string>
#include <string_view>

#include "endpoints/endpoints.h"
#include "endpoints/tile_image.h"
#include "request_log.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// The whole text must be a number: "12a", an empty text and a value too large for long long fail.
// A leading minus is read, so callers must check the range.
bool readNumber(std::string_view text, long long* value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// The last three segments are z, x and "y.png" or "y@2x.png"; any folders before
// them name the style (a segment containing "dark" picks the dark ground).
Reply serveTile(const Request& request) {
  const std::vector<std::string> segments = splitPath(request.path);
  if (segments.size() < 4) return fail(404, "Not found");
  const std::string& file = segments.back();
  constexpr std::string_view kPng = ".png";
  if (file.size() <= kPng.size() || file.compare(file.size() - kPng.size(), kPng.size(), kPng) != 0)
    return fail(404, "Not found");
  std::string_view yText(file.data(), file.size() - kPng.size());
  int size = 256;
  constexpr std::string_view kRetina = "@2x";
  // "5@2x" gives y = 5 at 512 pixels; a bare "@2x" is left whole and then fails as a number.
  if (yText.size() > kRetina.size() && yText.substr(yText.size() - kRetina.size()) == kRetina) {
    yText.remove_suffix(kRetina.size());
    size = 512;
  }
  long long z = 0;
  long long x = 0;
  long long y = 0;
  if (!readNumber(segments[segments.size() - 3], &z) ||
      !readNumber(segments[segments.size() - 2], &x) || !readNumber(yText, &y)) {
    return fail(400, "Tile coordinates must be whole numbers");
  }
  // Must come before the shift below. Zoom 3 gives 1 << 3 = 8 tiles a side, numbered 0 to 7.
  if (z < 0 || z > 22) return fail(400, "Zoom out of range");
  const long long count = 1LL << z;
  if (x < 0 || y < 0 || x >= count || y >= count) return fail(404, "No such tile");
  bool dark = false;
  // Leaves out the first segment and the last three: of tiles, dark, 3, 4, 2.png it looks at index
  // 1 alone.
  for (std::size_t i = 1; i + 3 < segments.size(); ++i) {
    if (segments[i].find("dark") != std::string::npos) dark = true;
  }
  Reply reply =
      rawReply(200, "image/png", tiles::renderTilePng(static_cast<int>(z), x, y, size, dark));
  reply.headers.emplace_back("Cache-Control", "public, max-age=86400");
  return reply;
}

}  // namespace

void addTiles(Router& router) {
  startRequestRecord(router);
  router.get("/tiles/*rest", {.access = Access::Public},
             [&router](const Request& request, DevState&) {
               recordRequest(router, {request.path, request.header("User-Agent")});
               return serveTile(request);
             });
}

}  // namespace tellumo::devserver::endpoints
