// The active vehicle card, the vehicle capacity view with its truck drawing, the section details
// sheet and the vehicle selector.
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_home_page/home_data_rules.h"
#include "modules/movexa/pages/movexa_home_page/home_list_sheet.h"
#include "modules/movexa/pages/movexa_home_page/movexa_home_page.h"
#include "modules/movexa/pages/movexa_home_page/vehicle_loading_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Makes a widget tappable and shows the hand cursor over it. The callbacks handed in here hold the
// page through a QPointer and test it first, so a tap that arrives after the page is gone does
// nothing.
QWidget* loadingTap(QWidget* child, std::function<void()> onTap) {
  QuillonTapOptions options;
  options.onTap = std::move(onTap);
  auto* tap = new QuillonTap(child, std::move(options));
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

// One section tile of the truck: its fill eases to a new colour over 200 ms.
class SectionTile final : public QWidget {
 public:
  SectionTile(int index, QColor fill, QWidget* parent = nullptr)
      : QWidget(parent), _fill(std::move(fill)), _shown(_fill) {
    setObjectName(QStringLiteral("section_tile"));
    setProperty("sectionIndex", index);
    _blend = new QVariantAnimation(this);
    _blend->setDuration(200);
    connect(_blend, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      _shown = v.value<QColor>();
      update();
    });
  }
  [[nodiscard]] QColor fill() const { return _fill; }
  void setFill(const QColor& fill) {
    if (fill == _fill) return;
    _fill = fill;
    _blend->stop();
    _blend->setStartValue(_shown);
    _blend->setEndValue(fill);
    _blend->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), _shown);
  }

 private:
  QColor _fill;
  QColor _shown;
  QVariantAnimation* _blend;
};

// The truck: rounded clip around the end block and the section tiles.
class TruckBody final : public QWidget {
 public:
  TruckBody(QColor ground, QWidget* parent = nullptr)
      : QWidget(parent), _ground(std::move(ground)) {
    // The height is fixed and the width comes from the layout around it; the empty state and the
    // loading spinner of the capacity view use 120 as well, so the panel keeps its height when the
    // state changes.
    setFixedHeight(120);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_ground);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
  }
  // The end block and the tiles paint square corners over the rounded ground, so the widget is
  // masked to the same 16 px rounding, which clips its children too. A mask does not follow the
  // widget's size by itself and is therefore worked out again on each resize.
  void resizeEvent(QResizeEvent*) override {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 16, 16);
    setMask(QRegion(clip.toFillPolygon().toPolygon()));
  }

 private:
  QColor _ground;
};

}  // namespace

