#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

#include "shared/widgets/quillon_icons.h"

class QVBoxLayout;

namespace tellumo::app {

class QuillonButton;
class QuillonTextLine;

// Small painted pieces the group card and the group sheets share.
namespace group_parts {

// The group sheets' signal colours.
inline const QColor kRed{0xFF, 0x3B, 0x30};
inline const QColor kGreen{0x34, 0xC7, 0x59};
inline const QColor kBlue{0x0A, 0x84, 0xFF};
inline const QColor kOrange{0xFF, 0x95, 0x00};

// Symbols the kit has no glyph for.
enum class Extra { None, Compass, Camera, Exit, Dots, PersonMinus };
struct Symbol {
  QuillonGlyph glyph = QuillonGlyph::None;
  Extra extra = Extra::None;
};

// An extra symbol as an icon, for controls that take a QIcon.
[[nodiscard]] QIcon extraIcon(Extra extra, const QColor& colour);

// A symbol centred in a box, optionally on a rounded tinted ground.
class SymbolBox final : public QWidget {
 public:
  using Ink = std::function<QColor(const QWidget*)>;
  SymbolBox(Symbol symbol, int box, int glyph, Ink ink, std::optional<QColor> ground = {},
            double radius = 0);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Symbol _symbol;
  int _glyph;
  Ink _ink;
  std::optional<QColor> _ground;
  double _radius;
};

// The foreground of the widget's tree at `opacity`.
[[nodiscard]] SymbolBox::Ink mutedInk(double opacity);
[[nodiscard]] SymbolBox::Ink fixedInk(QColor colour);

[[nodiscard]] QuillonTextLine* line(const QString& text, double size, int weight, double opacity,
                                    std::optional<QColor> colour = std::nullopt);
// Wrapping plain text in the foreground of `context`'s tree, centred when asked.
[[nodiscard]] QWidget* paragraph(const QString& text, double size, double opacity, bool centred,
                                 const QWidget* context);

// A small rounded label: text on a tinted ground.
class Pill final : public QWidget {
 public:
  Pill(QString text, QColor ground, QColor ink);
  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  QColor _ground;
  QColor _ink;
};

// The group card's ground: a frosted pane (a soft gradient with a glow and a hairline edge)
// standing in for a blur of what lies behind it.
class FrostPanel final : public QWidget {
 public:
  explicit FrostPanel(bool isLight, double radius = 24);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _isLight;
  double _radius;
};

// A plain rounded panel in one colour.
class FilledPanel final : public QWidget {
 public:
  FilledPanel(QColor fill, double radius, std::optional<QColor> edge = {});

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _fill;
  double _radius;
  std::optional<QColor> _edge;
};

// A sheet's column: the drag handle and a title row of a symbol and the title.
[[nodiscard]] QVBoxLayout* sheetColumn(QWidget* sheet, Symbol symbol, const QString& title,
                                       const char* titleName = nullptr);

// A borderless vertical scroll area around `body` that asks for the body's whole height, so a
// sheet grows to its content before it scrolls.
[[nodiscard]] QWidget* scrolling(QWidget* body);

// A full-width kit button; `heavy` gives the heavy haptic instead of the light one.
[[nodiscard]] QuillonButton* button(const QString& label, std::function<void()> action,
                                    bool secondary, const char* name, bool heavy = false);

// Closes the sheet that holds `widget` without a value, or with a yes or no.
void closeSheetOf(QWidget* widget);
void closeSheetWith(QWidget* widget, bool value);

}  // namespace group_parts

}  // namespace tellumo::app
