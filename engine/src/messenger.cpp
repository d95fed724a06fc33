#include "tellumo/engine/messenger.h"

#include <QMetaObject>

namespace tellumo::engine {

Messenger::Messenger(QObject* parent) : QObject(parent) {}
Messenger::~Messenger() = default;

std::map<std::string, BinaryHandler>& Messenger::handlers(Side receiver) {
  return receiver == Side::Native ? _nativeHandlers : _appHandlers;
}

const std::map<std::string, BinaryHandler>& Messenger::handlers(Side receiver) const {
  return receiver == Side::Native ? _nativeHandlers : _appHandlers;
}

void Messenger::setHandler(Side receiver, const std::string& channel, BinaryHandler handler) {
  auto& map = handlers(receiver);
  if (handler) {
    map[channel] = std::move(handler);
  } else {
    map.erase(channel);
  }
}

bool Messenger::hasHandler(Side receiver, const std::string& channel) const {
  return handlers(receiver).count(channel) != 0;
}

void Messenger::send(Side sender, const std::string& channel, const QByteArray& message,
                     BinaryReply reply) {
  const Side receiver = sender == Side::Native ? Side::App : Side::Native;
  // The reply is posted too: a handler that answers at once still answers later
  // than the send returns, as with a real platform channel.
  QPointer<Messenger> self(this);
  auto deliverReply = [self, reply = std::move(reply)](std::optional<QByteArray> bytes) {
    if (!reply || !self) return;
    QMetaObject::invokeMethod(
        self, [reply, bytes = std::move(bytes)]() { reply(bytes); }, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(
      this,
      [this, receiver, channel, message, deliverReply = std::move(deliverReply)]() mutable {
        auto& map = handlers(receiver);
        const auto it = map.find(channel);
        if (it == map.end()) {
          deliverReply(std::nullopt);
          return;
        }
        // A copy: the handler may replace itself while it runs.
        BinaryHandler handler = it->second;
        handler(message, std::move(deliverReply));
      },
      Qt::QueuedConnection);
}

}  // namespace tellumo::engine
