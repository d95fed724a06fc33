#pragma once

#include <QString>

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

void PermissionHandlerPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

// The folder searched for video devices ("video*"), "/dev" unless a test
// points it at a folder of its own.
void PermissionHandlerSetDeviceDirectory(const QString& directory);

}  // namespace tellumo::plugins
