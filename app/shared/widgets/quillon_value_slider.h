#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace tellumo::app {

class QuillonAnimatedValue;

struct QuillonValueSliderOptions {
  double value = 0;
  double min = 0;
  double max = 1;
  int divisions = 1;  // at least 1
  std::function<void(double)> onChanged;
  QColor activeColor = QColor(Qt::black);
  std::optional<QColor> trackColor;
  std::optional<QColor> thumbColor;  // default: the active colour
  // Text of the bubble; without one the value with no decimals.
  std::function<QString(double)> labelBuilder;
};

// What one frame of the value slider draws. Kept apart from the widget so its geometry can be
// checked without pixels.
struct QuillonValueSliderFrame {
  static constexpr double kTrackHeight = 5;
  static constexpr double kThumbRadius = 11;
  static constexpr double kInset = 1.8 * kThumbRadius;
  // The least room between two ticks for them to be drawn.
  static constexpr double kMinTickSpacing = 4;

  double t = 0;  // value on the range, 0..1
  double press = 0;
  QColor activeColor;
  QColor trackColor;
  QColor thumbColor;
  QColor contrastColor;
  int divisions = 1;
  QString label;

  [[nodiscard]] static double centreY(double height) { return 20 + (height - 20) / 2; }
  [[nodiscard]] double thumbX(double width) const { return kInset + t * (width - 2 * kInset); }
  [[nodiscard]] QRectF thumbRect(double width, double height) const;
  [[nodiscard]] double dotRadius() const { return 2.42 * (1 - 0.6 * press); }
  // The value bubble for a text of the given size; null while not pressed.
  [[nodiscard]] QRectF bubbleRect(double width, double height, QSizeF textSize) const;
  [[nodiscard]] bool drawsActiveTrack() const { return t > 0.001; }
  [[nodiscard]] int tickCount() const { return divisions > 1 ? divisions - 1 : 0; }

  void paint(QPainter& painter, double width, double height, const QFont& labelFont) const;
};

// Picks a number on a range with a painted track, ticks, a pill thumb that widens while
// dragged and a value bubble above it. Controlled: onChanged is called on every position
// update, changed or not; a selection click marks each change of the snapped value.
class QuillonValueSlider final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPressAnimationMs = 180;
  static constexpr double kHeight = 64;

  explicit QuillonValueSlider(QuillonValueSliderOptions options = {}, QWidget* parent = nullptr);

  void setOptions(QuillonValueSliderOptions options);
  [[nodiscard]] const QuillonValueSliderOptions& options() const { return _options; }

  // The snapped value for pointer x on a slider `width` wide: the nearest whole multiple of
  // (max - min) / divisions counted from zero, kept inside [min, max].
  [[nodiscard]] static double valueAt(double x, double width, const QuillonValueSliderOptions& o);

  [[nodiscard]] QuillonValueSliderFrame frame() const;
  [[nodiscard]] double pressProgress() const;
  [[nodiscard]] std::optional<double> lastReported() const { return _lastValue; }

  [[nodiscard]] QSize sizeHint() const override { return {240, static_cast<int>(kHeight)}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {60, static_cast<int>(kHeight)}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void updateValue(double x);
  void startDrag(double x);
  void endDrag();

  QuillonValueSliderOptions _options;
  std::optional<double> _lastValue;
  QuillonAnimatedValue* _pressAnim;
  bool _down = false;
  bool _dragging = false;
  double _downX = 0;
};

}  // namespace tellumo::app
