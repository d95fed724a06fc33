// The four steps' content, the wizard's form pieces and its picker sheets.
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_config.h"
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/add_vehicle_modal.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_catalog.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_sections.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/wizard_field_rules.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/wizard_motion.h"
#include "shared/widgets/driver_ui.h"
#include "shared/constants/wagon_types.h"
#include "shared/platform/url_launcher_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "utils/number_formatters.h"
#include "utils/wagon_catalog.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Finds the bottom sheet scope that `inside` belongs to and closes its sheet. Outside such a scope
// `of` returns null and the call does nothing, so it can be made without checking first.
void wizardCloseTop(QWidget* inside) {
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(inside)) scope->closeSheet();
}

// `row` on a rounded panel of its own.
ui::Panel* rowPanel(QLayout* row, const QColor& fill, double radius,
                    std::optional<QColor> border = std::nullopt, QMargins padding = {}) {
  // With the default padding the panel adds no inset of its own, so most callers set the contents
  // margins on `row` instead; amountBox is the one that passes padding here. addLayout hands the
  // row's layout and its widgets over to the panel, so a row can go into one panel only.
  auto* panel = new ui::Panel(ui::PanelStyle{fill, radius, border, 1, padding});
  panel->column()->addLayout(row);
  return panel;
}

// `face`, answering a tap.
QuillonTap* tapped(QWidget* face, std::function<void()> onTap, const QString& name) {
  // The name is set on the tap wrapper, not on `face`, so a lookup by object name finds the widget
  // that takes the tap. `onTap` may be empty: buildStep1 passes an empty one for the model row
  // while no make is chosen.
  QuillonTapOptions tap;
  tap.onTap = std::move(onTap);
  auto* wrapper = new QuillonTap(face, tap);
  wrapper->setObjectName(name);
  return wrapper;
}

// `url` is taken by value on purpose: openLegal passes a temporary string, and a reference to it
// would dangle once the coroutine suspends at the first co_await. The copy and the launcher both
// live in the coroutine frame until the launch is finished.
QCoro::Task<void> wizardOpenLink(QString url) {
  const UrlLauncher launcher;
  const bool can = co_await launcher.canLaunch(url);
  // A link the platform can't open ends here quietly; the driver sees no message and stays on the
  // step.
  if (!can) co_return;
  (void)co_await launcher.launch(url, UrlLauncher::Mode::ExternalApplication);
}

// A picker sheet: a header, the rows (scrolling inside at most `maxShare` of the window), and
// a Cancel button unless `cancel` is false.
QWidget* wizardPickerSheet(QuillonGlyph icon, const QString& title, const QList<QWidget*>& rows,
                           double maxShare, bool cancel, bool light, const QString& cancelText,
                           const QString& name, QWidget* context) {
  // The sheet is built whole, but not shown; the caller hands it to openPicker. Everything added
  // to `column` becomes a child of the sheet, so the list and the Cancel button go away with it.
  auto* sheet = new QWidget();
  sheet->setObjectName(name);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  auto* header = ui::row(10);
  header->addWidget(new ui::Glyph(ui::GlyphStyle{icon, ui::foreground(light), 24}));
  header->addWidget(ui::wrapped(new ui::Text(title, 22, 700, ui::foreground(light))), 1);
  column->addLayout(header);
  QWidget* list = accountsheet::rowColumn(rows, 6, false);
  // A `maxShare` of 0 means no scroll area: the list goes straight into the column at its own
  // height. The unit picker uses this for its lists; the other pickers pass 0.5 or 0.6.
  if (maxShare > 0) {
    QScrollArea* scroll = accountsheet::scrollArea();
    // Set here, not through the sheet helper: the list keeps the ground the area gives it.
    scroll->setWidget(list);
    // The cap follows the height of the window holding `context`: a window 800 high with a share
    // of 0.5 gives a list of at most 400. Without a context, 900 stands in for the height, so the
    // same share gives 450. It is worked out once, when the sheet is built.
    const QWidget* window = context ? context->window() : nullptr;
    scroll->setMaximumHeight(int((window ? window->height() : 900) * maxShare));
    column->addWidget(scroll, 1);
  } else {
    column->addWidget(list);
  }
  if (cancel) {
    // The callback may hold the bare `sheet` pointer because the button is a child of that sheet
    // and can't be tapped after the sheet is gone.
    column->addWidget(accountsheet::cancelButton(
        cancelText, 48, [sheet] { wizardCloseTop(sheet); }, QStringLiteral("picker_cancel")));
  }
  return sheet;
}

}  // namespace

