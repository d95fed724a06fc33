#include "lazy_plugin.h"

#include <QFileInfo>
#include <QLibrary>
#include <QMetaObject>
#include <QtDebug>
#include <memory>

#include "tellumo/engine/messenger.h"
#include "tellumo/engine/method_codec.h"
#include "tellumo/engine/plugin_registrar.h"

namespace tellumo::runner {

namespace {

using LazyPluginEntry = void (*)(engine::PluginRegistrar*);

LazyPluginEntry lazyPluginLoad(const QStringList& modulePaths, const char* entry,
                               QString* failure) {
  for (const QString& path : modulePaths) {
    if (!QFileInfo::exists(path)) continue;
    // Never unloaded: the plug-in's objects live as long as the engine.
    auto* library = new QLibrary(path);
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (auto function = reinterpret_cast<LazyPluginEntry>(library->resolve(entry))) {
      return function;
    }
    *failure = library->errorString();
    delete library;
    return nullptr;
  }
  *failure = QStringLiteral("not found in ") + modulePaths.join(QStringLiteral(", "));
  return nullptr;
}

// One per channel: calls that arrive before the module is loaded each queue a load, and only
// the first may register the plug-in (a second one would take the channel from the first).
struct LazyPluginState {
  bool tried = false;
  bool loaded = false;
};

}  // namespace

void RegisterLazyPlugin(engine::PluginRegistrar* registrar, const std::string& channel,
                        const QStringList& modulePaths, const char* entry) {
  engine::Messenger* messenger = registrar->messenger();
  auto state = std::make_shared<LazyPluginState>();
  messenger->setHandler(
      engine::Side::Native, channel,
      [registrar, messenger, channel, modulePaths, entry, state](const QByteArray& message,
                                                                 engine::BinaryReply reply) {
        // Loaded from the event loop: the plug-in replaces this very handler when it registers.
        QMetaObject::invokeMethod(
            messenger,
            [registrar, messenger, channel, modulePaths, entry, state, message,
             reply = std::move(reply)]() mutable {
              if (!state->tried) {
                state->tried = true;
                QString failure;
                const LazyPluginEntry function = lazyPluginLoad(modulePaths, entry, &failure);
                if (function == nullptr) {
                  qWarning().noquote() << "[runner] plug-in for" << QString::fromStdString(channel)
                                       << "could not be loaded:" << failure;
                } else {
                  function(registrar);
                  state->loaded = true;
                }
              }
              if (!state->loaded) {
                reply(engine::codec::encodeError("unavailable", "The plug-in could not be loaded",
                                                 nullptr));
                return;
              }
              messenger->send(engine::Side::App, channel, message, std::move(reply));
            },
            Qt::QueuedConnection);
      });
}

}  // namespace tellumo::runner
