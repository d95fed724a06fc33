#include "auth/pages/register/availability_check.h"

#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include "shared/services/api_client.h"

namespace tellumo::app {

AvailabilityCheck::AvailabilityCheck(Kind kind, int debounceMs, int timeoutMs, QObject* parent)
    : QObject(parent), _kind(kind), _timeoutMs(timeoutMs), _timer(new QTimer(this)) {
  _timer->setSingleShot(true);
  _timer->setInterval(debounceMs);
  connect(_timer, &QTimer::timeout, this, [this] { check(_pending, _generation); });
}

bool AvailabilityCheck::isTimerPending() const { return _timer->isActive(); }

void AvailabilityCheck::onTextChanged(const QString& text) {
  // Every edit makes answers to earlier texts stale, also when no new check follows.
  ++_generation;
  _timer->stop();
  const QString value = _kind == Kind::Username ? text.trimmed() : text.trimmed().toLower();
  const bool worthChecking =
      _kind == Kind::Username ? value.size() >= 3 : value.contains(QLatin1Char('@'));
  if (!worthChecking) {
    set(Availability::Undetermined, false);
    return;
  }
  _pending = value;
  set(_availability, true);
  _timer->start();
}

void AvailabilityCheck::set(Availability availability, bool running) {
  if (availability == _availability && running == _running) return;
  _availability = availability;
  _running = running;
  emit changed();
}

QCoro::Task<void> AvailabilityCheck::check(QString value, quint64 generation) {
  QPointer self(this);
  ApiRequest request;
  request.signedIn = false;
  request.jsonContentType = false;
  request.timeoutMs = _timeoutMs;
  if (_kind == Kind::Username) {
    request.path = QStringLiteral("/api/auth/check-username");
    // The helper percent-encodes every query value itself.
    request.query.addQueryItem(QStringLiteral("username"), value);
    request.query.addQueryItem(QStringLiteral("scope"), QStringLiteral("seller"));
  } else {
    request.path = QStringLiteral("/api/auth/check-email");
    request.query.addQueryItem(QStringLiteral("email"), value);
  }
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self || generation != _generation) co_return;
  if (!reply.answered() || !reply.isObject()) {
    set(Availability::Undetermined, false);
    co_return;
  }
  const Json member = reply.member(_kind == Kind::Username ? "available" : "exists");
  const bool flag = member.is_boolean() && member.get<bool>();
  if (_kind == Kind::Username) {
    set(flag ? Availability::Free : Availability::Taken, false);
  } else {
    set(flag ? Availability::Taken : Availability::Free, false);
  }
}

}  // namespace tellumo::app
