#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace tellumo::plugins {

// Turns what happens to the top-level window into the event names the application listens for:
// focus, blur, maximize, unmaximize, minimize, restore, resize and close.
class WindowEventWatcher final : public QObject {
  Q_OBJECT
 public:
  using Sink = std::function<void(const char* event)>;
  WindowEventWatcher(QWidget* window, Sink sink, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> _window;
  Sink _sink;
};

}  // namespace tellumo::plugins