// Gives one of three results: a bare spinner while the vehicles load, a card with a muted "no
// vehicle" line, or a card for the selected vehicle. Loading is tested first, so a vehicle that is
// already selected is hidden until the list has arrived. The result is a new widget each time and
// is not kept in a field, so a change of state shows only after the next rebuild.
QWidget* MovexaHomePage::_buildActiveVehicleCard(bool light) {
  if (_isLoadingVehicles) {
    auto* spinner = new QWidget();
    spinner->setObjectName(QStringLiteral("active_vehicle_loading"));
    spinner->setFixedHeight(76);
    auto* layout = new QVBoxLayout(spinner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TellumoLoadingIndicator(80), 0, Qt::AlignCenter);
    return spinner;
  }
  auto* content = ui::box(ui::row(14));
  // The cast is unchecked and has to match the layout made one line above: ui::row goes with
  // QHBoxLayout, ui::column with QVBoxLayout.
  auto* line = static_cast<QHBoxLayout*>(content->layout());
  const bool several = _vehicles.size() > 1;
  if (!_selectedVehicle) {
    line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Car, ui::tint(light, 0.35), 22,
                                                 ui::tint(light, 0.05), 48, 14}));
    auto* text = new ui::Text(l10n().noVehicleSelected(), 15, 600, ui::tint(light, 0.45));
    text->setObjectName(QStringLiteral("active_vehicle_title"));
    line->addWidget(text, 1);
    line->addWidget(
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, ui::tint(light, 0.25), 16}));
  } else {
    const Json& vehicle = *_selectedVehicle;
    // Being primary shows in three places: the green icon, the star badge and the "active today"
    // pill below the title.
    const bool primary = home::isPrimaryVehicle(vehicle);
    auto* icon = new QWidget();
    // The 56 px box is 4 px larger than the 52 px square, which sits at its lower left. That
    // leaves room for the badge to stick out at the top right, and the box has the same size
    // without a badge, so the texts of primary and other vehicles line up.
    icon->setFixedSize(56, 56);
    auto* square = new ui::Glyph(
        ui::GlyphStyle{
            home::vehicleIconFor(vehicle), primary ? home::kPrimaryGreen : ui::foreground(light),
            24, primary ? ui::withAlpha(home::kPrimaryGreen, 0.12) : ui::tint(light, 0.06), 52, 16},
        icon);
    square->setGeometry(0, 4, 52, 52);
    if (primary) {
      auto* badge = new ui::Glyph(
          ui::GlyphStyle{QuillonGlyph::StarFilled, Qt::white, 10, home::kPrimaryGreen, 18, 9},
          icon);
      badge->setObjectName(QStringLiteral("primary_badge"));
      // x = 52 - 18 + 4 = 38, so the 18 px badge ends at 56, exactly the right edge of the box. A
      // larger badge or offset would be cut off there.
      badge->setGeometry(52 - 18 + 4, 0, 18, 18);
    }
    line->addWidget(icon);
    auto* texts = ui::column(3);
    auto* title =
        new ui::Text(home::activeVehicleTitle(vehicle, l10n()), 16, 700, ui::foreground(light));
    title->setObjectName(QStringLiteral("active_vehicle_title"));
    texts->addWidget(title);
    const QString subtitle = home::activeVehicleSubtitle(vehicle, l10n());
    if (!subtitle.isEmpty())
      texts->addWidget(new ui::Text(subtitle, 13, 500, ui::tint(light, 0.5)));
    if (primary) {
      auto* active =
          ui::pill(l10n().activeToday(), home::kPrimaryGreen,
                   ui::withAlpha(home::kPrimaryGreen, 0.12), 11, 700, QuillonGlyph::Check);
      active->setObjectName(QStringLiteral("active_today"));
      texts->addSpacing(4);
      texts->addWidget(active, 0, Qt::AlignLeft);
    }
    line->addLayout(texts, 1);
    // The arrow hints at a choice, so it is left out when the selected vehicle is the only one.
    if (several) {
      auto* chevron =
          new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, ui::tint(light, 0.3), 16});
      chevron->setObjectName(QStringLiteral("active_vehicle_chevron"));
      line->addWidget(chevron);
    }
  }
  QuillonCardOptions options;
  options.padding = QMargins(18, 18, 18, 18);
  options.color = ui::tint(light, 0.04);
  options.borderRadius = 20;
  auto* card = new QuillonCard(content, std::move(options));
  card->setObjectName(QStringLiteral("active_vehicle_card"));
  return card;
}

QWidget* MovexaHomePage::_buildEmptyTruckState(bool light) {
  auto* empty = ui::box(ui::column(6));
  empty->setObjectName(QStringLiteral("truck_empty_state"));
  // A minimum and not a fixed height, so that longer translations can make the box grow. The
  // stretches above and below keep the three parts centred in it.
  empty->setMinimumHeight(120);
  auto* column = static_cast<QVBoxLayout*>(empty->layout());
  column->addStretch(1);
  column->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Box, ui::tint(light, 0.3), 30}), 0,
                    Qt::AlignHCenter);
  auto* title = new ui::Text(l10n().noVehicleSectionsConfigured(), 14, 600, ui::foreground(light));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  auto* hint = new ui::Text(l10n().addSectionsInMaps(), 12, 500, ui::tint(light, 0.5));
  hint->setAlignment(Qt::AlignHCenter);
  column->addWidget(hint);
  column->addStretch(1);
  return empty;
}

