#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "shared/widgets/quillon_swipe_action.h"

namespace tellumo::app {

// A conversation card's two swipes, as both sides' message lists have them: pin from the
// start (unpin once pinned), delete from the end.
inline void setChatSwipeActions(QuillonSwipeActionOptions& swipe, bool pinned,
                                const QString& unpinLabel, const QString& deleteLabel,
                                std::function<void()> onPin, std::function<void()> onDelete) {
  QuillonSwipeSpec pin;
  pin.icon = QuillonIcon{QuillonGlyph::Pin};
  pin.label = QStringLiteral("Pin");
  pin.alternateIcon = QuillonIcon{QuillonGlyph::Close};
  pin.alternateLabel = unpinLabel;
  pin.useAlternate = pinned;
  pin.iconRotation = -0.5;
  pin.onTrigger = std::move(onPin);
  swipe.leading = pin;
  QuillonSwipeSpec remove;
  remove.icon = QuillonIcon{QuillonGlyph::Trash};
  remove.label = deleteLabel;
  remove.backgroundColor = QColor(0xFFFF3B30u);
  remove.foregroundColor = Qt::white;
  remove.onTrigger = std::move(onDelete);
  swipe.trailing = remove;
}

}  // namespace tellumo::app
