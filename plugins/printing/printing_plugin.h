#pragma once

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::plugins {

// Serves the printing channel: prints generated PDF documents and hands them
// to the desktop (saved in Documents and opened) in place of a share sheet.
void PrintingPluginRegisterWithRegistrar(tellumo::engine::PluginRegistrar* registrar);

}  // namespace tellumo::plugins
