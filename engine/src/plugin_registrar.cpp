/*
 * Gives a plug-in its engine's messenger, view and window. The engine is the QObject parent and so
 * deletes the registrar.
 */
#include "tellumo/engine/plugin_registrar.h"

#include "tellumo/engine/engine.h"
#include "tellumo/engine/messenger.h"
#include "tellumo/engine/view.h"

namespace tellumo::engine {

PluginRegistrar::PluginRegistrar(Engine* engine, std::string pluginName)
    : QObject(engine), _engine(engine), _pluginName(std::move(pluginName)) {}

Messenger* PluginRegistrar::messenger() const { return _engine->messenger(); }

QWidget* PluginRegistrar::view() const { return _engine->view(); }

QWidget* PluginRegistrar::window() const {
  QWidget* view = _engine->view();
  if (!view) return nullptr;
  QWidget* top = view->window();
  // A view without a parent is its own top-level widget, which does not count as a window here.
  return top == view ? nullptr : top;
}

}  // namespace tellumo::engine
