#pragma once

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

void LocalAuthPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

// The console line an authentication request writes.
inline constexpr const char* kLocalAuthRefusalLine =
    "[local_auth] no biometric authentication on this platform; the request is refused";

}  // namespace tellumo::plugins
