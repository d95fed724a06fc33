// The entry point of data/secure_storage.so, which the runner loads on the first secure-storage
// call so that start-up does not load QtKeychain: it registers the plug-in on the registrar,
// taking over the channel.
#include "secure_storage/secure_storage_plugin.h"

extern "C" __attribute__((visibility("default"))) void tellumo_secure_storage_module_register(
    tellumo::engine::PluginRegistrar* registrar) {
  tellumo::plugins::SecureStoragePluginRegisterWithRegistrar(registrar);
}
