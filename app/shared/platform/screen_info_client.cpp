/*
 * Queries the screen service for displays and the pointer position and checks each reply strictly
 * before building Qt values. The public methods pass a copy of the channel to free coroutines,
 * which await the reply. Both display queries go through displayFromJson, so one record format
 * holds for them.
 */
#include "shared/platform/screen_info_client.h"

#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {

// Returns none instead of a default, so callers can tell a missing number from a real 0.
std::optional<double> screenNumber(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<QSizeF> sizeAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_object()) return std::nullopt;
  const auto width = screenNumber(*it, "width");
  const auto height = screenNumber(*it, "height");
  // Half a size is no size: {"width": 1920} without a height gives none.
  if (!width || !height) return std::nullopt;
  return QSizeF(*width, *height);
}

// Checks for an object itself, because it receives whole replies and members that have not been
// tested yet.
std::optional<QPointF> offset(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto dx = screenNumber(object, "dx");
  const auto dy = screenNumber(object, "dy");
  if (!dx || !dy) return std::nullopt;
  return QPointF(*dx, *dy);
}

QCoro::Task<std::optional<DisplayInfo>> primaryOver(ChannelClient client) {
  const MethodResponse response = co_await client.invoke("getPrimaryDisplay");
  if (!response.ok()) co_return std::nullopt;
  co_return ScreenInfo::displayFromJson(response.result);
}

QCoro::Task<std::vector<DisplayInfo>> allOver(ChannelClient client) {
  const MethodResponse response = co_await client.invoke("getAllDisplays");
  std::vector<DisplayInfo> displays;
  if (!response.ok() || !response.result.is_array()) co_return displays;
  for (const Json& entry : response.result) {
    // A malformed entry is skipped without losing the others, so the list can be shorter than the
    // reply.
    if (auto display = ScreenInfo::displayFromJson(entry)) displays.push_back(std::move(*display));
  }
  co_return displays;
}

QCoro::Task<std::optional<QPointF>> cursorOver(ChannelClient client) {
  const MethodResponse response = co_await client.invoke("getCursorScreenPoint");
  if (!response.ok()) co_return std::nullopt;
  co_return offset(response.result);
}

}  // namespace

ScreenInfo::ScreenInfo() : _client(plugins::kScreenInfoChannel) {}

QCoro::Task<std::optional<DisplayInfo>> ScreenInfo::getPrimaryDisplay() const {
  return primaryOver(_client);
}

QCoro::Task<std::vector<DisplayInfo>> ScreenInfo::getAllDisplays() const {
  return allOver(_client);
}

QCoro::Task<std::optional<QPointF>> ScreenInfo::getCursorScreenPoint() const {
  return cursorOver(_client);
}

std::optional<DisplayInfo> ScreenInfo::displayFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto id = json.find("id");
  const auto name = json.find("name");
  const auto visiblePosition = json.find("visiblePosition");
  // For visiblePosition only presence is tested here, since the iterator must be valid before it
  // is dereferenced below; offset then checks its type and members.
  if (id == json.end() || !id->is_string() || name == json.end() || !name->is_string() ||
      visiblePosition == json.end()) {
    return std::nullopt;
  }
  const auto size = sizeAt(json, "size");
  const auto visibleSize = sizeAt(json, "visibleSize");
  const auto position = offset(*visiblePosition);
  const auto scale = screenNumber(json, "scaleFactor");
  // The scale factor is required too: the 1.0 default in DisplayInfo never stands in for a missing
  // one. The record is filled only after all checks, so no partly read display gets out.
  if (!size || !visibleSize || !position || !scale) return std::nullopt;
  DisplayInfo display;
  display.id = QString::fromStdString(id->get<std::string>());
  display.name = QString::fromStdString(name->get<std::string>());
  display.size = *size;
  display.visiblePosition = *position;
  display.visibleSize = *visibleSize;
  display.scaleFactor = *scale;
  return display;
}

}  // namespace tellumo::app