// The result of `show` is dropped because no picker waits for an answer: the tapped row's own
// callback stores the choice, rebuilds the wizard and closes the sheet.
void AddVehicleModal::openPicker(QWidget* sheet) { (void)QuillonBottomSheet::show(sheet, this); }

QWidget* AddVehicleModal::_buildSectionHeader(const QString& title) const {
  // Each header gets the same object name, so a step with several of them holds several widgets a
  // lookup by that name would match.
  auto* text = ui::wrapped(new ui::Text(title, 20, 700, ui::foreground(_isLightMode)));
  text->setObjectName(QStringLiteral("wizard_section_header"));
  return text;
}

// Builds a filled text field that writes straight into `*text`. The callers pass addresses of
// strings inside `_state`, so those strings must outlive the field and must not move while it
// exists. `rule` is optional; without one the field gets no validation wiring.
QWidget* AddVehicleModal::_buildModernTextField(QString* text, QuillonGlyph icon,
                                                const QString& hint, const QString& name,
                                                std::optional<int> maxLength, bool decimal,
                                                QuillonFieldRule rule) {
  const bool light = _isLightMode;
  QuillonTextFieldOptions options;
  options.hint = hint;
  // Icon strength and fill are picked from the text as it is at build time: an empty field gets
  // 0.5 and 0.03, a filled one 1.0 and 0.07. Typing stores the value but doesn't recompute these;
  // the next build does.
  options.prefixIcon = QuillonIcon{icon, 20, ui::tint(light, text->isEmpty() ? 0.5 : 1.0), {}};
  options.keyboardType = decimal ? QuillonKeyboardType::Decimal : QuillonKeyboardType::Text;
  options.maxLength = maxLength;
  options.counterText = QString();
  options.asFormField = true;
  options.fillColor = text->isEmpty() ? ui::tint(light, 0.03) : ui::tint(light, 0.07);
  options.initialValue = *text;
  options.onChanged = [text](const QString& value) { *text = value; };
  options.validator = rule;
  auto* field = new QuillonTextField(options);
  field->setText(*text);
  field->setObjectName(name);
  // A rebuild creates a new field that has no error state yet. `_editedFields` remembers by name
  // which fields the driver has typed in, so their error is shown again at once while untouched
  // fields stay quiet. This needs each ruled field to keep the same unique name from one build to
  // the next.
  if (rule) {
    // The rule speaks once the driver has typed; moving on still follows the step checks.
    if (_editedFields.contains(name)) field->validate();
    // The field is the sender, so the connection ends with it and the captured pointer can't be
    // used afterwards; `this` as context ends it with the modal too.
    connect(field, &QuillonTextField::textEdited, this, [this, field, name] {
      _editedFields.insert(name);
      field->validate();
    });
  }
  return field;
}