// Draws the end block and one tile for each section, side by side, from _vehicleSections,
// _occupiedSectionIndices and the selected vehicle. The caller makes sure that there is at least
// one section. The warning is worked out once for the whole truck and handed to each colour
// function, so the end block and the tiles change to red together.
QWidget* MovexaHomePage::_buildTruckWithSections(bool light) {
  const bool warning = hasLoadWarning();
  const int n = static_cast<int>(_vehicleSections.size());
  // Without a selected vehicle the capacity is 0, which makes sectionCapacityText show percentages
  // instead of amounts, so the unit chosen below then goes unused.
  const double capacity = _selectedVehicle ? home::cargoCapacity(*_selectedVehicle) : 0;
  const QString unit = _selectedVehicle ? home::cargoUnit(*_selectedVehicle) : QStringLiteral("m³");
  auto* truck = new TruckBody(ui::tint(light, 0.05));
  truck->setObjectName(QStringLiteral("truck_drawing"));
  truck->setProperty("loadWarning", warning);
  auto* line = new QHBoxLayout(truck);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);

  auto* cab = new ui::Glyph(ui::GlyphStyle{
      QuillonGlyph::Box, warning ? home::kWarningRed : ui::tint(light, 0.3), 22,
      warning ? ui::withAlpha(home::kWarningRed, 0.3) : ui::tint(light, 0.05), 0, 0});
  auto* cabBox = new ui::Panel(
      ui::PanelStyle{warning ? ui::withAlpha(home::kWarningRed, 0.3) : ui::tint(light, 0.05), 0,
                     std::nullopt, 1, QMargins()});
  cabBox->setObjectName(QStringLiteral("truck_end_block"));
  // The end block keeps its 50 px and the tiles divide the rest by weight. In a truck 400 px wide,
  // shares of 50, 30 and 20 divide 350 px into 175, 105 and 70, as long as the texts' minimum
  // widths allow it.
  cabBox->setFixedWidth(50);
  cabBox->column()->addWidget(cab, 0, Qt::AlignCenter);
  line->addWidget(cabBox);

  const QList<int> weights = home::tileWeights(_vehicleSections);
  for (int i = 0; i < n; ++i) {
    // The position in the section list is the key to everything about a section: the occupied set,
    // the load map and the details sheet all count from 0. Only the number painted on the tile is
    // one higher.
    const bool occupied = _occupiedSectionIndices.contains(i);
    auto* tile = new SectionTile(i, home::sectionColor(light, warning, occupied));
    tile->setProperty("occupied", occupied);
    auto* texts = new QVBoxLayout(tile);
    texts->setContentsMargins(4, 0, 4, 0);
    texts->setSpacing(2);
    texts->addStretch(1);
    auto* number = new ui::Text(QString::number(i + 1), 26, 900,
                                home::sectionTextColor(light, warning, occupied));
    number->setAlignment(Qt::AlignHCenter);
    texts->addWidget(number);
    const int share = home::sectionShare(_vehicleSections[i], n);
    auto* amount = new ui::Text(home::sectionCapacityText(settings(), capacity, unit, share), 11,
                                600, home::sectionSubTextColor(light, warning, occupied));
    amount->setAlignment(Qt::AlignHCenter);
    // A small share makes a narrow tile, so the amount is shortened there instead of forcing the
    // tile wider than its weight.
    amount->setElided(true);
    texts->addWidget(amount);
    texts->addStretch(1);
    QPointer self(this);
    // Holds the index and not the section itself, so the sheet reads the page's state at the
    // moment of the tap. _showSectionDetails checks the range again, as the list may have become
    // shorter since the tile was built.
    auto* tap = loadingTap(tile, [self, i] {
      if (self) self->_showSectionDetails(i);
    });
    tap->setObjectName(QStringLiteral("section_tap"));
    // A thin seam of the ground between tiles, drawn by the tile's margin.
    tap->setContentsMargins(i == 0 ? 0 : 1, 0, 0, 0);
    line->addWidget(tap, weights.value(i, 1));
  }
  return truck;
}

