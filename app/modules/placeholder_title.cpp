/*
 * Fills a given page with one stretched, centred semi-bold label in plain text, so markup in the
 * text shows literally; the layout and label belong to the page.
 */
#include "modules/placeholder_title.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tellumo::app {

void addPlaceholderTitle(QWidget* page, const QString& text) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(32, 32, 32, 32);
  auto* title = new QLabel(page);
  title->setObjectName(QStringLiteral("page_title"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  title->setText(text);
  layout->addWidget(title, 1);
}

}  // namespace tellumo::app
