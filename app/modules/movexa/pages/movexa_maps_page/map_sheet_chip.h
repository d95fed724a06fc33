#pragma once

#include <QWidget>

#include <functional>

namespace tellumo::app {

class QuillonAnimatedValue;

// A rounded filter chip of the Map tab's sheets: filled with the foreground colour when
// selected, muted otherwise. A tap asks for a selection haptic and then runs the action.
class MapSheetChip final : public QWidget {
  Q_OBJECT

 public:
  MapSheetChip(QString label, bool selected, std::function<void()> onTap,
               QWidget* parent = nullptr);

  void setSelected(bool selected);
  [[nodiscard]] bool isSelected() const { return _selected; }
  [[nodiscard]] QString label() const { return _label; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  [[nodiscard]] QFont chipFont() const;

  QString _label;
  bool _selected;
  std::function<void()> _onTap;
  QuillonAnimatedValue* _press;
  QuillonAnimatedValue* _fill;
};

// Lays chips out in lines, wrapping where the width ends.
class MapChipWrap final : public QWidget {
  Q_OBJECT

 public:
  explicit MapChipWrap(QWidget* parent = nullptr);
  void addChip(QWidget* chip);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int place(int width, bool apply) const;

  QList<QWidget*> _chips;
};

}  // namespace tellumo::app
