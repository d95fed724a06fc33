#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tellumo::app {

class SheetWindowButton;

// The frame of a sheet's content: the window-style buttons above the content, which scrolls when
// it is taller than the room left. As a side sheet (`embedded` false) it is a floating panel with
// rounded left corners and a maximise button; as a desktop tab it fills its tab. Closing goes
// through the enclosing QuillonBottomSheetScope.
class DesktopSheetContent final : public QWidget {
  Q_OBJECT

 public:
  struct Config {
    QWidget* content = nullptr;
    bool embedded = false;
    bool dismissible = true;
    QColor color;
    double cornerRadius = 20;
    QMargins contentInsets;
    bool light = true;
  };

  explicit DesktopSheetContent(const Config& config, QWidget* parent = nullptr);

  [[nodiscard]] bool isEmbedded() const { return _config.embedded; }
  [[nodiscard]] bool isDismissible() const { return _config.dismissible; }
  [[nodiscard]] bool isMaximized() const { return _maximized; }
  [[nodiscard]] QWidget* content() const { return _content; }
  [[nodiscard]] SheetWindowButton* closeButton() const { return _closeButton; }
  [[nodiscard]] SheetWindowButton* maximizeButton() const { return _maximizeButton; }

  // The height the chrome asks for at `width` when nothing limits it.
  [[nodiscard]] int naturalHeight(int width) const;

  void toggleMaximize();
  // A new fill and theme side for an open sheet (a theme switch); the content stays as it is.
  void setLook(const QColor& color, bool light);

 signals:
  void maximizedChanged(bool maximized);
  // The content changed its size wishes; a side sheet lays itself out again.
  void contentResized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void closeFromChrome(bool requireDismissible);
  // Gives the content the room it asks for: its own height, or all there is.
  void placeContent();

  Config _config;
  QPointer<QWidget> _content;
  QScrollArea* _scroll = nullptr;
  QVBoxLayout* _holder = nullptr;
  SheetWindowButton* _closeButton = nullptr;
  SheetWindowButton* _maximizeButton = nullptr;
  bool _maximized = false;
};

}  // namespace tellumo::app
