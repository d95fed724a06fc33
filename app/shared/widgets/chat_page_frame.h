#pragma once

#include <QColor>
#include <QWidget>

#include "shared/widgets/quillon_icons.h"

class QLabel;
class QScrollBar;

// What the full-screen chat pages are built from alike: their plain-text labels, glyphs on their
// own and the glide of the message list to its newest line.
namespace tellumo::app::chat_frame {

// Plain text (never rich text) in a size, weight and colour. A wrapping label is kept as wide as
// its text needs up to 440 pixels, so that a short line does not break at the small default width.
[[nodiscard]] QLabel* label(const QString& text, double size, int weight, const QColor& color,
                            QWidget* parent, bool wrap = false);

// One glyph filling a square of `size`.
class Glyph final : public QWidget {
 public:
  Glyph(QuillonGlyph glyph, int size, QColor color, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuillonGlyph _glyph;
  QColor _color;
};

// Glides `bar` to its end in 300 ms and lands on the end as it is then, should the list have
// grown meanwhile.
void glideToEnd(QScrollBar* bar);

}  // namespace tellumo::app::chat_frame
