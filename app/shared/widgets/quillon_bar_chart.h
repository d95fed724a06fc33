#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace tellumo::app {

struct QuillonBarChartOptions {
  std::vector<double> values;  // oldest first
  bool light = true;
  int maxBars = 50;
  // Writes the headline; without one the value is shown with no decimals.
  std::function<QString(double)> valueFormatter;
  bool highlightLast = false;
};

// A series as bars under one large headline value. A tap on a bar's column selects it and the
// headline shows its value; the small cross beside the headline clears the selection. Longer
// series are averaged into at most maxBars bars.
class QuillonBarChart final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeightAnimationMs = 240;

  explicit QuillonBarChart(QuillonBarChartOptions options = {}, QWidget* parent = nullptr);

  // A list of another length clears the selection.
  void setOptions(QuillonBarChartOptions options);
  [[nodiscard]] const QuillonBarChartOptions& options() const { return _options; }

  // One bar per value up to maxBars; beyond, exactly maxBars bars, bar i averaging the values
  // from floor(i*n/maxBars) up to (not including) floor((i+1)*n/maxBars).
  [[nodiscard]] static std::vector<double> aggregate(const std::vector<double>& values,
                                                     int maxBars);

  [[nodiscard]] const std::vector<double>& bars() const { return _bars; }
  [[nodiscard]] std::optional<int> selectedIndex() const { return _selected; }
  void selectBar(int index);
  void clearSelection();
  [[nodiscard]] QString headlineText() const;
  // Target height of a bar as a share of the bar area (0.04 to 1).
  [[nodiscard]] double heightFraction(int index) const;
  // Where things are drawn now, in widget coordinates.
  [[nodiscard]] QRectF barArea() const;
  [[nodiscard]] QRectF columnRect(int index) const;
  [[nodiscard]] QRectF barRect(int index) const;  // at the animated height
  [[nodiscard]] QRectF clearButtonRect() const;
  [[nodiscard]] bool isBarHighlighted(int index) const;

  [[nodiscard]] QSize sizeHint() const override { return {320, 200}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  [[nodiscard]] QColor foreground(double alpha = 1.0) const;
  [[nodiscard]] double headlineHeight() const;
  void retarget();

  QuillonBarChartOptions _options;
  std::vector<double> _bars;
  std::vector<double> _from;
  std::vector<double> _to;
  std::vector<double> _shown;
  std::optional<int> _selected;
  QVariantAnimation* _anim;
};

}  // namespace tellumo::app
