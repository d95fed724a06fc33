#pragma once

#include <QColor>
#include <QDate>
#include <QWidget>

#include <array>

class QVariantAnimation;

namespace tellumo::app {

struct QuillonWheelDatePickerStyle {
  int itemHeight = 34;
  int visibleRows = 7;  // odd: the selected row sits in the middle
  double textSize = 20;
  int selectedWeight = 600;
  int weight = 400;
  QColor foreground = Qt::black;
  double bandOpacity = 0.07;
  double bandRadius = 10;
  double edgeOpacity = 0.25;      // the outermost rows
  double disabledOpacity = 0.15;  // values outside the bounds
  int sidePadding = 12;
  int snapDurationMs = 160;
};

// Three wheels, month, day and year, for picking a date between two bounds. Each wheel turns
// with the mouse wheel, by dragging or with the keyboard (Left/Right choose the wheel, Up/Down
// turn it, Home/End go to its first and last allowed value). A turn that leaves the bounds
// settles on the nearest allowed date, and a day past the month's end on its last day.
class QuillonWheelDatePicker final : public QWidget {
  Q_OBJECT
 public:
  enum class Column { Month = 0, Day = 1, Year = 2 };

  QuillonWheelDatePicker(QDate initial, QDate minimum, QDate maximum, QWidget* parent = nullptr);

  [[nodiscard]] QDate date() const { return _date; }
  [[nodiscard]] QDate minimumDate() const { return _min; }
  [[nodiscard]] QDate maximumDate() const { return _max; }
  // Clamped to the bounds; emits dateChanged when the date changes.
  void setDate(QDate date);

  void setPickerStyle(const QuillonWheelDatePickerStyle& style);
  [[nodiscard]] const QuillonWheelDatePickerStyle& pickerStyle() const { return _style; }

  [[nodiscard]] Column focusedColumn() const { return _focused; }
  void setFocusedColumn(Column column);
  // Turns one wheel by `rows` (positive: later values).
  void turn(Column column, int rows);
  // Where a wheel is drawn, in widget coordinates.
  [[nodiscard]] QRect columnRect(Column column) const;
  // The texts a wheel shows for its values, first to last.
  [[nodiscard]] QStringList labels(Column column) const;
  // The residual drag offset of a wheel in pixels (0 at rest).
  [[nodiscard]] double dragOffset(Column column) const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 signals:
  void dateChanged(QDate date);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  [[nodiscard]] int count(Column column) const;
  [[nodiscard]] int indexOf(Column column) const;
  [[nodiscard]] QDate withIndex(Column column, int index) const;
  [[nodiscard]] bool allowed(Column column, int index) const;
  [[nodiscard]] int columnAt(QPoint pos) const;
  void selectIndex(Column column, int index);
  void snapBack();

  QuillonWheelDatePickerStyle _style;
  QDate _date;
  QDate _min;
  QDate _max;
  Column _focused = Column::Month;
  bool _keyboardFocus = false;
  std::array<double, 3> _offset{0, 0, 0};
  int _dragColumn = -1;
  int _snapColumn = -1;
  double _dragStartY = 0;
  int _dragStartIndex = 0;
  int _wheelRemainder = 0;
  QVariantAnimation* _snap;
};

}  // namespace tellumo::app
