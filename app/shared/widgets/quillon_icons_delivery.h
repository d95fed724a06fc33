#pragma once

#include <QPainterPath>

#include "shared/widgets/quillon_icons.h"

namespace tellumo::app {

// The paths of the driver screens' glyphs on the 24-unit grid, for paintQuillonGlyph: line work
// (stroked) and solid shapes (filled). Each gives an empty path for the glyphs it does not draw.
[[nodiscard]] QPainterPath deliveryStrokeGlyph(QuillonGlyph glyph);
[[nodiscard]] QPainterPath deliveryFillGlyph(QuillonGlyph glyph);

}  // namespace tellumo::app