// Looks like a dropdown but holds no list: a tap runs `onTap`, which opens a picker sheet. An
// unset `value` shows the prompt in a lighter weight and fainter tint, and a set one shows the
// value in full strength.
QWidget* AddVehicleModal::_buildModernDropdown(QuillonGlyph icon, const QString& label,
                                               std::function<void()> onTap,
                                               const std::optional<QString>& value,
                                               const QString& name) {
  const bool light = _isLightMode;
  const bool has = value.has_value();
  auto* row = ui::row(12);
  row->setContentsMargins(16, 14, 16, 14);
  row->addWidget(new ui::Glyph(ui::GlyphStyle{icon, ui::tint(light, has ? 1.0 : 0.5), 20}));
  // The localized prompt carries a `{0}` placeholder, so each language decides where the label
  // stands. A template such as "Select {0}" with the label "Year" would give "Select Year".
  QString prompt = t().selectLabel();
  prompt.replace(QStringLiteral("{0}"), label);
  auto* text = new ui::Text(has ? *value : prompt, 16, has ? 600 : 400,
                            has ? ui::foreground(light) : ui::tint(light, 0.5));
  text->setObjectName(QStringLiteral("dropdown_text"));
  // A long value is cut with an ellipsis to keep the row on one line, with the chevron at its end.
  text->setElided(true);
  row->addWidget(text, 1);
  row->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, ui::tint(light, 0.5), 18}));
  return tapped(
      rowPanel(row, has ? ui::tint(light, 0.06) : ui::tint(light, 0.02), 16, ui::tint(light, 0.1)),
      std::move(onTap), name);
}

// The small button beside an amount that shows the current unit. It displays the string it was
// built with, so a new unit appears once the step is rebuilt, which _showUnitSelector does after a
// choice.
QWidget* AddVehicleModal::_buildUnitChip(const QString& unit, std::function<void()> onTap,
                                         const QString& name) {
  const bool light = _isLightMode;
  auto* row = ui::row(4);
  row->setContentsMargins(12, 8, 10, 8);
  auto* label = new ui::Text(unit, 14, 700, ui::foreground(light));
  label->setObjectName(QStringLiteral("unit_chip_text"));
  row->addWidget(label);
  row->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronDown, ui::foreground(light), 14}));
  return tapped(rowPanel(row, ui::tint(light, 0.08), 14), std::move(onTap), name);
}

// One row of a picker list. The selected row is filled with the theme's foreground colour, so its
// text and check mark take the foreground of the opposite theme to stay readable on it. Unselected
// rows are transparent with normal text.
QWidget* AddVehicleModal::_buildSettingsStyleOption(bool selected, std::function<void()> onTap,
                                                    const QString& label) {
  const bool light = _isLightMode;
  auto* row = ui::row(10);
  row->setContentsMargins(16, 12, 16, 12);
  auto* text = new ui::Text(label, 16, selected ? 700 : 500,
                            selected ? ui::foreground(!light) : ui::foreground(light));
  text->setObjectName(QStringLiteral("option_text"));
  row->addWidget(text, 1);
  if (selected) {
    row->addWidget(
        new ui::Glyph(ui::GlyphStyle{QuillonGlyph::CheckCircleFilled, ui::foreground(!light), 20}));
  }
  // The object name tells the chosen row from the others, so all unselected rows in a sheet share
  // the name "option". The vehicle type rows, which are built separately, follow the same naming.
  return tapped(rowPanel(row, selected ? ui::foreground(light) : QColor(Qt::transparent), 20),
                std::move(onTap),
                selected ? QStringLiteral("option_selected") : QStringLiteral("option"));
}

// Puts a number field and its unit chip on one shared panel. As with the text fields, `text`
// points into `_state` and must outlive the field. There is no validator here; the input formatter
// alone shapes what is typed.
QWidget* AddVehicleModal::amountBox(QString* text, const QString& hint, bool german, QWidget* chip,
                                    const QString& name, std::function<void()> changed) {
  const bool light = _isLightMode;
  QuillonTextFieldOptions options;
  options.hint = hint;
  options.keyboardType = QuillonKeyboardType::Decimal;
  // Cargo and payload pass true and get the formatter that is given the app settings; fuel economy
  // passes false and gets a formatter without them.
  if (german) {
    options.inputFormatters.push_back(GermanNumberFormatter(AppSettings::instance()));
  } else {
    options.inputFormatters.push_back(FuelEconomyFormatter());
  }
  // The field draws no fill of its own because the panel around the field and chip already
  // provides the ground.
  options.filled = false;
  options.initialValue = *text;
  options.onChanged = [text, changed](const QString& value) {
    *text = value;
    // Runs after the new text is stored, so a callback that reads `_state` sees the current amount
    // and not the one before the keystroke.
    if (changed) changed();
  };
  auto* field = new QuillonTextField(options);
  field->setText(*text);
  field->setObjectName(name);
  auto* row = ui::row(8);
  row->addWidget(field, 1);
  row->addWidget(chip, 0, Qt::AlignVCenter);
  return rowPanel(row, ui::tint(light, 0.04), 16, std::nullopt, {8, 6, 10, 6});
}

