#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tellumo::app {

class QuillonAnimatedValue;

struct QuillonSliderOptions {
  QStringList options;
  int selectedIndex = 0;
  std::function<void(int)> onChanged;
  // Absent: the width the slider is given is divided evenly (80 per option as its hint).
  std::optional<double> segmentWidth;
  double height = 52;
  double cornerRadius = 16;
};

// Looks that tell the two option sliders apart.
struct QuillonSliderLook {
  QColor lightUnselectedLabel = QColor(0xFF676767);
  // Absent: clamp(corner radius - 4, 4, corner radius).
  std::optional<double> thumbRadius;
  bool expanded = false;
};

// Picks one of a few labelled options: a black (light theme) or white (dark theme) thumb slides
// under the chosen label. Controlled: the parent passes the index and hears taps through
// onChanged; a tap on the selected option does nothing.
class QuillonSlider : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kThumbAnimationMs = 300;
  static constexpr int kHoverAnimationMs = 200;
  static constexpr int kLabelAnimationMs = 250;
  static constexpr int kPressAnimationMs = 150;
  static constexpr double kDefaultSegmentWidth = 80;

  explicit QuillonSlider(QuillonSliderOptions options = {}, QWidget* parent = nullptr);

  void setOptions(QuillonSliderOptions options);
  [[nodiscard]] const QuillonSliderOptions& options() const { return _options; }

  [[nodiscard]] double segmentWidth() const;
  // Where the thumb settles for the selected index, and where it is drawn now.
  [[nodiscard]] QRectF thumbTarget() const;
  [[nodiscard]] QRectF thumbRect() const;
  [[nodiscard]] double thumbRadius() const;
  [[nodiscard]] std::optional<int> hoveredIndex() const { return _hovered; }
  [[nodiscard]] std::optional<int> pressedIndex() const { return _pressed; }
  [[nodiscard]] int segmentAt(QPointF pos) const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  QuillonSlider(QuillonSliderOptions options, QuillonSliderLook look, QWidget* parent);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildAnimations();
  void setHovered(std::optional<int> index);
  void setPressed(std::optional<int> index);
  void syncTargets(bool animate);

  QuillonSliderOptions _options;
  QuillonSliderLook _look;
  std::optional<int> _hovered;
  std::optional<int> _pressed;
  QuillonAnimatedValue* _thumbX;
  std::vector<QuillonAnimatedValue*> _hoverTint;
  std::vector<QuillonAnimatedValue*> _selectedness;
  std::vector<QuillonAnimatedValue*> _pressScale;
};

// The option slider that always fills the width it is given, 52 high with corner radius 16.
class QuillonSliderExpanded final : public QuillonSlider {
  Q_OBJECT
 public:
  QuillonSliderExpanded(QStringList options, int selectedIndex, std::function<void(int)> onChanged,
                        QWidget* parent = nullptr);
  // Keeps the fixed height and radius whatever `options` says.
  void setSelection(QStringList options, int selectedIndex, std::function<void(int)> onChanged);
};

}  // namespace tellumo::app
