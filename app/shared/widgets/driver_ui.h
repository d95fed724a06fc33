#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/widgets/quillon_icons.h"

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

// Small views the driver screens and the app settings sheet are built from: plain-text labels in
// a size and weight, tinted rounded panels, glyphs alone or on a tile, and pills. They draw only
// what they are given; the screens rebuild them when the theme or the units change.
namespace tellumo::app::driverui {

[[nodiscard]] inline QColor foreground(bool light) { return light ? Qt::black : Qt::white; }
[[nodiscard]] inline QColor tint(bool light, double alpha) {
  QColor c = foreground(light);
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}
[[nodiscard]] inline QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// Plain text (never rich text) with a pixel size scaled by the tree's text size.
class Text final : public QLabel {
  Q_OBJECT
 public:
  Text(const QString& text, double pixelSize, int weight, const QColor& color,
       QWidget* parent = nullptr);
  void setColor(const QColor& color);
  // One line cut with an ellipsis at the right instead of growing the row.
  void setElided(bool elided);
  [[nodiscard]] double pixelSize() const { return _pixelSize; }
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyFont();

  double _pixelSize;
  int _weight;
  bool _elided = false;
};

// `text` wrapping onto more lines where its row is too narrow, instead of widening the row.
inline Text* wrapped(Text* text) {
  text->setWordWrap(true);
  return text;
}

struct PanelStyle {
  QColor fill = Qt::transparent;
  double radius = 16;
  std::optional<QColor> border;
  double borderWidth = 1;
  QMargins padding{16, 16, 16, 16};
};

// A rounded, tinted box around a layout of its own.
class Panel final : public QWidget {
  Q_OBJECT
 public:
  explicit Panel(PanelStyle style, QWidget* parent = nullptr);
  [[nodiscard]] QVBoxLayout* column() const { return _column; }
  void setFill(const QColor& fill);
  [[nodiscard]] const PanelStyle& style() const { return _style; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PanelStyle _style;
  QVBoxLayout* _column;
};

// A glyph drawn in a box of `size`, optionally on a rounded tile of `tileSize`.
struct GlyphStyle {
  QuillonGlyph glyph = QuillonGlyph::None;
  QColor color = Qt::black;
  double size = 20;
  std::optional<QColor> tile;
  double tileSize = 0;  // 0: no tile, the box is the glyph
  double tileRadius = 12;
  double stroke = kQuillonIconStroke;
  // A square or a gradient from top left to bottom right instead of the tile colour.
  std::optional<std::pair<QColor, QColor>> gradient;
};

class Glyph final : public QWidget {
  Q_OBJECT
 public:
  explicit Glyph(GlyphStyle style, QWidget* parent = nullptr);
  void setStyle(GlyphStyle style);
  [[nodiscard]] const GlyphStyle& style() const { return _style; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GlyphStyle _style;
};

// A rounded label: text (and an optional glyph in front) on a fill.
[[nodiscard]] QWidget* pill(const QString& text, const QColor& textColor, const QColor& fill,
                            double pixelSize = 12, int weight = 600,
                            QuillonGlyph glyph = QuillonGlyph::None, QWidget* parent = nullptr);

// A row or column without margins and with the given spacing.
[[nodiscard]] QHBoxLayout* row(int spacing = 0);
[[nodiscard]] QVBoxLayout* column(int spacing = 0);
// A plain widget around `layout`.
[[nodiscard]] QWidget* box(QBoxLayout* layout, QWidget* parent = nullptr);

// A thin vertical line between figures.
[[nodiscard]] QWidget* verticalRule(const QColor& color, int height = 40);

// Children side by side at their own widths, going on in a new row where the width ends, so
// each keeps its whole text in a narrow sheet. With `fill` the children of a row share its
// whole width.
class WrapRow final : public QWidget {
  Q_OBJECT
 public:
  explicit WrapRow(int spacing, QWidget* parent = nullptr, bool fill = false);
  void addWidget(QWidget* child);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int place(int width, bool apply) const;
  int _spacing;
  bool _fill;
};

}  // namespace tellumo::app::driverui
