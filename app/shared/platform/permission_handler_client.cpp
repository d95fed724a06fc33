/*
 * Sends permission questions over a channel and reads the answers back into enums. Outgoing
 * permissions become names through nameOf and the kNames table, and status replies return through
 * statusFromText, which both status and request use. A reply that cannot be read falls to the
 * restrictive answer, so callers need no separate error path.
 */
#include "shared/platform/permission_handler_client.h"

#include <array>
#include <utility>

#include "tellumo/plugins/channel_names.h"

namespace tellumo::app {

namespace {

// Single source for both directions, nameOf and permissionFromName. A new Permission needs a row
// here and a matching array size; without the row, nameOf returns an empty string.
constexpr std::array<std::pair<Permission, const char*>, 8> kNames{{
    {Permission::Location, "location"},
    {Permission::LocationWhenInUse, "locationWhenInUse"},
    {Permission::LocationAlways, "locationAlways"},
    {Permission::Camera, "camera"},
    {Permission::Photos, "photos"},
    {Permission::Storage, "storage"},
    {Permission::Notification, "notification"},
    {Permission::Microphone, "microphone"},
}};

Json permissionArguments(Permission permission) {
  return Json{{"permission", PermissionHandler::nameOf(permission)}};
}

// Built outside the coroutine: GCC 12 cannot keep an initializer list in a coroutine frame.
Json requestArguments(const std::vector<Permission>& permissions) {
  Json names = Json::array();
  // Order and duplicates are passed on as given, and an empty list becomes an empty array.
  for (Permission permission : permissions) names.push_back(PermissionHandler::nameOf(permission));
  return Json{{"permissions", names}};
}

}  // namespace

PermissionHandler::PermissionHandler() : _channel(plugins::kPermissionHandlerChannel) {}

std::string PermissionHandler::nameOf(Permission permission) {
  for (const auto& [value, name] : kNames) {
    if (value == permission) return name;
  }
  return {};
}

std::optional<Permission> PermissionHandler::permissionFromName(const std::string& name) {
  for (const auto& [value, text] : kNames) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// Unknown words end as Denied, so a status added by the service grants nothing until it is listed
// here.
PermissionStatus PermissionHandler::statusFromText(const std::string& text) {
  if (text == "granted") return PermissionStatus::Granted;
  if (text == "permanentlyDenied") return PermissionStatus::PermanentlyDenied;
  if (text == "restricted") return PermissionStatus::Restricted;
  if (text == "limited") return PermissionStatus::Limited;
  return PermissionStatus::Denied;
}

QCoro::Task<PermissionStatus> PermissionHandler::status(Permission permission) const {
  const MethodResponse response =
      co_await _channel.invoke("checkPermissionStatus", permissionArguments(permission));
  if (!response.ok() || !response.result.is_string()) co_return PermissionStatus::Denied;
  co_return statusFromText(response.result.get<std::string>());
}

QCoro::Task<std::map<Permission, PermissionStatus>> PermissionHandler::request(
    std::vector<Permission> permissions) const {
  const MethodResponse response =
      co_await _channel.invoke("requestPermissions", requestArguments(permissions));
  std::map<Permission, PermissionStatus> statuses;
  // Walks the permissions asked, not the reply, so gaps are filled and extra names ignored. Asking
  // for Camera and Photos and getting {"camera": "granted"} yields Camera Granted and Photos
  // Denied. A permission asked twice has one entry in the map.
  for (Permission permission : permissions) {
    PermissionStatus status = PermissionStatus::Denied;
    if (response.ok() && response.result.is_object()) {
      const auto it = response.result.find(nameOf(permission));
      if (it != response.result.end() && it->is_string()) {
        status = statusFromText(it->get<std::string>());
      }
    }
    statuses[permission] = status;
  }
  co_return statuses;
}

// NotApplicable must be stated by the service; other unknown text, like a failed call, counts as
// Disabled.
QCoro::Task<ServiceStatus> PermissionHandler::serviceStatus(Permission permission) const {
  const MethodResponse response =
      co_await _channel.invoke("checkServiceStatus", permissionArguments(permission));
  if (!response.ok() || !response.result.is_string()) co_return ServiceStatus::Disabled;
  const std::string text = response.result.get<std::string>();
  if (text == "enabled") co_return ServiceStatus::Enabled;
  if (text == "notApplicable") co_return ServiceStatus::NotApplicable;
  co_return ServiceStatus::Disabled;
}

QCoro::Task<bool> PermissionHandler::shouldShowRequestRationale(Permission permission) const {
  const MethodResponse response = co_await _channel.invoke("shouldShowRequestPermissionRationale",
                                                           permissionArguments(permission));
  // False can mean "no rationale needed" as well as a failed call or a reply that is not a
  // boolean.
  co_return response.ok() && response.result.is_boolean() && response.result.get<bool>();
}

QCoro::Task<bool> PermissionHandler::openAppSettings() const {
  const MethodResponse response = co_await _channel.invoke("openAppSettings");
  co_return response.ok() && response.result.is_boolean() && response.result.get<bool>();
}

}  // namespace tellumo::app
