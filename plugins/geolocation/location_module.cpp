// The entry points of data/location.so, which the runner loads on the first geolocation or
// permission call so that start-up does not load Qt Positioning. Both plug-ins come from this one
// module: the permission answers follow what the geolocation plug-in's source last reported.
#include "geolocation/geolocation_plugin.h"
#include "permission_handler/permission_handler_plugin.h"

extern "C" __attribute__((visibility("default"))) void tellumo_geolocation_module_register(
    tellumo::engine::PluginRegistrar* registrar) {
  tellumo::plugins::GeolocationPluginRegisterWithRegistrar(registrar);
}

extern "C" __attribute__((visibility("default"))) void tellumo_permission_handler_module_register(
    tellumo::engine::PluginRegistrar* registrar) {
  tellumo::plugins::PermissionHandlerPluginRegisterWithRegistrar(registrar);
}
