#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

class QuillonHoverTint;
class QuillonSwitch;
class QuillonTextLine;

struct QuillonListTileOptions {
  QString title;
  QString subtitle;
  QuillonIcon leadingIcon;     // drawn in the leading box
  QWidget* leading = nullptr;  // or any view there
  QWidget* trailing = nullptr;
  std::function<void()> onTap;
  QMargins padding{12, 12, 12, 12};
  std::optional<QColor> titleColor;
  bool isDestructive = false;
};

// A settings-style row: leading box, bold title over an optional subtitle, and an end that
// depends on the kind (trailing view, chevron or switch). A row with a tap action insets by 6
// at the sides, tints under the mouse and shows the click cursor.
class QuillonListTile final : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { Plain, Navigation, Toggle };

  explicit QuillonListTile(QuillonListTileOptions options, QWidget* parent = nullptr);

  [[nodiscard]] static QuillonListTile* navigation(QuillonIcon icon, const QString& title,
                                                   std::function<void()> onTap,
                                                   const QString& subtitle = {},
                                                   QMargins padding = {12, 12, 12, 12},
                                                   QWidget* parent = nullptr);
  [[nodiscard]] static QuillonListTile* destructive(QuillonIcon icon, const QString& title,
                                                    std::function<void()> onTap,
                                                    const QString& subtitle = {},
                                                    QMargins padding = {12, 12, 12, 12},
                                                    QWidget* parent = nullptr);
  [[nodiscard]] static QuillonListTile* toggle(QuillonIcon icon, const QString& title,
                                               const QString& subtitle, bool value,
                                               std::function<void(bool)> onChanged,
                                               QWidget* parent = nullptr);

  [[nodiscard]] Kind kind() const { return _kind; }
  [[nodiscard]] bool isTappable() const;
  [[nodiscard]] QColor titleColor() const;
  [[nodiscard]] double titleLetterSpacing() const;
  [[nodiscard]] const QuillonTextLine* titleLine() const { return _title; }
  [[nodiscard]] const QuillonTextLine* subtitleLine() const { return _subtitle; }
  [[nodiscard]] QuillonSwitch* toggleSwitch() const { return _switch; }
  [[nodiscard]] const QuillonHoverTint* hoverTint() const { return _tint; }
  // Sets the switch of a toggle row (the owner's answer to onChanged).
  void setToggleValue(bool value);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QuillonListTile(QuillonListTileOptions options, Kind kind, bool value,
                  std::function<void(bool)> onChanged, QWidget* parent);
  void build(bool value, std::function<void(bool)> onChanged);
  void tap();

  QuillonListTileOptions _options;
  Kind _kind;
  QuillonTextLine* _title = nullptr;
  QuillonTextLine* _subtitle = nullptr;
  QuillonSwitch* _switch = nullptr;
  QuillonHoverTint* _tint = nullptr;
  bool _keyboardFocus = false;
};

}  // namespace tellumo::app
