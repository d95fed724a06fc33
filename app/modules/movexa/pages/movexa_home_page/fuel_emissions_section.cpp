// The "Fuel & Emissions" section: recomputed from the page state at every rebuild.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_home_page/fuel_emissions_rules.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_divider.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Accent colours for the icon tiles; amber and violet mark usage figures, green the savings.
const QColor kFuelAmber{0xF5, 0x9E, 0x0B};
const QColor kFuelViolet{0x8B, 0x5C, 0xF6};
const QColor kFuelGreen{0x10, 0xB9, 0x81};

// One figure: the icon on a tile tinted with its colour, the value, the label.
QWidget* fuelStatItem(QuillonGlyph glyph, const QColor& colour, bool light, const QString& label,
                      const QString& value, const QString& objectName, bool centred = false) {
  auto* item = ui::box(ui::column(6));
  // The cast is needed because the plain QLayout interface takes no stretch or alignment with a
  // widget. It holds as long as the box is built from a vertical layout, as on the line above.
  auto* column = static_cast<QVBoxLayout*>(item->layout());
  const Qt::Alignment align = centred ? Qt::AlignHCenter : Qt::AlignLeft;
  column->addWidget(
      new ui::Glyph(ui::GlyphStyle{glyph, colour, 18, ui::withAlpha(colour, 0.1), 34, 10}), 0,
      align);
  // A centred figure takes the accent colour for its value too; a left-aligned one keeps the
  // normal foreground and leaves the colour to the icon.
  auto* number = new ui::Text(value, 18, 700, centred ? colour : ui::foreground(light));
  number->setObjectName(objectName);
  number->setAlignment(align);
  column->addWidget(number);
  auto* caption = new ui::Text(label, 12, 500, ui::tint(light, 0.5));
  caption->setAlignment(align);
  // Lets a long translated label break onto another line instead of forcing its column wider.
  caption->setWordWrap(true);
  column->addWidget(caption);
  return item;
}

// Both sides get the same stretch and the rule gets none, so the rule stays in the middle whatever
// the texts' lengths. The returned layout has no parent yet: the caller must add it to another
// layout, which takes it over.
QHBoxLayout* fuelPair(QWidget* left, QWidget* right, bool light) {
  auto* line = ui::row(16);
  line->addWidget(left, 1);
  line->addWidget(ui::verticalRule(ui::tint(light, 0.08), 64));
  line->addWidget(right, 1);
  return line;
}

}  // namespace

