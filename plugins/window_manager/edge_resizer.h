#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <memory>
#include <optional>

#include "window_manager/window_motion.h"

class QCursor;
class QWidget;
class QWindow;

namespace tellumo::plugins {

inline constexpr int kResizeBorder = 6;

// The edges a press at `pos` (window coordinates) would drag; none inside the border.
[[nodiscard]] Qt::Edges resizeEdgesAt(const QSize& size, const QPoint& pos,
                                      int border = kResizeBorder);
// The pointer shape over those edges; the arrow for none.
[[nodiscard]] Qt::CursorShape cursorForEdges(Qt::Edges edges);

// Lets a frameless window be resized from its border. It watches the native window rather than
// the widgets, because the engine's view covers the whole client area and would get the events.
class EdgeResizer final : public QObject {
  Q_OBJECT
 public:
  EdgeResizer(QWidget* window, std::shared_ptr<WindowMotion> motion, QObject* parent = nullptr);
  ~EdgeResizer() override;

  void setEnabled(bool enabled);
  bool isEnabled() const { return _enabled; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The native window is recreated when the window flags change; follow the current one.
  void attachNativeWindow();
  [[nodiscard]] bool resizable() const;
  void showEdgeCursor(Qt::Edges edges);
  void restoreCursor();

  QPointer<QWidget> _window;
  QPointer<QWindow> _native;
  std::shared_ptr<WindowMotion> _motion;
  bool _enabled = false;
  bool _cursorShown = false;
  std::optional<QCursor> _savedCursor;
};

}  // namespace tellumo::plugins
