#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "modules/business/pages/main_navigation/shell_profile.h"
#include "shared/widgets/quillon_icons.h"

class QScrollArea;
class QVBoxLayout;

namespace tellumo::app {

class NetworkImageView;
class QuillonAnimatedValue;
class ShellHandleFace;
class ShellInitialAvatar;
class QuillonTap;
class QuillonTextLine;

// The logo block at the top of the sidebar: the full logo left-aligned while the sidebar is
// wide, the mark centred and tinted while it is narrow. The two forms cross-fade (250 ms) and
// the alignment moves (200 ms); the whole block scales and fades in with the shell's entrance.
class ShellLogo final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 76;

  explicit ShellLogo(QWidget* parent = nullptr);

  void setWide(bool wide);
  [[nodiscard]] bool isWide() const { return _wide; }
  // The entrance: `scale` 0.8 to 1 and `opacity` 0 to 1, from the shell's logo controller.
  void setEntrance(double scale, double opacity);
  [[nodiscard]] double entranceScale() const { return _scale; }
  [[nodiscard]] double entranceOpacity() const { return _opacity; }
  // The asset key drawn for the current form and theme.
  [[nodiscard]] QString assetKey() const;
  [[nodiscard]] bool hasImage() const;

  [[nodiscard]] QSize sizeHint() const override { return {260, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] const QPixmap& fullLogo(bool light) const;
  [[nodiscard]] QImage tintedMark(const QColor& color) const;

  bool _wide = true;
  double _scale = 1.0;
  double _opacity = 1.0;
  QuillonAnimatedValue* _form;   // 1: full logo shown, 0: mark shown
  QuillonAnimatedValue* _align;  // 1: left, 0: centred
  mutable QPixmap _fullLight, _fullDark;
  QImage _mark;
};

// One entry of the sidebar: the page's icon (filled while selected) and, while the sidebar is
// wide, its label. Selected entries sit on a rounded fill in the foreground colour.
class ShellSidebarEntry final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 44;

  ShellSidebarEntry(int index, QuillonGlyph outline, QuillonGlyph filled,
                    QWidget* parent = nullptr);

  [[nodiscard]] int index() const { return _index; }
  void setLabel(const QString& label);
  [[nodiscard]] QString label() const { return _label; }
  void setSelected(bool selected);
  [[nodiscard]] bool isSelected() const { return _selected; }
  void setWide(bool wide);
  [[nodiscard]] bool isWide() const { return _wide; }
  // Staggered entrance: drawn at opacity `progress`, 20 px to the left at 0.
  void setEntrance(double progress);
  [[nodiscard]] double entrance() const { return _entrance; }
  // The glyph drawn in front now (the filled one once the selection has faded in).
  [[nodiscard]] QuillonGlyph shownGlyph() const;
  [[nodiscard]] QColor contentColor() const;

  [[nodiscard]] QSize sizeHint() const override { return {236, kHeight}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {48, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _index;
  QuillonGlyph _outline;
  QuillonGlyph _filled;
  QString _label;
  bool _selected = false;
  bool _wide = true;
  double _entrance = 1.0;
  QuillonAnimatedValue* _fill;     // the selection fill, 0..1
  QuillonAnimatedValue* _icon;     // the icon cross-fade, 0 outline .. 1 filled
  QuillonAnimatedValue* _padding;  // 1 wide, 0 narrow
};

// The seller's card at the foot of a wide sidebar: a 34 px avatar, the handle, the business name
// and a chevron. It does nothing when clicked.
class ShellProfileBlock final : public QWidget {
  Q_OBJECT
 public:
  explicit ShellProfileBlock(QWidget* parent = nullptr);

  // `imageUrl` is where a network avatar loads from (unused for the other kinds).
  void setProfile(const QString& handle, const QString& business, const QString& initial,
                  const shell_profile::Avatar& avatar, const QString& imageUrl);
  [[nodiscard]] QString handle() const;
  [[nodiscard]] QString business() const;
  [[nodiscard]] NetworkImageView* avatarView() const { return _avatar; }
  // True while the initial is what the avatar shows.
  [[nodiscard]] bool showsInitial() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  NetworkImageView* _avatar;
  ShellInitialAvatar* _initial;
  QuillonTextLine* _handle;
  QuillonTextLine* _business;
  QString _avatarKey;
};

// The strip between the sidebar and the main area: 6 px (8 while hovered) with a rounded bar in
// its middle. A click collapses or restores the sidebar; a horizontal drag resizes it.
class ShellResizeHandle final : public QWidget {
  Q_OBJECT
 public:
  explicit ShellResizeHandle(QWidget* parent = nullptr);

  [[nodiscard]] bool isHovered() const { return _hovered; }
  [[nodiscard]] double barWidth() const;
  [[nodiscard]] QColor barColor() const;
  [[nodiscard]] QuillonTap* tap() const { return _tap; }

 signals:
  void clicked();
  void dragUpdated(double deltaX);
  void dragEnded();
  void hoverChanged(bool hovered);

 private:
  void setHovered(bool hovered);

  QuillonTap* _tap;
  ShellHandleFace* _face;
  QuillonAnimatedValue* _bar;
  bool _hovered = false;
};

// The sidebar: white or black with a hairline on its right edge, the logo block, the five
// entries (scrolling when the window is short) and, while wide, the profile block. Its width
// follows the model's over 200 ms.
class ShellSidebar final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidthAnimationMs = 200;

  explicit ShellSidebar(QWidget* parent = nullptr);

  [[nodiscard]] ShellLogo* logo() const { return _logo; }
  [[nodiscard]] const QList<ShellSidebarEntry*>& entries() const { return _entries; }
  [[nodiscard]] QList<QuillonTap*> entryTaps() const { return _taps; }
  [[nodiscard]] ShellProfileBlock* profile() const { return _profile; }

  void addEntry(ShellSidebarEntry* entry, std::function<void()> onTap);
  // The width the sidebar settles on (animated from where it is now).
  void setTargetWidth(double width);
  [[nodiscard]] double targetWidth() const;
  void setWide(bool wide);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ShellLogo* _logo;
  QScrollArea* _scroll;
  QVBoxLayout* _list;
  QList<ShellSidebarEntry*> _entries;
  QList<QuillonTap*> _taps;
  ShellProfileBlock* _profile;
  QuillonAnimatedValue* _width;
};

}  // namespace tellumo::app
