/*
 * Serves position calls on a method channel from one Qt position source, which is created by the
 * first call that needs it. One-off requests wait in a map, each with its own deadline timer, and
 * the next valid fix answers all of them at once, as does a source error other than a time-out. A
 * running stream gets its fixes and errors as calls in the other direction. The source's reports
 * also set the denied and closed flags behind the permission and service answers, and are copied
 * to process-wide flags.
 */
#include "geolocation/geolocation_plugin.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>

#include "geolocation/location_source.h"
#include "geolocation/position_json.h"
#include "tellumo/engine/method_channel.h"
#include "tellumo/engine/plugin_registrar.h"
#include "tellumo/plugins/channel_names.h"

namespace tellumo::plugins {

namespace {

using engine::MethodCall;
using engine::MethodResult;

// Without a time limit from the caller a request still ends, so no screen can
// wait for a fix for ever.
constexpr int kDefaultTimeLimitMs = 120000;

// The callers recognise a refused permission and a disabled service by these texts.
constexpr const char* kPermissionDeniedMessage =
    "User denied permissions to access the device's location.";
constexpr const char* kServiceDisabledMessage = "Location service disabled";

// An optional non-negative whole number member; false when it is present but unusable.
bool readMilliseconds(const Json& arguments, const char* name, int* value) {
  *value = 0;
  // No object, no such member and null all count as 0 and not as an error.
  if (!arguments.is_object()) return true;
  const auto it = arguments.find(name);
  if (it == arguments.end() || it->is_null()) return true;
  if (!it->is_number()) return false;
  const double ms = it->get<double>();
  // Written as !(ms >= 0) so that NaN is refused too. The cap of 24 hours is 86400000 ms, which
  // fits an int, so the cast below cannot overflow; it drops fractions, so 0.5 becomes 0.
  if (!(ms >= 0) || ms > 24.0 * 3600 * 1000) return false;
  *value = static_cast<int>(ms);
  return true;
}

class GeolocationPlugin final : public QObject {
 public:
  explicit GeolocationPlugin(engine::PluginRegistrar* registrar)
      : QObject(registrar),
        _channel(registrar->messenger(), engine::Side::Native, kGeolocationChannel) {
    // The handler can be called after the plug-in is gone, so it captures a guarded pointer and
    // not a bare this.
    QPointer<GeolocationPlugin> self(this);
    _channel.setMethodCallHandler(
        [self](const MethodCall& call, std::unique_ptr<MethodResult> result) {
          if (!self) {
            result->error("unavailable", "The geolocation service has shut down");
            return;
          }
          self->handle(call, std::move(result));
        });
  }

  ~GeolocationPlugin() override { _channel.setMethodCallHandler({}); }

 private:
  // One unanswered getCurrentPosition call. Whoever takes an entry out of the map must both answer
  // the result and dispose of the timer.
  struct PendingFix {
    std::unique_ptr<MethodResult> result;
    QTimer* timer = nullptr;  // child of the plug-in
  };

  void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    const std::string& method = call.method;
    if (method == "checkPermission" || method == "requestPermission") {
      // The desktop has no permission prompt: what the source has shown is the answer.
      result->success(permission());
    } else if (method == "isLocationServiceEnabled") {
      result->success(serviceEnabled());
    } else if (method == "getCurrentPosition") {
      getCurrentPosition(call.arguments, std::move(result));
    } else if (method == "getLastKnownPosition") {
      result->success(lastKnownPosition());
    } else if (method == "startPositionStream") {
      startStream(call.arguments, std::move(result));
    } else if (method == "stopPositionStream") {
      // Stopping succeeds even when no stream runs. It reads _source directly, because source()
      // would create one just to stop it.
      if (_streaming && _source) _source->stopUpdates();
      _streaming = false;
      result->success();
    } else {
      result->notImplemented();
    }
  }

