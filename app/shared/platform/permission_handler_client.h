#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/platform/channel_client.h"

namespace tellumo::app {

enum class Permission {
  Location,
  LocationWhenInUse,
  LocationAlways,
  Camera,
  Photos,
  Storage,
  Notification,
  Microphone,
};

enum class PermissionStatus { Granted, Denied, PermanentlyDenied, Restricted, Limited };

enum class ServiceStatus { Enabled, Disabled, NotApplicable };

// Runtime permissions of the platform. A failed call answers Denied (or
// Disabled, or false): the answer that lets nothing through.
class PermissionHandler final {
 public:
  PermissionHandler();

  [[nodiscard]] QCoro::Task<PermissionStatus> status(Permission permission) const;
  // Asks for all of them at once; every permission asked has an answer.
  [[nodiscard]] QCoro::Task<std::map<Permission, PermissionStatus>> request(
      std::vector<Permission> permissions) const;
  [[nodiscard]] QCoro::Task<ServiceStatus> serviceStatus(Permission permission) const;
  [[nodiscard]] QCoro::Task<bool> shouldShowRequestRationale(Permission permission) const;
  // False when there is no settings page to open.
  [[nodiscard]] QCoro::Task<bool> openAppSettings() const;

  static std::string nameOf(Permission permission);
  static std::optional<Permission> permissionFromName(const std::string& name);
  static PermissionStatus statusFromText(const std::string& text);
  static bool isGranted(PermissionStatus status) {
    return status == PermissionStatus::Granted || status == PermissionStatus::Limited;
  }

 private:
  ChannelClient _channel;
};

}  // namespace tellumo::app
