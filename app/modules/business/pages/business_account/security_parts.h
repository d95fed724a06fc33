#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "shared/widgets/quillon_icons.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tellumo::app {

// The pieces the security sheets share.
namespace security_parts {

inline const QColor kSecurityGreen{0x34, 0xC7, 0x59};
inline const QColor kSecurityRed{0xFF, 0x3B, 0x30};

// A sheet's title row: the glyph and the title in 22-point bold.
[[nodiscard]] QWidget* sheetTitle(QuillonGlyph glyph, const QString& title,
                                  std::optional<QColor> colour = {});
// The glyph, a title over a one-line subtitle: the title row of the sessions and history sheets.
[[nodiscard]] QWidget* sheetHeading(QuillonGlyph glyph, const QString& title,
                                    const QString& subtitle);
// A title that wraps onto a second line where a narrow sheet cannot hold it on one, in the
// tree's text colour unless `colour` is given.
[[nodiscard]] QLabel* wrappedTitle(const QString& text, double size, int weight,
                                   std::optional<QColor> colour = {});
// A small letter-spaced label in capitals over a group of rows.
[[nodiscard]] QWidget* groupLabel(const QString& text, std::optional<QColor> colour = {});
// A scroll area without frame or background holding `body`.
[[nodiscard]] QScrollArea* scrolling(QWidget* body);

// A box whose preferred height is a share of the window of `context` (the sheet entry point
// then gives it that much, within its own limit).
class SheetBox : public QWidget {
 public:
  SheetBox(const QWidget* context, double heightShare, int width = 520);
  [[nodiscard]] QSize sizeHint() const override;

 private:
  QPointer<const QWidget> _context;
  double _share;
  int _width;
};

}  // namespace security_parts

}  // namespace tellumo::app
