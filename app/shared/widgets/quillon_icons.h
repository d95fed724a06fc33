#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <optional>

class QPainter;

namespace tellumo::app {

// The few glyphs the kit draws itself, as vector paths on a 24-unit grid.
enum class QuillonGlyph {
  None,
  Check,
  Close,
  ChevronRight,
  ChevronLeft,
  Eye,
  EyeSlash,
  Plus,
  Search,
  Lock,
  Mail,
  Person,
  Trash,
  Settings,
  Bell,
};

// An icon as the kit's controls take it: a glyph (or any QIcon), with an optional size and
// colour; unset ones take the control's defaults.
struct QuillonIcon {
  QuillonGlyph glyph = QuillonGlyph::None;
  std::optional<double> size;
  std::optional<QColor> color;
  QIcon icon;

  [[nodiscard]] bool isNull() const { return glyph == QuillonGlyph::None && icon.isNull(); }
};

void paintQuillonGlyph(QPainter& painter, QuillonGlyph glyph, const QRectF& box,
                       const QColor& color);
// Paints `icon` centred on `centre`, with the control's defaults for what the icon leaves open.
void paintQuillonIcon(QPainter& painter, const QuillonIcon& icon, const QPointF& centre,
                      double defaultSize, const QColor& defaultColor);

}  // namespace tellumo::app