// Puts the heading, with a selector chip if there is a choice, above a panel that holds one of
// three things: a spinner, the truck or the empty state. The spinner wins over sections that are
// still held from an earlier load. An empty section list leads to the empty state, whether no
// vehicle is selected or the selected one has no sections.
QWidget* MovexaHomePage::_buildTruckVisualization(bool light) {
  auto* view = ui::box(ui::column(12));
  view->setObjectName(QStringLiteral("vehicle_capacity_view"));
  auto* column = static_cast<QVBoxLayout*>(view->layout());
  auto* title = ui::row(10);
  title->addWidget(new ui::Text(l10n().vehicleCapacity(), 18, 800, ui::foreground(light)));
  title->addStretch(1);
  // With one vehicle or none there is nothing to choose, so the chip is left out. With several but
  // none selected it stays, without a name, as the way to the selector.
  if (_vehicles.size() > 1) {
    auto* chipLine = ui::row(6);
    auto* name = new ui::Text(_selectedVehicle ? home::makeAndModel(*_selectedVehicle) : QString(),
                              13, 600, ui::foreground(light));
    name->setElided(true);
    // Long names are elided at 220 px, so the chip cannot push the heading aside.
    name->setMaximumWidth(220);
    chipLine->addWidget(name);
    chipLine->addWidget(
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronDown, ui::foreground(light), 13}));
    auto* chip = new ui::Panel(
        ui::PanelStyle{ui::tint(light, 0.06), 999, std::nullopt, 1, QMargins(12, 6, 12, 6)});
    chip->column()->addLayout(chipLine);
    QPointer self(this);
    auto* tap = loadingTap(chip, [self] {
      if (self) self->_showVehicleSelector();
    });
    tap->setObjectName(QStringLiteral("vehicle_selector_chip"));
    title->addWidget(tap);
  }
  column->addLayout(title);

  auto* panel = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.03), 20, std::nullopt, 1, QMargins(14, 14, 14, 14)});
  if (_isLoadingVehicles) {
    auto* spinner = new QWidget();
    spinner->setFixedHeight(120);
    auto* layout = new QVBoxLayout(spinner);
    layout->addWidget(new TellumoLoadingIndicator(80), 0, Qt::AlignCenter);
    panel->column()->addWidget(spinner);
  } else if (!_vehicleSections.empty()) {
    panel->column()->addWidget(_buildTruckWithSections(light));
  } else {
    panel->column()->addWidget(_buildEmptyTruckState(light));
  }
  column->addWidget(panel);
  return view;
}

