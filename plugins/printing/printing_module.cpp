// The entry point of data/printing.so, which the runner loads on the first printing call so that
// start-up does not load Qt PrintSupport and Qt Pdf: it registers the plug-in on the registrar,
// taking over the channel.
#include "printing/printing_plugin.h"

extern "C" __attribute__((visibility("default"))) void tellumo_printing_module_register(
    tellumo::engine::PluginRegistrar* registrar) {
  tellumo::plugins::PrintingPluginRegisterWithRegistrar(registrar);
}
