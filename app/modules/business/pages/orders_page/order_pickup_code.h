#pragma once

#include <QString>
#include <functional>

#include "tellumo/engine/json.h"

class QWidget;

namespace tellumo::app {
class AppLocalizations;
}

namespace tellumo::app {

// The four steps of a delivery-service order, with the current one marked.
[[nodiscard]] QWidget* buildOrderProgressBar(const QString& status, bool isLight,
                                             const AppLocalizations& l10n);
// The pickup code as digits and as a QR code; a tap on the code calls `onEnlarge` with its text.
[[nodiscard]] QWidget* buildSecurityCodeSection(const Json& record, bool isLight,
                                                const AppLocalizations& l10n,
                                                std::function<void(const QString&)> onEnlarge);
// The code's QR code enlarged in a sheet of its own; not awaited.
void showQRCodeFullScreen(QWidget* context, const QString& code, bool isLight);

}  // namespace tellumo::app
