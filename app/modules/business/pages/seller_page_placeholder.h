#pragma once

#include <functional>

#include "shared/widgets/quillon_icons.h"

class QWidget;

namespace tellumo::app {

class AppLocalizations;

// Fills `page` with a calm, centred title over the page's glyph, for seller pages whose screens
// come later, so the shell never shows a blank page. The text is read at every paint, so it
// follows a change of language; the colours follow the theme.
void buildSellerPagePlaceholder(QWidget* page, QuillonGlyph glyph,
                                std::function<QString(const AppLocalizations&)> title);

}  // namespace tellumo::app