// Builds a fresh widget tree from `_stats`, `_vehicles` and the settings. The labels hold finished
// texts and are not connected to that state, so new data or units appear only after the section is
// built again. The caller has to place the returned widget.
QWidget* MovexaHomePage::_buildFuelEmissionsSection(bool light) {
  const AppLocalizations* words = AppLocalizations::of(this);
  // Computed once for the whole section, so that usage and savings come from the same distance,
  // deliveries and average. `words` may be null here, which the rules accept.
  const home::FuelEmissionsTexts t = home::fuelEmissionsTexts(_stats, _vehicles, settings(), words);
  const AppLocalizations& l = l10n();
  // Without localizations three labels read as the call sites wrote them.
  const QString filledLabel = words ? l.filledEmptyRuns() : QStringLiteral("Filled Runs");
  // The fallback hangs on `words`, not on `l`, because `l` is a reference and cannot tell whether
  // localizations were found.
  const QString savedLabel = words ? l.distanceSaved() : QStringLiteral("Dist. Saved");
  const QString fuelSavedLabel = words ? l.fuelSaved() : QStringLiteral("Fuel Saved");

  auto* section = ui::box(ui::column(12));
  section->setObjectName(QStringLiteral("fuel_emissions_section"));
  auto* column = static_cast<QVBoxLayout*>(section->layout());
  column->addWidget(new ui::Text(l.fuelEmissions(), 18, 800, ui::foreground(light)));

  auto* usage = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.03), 20, std::nullopt, 1, QMargins(18, 16, 18, 16)});
  // The upper line pairs fuel used with its cost; the lower one pairs emissions with the
  // consumption they are worked out from.
  usage->column()->addLayout(
      fuelPair(fuelStatItem(QuillonGlyph::Speedometer, kFuelAmber, light, l.fuelUsed(), t.fuelUsed,
                            QStringLiteral("fuel_used")),
               fuelStatItem(QuillonGlyph::DollarCircle, ui::foreground(light), light, l.fuelCost(),
                            t.fuelCost, QStringLiteral("fuel_cost")),
               light));
  QuillonDividerOptions divider;
  // The space around the divider comes from its own margin, 12 above and 12 below, and not from a
  // spacer in the panel.
  divider.margin = QMargins(0, 12, 0, 12);
  divider.color = ui::tint(light, 0.06);
  usage->column()->addWidget(new QuillonDivider(divider));
  // The consumption label comes with the figures because it depends on the vehicle count: two or
  // more counted vehicles make it a fleet average.
  usage->column()->addLayout(
      fuelPair(fuelStatItem(QuillonGlyph::Cloud, ui::foreground(light), light, l.co2Emissions(),
                            t.co2Emitted, QStringLiteral("co2_emitted")),
               fuelStatItem(QuillonGlyph::Speedometer, kFuelViolet, light, t.consumptionLabel,
                            t.consumption, QStringLiteral("fuel_consumption")),
               light));
  column->addWidget(usage);

  // The savings panel is centred around one large figure, unlike the paired lines above.
  auto* savings = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.03), 20, std::nullopt, 1, QMargins(18, 20, 18, 18)});
  auto* top = savings->column();
  // Sets the gap within this panel's own column, so the icon, caption and figures sit closer
  // together than the section's blocks, which are 12 apart.
  top->setSpacing(6);
  top->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::LeafCycle, kFuelGreen, 26,
                                              ui::withAlpha(kFuelGreen, 0.12), 52, 16}),
                 0, Qt::AlignHCenter);
  auto* caption = new ui::Text(l.co2Saved(), 13, 600, ui::tint(light, 0.55));
  caption->setAlignment(Qt::AlignHCenter);
  top->addWidget(caption);
  auto* saved = new ui::Text(t.co2Saved, 36, 800, ui::foreground(light));
  saved->setObjectName(QStringLiteral("co2_saved"));
  saved->setAlignment(Qt::AlignHCenter);
  top->addWidget(saved);
  // `t.trees` already carries its "≈ " and the unit words, so only the tree symbol is put in front
  // here.
  auto* trees = new ui::Text(QStringLiteral("🌳 ") + t.trees, 14, 600, kFuelGreen);
  trees->setObjectName(QStringLiteral("trees"));
  trees->setAlignment(Qt::AlignHCenter);
  top->addWidget(trees);
  top->addSpacing(12);
  // Three figures with equal stretch share the width evenly, and the two rules between them keep
  // their own width. The last argument centres each figure and colours its value green.
  auto* figures = ui::row(8);
  figures->addWidget(fuelStatItem(QuillonGlyph::Box, kFuelGreen, light, filledLabel, t.filledRuns,
                                  QStringLiteral("filled_runs"), true),
                     1);
  figures->addWidget(ui::verticalRule(ui::tint(light, 0.08), 64));
  figures->addWidget(fuelStatItem(QuillonGlyph::Map, kFuelGreen, light, savedLabel, t.distanceSaved,
                                  QStringLiteral("distance_saved"), true),
                     1);
  figures->addWidget(ui::verticalRule(ui::tint(light, 0.08), 64));
  figures->addWidget(fuelStatItem(QuillonGlyph::Speedometer, kFuelGreen, light, fuelSavedLabel,
                                  t.fuelSaved, QStringLiteral("fuel_saved"), true),
                     1);
  top->addLayout(figures);
  column->addWidget(savings);

  auto* note = ui::row(8);
  // Aligned to the top so that the icon stays beside the first line when the note wraps onto
  // several.
  note->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Info, ui::tint(light, 0.4), 14}), 0,
                  Qt::AlignTop);
  auto* text = new ui::Text(l.fillingEmptyTripsHelpsReduce(), 12, 500, ui::tint(light, 0.45));
  text->setWordWrap(true);
  // The stretch hands the note the width left over by the icon, which sets where its text wraps.
  note->addWidget(text, 1);
  column->addLayout(note);
  return section;
}

}  // namespace tellumo::app
