#pragma once

#include <QPointer>
#include <QWidget>

#include "shared/widgets/quillon_icons.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace tellumo::app {

struct DesktopTabsModel;
class QuillonAnimatedValue;
class QuillonButton;
class QuillonTap;

// One tab of the shell's tab bar: the page's icon (the split icon for a tab of a requested
// split), its label and, while more than one tab is open, a cross that closes it.
class DesktopTabChip final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLookMs = 180;

  explicit DesktopTabChip(QWidget* parent = nullptr);

  struct Look {
    QString label;
    QuillonGlyph glyph = QuillonGlyph::None;
    bool active = false;
    bool splitMember = false;
    bool closable = false;
  };
  void setLook(const Look& look);
  [[nodiscard]] const Look& look() const { return _look; }
  // Lit while a dragged tab hovers over this one.
  void setDropHighlight(bool on);
  [[nodiscard]] bool hasDropHighlight() const { return _drop; }
  // Drawn at 45 % while its own drag is under way.
  void setDragging(bool on);
  [[nodiscard]] bool isDragging() const { return _dragging; }
  [[nodiscard]] QWidget* closeButton() const { return _close; }

  // The fill and content colours the chip settles on.
  [[nodiscard]] QColor targetFill() const;
  [[nodiscard]] QColor targetInk() const;
  // The chip as drawn when active, for the image the pointer carries during a drag.
  [[nodiscard]] QPixmap activeImage() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void paintChip(QPainter& p, const QColor& fill, const QColor& ink) const;
  [[nodiscard]] QFont labelFont() const;
  void retarget();

  Look _look;
  bool _drop = false;
  bool _dragging = false;
  QWidget* _close;
  QuillonAnimatedValue* _blend;
  QColor _fromFill, _fromInk, _toFill, _toInk;
};

// The row above the page area: the tabs (scrolling sideways when there are many), the "Split"
// badge while a split is requested, and "+". A tab held for 500 ms can be dragged onto another
// tab to show both side by side.
class DesktopTabBar final : public QWidget {
  Q_OBJECT
 public:
  explicit DesktopTabBar(QWidget* parent = nullptr);

  // `labelOf` gives a page's label, `glyphOf` its filled icon.
  void sync(const DesktopTabsModel& model, const std::function<QString(int)>& labelOf,
            const std::function<QuillonGlyph(int)>& glyphOf);

  [[nodiscard]] const QList<DesktopTabChip*>& chips() const { return _chips; }
  [[nodiscard]] QList<QuillonTap*> chipTaps() const { return _taps; }
  [[nodiscard]] QWidget* splitBadge() const { return _badge; }
  [[nodiscard]] QuillonButton* addButton() const { return _add; }
  // The chip image that follows the pointer during a drag; null otherwise.
  [[nodiscard]] QWidget* dragImage() const { return _ghost.data(); }
  [[nodiscard]] int draggedTab() const { return _dragged; }

 signals:
  void openRequested(int position);
  void closeRequested(int position);
  void actionsRequested(int position);
  void addRequested();
  void splitRequested(int dragged, int target);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void addChip();
  // Sizes the scrolling row to the chips' widths.
  void fitRow();
  [[nodiscard]] int positionOf(const QObject* tapOrChip) const;
  [[nodiscard]] int chipAt(const QPoint& globalPos) const;
  void beginDrag(int position, QPointF grabPoint);
  void moveDrag(const QPoint& globalPos);
  void endDrag(const QPoint& globalPos);

  QScrollArea* _scroll;
  QWidget* _row;
  QHBoxLayout* _rowLayout;
  QList<DesktopTabChip*> _chips;
  QList<QuillonTap*> _taps;
  QWidget* _badge;
  QuillonButton* _add;
  QPointer<QWidget> _ghost;
  QPoint _grab;
  int _dragged = -1;
  int _dropTarget = -1;
};

}  // namespace tellumo::app
