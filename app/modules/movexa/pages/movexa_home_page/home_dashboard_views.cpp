// The dashboard's own views: welcome header, vehicle block, earnings card, statistic cards and
// the time-period figures.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_home_page/dashboard_rules.h"
#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "modules/movexa/pages/movexa_home_page/vehicle_loading_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

QWidget* dashboardCaption(const QString& text, bool light) {
  return new ui::Text(text, 13, 600, ui::tint(light, 0.5));
}

// Gives back the wrapper, not `child`: callers must lay out the returned widget, and a name set on
// it is separate from the name on the child inside.
QWidget* dashboardTapArea(QWidget* child, std::function<void()> onTap) {
  QuillonTapOptions options;
  options.onTap = std::move(onTap);
  auto* tap = new QuillonTap(child, std::move(options));
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

}  // namespace

QWidget* MovexaHomePage::_buildWelcomeHeader(bool light) {
  auto* header = ui::box(ui::column(2));
  header->setObjectName(QStringLiteral("home_welcome"));
  header->layout()->addWidget(new ui::Text(l10n().welcomeBack(), 15, 500, ui::tint(light, 0.5)));
  // The page's own `_userName` wins over the name held in the settings; with neither, the header
  // still greets "Driver".
  auto* name = new ui::Text(home::welcomeName(_userName, settings().userName()), 30, 800,
                            ui::foreground(light));
  name->setObjectName(QStringLiteral("home_welcome_name"));
  header->layout()->addWidget(name);
  return header;
}

// Stacks the caption, the card of the active vehicle and, when there is something to choose from,
// a row of chips that scrolls sideways.
QWidget* MovexaHomePage::_buildVehicleBlock(bool light) {
  auto* block = ui::box(ui::column(10));
  block->setObjectName(QStringLiteral("home_vehicle_block"));
  block->layout()->addWidget(dashboardCaption(l10n().myVehicle(), light));
  block->layout()->addWidget(_buildActiveVehicleCard(light));
  // With no vehicle or just one there is nothing to switch to, so the block ends after the card.
  if (_vehicles.size() <= 1) return block;

  auto* chips = ui::row(8);
  for (int i = 0; i < static_cast<int>(_vehicles.size()); ++i) {
    const Json& vehicle = _vehicles[i];
    // Without a selected vehicle no chip is highlighted and every chip can be tapped.
    const bool selected = _selectedVehicle && home::sameVehicle(vehicle, *_selectedVehicle);
    // The selected chip is filled with the page's foreground, so its text and icon take the
    // opposite theme's foreground to stay readable on it.
    const QColor text = selected ? ui::foreground(!light) : ui::tint(light, 0.7);
    auto* chip =
        new ui::Panel(ui::PanelStyle{selected ? ui::foreground(light) : ui::tint(light, 0.06), 999,
                                     std::nullopt, 1, QMargins(14, 8, 14, 8)});
    auto* line = ui::row(6);
    line->addWidget(new ui::Glyph(ui::GlyphStyle{home::vehicleIconFor(vehicle), text, 16}));
    line->addWidget(
        new ui::Text(home::vehicleChipLabel(vehicle, i), 13, selected ? 700 : 500, text));
    chip->column()->addLayout(line);
    chip->setObjectName(QStringLiteral("vehicle_chip"));
    chip->setProperty("selected", selected);
    // The selected chip goes into the row as it is, so tapping it does not select the same vehicle
    // again. The others are replaced by their tap wrapper below.
    QWidget* item = chip;
    if (!selected) {
      // The tap can outlive this call, so the page is held through a QPointer, which turns null
      // once the page is destroyed. `vehicle` is captured as a copy although it is a reference
      // here, so the handler still has its row after `_vehicles` is replaced.
      QPointer self(this);
      item = dashboardTapArea(chip, [self, vehicle] {
        if (self) (void)self->selectVehicle(vehicle);
      });
      // This names the wrapper; the panel inside keeps "vehicle_chip". A search for "vehicle_chip"
      // therefore finds the selected chip as well, while "vehicle_chip_tap" finds just those that
      // can be chosen.
      item->setObjectName(QStringLiteral("vehicle_chip_tap"));
    }
    chips->addWidget(item);
  }
  // Takes up the spare width, so a few chips stay together on the left instead of spreading over
  // the row.
  chips->addStretch(1);
  auto* row = ui::box(chips);
  auto* scroller = new QScrollArea();
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(row);
  // The row grows to the viewport's width when the chips are narrower, which gives the trailing
  // stretch its room. Chips that need more than that make the row scroll sideways.
  scroller->setWidgetResizable(true);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Keeps the viewport from painting a background of its own over the page's colour.
  scroller->viewport()->setAutoFillBackground(false);
  // A scroll area does not shrink to its content's height by itself, so the height is fixed from
  // the row. It must be measured after the chips are added: a row of 34 gives 38.
  scroller->setFixedHeight(row->sizeHint().height() + 4);
  block->layout()->addWidget(scroller);
  return block;
}

