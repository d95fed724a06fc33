#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace tellumo::app {

class QuillonAnimatedValue;

struct QuillonSwitchStyle {
  double circleFactor = 0.72;  // of `size`
  double iconFactor = 0.36;
  QColor onColor{0x34, 0xC7, 0x59};
  QColor offColor{0xFF, 0x3B, 0x30};
  int durationMs = 200;
  double disabledOpacity = 0.5;
};

// The kit's on/off control: a green circle with a check or a red one with a cross. It never
// changes its value itself; the owner answers onChanged by setting the new value.
class QuillonSwitch final : public QWidget {
  Q_OBJECT
 public:
  explicit QuillonSwitch(bool value = false, std::function<void(bool)> onChanged = {},
                         double size = 44, QWidget* parent = nullptr);

  void setValue(bool value);
  [[nodiscard]] bool value() const { return _value; }
  void setOnChanged(std::function<void(bool)> onChanged);
  [[nodiscard]] bool isInteractive() const { return static_cast<bool>(_onChanged) && isEnabled(); }
  // 0 = off colour and cross, 1 = on colour and check; animates between.
  [[nodiscard]] double position() const;
  [[nodiscard]] QColor currentColor() const;

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void toggle();

  bool _value;
  std::function<void(bool)> _onChanged;
  double _size;
  QuillonSwitchStyle _style;
  QuillonAnimatedValue* _position;
  bool _keyboardFocus = false;
};

}  // namespace tellumo::app
