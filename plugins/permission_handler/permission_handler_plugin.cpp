#include "permission_handler/permission_handler_plugin.h"

#include <QDir>
#include <QGeoPositionInfoSource>
#include <memory>

#include "geolocation/location_source.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::plugins {

namespace {

using engine::MethodCall;
using engine::MethodResult;

QString& deviceDirectory() {
  static QString directory = QStringLiteral("/dev");
  return directory;
}

bool hasVideoDevice() {
  const QDir devices(deviceDirectory());
  return !devices.entryList({"video*"}, QDir::System | QDir::Files).isEmpty();
}

bool hasPositionSource() {
  std::unique_ptr<QGeoPositionInfoSource> source(location::createPositionSource(nullptr));
  return source != nullptr;
}

bool isLocation(const std::string& name) {
  return name == "location" || name == "locationWhenInUse" || name == "locationAlways";
}

bool isKnown(const std::string& name) {
  return isLocation(name) || name == "camera" || name == "photos" || name == "storage" ||
         name == "notification" || name == "microphone";
}

// A Linux desktop gates none of these through the system: what decides is
// whether the device exists, and what this build can do.
std::string statusOf(const std::string& name) {
  if (isLocation(name)) {
    if (!hasPositionSource()) return "restricted";
    return location::accessDenied() ? "denied" : "granted";
  }
  if (name == "camera") return hasVideoDevice() ? "granted" : "restricted";
  // This build shows no local notifications.
  if (name == "notification") return "denied";
  return "granted";
}

std::string serviceStatusOf(const std::string& name) {
  if (isLocation(name)) {
    return hasPositionSource() && !location::serviceClosed() ? "enabled" : "disabled";
  }
  if (name == "camera") return hasVideoDevice() ? "enabled" : "disabled";
  return "notApplicable";
}

std::optional<std::string> permissionArgument(const Json& arguments) {
  if (!arguments.is_object()) return std::nullopt;
  const auto it = arguments.find("permission");
  if (it == arguments.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void unknownPermission(MethodResult& result, const std::string& name) {
  result.error("unknown-permission", "Unknown permission \"" + name + "\"");
}

void requestPermissions(const Json& arguments, MethodResult& result) {
  const auto list = arguments.is_object() ? arguments.find("permissions") : arguments.end();
  if (!arguments.is_object() || list == arguments.end() || !list->is_array()) {
    result.error("invalid-argument", "\"permissions\" must be a list of names");
    return;
  }
  Json statuses = Json::object();
  for (const Json& entry : *list) {
    if (!entry.is_string()) {
      result.error("invalid-argument", "\"permissions\" must be a list of names");
      return;
    }
    const std::string name = entry.get<std::string>();
    if (!isKnown(name)) {
      unknownPermission(result, name);
      return;
    }
    statuses[name] = statusOf(name);
  }
  result.success(statuses);
}

void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
  const std::string& method = call.method;
  if (method == "requestPermissions") {
    requestPermissions(call.arguments, *result);
    return;
  }
  if (method == "openAppSettings") {
    // There is no settings page for this program to open.
    result->success(false);
    return;
  }
  const bool takesPermission = method == "checkPermissionStatus" ||
                               method == "checkServiceStatus" ||
                               method == "shouldShowRequestPermissionRationale";
  if (!takesPermission) {
    result->notImplemented();
    return;
  }
  const auto name = permissionArgument(call.arguments);
  if (!name) {
    result->error("invalid-argument", "A text \"permission\" is required");
    return;
  }
  if (!isKnown(*name)) {
    unknownPermission(*result, *name);
    return;
  }
  if (method == "checkPermissionStatus") {
    result->success(statusOf(*name));
  } else if (method == "checkServiceStatus") {
    result->success(serviceStatusOf(*name));
  } else {
    result->success(false);
  }
}

}  // namespace

void PermissionHandlerPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  engine::MethodChannel(registrar->messenger(), engine::Side::Native, kPermissionHandlerChannel)
      .setMethodCallHandler(handle);
}

void PermissionHandlerSetDeviceDirectory(const QString& directory) {
  deviceDirectory() = directory;
}

}  // namespace tellumo::plugins
