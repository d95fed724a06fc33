#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

namespace tellumo::app {

class QuillonHoverTint;

struct QuillonCardOptions {
  std::optional<QMargins> padding;  // 16 on all sides when absent
  QMargins margin;
  std::optional<QColor> color;  // transparent when absent
  std::optional<double> borderRadius;
  std::optional<double> width;  // infinity: fill the row
  std::function<void()> onTap;
};

// The kit's flat container: a rounded box, no shadow and no outline. With a tap action it
// insets by 6 at the sides, tints under the mouse and shows the click cursor.
class QuillonCard final : public QWidget {
  Q_OBJECT
 public:
  explicit QuillonCard(QWidget* child, QuillonCardOptions options = {}, QWidget* parent = nullptr);

  [[nodiscard]] static QuillonCard* elevated(QWidget* child,
                                             std::optional<double> borderRadius = {},
                                             QWidget* parent = nullptr);
  [[nodiscard]] static QuillonCard* outlined(QWidget* child, QWidget* parent = nullptr);
  [[nodiscard]] static QuillonCard* transparent(QWidget* child,
                                                std::optional<double> borderRadius = {},
                                                std::function<void()> onTap = {},
                                                QWidget* parent = nullptr);

  [[nodiscard]] const QuillonCardOptions& options() const { return _options; }
  [[nodiscard]] QWidget* child() const { return _child; }
  // The filled box in the card's own coordinates.
  [[nodiscard]] QRectF boxRect() const;
  [[nodiscard]] double radius() const;
  [[nodiscard]] const QuillonHoverTint* hoverTint() const { return _tint; }

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  [[nodiscard]] int tapInset() const { return _options.onTap ? 6 : 0; }

  QuillonCardOptions _options;
  QWidget* _child;
  QuillonHoverTint* _tint = nullptr;
  bool _keyboardFocus = false;
};

}  // namespace tellumo::app
