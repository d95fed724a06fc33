#pragma once

#include <QColor>
#include <QWidget>

#include "shared/widgets/quillon_icons.h"

class QLabel;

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

// One of the kit's glyphs at a fixed size and colour.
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
