#pragma once

#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "shared/widgets/quillon_icons.h"

class QBoxLayout;

// Small view parts the Products page, its gate and its editor share.
namespace tellumo::app::product_ui {

inline constexpr QRgb kGreen = 0xFF34C759;
inline constexpr QRgb kOrange = 0xFFFF9500;
inline constexpr QRgb kBlue = 0xFF007AFF;
inline constexpr QRgb kRed = 0xFFFF3B30;

// One line in the foreground at `opacity`, or in `color`; re-read at each paint.
[[nodiscard]] QWidget* text(const QString& text, double size, int weight, double opacity = 1.0,
                            std::optional<QColor> color = std::nullopt);
// Text that wraps, shown as plain text.
[[nodiscard]] QLabel* paragraph(const QString& text, double size, int weight, double opacity,
                                Qt::Alignment alignment = Qt::AlignLeft,
                                std::optional<QColor> color = std::nullopt);

// A glyph in a square box, in the foreground at `opacity` or in `color`.
class Glyph final : public QWidget {
 public:
  Glyph(QuillonGlyph glyph, double size, double opacity = 1.0,
        std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuillonGlyph _glyph;
  double _opacity;
  std::optional<QColor> _color;
};

// A rounded box painted in `fill` (or the foreground at `fillOpacity`) holding `child`.
class Box final : public QWidget {
 public:
  Box(QWidget* child, double radius, QMargins padding, std::optional<QColor> fill,
      double fillOpacity = 0.0, QWidget* parent = nullptr);
  void setFill(std::optional<QColor> fill) {
    _fill = fill;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _radius;
  std::optional<QColor> _fill;
  double _fillOpacity;
};

// Rows and columns without margins.
[[nodiscard]] QWidget* row(std::initializer_list<QWidget*> children, int spacing,
                           int stretchIndex = -1);
[[nodiscard]] QBoxLayout* column(QWidget* host, int spacing, QMargins margins = {});

// A tappable wrapper (press scale 0.97 over 100 ms) with an object name.
[[nodiscard]] QWidget* tappable(QWidget* child, std::function<void()> onTap, const QString& name,
                                std::optional<double> radius = std::nullopt);

// A heading: glyph in a rounded box, title and a dimmed subtitle under it.
[[nodiscard]] QWidget* heading(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                               double titleSize = 18);

// One choice of an option sheet.
struct Option {
  QString value;
  QString label;
  QString description;
};
// A sheet of full-width rows, the chosen one inverted, bold and checked. A tap closes the sheet
// and hands the row's value to `onChosen`. `name` names the sheet, each row is "<name>_<value>".
[[nodiscard]] QWidget* optionSheet(QuillonGlyph glyph, const QString& title,
                                   const std::vector<Option>& options, const QString& selected,
                                   std::function<void(const QString&)> onChosen,
                                   const QString& name, bool isLight);

// Paints `pixmap` centred in `box` with rounded corners: whole inside it (`cover` false) or
// filling it and cut at the edges (`cover` true).
void paintRoundedPixmap(QPainter& painter, const QRectF& box, const QPixmap& pixmap, double radius,
                        bool cover);

}  // namespace tellumo::app::product_ui
