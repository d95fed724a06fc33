/*
 * Turns typed text into a debounced availability request and keeps its outcome as an availability
 * plus a running flag. An edit goes through onTextChanged, which raises the generation, applies
 * the value rule and restarts the timer; the timeout hands the pending value to check, while
 * checkNow goes there without waiting. The generation ties a reply to its edit: check compares it
 * after the await and drops the reply if it has moved on. State changes pass through set, which
 * signals them.
 */
#include "auth/pages/register/availability_check.h"

#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include "shared/services/api_client.h"

namespace tellumo::app {

// Fields not assigned here keep their defaults. Lengths are measured after trimming, so " ab "
// counts two characters and yields no value, which means no request.
AvailabilityCheck::Rules AvailabilityCheck::sellerRules(Kind kind) {
  Rules rules;
  if (kind == Kind::Username) {
    rules.value = [](const QString& typed) -> std::optional<QString> {
      const QString value = typed.trimmed();
      if (value.size() < 3) return std::nullopt;
      return value;
    };
    rules.scope = QStringLiteral("seller");
  } else {
    rules.value = [](const QString& typed) -> std::optional<QString> {
      const QString value = typed.trimmed().toLower();
      if (!value.contains(QLatin1Char('@'))) return std::nullopt;
      return value;
    };
  }
  return rules;
}

AvailabilityCheck::AvailabilityCheck(Kind kind, int debounceMs, int timeoutMs, QObject* parent)
    : AvailabilityCheck(kind, sellerRules(kind), debounceMs, timeoutMs, parent) {}

AvailabilityCheck::AvailabilityCheck(Kind kind, Rules rules, int debounceMs, int timeoutMs,
                                     QObject* parent)
    : QObject(parent),
      _kind(kind),
      _rules(std::move(rules)),
      _timeoutMs(timeoutMs),
      _timer(new QTimer(this)) {
  _timer->setSingleShot(true);
  _timer->setInterval(debounceMs);
  // Both members are read when the timer fires. They belong to the same edit, because an edit that
  // raises the generation also stops the timer.
  connect(_timer, &QTimer::timeout, this, [this] { check(_pending, _generation); });
}

bool AvailabilityCheck::isTimerPending() const { return _timer->isActive(); }

void AvailabilityCheck::onTextChanged(const QString& text) {
  // Every edit makes answers to earlier texts stale, also when no new check follows.
  ++_generation;
  _timer->stop();
  // An absent rule means the text is sent as typed; calling an empty std::function would throw.
  const std::optional<QString> value = _rules.value ? _rules.value(text) : std::optional(text);
  if (!value) {
    set(Availability::Undetermined, false);
    return;
  }
  if (_rules.skipAnsweredText && *value == _lastAnswered &&
      _availability != Availability::Undetermined) {
    return;
  }
  _pending = *value;
  set(_rules.forgetWhileChecking ? Availability::Undetermined : _availability, true);
  _timer->start();
}

QCoro::Task<void> AvailabilityCheck::checkNow(QString value) {
  // Without this stop the pending text would be sent as well once the pause ran out.
  _timer->stop();
  set(_rules.forgetWhileChecking ? Availability::Undetermined : _availability, true);
  co_await check(std::move(value), _generation);
}

void AvailabilityCheck::set(Availability availability, bool running) {
  // Listeners hear of real changes only, so callers may set the same state repeatedly.
  if (availability == _availability && running == _running) return;
  _availability = availability;
  _running = running;
  emit changed();
}

// `value` is taken by copy because it is still needed after the await, when the caller's string
// may be gone.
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
    if (!_rules.scope.isEmpty()) request.query.addQueryItem(QStringLiteral("scope"), _rules.scope);
  } else {
    request.path = QStringLiteral("/api/auth/check-email");
    request.query.addQueryItem(QStringLiteral("email"), value);
  }
  if (_rules.jsonHeaders) {
    request.jsonContentType = true;
    request.acceptJson = true;
  }
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The object may have been destroyed during the await, so `self` has to be tested before
  // `_generation`, which is a member.
  if (!self || generation != _generation) co_return;
  const bool usable =
      reply.answered() && reply.isObject() && (!_rules.okStatusOnly || reply.status == 200);
  if (!usable) {
    set(Availability::Undetermined, false);
    co_return;
  }
  // The two endpoints answer in opposite senses: "available": true means free, whereas "exists":
  // true means taken.
  const Json member = reply.member(_kind == Kind::Username ? "available" : "exists");
  const bool flag = member.is_boolean() && member.get<bool>();
  Availability result;
  if (_kind == Kind::Username) {
    result = flag ? Availability::Free : Availability::Taken;
  } else {
    result = flag ? Availability::Taken : Availability::Free;
  }
  // Stored before the signals go out, so a slot that reads lastAnswered() already sees this text.
  _lastAnswered = value;
  set(result, false);
  emit answered(result);
}

}  // namespace tellumo::app

#include "moc_availability_check.cpp"
