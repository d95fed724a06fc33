#pragma once

#include <QString>
#include <functional>

class QMargins;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class QWidget;

namespace tellumo::app {

// The pane a scrolled page shows while its first load runs: a large spinner in the middle.
[[nodiscard]] QWidget* firstLoadPane(const QString& objectName, QWidget* parent);

// A page's content: one column no wider than `maxWidth`, centred in the width the page has.
struct CentredColumn {
  QWidget* page;
  QVBoxLayout* column;
};
[[nodiscard]] CentredColumn centredColumn(const QString& objectName, int maxWidth,
                                          const QMargins& margins, int spacing);

// Puts the content `build` makes in the scroll area in place of the one before, shows the scroll
// area's pane of `stack` and keeps the scroll position. The old content is deleted only then:
// rebuilds run from the event loop, never inside one of its handlers.
QWidget* showScrolledContent(QStackedLayout* stack, int index, QScrollArea* scroll,
                             const std::function<QWidget*()>& build);

}  // namespace tellumo::app