// Collects what is known about one section, writes it to the console and shows it in a bottom
// sheet. The occupied set decides which of the two lower boxes appears, while the load map only
// supplies the figures for it. The sheet is filled once from the state at the time of the call, so
// data that arrives while it is open does not change it.
void MovexaHomePage::_showSectionDetails(int index) {
  const bool isLight = light();
  const int n = static_cast<int>(_vehicleSections.size());
  // Must stay ahead of the element access below, which does no range check of its own.
  if (index < 0 || index >= n) return;
  const Json section = _vehicleSections[index];
  const bool occupied = _occupiedSectionIndices.contains(index);
  // constFind looks the load up without adding an entry, which operator[] on a QMap member would
  // do for a missing key. The pointer taken from it leads into the map and is used only within
  // this call.
  const auto found = _occupiedSectionData.constFind(index);
  const Json* loadData = found == _occupiedSectionData.constEnd() ? nullptr : &found.value();
  // A section can be marked occupied and have no entry in the map; the load box then shows a
  // quantity of 0 in "kg" and no product line.
  const home::SectionLoad load = home::sectionLoadOf(loadData);

  QStringList indices;
  // A QSet has no fixed order, so the indices may be listed in any sequence, whereas the map's
  // keys below come out sorted.
  for (const int i : _occupiedSectionIndices) indices << QString::number(i);
  QStringList keys;
  for (const int key : _occupiedSectionData.keys()) keys << QString::number(key);
  consoleLine(QStringLiteral("📦 _showSectionDetails called:"));
  consoleLine(
      QStringLiteral("   index: %1, occupied: %2").arg(index).arg(occupied ? "true" : "false"));
  consoleLine(QStringLiteral("   occupied set: {") + indices.join(QStringLiteral(", ")) +
              QStringLiteral("}, load data keys: [") + keys.join(QStringLiteral(", ")) +
              QStringLiteral("]"));
  consoleLine(QStringLiteral("   load: ") +
              (loadData ? QString::fromStdString(loadData->dump()) : QStringLiteral("null")) +
              QStringLiteral(", quantity: ") + QString::number(load.quantity) +
              QStringLiteral(", unit: ") + load.unit);

  auto* sheet = new QWidget();
  auto* column =
      homeSheetColumn(sheet, QStringLiteral("section_details_sheet"), QMargins(20, 0, 20, 24), 12);
  const QString name = home::vehicleField(section, "name");
  auto* titleLine = ui::row(10);
  titleLine->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Grid, ui::foreground(isLight), 22}));
  // An unnamed section is called by its number counted from 1, so index 2 gives the word for
  // section followed by 3, the same number as on its tile.
  auto* title = new ui::Text(
      name.isEmpty() ? l10n().section() + QLatin1Char(' ') + QString::number(index + 1) : name, 20,
      800, ui::foreground(isLight));
  title->setObjectName(QStringLiteral("section_title"));
  titleLine->addWidget(title, 1);
  column->addLayout(titleLine);
  auto* status = new ui::Text(occupied ? l10n().currentlyOccupied() : l10n().availableForLoading(),
                              14, 600, occupied ? ui::tint(isLight, 0.5) : home::kFreeGreen);
  status->setObjectName(QStringLiteral("section_status"));
  column->addWidget(status);

  auto* figures = new ui::Panel(
      ui::PanelStyle{ui::tint(isLight, 0.04), 16, std::nullopt, 1, QMargins(16, 14, 16, 14)});
  auto* figureLine = ui::row(0);
  // Builds one figure with its caption beneath. It takes the theme by value and returns a layout
  // without a parent, which the addLayout calls below put into the line.
  auto figure = [isLight](const QString& value, const QString& label, const QString& objectName) {
    auto* box = ui::column(2);
    auto* number = new ui::Text(value, 22, 800, ui::foreground(isLight));
    number->setObjectName(objectName);
    number->setAlignment(Qt::AlignHCenter);
    box->addWidget(number);
    auto* caption = new ui::Text(label, 12, 500, ui::tint(isLight, 0.5));
    caption->setAlignment(Qt::AlignHCenter);
    box->addWidget(caption);
    return box;
  };
  // Takes the share as a decimal and leaves the rounding to formatNumber, while the tile works
  // with the truncated whole number. With three sections and no percentages the value is 100.0 / 3
  // = 33.33….
  figureLine->addLayout(
      figure(settings().formatNumber(0, home::sectionShareExact(section, n)) + QLatin1Char('%'),
             l10n().capacity(), QStringLiteral("section_share")),
      1);
  figureLine->addWidget(ui::verticalRule(ui::tint(isLight, 0.1), 40));
  // Follows from the occupied flag alone and is not a count taken from the load data.
  figureLine->addLayout(figure(occupied ? QStringLiteral("1") : QStringLiteral("0"),
                               l10n().orders(), QStringLiteral("section_orders")),
                        1);
  figures->column()->addLayout(figureLine);
  column->addWidget(figures);

  if (occupied) {
    auto* loadBox = new ui::Panel(
        ui::PanelStyle{ui::tint(isLight, 0.04), 16, std::nullopt, 1, QMargins(16, 14, 16, 14)});
    loadBox->setObjectName(QStringLiteral("section_load"));
    auto* head = ui::row(8);
    head->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Box, ui::foreground(isLight), 16}));
    head->addWidget(new ui::Text(l10n().currentLoad(), 13, 700, ui::tint(isLight, 0.6)), 1);
    loadBox->column()->addLayout(head);
    loadBox->column()->addSpacing(8);
    auto* amountLine = ui::row(6);
    auto* quantity =
        new ui::Text(settings().formatNumber(2, load.quantity), 30, 800, ui::foreground(isLight));
    quantity->setObjectName(QStringLiteral("section_quantity"));
    amountLine->addWidget(quantity);
    auto* unitText = new ui::Text(load.unit, 16, 600, ui::tint(isLight, 0.5));
    unitText->setObjectName(QStringLiteral("section_unit"));
    amountLine->addWidget(unitText, 0, Qt::AlignBottom);
    amountLine->addStretch(1);
    loadBox->column()->addLayout(amountLine);
    // The product is optional in the load data, and an empty one would leave a blank line at the
    // bottom of the box.
    if (!load.product.isEmpty()) {
      auto* product = new ui::Text(load.product, 14, 500, ui::foreground(isLight));
      product->setObjectName(QStringLiteral("section_product"));
      loadBox->column()->addWidget(product);
    }
    column->addWidget(loadBox);
  } else {
    auto* freeBox = new ui::Panel(ui::PanelStyle{ui::withAlpha(home::kFreeGreen, 0.1), 16,
                                                 std::nullopt, 1, QMargins(16, 14, 16, 14)});
    freeBox->setObjectName(QStringLiteral("section_free"));
    auto* line = ui::row(10);
    line->addWidget(
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::CheckCircleFilled, home::kFreeGreen, 22}));
    auto* text = new ui::Text(l10n().sectionEmptyReadyForCargo(), 14, 500, ui::foreground(isLight));
    text->setWordWrap(true);
    line->addWidget(text, 1);
    freeBox->column()->addLayout(line);
    column->addWidget(freeBox);
  }
  column->addStretch(1);
  (void)QuillonBottomSheet::show(sheet, this);
}

