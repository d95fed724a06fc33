/*
 * Builds a heading row once, in the constructor: leading view, a column of title and subtitle,
 * trailing view. Text and views are fixed from then on, while styles come from callbacks that take
 * a widget.
 */
#include "shared/widgets/quillon_section_header.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "shared/widgets/quillon_text_line.h"

namespace tellumo::app {

QuillonSectionHeader::QuillonSectionHeader(QuillonSectionHeaderOptions options, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(options.padding);
  row->setSpacing(0);
  if (options.leading) {
    row->addWidget(options.leading, 0, Qt::AlignVCenter);
    row->addSpacing(12);
  }
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  const auto custom = options.titleStyle;
  // The style is captured by value because the callback outlives the constructor's options.
  _title = new QuillonTextLine(options.title.toUpper(), [custom](const QWidget* w) {
    if (custom) return *custom;
    return QuillonTheme::titleMedium(w);
  });
  column->addWidget(_title);
  if (!options.subtitle.isEmpty()) {
    column->addSpacing(2);
    _subtitle = new QuillonTextLine(options.subtitle, &QuillonTheme::bodySmall);
    column->addWidget(_subtitle);
  }
  // The column alone has stretch, so it takes the spare width and pushes the trailing view to the
  // far edge.
  row->addLayout(column, 1);
  if (options.trailing) row->addWidget(options.trailing, 0, Qt::AlignVCenter);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

}  // namespace tellumo::app

#include "moc_quillon_section_header.cpp"
