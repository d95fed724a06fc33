#pragma once

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QWidget>

namespace tellumo::app {

// One chip of the sheet panel's tab strip: a glyph, the title and, for a tab that may be
// dismissed, a cross that closes it.
class DesktopSheetTabChip final : public QWidget {
  Q_OBJECT

 public:
  explicit DesktopSheetTabChip(bool dark, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setSelected(bool selected);
  void setClosable(bool closable);
  void setDark(bool dark);
  [[nodiscard]] QString title() const { return _title; }
  [[nodiscard]] bool isSelected() const { return _selected; }
  [[nodiscard]] bool isClosable() const { return _closable; }
  // Where the cross reacts, in the chip's coordinates; empty without one.
  [[nodiscard]] QRect closeRect() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void tapped();
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  [[nodiscard]] QFont titleFont() const;
  [[nodiscard]] int titleWidth() const;
  [[nodiscard]] QColor restingFill() const;
  void animateFill();

  bool _dark;
  QString _title;
  bool _selected = false;
  bool _closable = false;
  bool _hovered = false;
  bool _pressed = false;
  bool _pressOnClose = false;
  QColor _fill;
  QVariantAnimation _fillAnimation;
};

// The row of chips above the panel's pages; scrolls sideways when wider than the panel.
class DesktopSheetTabStrip final : public QScrollArea {
  Q_OBJECT

 public:
  struct Tab {
    QString title;
    bool closable = true;
  };

  explicit DesktopSheetTabStrip(bool dark, QWidget* parent = nullptr);

  void setTabs(const QList<Tab>& tabs, int selected);
  void setDark(bool dark);
  [[nodiscard]] QList<DesktopSheetTabChip*> chips() const { return _chips; }

 signals:
  void selectRequested(int index);
  void closeRequested(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void keepSelectedVisible();
  void fitHeight(bool scrolling);

  bool _dark;
  QWidget* _row = nullptr;
  QList<DesktopSheetTabChip*> _chips;
};

}  // namespace tellumo::app
