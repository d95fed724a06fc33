// The Account tab's "Carbon Footprint" section and the opening of the mileage sheet.
#include <QPointer>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/carbon/carbon_footprint_modal.h"
#include "modules/movexa/pages/movexa_account_page/carbon/carbon_rules.h"
#include "modules/movexa/pages/movexa_account_page/carbon/mileage_log.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/decimal_format.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"

namespace tellumo::app {

// The texts are fixed when the section is built, so a changed map shows only once the section is
// built again. The total covers every month in the map, not just the last twelve.
QWidget* buildCarbonFootprintSection(MovexaAccountPage& page, bool light) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(&page);
  const Json& map = page.mileageMap();
  // A map that is null or has no members selects the prompt texts instead of a total of 0.
  const bool any = map.is_object() && !map.empty();
  const QString title = any ? toFixed(carbon::sectionTotal(map), 1) + QStringLiteral(" kg CO₂")
                            : t.enterOdometerReading();
  const QString subtitle =
      any ? QString::number(map.size()) + QLatin1Char(' ') + t.monthsEnteredCertAvail()
          : t.monthlyDataCo2Certificate();
  // The tap handler outlives this call. QPointer turns null when the page is destroyed, so the
  // handler can test it where a plain reference would dangle.
  QPointer<MovexaAccountPage> guard(&page);
  auto* row = QuillonListTile::navigation(
      {QuillonGlyph::LeafCycle, 22, QColor(0x10, 0xB9, 0x81)}, title,
      [guard, light] {
        QuillonHaptics::lightImpact();
        if (guard) (void)showCarbonFootprintModal(guard, light);
      },
      subtitle);
  row->setObjectName(QStringLiteral("carbon_row"));
  auto* column = driverui::column(12);
  column->addWidget(
      new driverui::Text(QStringLiteral("Carbon Footprint"), 20, 700, driverui::foreground(light)));
  column->addWidget(accountui::card({row}, light));
  auto* section = driverui::box(column);
  section->setObjectName(QStringLiteral("carbon_section"));
  return section;
}

// Hides the page header, shows the sheet and brings the header back once the awaited show call
// finishes. The sheet's callbacks start a save or delete and do not wait for it; each tests the
// page first.
QCoro::Task<void> showCarbonFootprintModal(MovexaAccountPage* page, bool light) {
  QPointer<MovexaAccountPage> self(page);
  if (!page) co_return;
  page->_hideHeader();
  auto* sheet = new CarbonFootprintModal(
      light, page->mileageMap(),
      [self](const QString& month, double startKm, double endKm) {
        if (self) (void)MileageLog::_saveMileageEntry(self, month, startKm, endKm);
      },
      [self](const QString& month) {
        if (self) (void)MileageLog::_deleteMileageEntry(self, month);
      },
      page);
  (void)co_await QuillonBottomSheet::show(sheet, page);
  // The page may have been destroyed during the await, so the guard is tested here and not the raw
  // pointer.
  if (self) self->_showHeader();
}

// Hands the page class its two hooks, the builder for the carbon slot and, through MileageLog, the
// mileage load.
void installCarbonFootprint() {
  MovexaAccountPage::setSectionBuilder(MovexaAccountPage::Slot::carbon,
                                       &buildCarbonFootprintSection);
  MileageLog::install();
}

}  // namespace tellumo::app
