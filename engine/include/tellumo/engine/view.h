#pragma once

#include <QWidget>
#include <functional>

#include "tellumo/engine/export.h"

namespace tellumo::engine {

// The engine's view: the application builds its screens into it. Every
// painted frame is reported to the engine.
class TELLUMO_ENGINE_EXPORT View final : public QWidget {
  Q_OBJECT
 public:
  explicit View(QWidget* parent = nullptr);
  void setFrameObserver(std::function<void()> observer) { _frameObserver = std::move(observer); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> _frameObserver;
};

}  // namespace tellumo::engine