// Builds the step from `_state` alone, and a rebuild repeats this from the changed state. That is
// why the pickers need only write to `_state` and call rebuild() for their choice to show here.
QWidget* AddVehicleModal::buildStep1() {
  auto* column = ui::column(14);
  column->addWidget(_buildModernDropdown(
      QuillonGlyph::Car, t().vehicleMake(), [this] { _showMakeSelector(); }, _state._selectedMake,
      QStringLiteral("wizard_make")));
  // Models depend on the make, so the handler stays empty until one is chosen. Choosing a make
  // rebuilds the step, and this row then gets its handler.
  std::function<void()> model;
  if (_state._selectedMake) model = [this] { _showModelSelector(); };
  column->addWidget(_buildModernDropdown(QuillonGlyph::Car, t().vehicleModel(), std::move(model),
                                         _state._selectedModel, QStringLiteral("wizard_model")));
  column->addWidget(_buildModernTextField(
      &_state._yearController, QuillonGlyph::Calendar, t().year(), QStringLiteral("wizard_year"),
      std::nullopt, true, [this](const QString& text) {
        // The current year is read each time the rule runs, not once at build time, so the rule
        // follows the clock while the wizard stays open.
        return vehicles::yearFieldError(text, Clock::now().date().year(), t());
      }));
  // `_state` keeps the type's id, not its label. The text is looked up here at each build, so it
  // follows the language in use; with no type chosen it stays unset and the dropdown shows its
  // prompt.
  std::optional<QString> type;
  if (_state._selectedVehicleType) type = wagonLabelFromType(*_state._selectedVehicleType, t());
  column->addWidget(_buildModernDropdown(
      QuillonGlyph::Box, t().vehicleType(), [this] { _showVehicleTypeSelector(); }, type,
      QStringLiteral("wizard_type")));
  return ui::box(column);
}

QWidget* AddVehicleModal::buildStep2() {
  auto* column = ui::column(14);
  column->addWidget(_buildSectionHeader(t().licensePlate()));
  column->addWidget(_buildModernLicensePlateField());
  // The field limits the input to 17 characters, and vinFieldError judges the text within that
  // limit.
  column->addWidget(_buildModernTextField(&_state._vinController, QuillonGlyph::Document,
                                          t().vinVehicleIdentificationNumber(),
                                          QStringLiteral("wizard_vin"), 17, false,
                                          [this](const QString& text) {
                                            return vehicles::vinFieldError(text, t());
                                          }));
  // The heading is marked optional when an existing vehicle is being edited; when adding one, the
  // plain heading is shown.
  column->addWidget(_buildSectionHeader(
      editMode() ? t().fuelEconomy() + QStringLiteral(" (optional)") : t().fuelEconomy()));
  QPointer self(this);
  auto* chip = _buildUnitChip(
      _state._fuelConsumptionUnit,
      [this] {
        // The setter stores the new unit and leaves the typed amount as it is: 30 stays 30 after a
        // change of unit. The cargo and payload chips in step 3 work the same way.
        _showUnitSelector([this](QString unit) { _state._fuelConsumptionUnit = unit; },
                          vehicles::fuelUnits(), _state._fuelConsumptionUnit,
                          t().fuelEconomyUnit());
      },
      QStringLiteral("wizard_fuel_unit"));
  column->addWidget(amountBox(&_state._fuelEconomyController, t().egWeight(), false, chip,
                              QStringLiteral("wizard_fuel")));
  return ui::box(column);
}

