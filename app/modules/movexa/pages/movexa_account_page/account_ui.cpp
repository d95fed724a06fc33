/*
 * Builds the recurring pieces of the account pages from the driverui widgets. Where a `light` flag
 * is taken, it only picks colours while the piece is being built, so a theme change calls for
 * building it again. Nothing is kept between calls, and the caller places each returned widget in
 * its own layout.
 */
#include "modules/movexa/pages/movexa_account_page/account_ui.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "shared/widgets/driver_ui.h"
#include "shared/widgets/quillon_divider.h"

namespace tellumo::app::accountui {

namespace ui = driverui;

QWidget* section(const QString& title, QWidget* body, bool light) {
  auto* column = ui::column(10);
  auto* header = new ui::Text(title, 13, 700, ui::tint(light, 0.5));
  header->setObjectName(QStringLiteral("section_header"));
  header->setContentsMargins(4, 0, 0, 0);
  column->addWidget(header);
  column->addWidget(body);
  return ui::box(column);
}

QWidget* card(const QList<QWidget*>& rows, bool light) {
  auto* panel = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.04), 20, std::nullopt, 1, QMargins(4, 4, 4, 4)});
  // The divider goes in before a row, not after it, so three rows get two dividers and an empty
  // list gives a bare panel.
  bool first = true;
  for (QWidget* row : rows) {
    if (!first) {
      auto* divider = new QWidget();
      divider->setFixedHeight(1);
      // A plain child QWidget does not paint its palette's window colour unless this is on;
      // without it the line would not show.
      divider->setAutoFillBackground(true);
      QPalette p = divider->palette();
      p.setColor(QPalette::Window, ui::tint(light, 0.08));
      divider->setPalette(p);
      auto* inset = ui::row();
      inset->setContentsMargins(60, 0, 12, 0);
      inset->addWidget(divider);
      panel->column()->addLayout(inset);
    }
    first = false;
    panel->column()->addWidget(row);
  }
  return panel;
}

QWidget* stars(const std::function<bool(int)>& filled, double size, const QString& name) {
  auto* line = ui::row(2);
  int count = 0;
  const QColor amber(0xFF, 0xB3, 0x00);
  for (int i = 0; i < 5; ++i) {
    // The index counts from 0, so a caller showing 3 stars passes a test like `i < 3`, and `count`
    // ends at 3.
    const bool on = filled(i);
    count += on ? 1 : 0;
    line->addWidget(new ui::Glyph(
        ui::GlyphStyle{on ? QuillonGlyph::StarFilled : QuillonGlyph::Star, amber, size}));
  }
  QWidget* box = ui::box(line);
  box->setObjectName(name);
  box->setProperty("filled", count);
  return box;
}

QWidget* sheetTitle(QuillonGlyph glyph, const QString& title, bool light,
                    std::optional<QColor> glyphColor) {
  auto* line = ui::row(10);
  auto* mark = new ui::Glyph(ui::GlyphStyle{glyph, glyphColor.value_or(ui::foreground(light)), 22});
  mark->setObjectName(QStringLiteral("sheet_title_glyph"));
  line->addWidget(mark);
  line->addWidget(ui::wrapped(new ui::Text(title, 22, 700, ui::foreground(light))), 1);
  return ui::box(line);
}

}  // namespace tellumo::app::accountui
