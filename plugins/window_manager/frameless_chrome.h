#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "window_manager/window_motion.h"

class QWidget;

namespace tellumo::plugins {

class EdgeResizer;
class TitleStrip;

// What a window needs once its system title bar is hidden: no frame, a title strip of our own
// and resizable edges. It undoes all three when the normal title bar comes back.
class FramelessChrome final : public QObject {
  Q_OBJECT
 public:
  FramelessChrome(QWidget* window, std::shared_ptr<WindowMotion> motion, QObject* parent = nullptr);
  ~FramelessChrome() override;

  void apply(bool hideTitleBar, bool buttonsVisible);
  bool titleBarHidden() const { return _hidden; }
  TitleStrip* strip() const { return _strip; }

 private:
  void setFrameless(bool frameless);

  QPointer<QWidget> _window;
  std::shared_ptr<WindowMotion> _motion;
  QPointer<TitleStrip> _strip;
  EdgeResizer* _resizer;  // child
  bool _hidden = false;
};

}  // namespace tellumo::plugins