// Shows the registered vehicles as rows, each with an icon, a title, a subtitle and its chips, and
// marks the selected one. The rows are built from the list as it is now. A tap changes the page's
// selection first, then closes the sheet and hands over to selectVehicle for the requests.
void MovexaHomePage::_showVehicleSelector() {
  const bool isLight = light();
  auto* sheet = new HomeSizedSheet(this, 0.65);
  auto* column =
      homeSheetColumn(sheet, QStringLiteral("vehicle_selector_sheet"), QMargins(16, 0, 16, 20), 10);
  auto* titleLine = ui::row(10);
  titleLine->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Car, ui::foreground(isLight), 22}));
  titleLine->addWidget(new ui::Text(l10n().selectVehicle(), 20, 800, ui::foreground(isLight)), 1);
  column->addLayout(titleLine);

  // Without vehicles the sheet gets a centred notice in place of the list and is shown directly,
  // so the list helpers below are not needed.
  if (_vehicles.empty()) {
    auto* empty = ui::box(ui::column(8));
    auto* layout = static_cast<QVBoxLayout*>(empty->layout());
    layout->addStretch(1);
    layout->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Car, ui::tint(isLight, 0.3), 40}),
                      0, Qt::AlignHCenter);
    auto* text = new ui::Text(l10n().noVehiclesRegistered(), 15, 600, ui::tint(isLight, 0.5));
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    column->addWidget(empty, 1);
    (void)QuillonBottomSheet::show(sheet, this);
    return;
  }
  const HomeSheetList list = homeSheetList(QMargins(0, 0, 0, 0), 6);
  QVBoxLayout* rows = list.rows;
  QPointer self(this);
  QPointer<QWidget> sheetRef(sheet);
  for (const Json& vehicle : _vehicles) {
    // The test for a selection comes first because reading an empty optional is undefined.
    const bool selected = _selectedVehicle && home::sameVehicle(vehicle, *_selectedVehicle);
    auto* row =
        new ui::Panel(ui::PanelStyle{selected ? ui::tint(isLight, 0.05) : QColor(Qt::transparent),
                                     16, std::nullopt, 1, QMargins(12, 12, 12, 12)});
    row->setObjectName(QStringLiteral("vehicle_row"));
    row->setProperty("selected", selected);
    auto* line = ui::row(12);
    // Aligned to the top because the text column beside it varies from a lone title to a title
    // with subtitle and chips.
    line->addWidget(
        new ui::Glyph(ui::GlyphStyle{home::vehicleIconFor(vehicle), ui::foreground(isLight), 22,
                                     ui::tint(isLight, 0.05), 48, 14}),
        0, Qt::AlignTop);
    auto* texts = ui::column(3);
    texts->addWidget(
        new ui::Text(home::selectorTitle(vehicle, l10n()), 15, 700, ui::foreground(isLight)));
    const QString subtitle = home::selectorSubtitle(vehicle, l10n());
    if (!subtitle.isEmpty())
      texts->addWidget(new ui::Text(subtitle, 12, 500, ui::tint(isLight, 0.5)));
    auto* chips = ui::row(6);
    // An empty string means no pill. A vehicle with capacity 12.5 and sectional loading off gets
    // only the capacity pill; one with no capacity and three sections gets only the sections pill.
    const QString capacity = home::capacityChipText(vehicle, settings());
    if (!capacity.isEmpty())
      chips->addWidget(
          ui::pill(capacity, ui::foreground(isLight), ui::tint(isLight, 0.06), 11, 600));
    const QString sections = home::sectionsChipText(vehicle);
    if (!sections.isEmpty()) {
      chips->addWidget(
          ui::pill(sections, home::kFreeGreen, ui::withAlpha(home::kFreeGreen, 0.12), 11, 600));
    }
    chips->addStretch(1);
    if (!capacity.isEmpty() || !sections.isEmpty()) {
      texts->addSpacing(4);
      texts->addLayout(chips);
    }
    line->addLayout(texts, 1);
    if (selected) {
      line->addWidget(new ui::Glyph(
          ui::GlyphStyle{QuillonGlyph::CheckCircleFilled, ui::foreground(isLight), 22}));
    }
    row->column()->addLayout(line);
    // The vehicle is captured by value, because _vehicles can be replaced by a new load while the
    // sheet is open and a reference into it would then dangle. The sheet is held through a
    // QPointer, as it may already be gone when the tap arrives.
    auto* tap = loadingTap(row, [self, sheetRef, vehicle] {
      if (!self) return;
      // Selected at once; the close and the requests follow.
      self->_selectedVehicle = vehicle;
      // The old indices belong to the vehicle selected before. With an empty set the tiles count
      // as free and hasLoadWarning is false until the set is filled again.
      self->_occupiedSectionIndices = {};
      self->scheduleRebuild();
      if (sheetRef) {
        // The sheet is closed through the scope found from its own widget; if there is none, the
        // selection still goes ahead.
        if (auto* scope = QuillonBottomSheetScope::of(sheetRef)) scope->closeSheet();
      }
      (void)self->selectVehicle(vehicle);
    });
    tap->setObjectName(QStringLiteral("vehicle_row_tap"));
    rows->addWidget(tap);
  }
  // Comes after the loop, when all rows are already in the list.
  showHomeListSheet(sheet, column, list, this);
}

}  // namespace tellumo::app
