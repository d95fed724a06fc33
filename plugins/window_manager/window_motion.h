#pragma once

#include <QWindow>
#include <functional>

namespace tellumo::plugins {

// How the pointer moves and resizes a frameless window. By default the window system does it;
// a headless platform refuses both, so tests put recorders in.
struct WindowMotion {
  std::function<bool(QWindow*)> startMove = [](QWindow* window) {
    return window->startSystemMove();
  };
  std::function<bool(QWindow*, Qt::Edges)> startResize = [](QWindow* window, Qt::Edges edges) {
    return window->startSystemResize(edges);
  };
};

}  // namespace tellumo::plugins
