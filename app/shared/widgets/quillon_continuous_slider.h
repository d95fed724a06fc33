#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tellumo::app {

class QuillonAnimatedValue;
class ContinuousSliderIndicator;

struct QuillonContinuousSliderOptions {
  double value = 1;
  double min = 1;
  double max = 100;
  int divisions = 0;  // 0: any value on the range
  std::function<void(double)> onChanged;
  std::function<QString(double)> labelBuilder;  // required: the indicator's text
};

// A plain linear slider in the kit's dress: a 6-high track in the foreground colour, a disc
// thumb that grows while dragged and a value bubble above it while dragging. Controlled: it
// shows options().value and reports each change of the picked value through onChanged.
class QuillonContinuousSlider final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kTrackHeight = 6;
  static constexpr double kThumbBox = 28;
  // The track keeps the thumb's largest radius free at both ends, so the disc is never cut.
  static constexpr double kTrackInset = 15;

  explicit QuillonContinuousSlider(QuillonContinuousSliderOptions options = {},
                                   QWidget* parent = nullptr);
  ~QuillonContinuousSlider() override;

  void setOptions(QuillonContinuousSliderOptions options);
  [[nodiscard]] const QuillonContinuousSliderOptions& options() const { return _options; }

  // The value the pointer at x picks (snapped to the divisions when there are any).
  [[nodiscard]] double valueAt(double x) const;
  [[nodiscard]] double thumbX() const;
  [[nodiscard]] double thumbRadius() const { return 12 + 3 * activation(); }
  [[nodiscard]] double dotRadius() const { return 2.5 + 0.8 * activation(); }
  [[nodiscard]] double activation() const;
  [[nodiscard]] bool isDragging() const { return _dragging; }
  // The bubble in this slider's coordinates (it is drawn above the slider, outside it).
  [[nodiscard]] QRectF indicatorRect(double labelWidth) const;
  [[nodiscard]] QWidget* indicator() const;

  [[nodiscard]] QSize sizeHint() const override { return {240, 48}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {60, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend class ContinuousSliderIndicator;
  void pick(double value);
  void setDragging(bool dragging);
  void placeIndicator();

  QuillonContinuousSliderOptions _options;
  QuillonAnimatedValue* _activation;
  QPointer<ContinuousSliderIndicator> _indicator;
  bool _dragging = false;
};

}  // namespace tellumo::app