QWidget* MovexaHomePage::_buildEarningsCard(bool light) {
  // The hero card is drawn inverted: the page's foreground as its ground.
  const QColor ink = ui::foreground(!light);
  auto* card = new ui::Panel(
      ui::PanelStyle{ui::foreground(light), 24, std::nullopt, 1, QMargins(24, 22, 24, 22)});
  card->setObjectName(QStringLiteral("home_earnings_card"));
  // The amount and the pill's label below both follow `_selectedMonth`, so they describe the same
  // period. "all-time" reads the total from `_stats`; a month reads its row in `_monthlyData` and
  // shows 0 when there is none.
  const double amount = home::earningsAmount(_selectedMonth, _stats, _monthlyData);
  auto* value = new ui::Text(settings().formatCurrency(amount), 40, 800, ink);
  value->setObjectName(QStringLiteral("home_earnings_amount"));
  card->column()->addWidget(value);
  card->column()->addSpacing(4);

  auto* line = ui::row(10);
  line->addWidget(new ui::Text(l10n().totalEarnings(), 14, 500, ui::withAlpha(ink, 0.6)));
  // Pushes the period pill to the right edge, away from the caption.
  line->addStretch(1);
  auto* pillRow = ui::row(6);
  pillRow->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Calendar, ink, 15}));
  auto* label = new ui::Text(home::earningsPeriodLabel(_selectedMonth, l10n()), 13, 600, ink);
  label->setObjectName(QStringLiteral("home_earnings_period"));
  pillRow->addWidget(label);
  pillRow->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronDown, ink, 13}));
  QuillonCardOptions pill;
  pill.padding = QMargins(12, 7, 12, 7);
  pill.color = ui::withAlpha(ink, 0.14);
  pill.borderRadius = 999;
  // The handler is set before `pill` is moved into the card below; changes to `pill` after that
  // move would not reach the card.
  QPointer self(this);
  pill.onTap = [self] {
    if (self) self->_showPeriodSelector();
  };
  auto* period = new QuillonCard(ui::box(pillRow), std::move(pill));
  period->setObjectName(QStringLiteral("home_period_pill"));
  // Maximum keeps the pill from growing past its content, so the spare width goes to the stretch
  // before it.
  period->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  line->addWidget(period);
  card->column()->addLayout(line);
  return card;
}

// Builds a tappable card in one of two shapes: `wide` sets value and label beside the icon,
// otherwise they go below it. `glyph` is a QuillonGlyph passed as an int and cast back, so callers
// must hand in a value of that enum. `type` both names the card and tells the chart which series
// to open.
QWidget* MovexaHomePage::_buildStatCard(int glyph, bool light, const QString& label,
                                        const QString& value, const QString& type, bool wide) {
  auto* card = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.04), 20, std::nullopt, 1, QMargins(18, 16, 18, 16)});
  auto* top = ui::row(10);
  top->addWidget(new ui::Glyph(ui::GlyphStyle{
      static_cast<QuillonGlyph>(glyph), ui::foreground(light), 18, ui::tint(light, 0.07), 36, 11}));
  if (wide) {
    auto* texts = ui::column(2);
    auto* number = new ui::Text(value, 24, 800, ui::foreground(light));
    number->setObjectName(QStringLiteral("stat_value"));
    texts->addWidget(number);
    texts->addWidget(new ui::Text(label, 13, 500, ui::tint(light, 0.5)));
    top->addLayout(texts, 1);
  } else {
    // The narrow shape has no texts in its top line, so a stretch takes their place and keeps the
    // chart icon at the right edge.
    top->addStretch(1);
  }
  top->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::BarChart, ui::tint(light, 0.3), 16}), 0,
                 Qt::AlignTop);
  card->column()->addLayout(top);
  // The value carries the same object name in both shapes, and just one of the two branches
  // creates it, so a card has a single "stat_value".
  if (!wide) {
    card->column()->addSpacing(14);
    auto* number = new ui::Text(value, 24, 800, ui::foreground(light));
    number->setObjectName(QStringLiteral("stat_value"));
    card->column()->addWidget(number);
    card->column()->addWidget(new ui::Text(label, 13, 500, ui::tint(light, 0.5)));
  }
  QPointer self(this);
  // `label` and `type` are references to the caller's strings, some of them temporaries, so the
  // handler keeps copies for the later tap.
  auto* tap = dashboardTapArea(card, [self, label, type] {
    if (self) self->_showChartModal(label, type);
  });
  // Set on the wrapper: the distance card, for instance, is found as "stat_card_distance".
  tap->setObjectName(QStringLiteral("stat_card_") + type);
  return tap;
}

