#pragma once

#include <QString>

class QWidget;

namespace tellumo::app {

// Gives a page that its screens have not filled yet a calm, centred title, so a route never
// shows a blank window.
void addPlaceholderTitle(QWidget* page, const QString& text);

}  // namespace tellumo::app
