// The profile edit sheet's nested sheets: the phone prefix list, the country list and the date
// wheels.
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_modal.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_wheel_date_picker.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// 9,125 days before now: where the wheels start without a date of birth.
constexpr qint64 kProfileDefaultAgeSeconds = 788400000;

}  // namespace

// Returns only once the prefix sheet is done, because the shared selector is awaited here; the
// chosen prefix comes back through _fields, not through the task.
QCoro::Task<void> ProfileEditModal::_showPhonePrefixSelector() {
  QCoro::Task<void> shown = showTableSelector(true);
  co_await shown;
}

// Same path as the prefix list with the flag turned off, so the rows show plain country names and
// a choice is matched by country.
QCoro::Task<void> ProfileEditModal::_showCountrySelector() {
  QCoro::Task<void> shown = showTableSelector(false);
  co_await shown;
}

// The 34 rows of the country table, as prefixes or as countries; a choice couples the other.
QCoro::Task<void> ProfileEditModal::showTableSelector(bool prefixes) {
  // The row callbacks can outlive the modal, so they hold it weakly and check it before they touch
  // _fields.
  QPointer self(this);
  const bool light = _isLightMode;
  // The rows close the sheet they are in, which is made after them.
  const auto sheet = std::make_shared<QPointer<QWidget>>();
  QList<QWidget*> rows;
  int position = 0;
  for (const profile_edit::CountryEntry& entry : profile_edit::countryTable()) {
    const QString prefix = QLatin1String(entry.prefix);
    const QString country = QLatin1String(entry.country);
    const QString label = prefixes ? prefix + u' ' + QLatin1String(entry.label) : country;
    // Compared by value against the open fields, so rows that share a prefix are all marked as
    // selected in the prefix list.
    const bool selected = prefixes ? prefix == _fields.prefix : country == _fields.country;
    rows << accountsheet::optionRow(
        profile_edit::flagOfIso(entry.iso), label, selected, light,
        [self, sheet, prefixes, prefix, country] {
          QuillonHaptics::lightImpact();
          if (!self) return;
          if (prefixes) {
            self->_fields.prefix = prefix;
            // Choosing "+49" also sets the country to Germany, and "+1" sets United States. A
            // prefix that selects no country leaves the current country as it is.
            if (std::optional<QString> coupled = profile_edit::countryForPrefix(prefix)) {
              self->_fields.country = *coupled;
            }
          } else {
            self->_fields.country = country;
            // The reverse coupling writes the field directly and doesn't run the prefix branch, so
            // the two choices can't trigger each other. Without a coupled prefix the old one
            // stays.
            if (std::optional<QString> coupled = profile_edit::prefixForCountry(country)) {
              self->_fields.prefix = *coupled;
            }
          }
          // The edit sheet is redrawn from _fields before the list closes, so both coupled fields
          // already show their new values underneath.
          self->rebuild();
          accountsheet::closeSheetOf(*sheet);
        },
        (prefixes ? QStringLiteral("prefix_option_%1") : QStringLiteral("country_option_%1"))
            .arg(position++));
  }
  *sheet = accountsheet::listSheet(
      prefixes ? QuillonGlyph::Phone : QuillonGlyph::Globe,
      prefixes ? t().phonePrefix() : t().country(), light, rows,
      prefixes ? QStringLiteral("prefix_sheet") : QStringLiteral("country_sheet"));
  // The list may take up to 70 percent of the window's height. The awaited result is dropped
  // because the tapped row has already written the choice.
  QuillonSheetOptions options;
  options.maxHeight = accountsheet::windowShare(this, 0.7);
  QCoro::Task<Json> shown = QuillonBottomSheet::show(*sheet, this, options);
  (void)co_await shown;
}

QCoro::Task<void> ProfileEditModal::_selectDateIOS() {
  QPointer self(this);
  const bool light = _isLightMode;
  // Read once, so the default start and the latest date the wheels offer come from the same
  // moment.
  const QDateTime opened = Clock::now();
  // A held date of birth wins. Without one, a sheet opened at noon on 15 June 2025 starts at 21
  // June 2000: 25 years of 365 days, which ignores the six leap days between.
  const QDate start =
      _fields.dateOfBirth.value_or(opened.addSecs(-kProfileDefaultAgeSeconds).date());

  auto* sheet = new accountsheet::AccountSheetBox(this, 0);
  sheet->setObjectName(QStringLiteral("date_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  auto* heading = ui::row(10);
  heading->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Calendar, ui::foreground(light), 22}));
  heading->addWidget(ui::wrapped(new ui::Text(t().dateOfBirth(), 20, 700, ui::foreground(light))),
                     1);
  column->addLayout(heading);
  // Shows the held date, not the wheels' position: without a date of birth it reads as the prompt
  // even though the wheels already stand on the default start.
  auto* current = new ui::Text(
      _fields.dateOfBirth ? profile_edit::pickedDateText(*_fields.dateOfBirth) : t().selectDate(),
      15, 500, ui::tint(light, 0.6));
  current->setObjectName(QStringLiteral("date_sheet_current"));
  column->addWidget(current);
  column->addWidget(new QuillonDivider());
  auto* wheels = new QuillonWheelDatePicker(start, QDate(1950, 1, 1), opened.date());
  wheels->setObjectName(QStringLiteral("date_wheels"));
  // The picker's own style is read, given the theme's text colour and set again, so its other
  // settings keep their values.
  QuillonWheelDatePickerStyle style = wheels->pickerStyle();
  style.foreground = ui::foreground(light);
  wheels->setPickerStyle(style);
  column->addWidget(wheels);
  column->addWidget(new QuillonDivider());
  QuillonButtonOptions confirm;
  confirm.label = t().confirm();
  confirm.height = 50;
  // Only this button writes the date, so closing the sheet another way leaves the fields alone.
  // The wheels and the sheet are plain pointers because the button sits in the same sheet; the
  // modal is checked first.
  confirm.onPressed = [self, wheels, sheet] {
    QuillonHaptics::mediumImpact();
    if (!self) return;
    // The date and its text are set together, since Save works from both. 21 June 2000 is held as
    // a date and shown as "21.06.2000".
    self->_fields.dateOfBirth = wheels->date();
    self->_fields.dateText = profile_edit::pickedDateText(wheels->date());
    self->rebuild();
    accountsheet::closeSheetOf(sheet);
  };
  auto* button = new QuillonButton(confirm);
  button->setObjectName(QStringLiteral("date_confirm"));
  column->addWidget(button);

  QuillonSheetOptions options;
  options.maxHeight = accountsheet::windowShare(this, 0.52);
  QCoro::Task<Json> shown = QuillonBottomSheet::show(sheet, this, options);
  (void)co_await shown;
}

}  // namespace tellumo::app
