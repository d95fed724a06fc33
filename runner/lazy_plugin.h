#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace tellumo::engine {
class PluginRegistrar;
}

namespace tellumo::runner {

// Holds a plug-in's channel until its first call, then loads the plug-in from `modulePaths` (the
// first that exists), lets its `entry` register on the registrar, and hands it that call and
// every later one. A module that cannot be loaded answers each call with an error.
void RegisterLazyPlugin(engine::PluginRegistrar* registrar, const std::string& channel,
                        const QStringList& modulePaths, const char* entry);

}  // namespace tellumo::runner
