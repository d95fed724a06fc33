#pragma once

#include <QPointer>
#include <string>

#include "tellumo/engine/export.h"

class QWidget;

namespace tellumo::engine {

class Engine;
class Messenger;

// What a plug-in gets when it registers: the messenger, the view and the
// top-level window that holds it. Plug-ins that need their own lifetime
// parent their objects to the registrar.
class TELLUMO_ENGINE_EXPORT PluginRegistrar final : public QObject {
  Q_OBJECT
 public:
  PluginRegistrar(Engine* engine, std::string pluginName);

  const std::string& pluginName() const { return _pluginName; }
  Engine* engine() const { return _engine; }
  Messenger* messenger() const;
  QWidget* view() const;
  // The runner's top-level window; none until the view has been embedded.
  QWidget* window() const;

 private:
  Engine* _engine;
  std::string _pluginName;
};

}  // namespace tellumo::engine
