#pragma once

#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace tellumo::app {

class QuillonTap;

// The thin strip between the sidebar and the pages: a centred bar that widens and darkens under
// the pointer, the column-resize cursor, and the kit's tap and horizontal drag.
class SidebarResizeHandle final : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void(bool)> onHover;
    std::function<void(double)> onDragUpdate;
    std::function<void()> onDragEnd;
    std::function<void()> onTap;
  };

  explicit SidebarResizeHandle(Actions actions, QWidget* parent = nullptr);
  void setLight(bool light);
  [[nodiscard]] QuillonTap* tap() const { return _tap; }
  [[nodiscard]] double hoverAmount() const { return _hover; }

 private:
  class Strip;
  Actions _actions;
  QuillonTap* _tap;
  Strip* _strip;
  QVariantAnimation* _hoverAnimation;
  double _hover = 0;
  bool _light = true;
};

}  // namespace tellumo::app