QWidget* AddVehicleModal::buildStep3() {
  auto* column = ui::column(14);
  // Only the exact format "1.234,56" gets the hint with a decimal comma; any other setting falls
  // back to the "1,234.56" style. Both amounts in this step share the hint.
  const QString hint = AppSettings::instance().effectiveNumberFormat() == QLatin1String("1.234,56")
                           ? QStringLiteral("z.B. 1.234,56")
                           : QStringLiteral("e.g., 1,234.56");
  column->addWidget(_buildSectionHeader(t().cargoCapacity()));
  auto* cargoChip = _buildUnitChip(
      _state._cargoUnit,
      [this] {
        _showUnitSelector([this](QString unit) { _state._cargoUnit = unit; },
                          vehicles::cargoUnits(), _state._cargoUnit, t().cargoUnit());
      },
      QStringLiteral("wizard_cargo_unit"));
  // The cargo amount also refreshes the sections panel at each change, without rebuilding the
  // whole step, which would replace the field being typed in. The payload amount passes no such
  // callback.
  column->addWidget(amountBox(&_state._cargoCapacityController, hint, true, cargoChip,
                              QStringLiteral("wizard_cargo"), [this] { refreshSectionsPanel(); }));
  column->addWidget(_buildSectionHeader(t().payloadCapacity()));
  auto* payloadChip = _buildUnitChip(
      _state._payloadUnit,
      [this] {
        _showUnitSelector([this](QString unit) { _state._payloadUnit = unit; },
                          vehicles::payloadUnits(), _state._payloadUnit, t().payloadUnit());
      },
      QStringLiteral("wizard_payload_unit"));
  column->addWidget(amountBox(&_state._payloadCapacityController, hint, true, payloadChip,
                              QStringLiteral("wizard_payload")));
  column->addWidget(_buildSectionHeader(t().sectionedLoading()));
  auto* note = new ui::Text(t().divideCargAreaIntoSections(), 13, 400, ui::tint(_isLightMode, 0.6));
  note->setWordWrap(true);
  column->addWidget(note);
  // Kept in a member, unlike the step's other blocks, so it can be reached after this method
  // returns. Each build of step 3 overwrites it with the panel of the newest column.
  _sectionsPanel = _buildVehicleSectionsUI();
  column->addWidget(_sectionsPanel);
  // The vehicle type from step 1 decides which extra blocks appear. The two checks are
  // independent, so a type can bring dimensions, a temperature range, both or neither. The
  // optional is passed as it is, so the helpers also have to answer for an unset type.
  if (vehicles::requiresDimensions(_state._selectedVehicleType)) {
    column->addWidget(cargoDimensionsBlock());
  }
  if (vehicles::requiresTemperature(_state._selectedVehicleType)) {
    column->addWidget(_buildTemperatureRangeWidget());
  }
  return ui::box(column);
}

// Draws one tick row and eases it from `wasTicked` to `ticked`; equal values mean there is no
// change to show. The row keeps no state: `onToggle` has to flip the flag and rebuild, and the new
// row then plays the change.
QWidget* AddVehicleModal::checkRow(bool wasTicked, bool ticked, std::function<void()> onToggle,
                                   QWidget* text, const QString& name) {
  const bool light = _isLightMode;
  const QColor accent = ui::foreground(light);
  const QColor faint = ui::tint(light, 0.1);
  const QColor mark = ui::foreground(!light);
  auto* box = new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Check, mark, 16, faint, 24, 7});
  box->setObjectName(ticked ? QStringLiteral("check_ticked") : QStringLiteral("check_open"));
  auto* row = ui::row(12);
  row->setContentsMargins(12, 12, 12, 12);
  row->addWidget(box, 0, Qt::AlignTop);
  row->addWidget(text, 1);
  ui::Panel* panel = rowPanel(row, Qt::transparent, 14);
  // Both ends of the row's blend come from the same tint, at strengths 0.05 and 0. Qt::transparent
  // is black with zero alpha, so blending from it could bring in a dark hue on the way.
  const QColor rowTint = ui::tint(light, 0.05);
  const QColor rowClear = ui::tint(light, 0);
  // Box and row ease together; the mark fades in with the fill.
  vehicles::blendLook(panel, wasTicked, ticked, vehicles::checkBoxMotion(),
                      [box, panel, accent, faint, mark, rowTint, rowClear](double on) {
                        ui::GlyphStyle look = box->style();
                        // `on` runs between the open look at 0 and the ticked look at 1. At 0.5
                        // the tile is halfway between faint and accent, the mark has an alpha of
                        // 0.5 and the row has half its tint.
                        look.tile = lerpColor(faint, accent, on);
                        look.color = ui::withAlpha(mark, on);
                        box->setStyle(look);
                        panel->setFill(lerpColor(rowClear, rowTint, on));
                      });
  return tapped(panel, std::move(onToggle), name);
}