  // The attempt is remembered, not just its outcome: after a failed creation each later call
  // returns null without trying again. The signals are connected before a caller gets the pointer,
  // so nothing that follows from its requests is missed.
  QGeoPositionInfoSource* source() {
    if (_sourceTried) return _source;
    _sourceTried = true;
    _source = location::createPositionSource(this);
    if (!_source) return nullptr;
    connect(_source, &QGeoPositionInfoSource::positionUpdated, this,
            &GeolocationPlugin::onPosition);
    connect(_source, &QGeoPositionInfoSource::errorOccurred, this, &GeolocationPlugin::onError);
    return _source;
  }

  // With a source at hand, access counts as granted until the source reports an AccessError; the
  // next valid fix lifts that again.
  std::string permission() {
    if (!source()) return "unableToDetermine";
    return _accessDenied ? "denied" : "whileInUse";
  }

  // Only errors the source has reported count: error() is not a state (the
  // NMEA source answers UnknownSourceError before it has read anything).
  bool serviceEnabled() { return source() && !_serviceClosed; }

  // The last valid fix received here comes first, then what the source itself remembers; null when
  // neither is valid.
  Json lastKnownPosition() {
    if (_last.isValid()) return location::positionToJson(_last);
    QGeoPositionInfoSource* current = source();
    if (!current) return nullptr;
    const QGeoPositionInfo known = current->lastKnownPosition();
    return known.isValid() ? location::positionToJson(known) : Json();
  }

  void getCurrentPosition(const Json& arguments, std::unique_ptr<MethodResult> result) {
    int limit = 0;
    if (!readMilliseconds(arguments, "timeLimitMs", &limit)) {
      result->error("invalid-argument", "\"timeLimitMs\" must be a non-negative number");
      return;
    }
    // A limit that is missing, null or 0 gets the default of two minutes.
    if (limit == 0) limit = kDefaultTimeLimitMs;
    QGeoPositionInfoSource* current = source();
    if (!current) {
      result->error("service-disabled",
                    std::string(kServiceDisabledMessage) + ": no position source on this system");
      return;
    }
    const int id = _nextFixId++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // A coarse timer may fire early; the limit is the caller's promise.
    timer->setTimerType(Qt::PreciseTimer);
    // Captures the id and no reference to the entry: if a fix has already answered the request,
    // finishFix finds nothing under that id and does nothing.
    connect(timer, &QTimer::timeout, this, [this, id, limit]() {
      finishFix(id, [limit](MethodResult& result) {
        result.error("timeout", "No position within " + std::to_string(limit) + " ms");
      });
    });
    timer->start(limit);
    // The entry must be in the map before requestUpdate, since a source may report from inside
    // that call and the handlers answer only what they find in _pending.
    _pending.emplace(id, PendingFix{std::move(result), timer});
    current->requestUpdate(limit);
  }

  void startStream(const Json& arguments, std::unique_ptr<MethodResult> result) {
    int interval = 0;
    if (!readMilliseconds(arguments, "intervalMs", &interval)) {
      result->error("invalid-argument", "\"intervalMs\" must be a non-negative number");
      return;
    }
    QGeoPositionInfoSource* current = source();
    if (!current) {
      result->error("service-disabled",
                    std::string(kServiceDisabledMessage) + ": no position source on this system");
      return;
    }
    // A second start while streaming just applies the new interval. To Qt, 0 means that the source
    // sets the pace.
    current->setUpdateInterval(interval);
    current->startUpdates();
    _streaming = true;
    result->success();
  }

  // Ends one request. The entry leaves the map before the answer goes out, so no request is
  // answered twice. The timer is deleted later because this can run inside its own timeout signal.
  template <typename Answer>
  void finishFix(int id, Answer answer) {
    const auto it = _pending.find(id);
    if (it == _pending.end()) return;
    PendingFix fix = std::move(it->second);
    _pending.erase(it);
    fix.timer->deleteLater();
    answer(*fix.result);
  }

