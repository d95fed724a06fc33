#pragma once

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

// Serves the file selector channel: open-file, save-file and folder dialogs.
void FileSelectorPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

}  // namespace tellumo::plugins
