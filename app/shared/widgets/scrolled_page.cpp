/*
 * Builds the parts of a page that loads and then scrolls: a spinner pane, a centred column, and
 * the swap of fresh content into the scroll area.
 */
#include "shared/widgets/scrolled_page.h"

#include <QHBoxLayout>
#include <QMargins>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

QWidget* firstLoadPane(const QString& objectName, QWidget* parent) {
  auto* pane = new QWidget(parent);
  pane->setObjectName(objectName);
  auto* layout = new QVBoxLayout(pane);
  layout->addWidget(new TellumoLoadingIndicator(80, pane), 0, Qt::AlignCenter);
  return pane;
}

CentredColumn centredColumn(const QString& objectName, int maxWidth, const QMargins& margins,
                            int spacing) {
  // The page has no parent yet, so it belongs to the caller until it is put somewhere.
  auto* page = new QWidget();
  page->setObjectName(objectName);
  auto* centre = new QHBoxLayout(page);
  centre->setContentsMargins(0, 0, 0, 0);
  auto* columnBox = new QWidget(page);
  columnBox->setMaximumWidth(maxWidth);
  auto* column = new QVBoxLayout(columnBox);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  centre->addStretch(1);
  // At 1020 px with a limit of 600, the column takes 600 and the side stretches 210 each.
  centre->addWidget(columnBox, 100);
  centre->addStretch(1);
  return {page, column};
}

QWidget* showScrolledContent(QStackedLayout* stack, int index, QScrollArea* scroll,
                             const std::function<QWidget*()>& build) {
  const int scrolled = scroll->verticalScrollBar()->value();
  // Taking the widget out first keeps setWidget() from deleting it; it is null on the first call,
  // which delete accepts.
  QWidget* previous = scroll->takeWidget();
  QWidget* content = build();
  scroll->setWidget(content);
  stack->setCurrentIndex(index);
  scroll->verticalScrollBar()->setValue(scrolled);
  delete previous;
  return content;
}

}  // namespace tellumo::app
