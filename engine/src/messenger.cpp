#include "tellumo/engine/messenger.h"

#include <QCoreApplication>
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
  // Deliveries and replies are posted to the application, not to the messenger,
  // so that a messenger destroyed in between still answers every waiting
  // caller (as "no handler") instead of leaving it waiting forever.
  QObject* loop = QCoreApplication::instance();
  if (!loop) loop = this;
  auto deliverReply = [loop = QPointer<QObject>(loop),
                       reply = std::move(reply)](std::optional<QByteArray> bytes) {
    if (!reply || !loop) return;
    QMetaObject::invokeMethod(
        loop, [reply, bytes = std::move(bytes)]() { reply(bytes); }, Qt::QueuedConnection);
  };
  QPointer<Messenger> self(this);
  QMetaObject::invokeMethod(
      loop,
      [self, receiver, channel, message, deliverReply = std::move(deliverReply)]() mutable {
        if (!self) {
          deliverReply(std::nullopt);
          return;
        }
        auto& map = self->handlers(receiver);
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
