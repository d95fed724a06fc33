#pragma once

#include <QWidget>

#include "platform/win32_shim.h"

namespace tellumo::runner::platform {

// A top-level window whose toolkit events arrive as window messages at one
// window procedure, the way the runner's window classes expect them.
class NativeWindow final : public QWidget {
  Q_OBJECT
 public:
  NativeWindow(QString className, WindowProcedure procedure);
  ~NativeWindow() override;

  const QString& className() const { return _className; }
  // Messages the procedure does not handle end here.
  MessageResult defaultProcedure(engine::WindowMessage& message);

  // Geometry in device pixels, converted with this window's pixel ratio.
  QRect physicalGeometry() const;
  void setPhysicalGeometry(const QRect& rect);
  QRect physicalClientRect() const;
  QRect toLogical(const QRect& physical) const;

  // Sends a message to the procedure as the system would.
  MessageResult sendMessage(engine::WindowMessage& message);
  // Destroys the window: the procedure sees Destroy once, then the widget goes.
  void destroyWindow();
  bool destroyed() const { return _destroyed; }

 protected:
  bool event(QEvent* event) override;

 private:
  void watchScreen();
  QString _className;
  WindowProcedure _procedure;
  bool _destroyed = false;
  qreal _lastRatio = 1.0;
};

}  // namespace tellumo::runner::platform