// Both legal links open the same page; the anchor after the `#` picks the place in it. The
// returned task is dropped because QCoro tasks start at once and run on without their handle, so
// the tap returns without waiting.
void AddVehicleModal::openLegal(const QString& anchor) {
  (void)wizardOpenLink(AppConfig::current().legalPagesUrl + QStringLiteral("/us/us_legal_app#") +
                       anchor);
}

QWidget* AddVehicleModal::buildStep4() {
  const bool light = _isLightMode;
  auto* column = ui::column(14);
  column->addWidget(_buildSectionHeader(t().vehicleRegistration()));
  // Both the captured image and the stored image's URL are passed, so the capture block can be
  // built from either. The insurance block below does the same with its own pair.
  column->addWidget(_buildDocumentCapture(
      _state._vehicleRegistrationImage, _state._vehicleRegistrationImageUrl,
      [this] { (void)_captureVehicleRegistration(); }, t().captureYourVehicleRegistration(),
      t().vehicleRegistration(), QStringLiteral("wizard_registration")));
  column->addWidget(_buildSectionHeader(t().insuranceProof()));
  column->addWidget(_buildDocumentCapture(
      _state._insuranceProofImage, _state._insuranceProofImageUrl,
      [this] { (void)_captureInsuranceProof(); }, t().captureYourInsuranceDocument(),
      t().insuranceProof(), QStringLiteral("wizard_insurance")));

  // The two links are buttons of their own: a click on one opens its page and leaves the box.
  const auto link = [this](const QString& text, const QString& anchor, const QString& name) {
    auto* label = new ui::Text(text, 14, 600, QColor(0x1E, 0x88, 0xE5));
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
    return tapped(
        label, [this, anchor] { openLegal(anchor); }, name);
  };
  // Two lines, so the sentence fits the narrow sheet.
  auto* firstLine = ui::row(0);
  firstLine->addWidget(
      new ui::Text(QStringLiteral("I accept the "), 14, 500, ui::foreground(light)));
  firstLine->addWidget(link(t().termsConditions(), QStringLiteral("movexa_terms"),
                            QStringLiteral("wizard_terms_link")));
  firstLine->addStretch(1);
  auto* secondLine = ui::row(0);
  secondLine->addWidget(new ui::Text(QStringLiteral("and "), 14, 500, ui::foreground(light)));
  secondLine->addWidget(link(t().privacyPolicy(), QStringLiteral("movexa_privacy"),
                             QStringLiteral("wizard_privacy_link")));
  secondLine->addWidget(new ui::Text(QStringLiteral("."), 14, 500, ui::foreground(light)));
  secondLine->addStretch(1);
  auto* terms = ui::column(2);
  terms->addLayout(firstLine);
  terms->addLayout(secondLine);
  // `_shownTerms` is what the last build displayed. On the first build it is unset, so both
  // arguments are equal and nothing eases. After a tap the state is true while the shown value is
  // still false, so the rebuilt row eases from open to ticked.
  column->addWidget(checkRow(
      _shownTerms.value_or(_state._termsAccepted), _state._termsAccepted,
      [this] {
        _state._termsAccepted = !_state._termsAccepted;
        rebuild();
      },
      ui::box(terms), QStringLiteral("wizard_terms")));
  auto* accurate =
      new ui::Text(t().iConfirmAllInformationIsAccurate(), 14, 500, ui::foreground(light));
  accurate->setWordWrap(true);
  column->addWidget(checkRow(
      _shownAccuracy.value_or(_state._dataAccuracyConfirmed), _state._dataAccuracyConfirmed,
      [this] {
        _state._dataAccuracyConfirmed = !_state._dataAccuracyConfirmed;
        rebuild();
      },
      accurate, QStringLiteral("wizard_accuracy")));
  // Must come after both checkRow calls have read the old values. Set earlier, old and new would
  // match and the tick would jump instead of easing. Storing them here also keeps a later rebuild
  // for another reason from replaying the change.
  _shownTerms = _state._termsAccepted;
  _shownAccuracy = _state._dataAccuracyConfirmed;
  return ui::box(column);
}

