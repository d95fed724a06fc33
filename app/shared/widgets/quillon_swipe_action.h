#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/quillon_icons.h"

class QTimer;
class QVariantAnimation;

namespace tellumo::app {

class QuillonAnimatedValue;
class QuillonTap;
class SwipeReveal;

// One action behind a row. A pinned row, for instance, sets useAlternate to show "Unpin".
struct QuillonSwipeSpec {
  QuillonIcon icon;
  QString label;
  std::optional<QuillonIcon> alternateIcon;
  std::optional<QString> alternateLabel;
  bool useAlternate = false;
  std::function<void()> onTrigger;
  std::optional<QColor> backgroundColor;  // default: the text colour
  std::optional<QColor> foregroundColor;  // default: the surface colour
  double iconRotation = 0;                // radians

  [[nodiscard]] const QuillonIcon& shownIcon() const {
    return useAlternate && alternateIcon ? *alternateIcon : icon;
  }
  [[nodiscard]] const QString& shownLabel() const {
    return useAlternate && alternateLabel ? *alternateLabel : label;
  }
};

struct QuillonSwipeActionOptions {
  std::optional<QuillonSwipeSpec> leading;   // dragging to the right reveals it
  std::optional<QuillonSwipeSpec> trailing;  // dragging to the left reveals it
  std::function<void()> onTap;
  double threshold = 92;
  double revealRadius = 20;
  QMargins margin;
};

// A list row that can be dragged sideways, with the mouse or a trackpad's horizontal scroll,
// to reveal an action behind it. Past the threshold the action is armed (the row resists
// further travel) and fires on release; a fast fling fires it from anywhere. The row always
// springs back; it never stays open.
class QuillonSwipeAction final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kResistance = 0.35;
  static constexpr double kFlingSpeed = 1200;  // px/s
  static constexpr int kSpringBackMs = 320;
  static constexpr int kIconScaleMs = 180;
  static constexpr double kArmedIconScale = 1.18;

  QuillonSwipeAction(QWidget* child, QuillonSwipeActionOptions options, QWidget* parent = nullptr);

  void setOptions(QuillonSwipeActionOptions options);
  [[nodiscard]] const QuillonSwipeActionOptions& options() const { return _options; }

  [[nodiscard]] double offset() const { return _offset; }
  [[nodiscard]] bool isArmed() const { return _armed; }
  [[nodiscard]] bool isSpringingBack() const;
  // 0..1: how far the revealed content has faded in.
  [[nodiscard]] double revealProgress() const;
  // The revealed area, in this widget's coordinates (empty while the row is at rest).
  [[nodiscard]] QRect revealGeometry() const;
  [[nodiscard]] double revealIconScale() const;
  [[nodiscard]] QuillonTap* tap() const { return _tap; }
  [[nodiscard]] QWidget* child() const { return _child; }

  // A trackpad scroll without begin/end phases ends this long after its last event.
  static void setScrollIdleMs(int ms);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  // The row has no layout of its own, so it passes on its content's height for a width: a
  // card drawn at an aspect ratio would otherwise be squeezed to nothing in a column.
  [[nodiscard]] bool hasHeightForWidth() const override;
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  friend class SwipeReveal;
  void onDragStart();
  void onDragUpdate(double dx);
  void onDragEnd(double velocity);
  void animateTo(double target);
  void setOffset(double offset);
  void endScroll();
  void layoutParts();
  [[nodiscard]] const QuillonSwipeSpec* shownSpec() const;

  QuillonSwipeActionOptions _options;
  QWidget* _child;
  QWidget* _surface;
  QuillonTap* _tap;
  SwipeReveal* _reveal;
  QVariantAnimation* _springBack;
  QuillonAnimatedValue* _iconScale;
  double _offset = 0;
  bool _armed = false;
  // Trackpad scrolls become drags.
  bool _scrolling = false;
  QTimer* _scrollIdle;
  struct ScrollSample {
    double dx;
    qint64 ms;
  };
  ScrollSample _scrollSamples[8] = {};
  int _scrollSampleCount = 0;
};

}  // namespace tellumo::app
