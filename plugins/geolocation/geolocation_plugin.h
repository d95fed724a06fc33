/*
 * Declares the entry point that creates the geolocation plug-in.
 */
#pragma once

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

void GeolocationPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

}  // namespace tellumo::plugins