// --- Pickers ---------------------------------------------------------------------------------

void AddVehicleModal::_showMakeSelector() {
  QList<QWidget*> rows;
  // The rows are made before the sheet that will hold them, so their callbacks share this holder,
  // which is still empty now and gets the sheet in the openPicker call below. The QPointer inside
  // turns null if the sheet is deleted. The other pickers use the same scheme.
  const auto holder = std::make_shared<QPointer<QWidget>>();
  for (const vehicles::VehicleMake& make : vehicles::vehicleMakesAndModels()) {
    rows << _buildSettingsStyleOption(
        _state._selectedMake == make.name,
        [this, holder, name = make.name] {
          _state._selectedMake = name;
          // The old model belongs to the old make, so it is cleared with each choice, even when
          // the same make is tapped again.
          _state._selectedModel.reset();
          rebuild();
          wizardCloseTop(*holder);
        },
        make.name);
  }
  // The assignment inside the argument fills the holder before the sheet is shown, so it is set by
  // the time a row can be tapped.
  openPicker(*holder = wizardPickerSheet(QuillonGlyph::Car, t().vehicleMake(), rows, 0.5, true,
                                         _isLightMode, t().cancel(), QStringLiteral("picker_make"),
                                         this));
}

void AddVehicleModal::_showModelSelector() {
  // The make is dereferenced for the list and for the title below, so an unset one must stop here,
  // even though step 1 already withholds the handler in that case.
  if (!_state._selectedMake) return;
  QList<QWidget*> rows;
  const auto holder = std::make_shared<QPointer<QWidget>>();
  for (const QString& model : vehicles::modelsOf(*_state._selectedMake)) {
    rows << _buildSettingsStyleOption(
        _state._selectedModel == model,
        [this, holder, model] {
          _state._selectedModel = model;
          rebuild();
          wizardCloseTop(*holder);
        },
        model);
  }
  openPicker(*holder = wizardPickerSheet(
                 QuillonGlyph::Car, *_state._selectedMake + QStringLiteral(" Model"), rows, 0.5,
                 true, _isLightMode, t().cancel(), QStringLiteral("picker_model"), this));
}

