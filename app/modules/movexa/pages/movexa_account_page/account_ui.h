#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "shared/widgets/quillon_icons.h"

class QWidget;

// The Account tab's recurring pieces: a section under its header, a card of rows with inset
// dividers between them, and a row of five stars.
namespace tellumo::app::accountui {

[[nodiscard]] QWidget* section(const QString& title, QWidget* body, bool light);
[[nodiscard]] QWidget* card(const QList<QWidget*>& rows, bool light);
// Star i is filled when `filled(i)` says so; the row carries `name` and a "filled" count.
[[nodiscard]] QWidget* stars(const std::function<bool(int)>& filled, double size,
                             const QString& name = {});
// The red of leaving: the sign-out row's icon and its sheet's.
inline const QColor kLeaveRed{0xFF, 0x3B, 0x30};
// A sheet's title row: a glyph (in the text colour unless given) and the title in 22-point bold.
[[nodiscard]] QWidget* sheetTitle(QuillonGlyph glyph, const QString& title, bool light,
                                  std::optional<QColor> glyphColor = std::nullopt);

}  // namespace tellumo::app::accountui
