#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QStackedWidget;
class QWidget;

namespace tellumo::app {

// Gives a scroll area's bars the kit's look instead of the platform's: a thin rounded thumb in
// the foreground colour at a low opacity, no track and no arrows. It follows theme changes.
void applyQuillonScrollBars(QAbstractScrollArea* area);

// A page's vertical scroll over its ground: no frame, the content as wide as the view, no
// horizontal bar, the kit's bars, nothing filled behind the content.
void setUpPageScroll(QScrollArea* scroll);

// The first-load stack of a page: index 0 is `spinner` centred on a page of its own.
void addSpinnerPage(QStackedWidget* stack, QWidget* spinner);

}  // namespace tellumo::app
