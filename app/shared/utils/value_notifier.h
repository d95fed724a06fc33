#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace tellumo::app {

// A value that tells its listeners when it changes, for any value type that compares with ==
// (the kit's BoolValueNotifier and TextValueNotifier are the signal-based forms of this for one
// type each). Setting the value it already holds tells nobody. Listeners run synchronously,
// inside the writer's call, in the order they were added; a listener removed by an earlier one
// during the same notification is not called.
template <typename T>
class ValueNotifier final {
 public:
  using Listener = std::function<void()>;

  explicit ValueNotifier(T initial = T{}) : _value(std::move(initial)) {}
  ValueNotifier(const ValueNotifier&) = delete;
  ValueNotifier& operator=(const ValueNotifier&) = delete;

  [[nodiscard]] const T& value() const { return _value; }

  void setValue(T value) {
    if (value == _value) return;
    _value = std::move(value);
    notify();
  }

  // Returns the id removeListener takes. With a context, the listener is skipped (and dropped)
  // once the context object is gone.
  int addListener(Listener listener, const QObject* context = nullptr) {
    const int id = ++_lastId;
    _listeners.emplace(
        id, Entry{std::move(listener), QPointer<const QObject>(context), context != nullptr});
    return id;
  }
  void removeListener(int id) { _listeners.erase(id); }
  [[nodiscard]] int listenerCount() const { return static_cast<int>(_listeners.size()); }

 private:
  struct Entry {
    Listener listener;
    QPointer<const QObject> context;
    bool hasContext = false;
  };

  void notify() {
    std::vector<int> ids;
    ids.reserve(_listeners.size());
    for (const auto& [id, entry] : _listeners) ids.push_back(id);
    for (const int id : ids) {
      const auto it = _listeners.find(id);
      if (it == _listeners.end()) continue;
      if (it->second.hasContext && !it->second.context) {
        _listeners.erase(it);
        continue;
      }
      // A copy: the listener may remove itself while it runs.
      const Listener listener = it->second.listener;
      listener();
    }
  }

  T _value;
  std::map<int, Entry> _listeners;
  int _lastId = 0;
};

}  // namespace tellumo::app
