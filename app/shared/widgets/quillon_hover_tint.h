#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace tellumo::app {

class QuillonAnimatedValue;

// The hover highlight of clickable cards and rows: a tint in the given corner shape laid over
// the host's content, fading in and out. It watches the host's enter and leave events and
// applies them after the pointer pass; it never takes the pointer itself.
class QuillonHoverTint final : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor(const QWidget*)>;

  QuillonHoverTint(QWidget* host, double radius, ColorFn color, int durationMs = 120);

  void setInsets(int left, int right) {
    _left = left;
    _right = right;
    follow();
  }
  [[nodiscard]] bool isHovered() const { return _hovered; }
  [[nodiscard]] double level() const;
  [[nodiscard]] QColor tintColor() const { return _color(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();
  void setHovered(bool hovered);

  QWidget* _host;
  double _radius;
  ColorFn _color;
  bool _hovered = false;
  int _left = 0;
  int _right = 0;
  QuillonAnimatedValue* _level;
};

}  // namespace tellumo::app