  template <typename Answer>
  void finishAllFixes(Answer answer) {
    // The map is moved aside first, so a request added while the answers go out lands in the fresh
    // map and not in the one being walked. A timer that still fires before its deletion finds no
    // entry.
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& [id, fix] : pending) {
      fix.timer->deleteLater();
      answer(*fix.result);
    }
  }

  // An invalid fix changes nothing. For a valid one the flags are updated before the answers go
  // out, so a caller that then asks for the permission gets the new state.
  void onPosition(const QGeoPositionInfo& info) {
    if (!info.isValid()) return;
    _last = info;
    // A fix proves both the access and the service.
    _accessDenied = false;
    _serviceClosed = false;
    location::noteAccessDenied(false);
    location::noteServiceClosed(false);
    const Json position = location::positionToJson(info);
    finishAllFixes([&position](MethodResult& result) { result.success(position); });
    if (_streaming) _channel.invokeMethod("onPosition", position);
  }

  // Turns a source error into a code and a text for the pending requests and the stream. The
  // stream is told but stays on, so a later fix still reaches it.
  void onError(QGeoPositionInfoSource::Error error) {
    std::string code;
    std::string message;
    switch (error) {
      case QGeoPositionInfoSource::AccessError:
        _accessDenied = true;
        location::noteAccessDenied(true);
        code = "permission-denied";
        message = kPermissionDeniedMessage;
        break;
      case QGeoPositionInfoSource::ClosedError:
        _serviceClosed = true;
        location::noteServiceClosed(true);
        code = "service-disabled";
        message = std::string(kServiceDisabledMessage) + ": the position source was closed";
        break;
      // Shares the flag of a closed source, so the service counts as disabled until the next valid
      // fix.
      case QGeoPositionInfoSource::UnknownSourceError:
        _serviceClosed = true;
        location::noteServiceClosed(true);
        code = "service-disabled";
        message = std::string(kServiceDisabledMessage) + ": the position source failed";
        break;
      case QGeoPositionInfoSource::UpdateTimeoutError:
        // Each request keeps its own deadline and fails by its own timer; the
        // source's shorter one only means asking again.
        if (!_pending.empty()) {
          // Returning here also keeps the time-out from the stream, which hears of one only while
          // no request is pending.
          askAgainLater();
          return;
        }
        if (!_streaming) return;
        code = "timeout";
        message = "The position source sent no update in time";
        break;
      case QGeoPositionInfoSource::NoError:
        return;
    }
    finishAllFixes([&](MethodResult& result) { result.error(code, message); });
    if (_streaming)
      _channel.invokeMethod("onPositionError", Json{{"code", code}, {"message", message}});
  }

  // From the event loop: a source may report the time-out from inside requestUpdate.
  void askAgainLater() {
    QTimer::singleShot(0, this, [this]() {
      // One request to the source serves all pending calls, so it runs to the latest deadline:
      // with 300 and 1500 ms left it asks for 1500. An empty map leaves 0 and nothing is asked.
      int longest = 0;
      for (const auto& [id, fix] : _pending) {
        longest = std::max(longest, fix.timer->remainingTime());
      }
      // Too close to the deadline to be worth it; the request's timer ends it.
      if (longest < 20 || !_source) return;
      _source->requestUpdate(longest);
    });
  }

  engine::MethodChannel _channel;
  // If the source is deleted elsewhere this turns null, and source() does not build another.
  QPointer<QGeoPositionInfoSource> _source;  // child of the plug-in
  bool _sourceTried = false;
  bool _accessDenied = false;
  bool _serviceClosed = false;
  bool _streaming = false;
  QGeoPositionInfo _last;
  std::map<int, PendingFix> _pending;
  // Counts up with each request, so a late time-out cannot hit a newer one.
  int _nextFixId = 1;
};

}  // namespace

// The registrar owns the plug-in as its QObject parent, so no pointer is kept.
void GeolocationPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
  new GeolocationPlugin(registrar);
}

}  // namespace tellumo::plugins