// Puts deliveries and distance side by side at equal width, with the rating card across the full
// width below.
QWidget* MovexaHomePage::_buildStatsGrid(bool light) {
  auto* grid = ui::box(ui::column(12));
  grid->setObjectName(QStringLiteral("home_stats_grid"));
  const AppSettings& s = settings();
  // Read as an integer count, where the period cards further down read theirs as doubles. Without
  // `_stats` the card shows 0.
  const qint64 deliveries = _stats ? home::countOf(_stats->value("totalDeliveries", Json(0))) : 0;
  auto* pair = ui::row(12);
  pair->addWidget(_buildStatCard(int(QuillonGlyph::Box), light, l10n().deliveries(),
                                 s.formatNumber(0, static_cast<double>(deliveries)),
                                 QString::fromLatin1(home::kDeliveriesType), false),
                  1);
  pair->addWidget(_buildStatCard(int(QuillonGlyph::Pin), light, l10n().distance(),
                                 s.formatDistance(home::statOf(_stats, "totalDistance")),
                                 QString::fromLatin1(home::kDistanceType), false),
                  1);
  // `addLayout` belongs to the box layout and not to QLayout, hence the cast; it relies on the box
  // having been made from a vertical layout.
  static_cast<QVBoxLayout*>(grid->layout())->addLayout(pair);
  grid->layout()->addWidget(_buildStatCard(int(QuillonGlyph::Star), light, l10n().averageRating(),
                                           s.formatNumber(1, home::statOf(_stats, "averageRating")),
                                           QString::fromLatin1(home::kRatingType), true));
  return grid;
}

// Shows three figures of one period, read from `_stats` under the given keys. A key that is absent
// reads as 0 without any error, so a misspelled key shows up as a zero and not as a failure.
QWidget* MovexaHomePage::_buildPeriodCard(const QString& title, const char* deliveriesKey,
                                          const char* distanceKey, const char* earningsKey,
                                          bool light) {
  const AppSettings& s = settings();
  auto* card = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.04), 20, std::nullopt, 1, QMargins(18, 16, 18, 16)});
  card->setObjectName(QStringLiteral("period_card"));
  card->column()->addWidget(new ui::Text(title, 15, 700, ui::foreground(light)));
  card->column()->addSpacing(12);
  struct Figure {
    QuillonGlyph glyph;
    QString value;
    QString label;
  };
  // The order here is the order on screen, left to right. The values are formatted at this point,
  // so the loop below treats the three alike and needs no knowledge of units.
  const Figure figures[] = {
      {QuillonGlyph::Box, s.formatNumber(0, home::statOf(_stats, deliveriesKey)),
       l10n().deliveries()},
      {QuillonGlyph::Map, s.formatDistance(home::statOf(_stats, distanceKey)), l10n().distance()},
      {QuillonGlyph::CreditCard, s.formatCurrency(home::statOf(_stats, earningsKey)),
       l10n().earnings()},
  };
  auto* line = ui::row(0);
  // The bound must match the number of entries in `figures`.
  for (int i = 0; i < 3; ++i) {
    // Rules stand between figures only: three figures get two rules. The line has no spacing of
    // its own, so the equal stretch alone spaces them.
    if (i > 0) line->addWidget(ui::verticalRule(ui::tint(light, 0.08), 44));
    auto* figure = ui::column(4);
    figure->addWidget(new ui::Glyph(ui::GlyphStyle{figures[i].glyph, ui::tint(light, 0.6), 18}), 0,
                      Qt::AlignHCenter);
    auto* value = new ui::Text(figures[i].value, 16, 700, ui::foreground(light));
    value->setAlignment(Qt::AlignHCenter);
    figure->addWidget(value);
    auto* label = new ui::Text(figures[i].label, 12, 500, ui::tint(light, 0.5));
    label->setAlignment(Qt::AlignHCenter);
    figure->addWidget(label);
    line->addLayout(figure, 1);
  }
  card->column()->addLayout(line);
  return card;
}

// Lists today, this week and this month from top to bottom. The keys must match the member names
// in `_stats` letter for letter.
QWidget* MovexaHomePage::_buildPeriodStatistics(bool light) {
  auto* block = ui::box(ui::column(12));
  block->setObjectName(QStringLiteral("home_period_stats"));
  block->layout()->addWidget(
      new ui::Text(l10n().timePeriodStats(), 18, 800, ui::foreground(light)));
  block->layout()->addWidget(
      _buildPeriodCard(l10n().today(), "todayDeliveries", "todayDistance", "todayEarnings", light));
  block->layout()->addWidget(
      _buildPeriodCard(l10n().thisWeek(), "weekDeliveries", "weekDistance", "weekEarnings", light));
  block->layout()->addWidget(_buildPeriodCard(l10n().thisMonth(), "monthDeliveries",
                                              "monthDistance", "monthEarnings", light));
  return block;
}

}  // namespace tellumo::app
