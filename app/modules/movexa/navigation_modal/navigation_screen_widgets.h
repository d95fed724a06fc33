#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "shared/widgets/quillon_icons.h"

class QVariantAnimation;

namespace tellumo::app {

class NavigationModalState;
class TellumoLoadingIndicator;

namespace driverui {
class Text;
}

// Looks of the navigation screen's small controls.
struct NavigationScreenStyle {
  int topButtonSize = 36;
  double topIconSize = 20;
  double closeCrossSize = 16;
  double closePressedScale = 0.76;
  int closePressMs = 140;
  QColor closeRed = QColor(0xFF, 0x5F, 0x57);
  double pillTextSize = 13;
  double pillIconSize = 13;
  double pillRadius = 10;
  QMargins pillPadding{10, 5, 10, 5};
  int iconTile = 46;
  double iconTileRadius = 14;
  double cardRadius = 18;
  double panelRadius = 24;
  QColor lightGround = QColor(0xF2, 0xF2, 0xF7);
  QColor darkGround = QColor(0x0B, 0x0B, 0x0D);
  QColor darkPanel = QColor(0x1C, 0x1C, 0x1E);
  // The window's minimise, maximise and close buttons over the top bar's right end.
  int windowButtonsWidth = 3 * 46;
};

// A 36 by 36 tap target with a 20-point icon at 45 % of the foreground.
class TopNavButton final : public QWidget {
  Q_OBJECT
 public:
  TopNavButton(QuillonGlyph icon, std::function<void()> action, bool light,
               QWidget* parent = nullptr);
  void setGlyph(QuillonGlyph icon);

 private:
  QWidget* _glyph = nullptr;
  bool _light;
};

// The red close circle: it shrinks while pressed, grows back when the press is cancelled, and
// closes on release.
class NavCloseButton final : public QWidget {
  Q_OBJECT
 public:
  explicit NavCloseButton(std::function<void()> action, QWidget* parent = nullptr);
  [[nodiscard]] double currentScale() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> _action;
  QVariantAnimation* _ctrl = nullptr;
  bool _pressed = false;
  bool _inside = false;
};

// A figure of the panel: label (and icon) in the colour on a 10 % tint of it.
class MetricPill final : public QWidget {
  Q_OBJECT
 public:
  MetricPill(const QString& label, const QColor& color, bool muted,
             QuillonGlyph icon = QuillonGlyph::None, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  void setColor(const QColor& color, bool muted);
  [[nodiscard]] const QString& label() const { return _label; }
  [[nodiscard]] const QColor& color() const { return _color; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
  QColor _color;
  QuillonGlyph _icon;
};

// Children side by side, wrapping into rows of the width, 8 apart both ways.
class NavigationWrapRow final : public QWidget {
  Q_OBJECT
 public:
  explicit NavigationWrapRow(QWidget* parent = nullptr);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  void relayout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int place(int width, bool apply) const;
};

// The instruction card: icon tile (or a spinner), "NEXT", headline, distance, subline, text.
class InstructionCard final : public QWidget {
  Q_OBJECT
 public:
  InstructionCard(bool light, QWidget* parent = nullptr);
  struct Content {
    QColor phaseColor;
    bool loading = false;
    QuillonGlyph glyph = QuillonGlyph::None;
    QString headline;
    QString subline;
    QString distance;
    QString text;
  };
  void setContent(const Content& content);
  [[nodiscard]] const Content& content() const { return _content; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _light;
  Content _content;
  QWidget* _tile = nullptr;
  TellumoLoadingIndicator* _spinner = nullptr;
  driverui::Text* _headline = nullptr;
  driverui::Text* _subline = nullptr;
  driverui::Text* _distance = nullptr;
  driverui::Text* _text = nullptr;
};

// The run's progress: a 3-high bar, track black at 20 %, rounded ends.
class NavigationProgressBar final : public QWidget {
  Q_OBJECT
 public:
  explicit NavigationProgressBar(QWidget* parent = nullptr);
  void setProgress(double value, const QColor& fill);
  [[nodiscard]] double progress() const { return _value; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _value = 0;
  QColor _fill;
};

// The completion overlay: confetti behind a card over a blurred picture of the map, the check
// mark, the title and the subtitle, grown and faded in with the completion controller.
class CompletionOverlay final : public QWidget {
  Q_OBJECT
 public:
  CompletionOverlay(NavigationModalState* state, QWidget* parent = nullptr);
  // What lies behind the card, blurred once.
  void setBackdrop(const QImage& picture);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<NavigationModalState> _state;
  QImage _backdrop;
};

// A soft copy of `picture`, blurred by about `radius` pixels.
[[nodiscard]] QImage blurredImage(const QImage& picture, double radius);

}  // namespace tellumo::app
