#pragma once

#include <QColor>
#include <QWidget>

#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

class QVBoxLayout;

#include <QLabel>

// Colours and small views the tab's list, cards and sheets share.
namespace tellumo::app::messages_ui {

inline const QColor kRed{0xFF, 0x3B, 0x30};
inline const QColor kBlue{0x00, 0x7A, 0xFF};
inline const QColor kDriverGreen{0x4C, 0xAF, 0x50};
inline const QColor kActionGreen{0x34, 0xC7, 0x59};
inline const QColor kOrange{0xFF, 0x95, 0x00};

// Black in the light theme, white in the dark one, at `alpha`.
[[nodiscard]] QColor ink(bool isLight, double alpha = 1);
// The cards' ground.
[[nodiscard]] QColor cardColor(bool isLight);
// A plain-text label in that size, weight and colour.
[[nodiscard]] QLabel* textLabel(const QString& text, double size, int weight, const QColor& color,
                                QWidget* parent);
// Takes every row out of `layout`; their widgets go at the next turn of the event loop.
void clearRows(QVBoxLayout* layout);

// A rounded pill of `textColor` text on `color`, painted: a style sheet's corner radius is
// dropped once it passes half the height, which left the small badges square.
class PillLabel final : public QLabel {
 public:
  PillLabel(QColor ground, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _ground;
};
[[nodiscard]] QLabel* pillLabel(const QString& text, double size, const QColor& color,
                                const QColor& textColor, QWidget* parent);

// One line that ends in an ellipsis when it does not fit.
class ElidedLabel final : public QLabel {
 public:
  ElidedLabel(const QString& text, QWidget* parent);
  [[nodiscard]] QString full() const { return _full; }
  void setFull(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();
  QString _full;
};
[[nodiscard]] ElidedLabel* elidedLabel(const QString& text, double size, int weight,
                                       const QColor& color, QWidget* parent);

// Sheets of the tab: a wrapped label, a title row with its icon and an optional line, the padded
// column a sheet's content is, closing the sheet a widget lies in, and a height share of the
// window.
[[nodiscard]] QLabel* sheetLabel(const QString& text, double size, int weight, const QColor& color,
                                 QWidget* parent);
[[nodiscard]] QWidget* sheetTitle(QuillonGlyph glyph, const QColor& color, const QString& title,
                                  const QString& subtitle, bool isLight, QWidget* parent);
[[nodiscard]] QWidget* sheetBox(const QString& name, QVBoxLayout** column);
void closeSheetOf(QWidget* inside, Json value);
[[nodiscard]] QuillonSheetOptions heightShare(const QWidget* context, double share);

// Three dots in a row, the options buttons' icon.
[[nodiscard]] QIcon dotsIcon(const QColor& color);

// One of the kit's glyphs at a fixed size and colour.
// A price-tag outline (a square with one cut corner and a hole), for the shared-order rows.
[[nodiscard]] QIcon tagIcon(const QColor& color);

class GlyphView final : public QWidget {
  Q_OBJECT
 public:
  GlyphView(QuillonGlyph glyph, int size, QColor color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuillonGlyph _glyph;
  QColor _color;
};

}  // namespace tellumo::app::messages_ui
