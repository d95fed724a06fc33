#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tellumo/engine/export.h"

namespace tellumo::engine {

// The two ends of every channel: the native plug-ins and the application.
enum class Side { Native, App };

// Replies once; none means nobody handled the message.
using BinaryReply = std::function<void(std::optional<QByteArray>)>;
using BinaryHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// Named message channels between the two sides. Every delivery and every reply
// goes through the event loop, so a sender never re-enters its own handler.
class TELLUMO_ENGINE_EXPORT Messenger final : public QObject {
  Q_OBJECT
 public:
  explicit Messenger(QObject* parent = nullptr);
  ~Messenger() override;

  // Installs (or, with an empty handler, removes) the handler of `receiver` for a channel.
  void setHandler(Side receiver, const std::string& channel, BinaryHandler handler);
  bool hasHandler(Side receiver, const std::string& channel) const;

  // Sends from `sender` to the other side.
  void send(Side sender, const std::string& channel, const QByteArray& message,
            BinaryReply reply = {});

 private:
  std::map<std::string, BinaryHandler>& handlers(Side receiver);
  const std::map<std::string, BinaryHandler>& handlers(Side receiver) const;

  std::map<std::string, BinaryHandler> _nativeHandlers;
  std::map<std::string, BinaryHandler> _appHandlers;
};

}  // namespace tellumo::engine