void AddVehicleModal::_showVehicleTypeSelector() {
  const bool light = _isLightMode;
  QList<QWidget*> rows;
  const auto holder = std::make_shared<QPointer<QWidget>>();
  // These rows are built here rather than with _buildSettingsStyleOption because they also carry
  // an icon and a second text line. The icon comes as text from the catalogue and is drawn as a
  // large label.
  for (const WagonTypeRecord& record : WagonTypesCatalog::localized(&t())) {
    // Compares ids, since the names are localized and change with the language.
    const bool selected = _state._selectedVehicleType == record.id;
    auto* row = ui::row(12);
    row->setContentsMargins(16, 10, 16, 10);
    row->addWidget(new ui::Text(record.icon, 24, 400, ui::foreground(light)));
    auto* texts = ui::column(2);
    texts->addWidget(new ui::Text(record.name, 16, selected ? 700 : 600,
                                  ui::foreground(selected ? !light : light)));
    // A type without a description text of its own has its catalogue id there: no sentence
    // for a driver, so the row shows the name alone.
    if (!record.description.isEmpty() && record.description != record.id) {
      auto* description =
          new ui::Text(record.description, 13, 400, ui::tint(selected ? !light : light, 0.6));
      description->setObjectName(QStringLiteral("type_description"));
      description->setWordWrap(true);
      texts->addWidget(description);
    }
    row->addLayout(texts, 1);
    if (selected) {
      row->addWidget(new ui::Glyph(
          ui::GlyphStyle{QuillonGlyph::CheckCircleFilled, ui::foreground(!light), 20}));
    }
    // The id is copied into the callback because `record` is gone when the loop ends, while the
    // tap comes later.
    rows << tapped(
        rowPanel(row, selected ? ui::foreground(light) : QColor(Qt::transparent), 20),
        [this, holder, id = record.id] {
          _state._selectedVehicleType = id;
          rebuild();
          wizardCloseTop(*holder);
        },
        selected ? QStringLiteral("option_selected") : QStringLiteral("option"));
  }
  openPicker(*holder = wizardPickerSheet(QuillonGlyph::Car, t().vehicleType(), rows, 0.5, true,
                                         light, t().cancel(), QStringLiteral("picker_type"), this));
}

// Shared by the fuel, cargo and payload chips; `onSelected` decides which unit in `_state` is
// written. A unit that isn't in `units` leaves every row unselected.
void AddVehicleModal::_showUnitSelector(std::function<void(QString)> onSelected,
                                        const QStringList& units, const QString& current,
                                        const QString& title) {
  QList<QWidget*> rows;
  const auto holder = std::make_shared<QPointer<QWidget>>();
  for (const QString& unit : units) {
    rows << _buildSettingsStyleOption(
        unit == current,
        [this, holder, onSelected, unit] {
          // Store first, then rebuild: the chip reads its unit from `_state` while being built, so
          // the reverse order would show the old one.
          onSelected(unit);
          rebuild();
          wizardCloseTop(*holder);
        },
        unit);
  }
  openPicker(*holder = wizardPickerSheet(QuillonGlyph::Grid, title, rows, 0, true, _isLightMode,
                                         t().cancel(), QStringLiteral("picker_unit"), this));
}

void AddVehicleModal::_showEUCountrySelector() {
  QList<QWidget*> rows;
  const auto holder = std::make_shared<QPointer<QWidget>>();
  for (const auto& [code, name] : vehicles::euCountries()) {
    // Only the code is stored; the name serves the row's label, so code "DE" with name "Germany"
    // reads "DE - Germany".
    rows << _buildSettingsStyleOption(
        _state._euCountryCode == code,
        [this, holder, code = code] {
          _state._euCountryCode = code;
          rebuild();
          wizardCloseTop(*holder);
        },
        code + QStringLiteral(" - ") + name);
  }
  // The one picker built without a Cancel button, so the cancel text passed along goes unused.
  openPicker(*holder = wizardPickerSheet(QuillonGlyph::Globe, QStringLiteral("EU Country"), rows,
                                         0.6, false, _isLightMode, t().cancel(),
                                         QStringLiteral("picker_country"), this));
}

void AddVehicleModal::_showStateSelector() {
  QList<QWidget*> rows;
  const auto holder = std::make_shared<QPointer<QWidget>>();
  // The codes serve as both the stored value and the row's label, so there is no separate name to
  // look up.
  for (const QString& code : vehicles::usStates()) {
    rows << _buildSettingsStyleOption(
        _state._usaState == code,
        [this, holder, code] {
          _state._usaState = code;
          rebuild();
          wizardCloseTop(*holder);
        },
        code);
  }
  openPicker(*holder = wizardPickerSheet(QuillonGlyph::Pin, QStringLiteral("USA State"), rows, 0.6,
                                         true, _isLightMode, t().cancel(),
                                         QStringLiteral("picker_state"), this));
}

}  // namespace tellumo::app
