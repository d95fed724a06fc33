#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace tellumo::app {

class QuillonAnimatedValue;

struct QuillonPeriodSegmentedOptions {
  bool light = true;
  QString selected;
  QStringList options;
  // Always with the option's full text, also for the selected one.
  std::function<void(const QString&)> onChanged;
};

// The row of period choices under a chart ("24 Hours", "7 Days", ...), each shown in its
// short form (24h, 7d).
class QuillonPeriodSegmented final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFillAnimationMs = 200;

  explicit QuillonPeriodSegmented(QuillonPeriodSegmentedOptions options = {},
                                  QWidget* parent = nullptr);

  void setOptions(QuillonPeriodSegmentedOptions options);
  [[nodiscard]] const QuillonPeriodSegmentedOptions& options() const { return _options; }

  // "24 Hours" -> "24h", "7 Tage" -> "7d", "1 Year" -> "1y"; other texts unchanged.
  [[nodiscard]] static QString shortLabel(const QString& option);

  [[nodiscard]] QRectF cellRect(int index) const;
  // How far a cell is filled now (0 to 1).
  [[nodiscard]] double fillOf(int index) const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  [[nodiscard]] double cellHeight() const;
  [[nodiscard]] int cellAt(QPointF pos) const;
  void syncFills(bool animate);

  QuillonPeriodSegmentedOptions _options;
  std::vector<QuillonAnimatedValue*> _fills;
  int _pressed = -1;
};

}  // namespace tellumo::app
