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

  // Keeps the tint off the host's margins, so it covers only the shape it highlights.
  void setInsets(int left, int right, int top = 0, int bottom = 0) {
    _left = left;
    _right = right;
    _top = top;
    _bottom = bottom;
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
  int _top = 0;
  int _bottom = 0;
  QuillonAnimatedValue* _level;
};

}  // namespace tellumo::app
