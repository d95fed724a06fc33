#pragma once

#include <QString>

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

// The keychain service every entry of the program is filed under.
inline constexpr const char* kSecureStorageService = "tellumo_business";

void SecureStoragePluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

// The same plug-in over another keychain service, so tests never touch the
// program's own entries in a developer's keyring.
void SecureStoragePluginRegisterWithService(tellumo::engine::PluginRegistrar* registrar,
                                            const QString& service);

}  // namespace tellumo::plugins
