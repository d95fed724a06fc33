#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace tellumo::app {

// The window-style buttons at the top of a sheet: a 32 x 24 box whose fill fades in on hover.
class SheetWindowButton final : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { Close, Maximize };

  SheetWindowButton(Kind kind, bool light, QWidget* parent = nullptr);

  [[nodiscard]] Kind kind() const { return _kind; }
  // Maximise only: the glyph shows "restore" while the sheet is maximised.
  void setMaximized(bool maximized);
  // The theme side the button draws for; a theme switch of an open sheet changes it.
  void setLight(bool light);
  [[nodiscard]] bool isHovered() const { return _hovered; }

  [[nodiscard]] QSize sizeHint() const override { return {32, 24}; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setHovered(bool hovered);

  Kind _kind;
  bool _light;
  bool _maximized = false;
  bool _hovered = false;
  bool _pressed = false;
  double _hoverLevel = 0;  // 0..1, animated
  QVariantAnimation _hoverAnimation;
};

}  // namespace tellumo::app
