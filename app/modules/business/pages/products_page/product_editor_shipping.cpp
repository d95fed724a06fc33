// Step 5: the first variant's shipping terms and pickup place.
#include <QScrollArea>
#include <cmath>

#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/product_editor_rules.h"
#include "modules/business/pages/products_page/product_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_value_slider.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The sheet lists the codes in this order, and each code is both the stored value and the text
// shown, so none of them is translated. "EXW" is also the fallback in _buildStep5Content and
// _showIncotermSheet, so it has to stay in the list.
const char* const kShippingIncoterms[] = {"EXW", "FCA", "CPT", "CIP", "DAP", "DPU",
                                          "DDP", "FAS", "FOB", "CFR", "CIF"};

// Used only when the first variant has no usable shipping object. An object with even one key is
// kept, and _buildStep5Content then fills in just the two temperatures and the tracking flag. The
// temperatures are in the unit named beside them, so 2.0 and 25.0 go with "celsius".
Json shippingDefaults() {
  return Json{{"incoterm", "EXW"},
              {"deliveryTime", ""},
              {"delivery_instructions", ""},
              {"temperature_unit", "celsius"},
              {"temperature_min", 2.0},
              {"temperature_max", 25.0},
              {"tracking_available", true},
              {"wagonType", "grain"},
              {"cleaning_certificate", false},
              {"special_handling", ""},
              {"temperature_requirements", ""},
              {"packaging_type", ""}};
}

// Rounds for display only, halves away from zero: 2.5 reads "3°" and -0.4 reads "0°". The stored
// value keeps its fraction.
QString shippingDegrees(double value) { return QStringLiteral("%1°").arg(std::lround(value)); }

}  // namespace

// Called from the incoterm sheet. The rebuild is what changes the text in the incoterm box, which
// is read from the record only while the step is built.
void MultiStepProductModal::chooseIncoterm(const QString& code) {
  firstShipping()["incoterm"] = code.toStdString();
  rebuild();
}

// The rule gets the whole shipping object because the unit and both temperatures live in it. The
// chip text, slider range and degree texts all depend on the unit at build time, hence the
// rebuild.
void MultiStepProductModal::chooseTemperatureUnit(const QString& unit) {
  product_editor::switchTemperatureUnit(firstShipping(), unit);
  rebuild();
}

// Both sliders end up here. The rule functions receive the whole shipping object, not just the one
// bound, and the degree text beside a slider is fixed when it is built, so each move needs a
// rebuild to show the new number.
void MultiStepProductModal::moveTemperature(bool isMin, double value) {
  Json& shipping = firstShipping();
  if (isMin) {
    product_editor::moveTemperatureMin(shipping, value);
  } else {
    product_editor::moveTemperatureMax(shipping, value);
  }
  rebuild();
}

// Repairs the first variant's shipping data in place, then builds the widgets from it. At least
// one variant must exist, because front() on an empty container is undefined. Later edits go back
// into the record through the callbacks set up here.
QWidget* MultiStepProductModal::_buildStep5Content() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  Json& first = _variants.front();
  // A missing, null, non-object or empty value is replaced as a whole. The contains() test comes
  // first because [] on a missing key would insert a null.
  if (!first.contains("shipping") || !first["shipping"].is_object() || first["shipping"].empty()) {
    first["shipping"] = shippingDefaults();
  }
  // Bound after the replacement above. It refers to the stored record, so the repairs below change
  // the variant itself and not just what is shown.
  Json& shipping = first["shipping"];
  // These three checks complete a partly filled object without touching values that are there: a
  // minimum of 5 with a null maximum becomes 5 and 25. A stored false for tracking also stays,
  // since only absence or null counts as unset.
  if (!shipping.contains("temperature_min") || shipping["temperature_min"].is_null()) {
    shipping["temperature_min"] = 2.0;
  }
  if (!shipping.contains("temperature_max") || shipping["temperature_max"].is_null()) {
    shipping["temperature_max"] = 25.0;
  }
  if (!shipping.contains("tracking_available") || shipping["tracking_available"].is_null()) {
    shipping["tracking_available"] = true;
  }

  auto* body = new QWidget();
  QBoxLayout* column = product_ui::column(body, 14);
  column->addWidget(product_ui::heading(QuillonGlyph::Lorry, l10n.shippingInformation(),
                                        l10n.configureDeliveryOptions()));

  // Incoterm.
  QString incoterm = product_editor::textOf(shipping, "incoterm");
  // The fallback is for display and is not written back; the record gets a code only when one is
  // chosen in the sheet.
  if (incoterm.isEmpty()) incoterm = QStringLiteral("EXW");
  column->addWidget(product_ui::text(l10n.tr(QStringLiteral("Incoterm")), 14, 600, 0.7));
  QWidget* incotermText = product_ui::text(incoterm, 15, 600);
  incotermText->setObjectName(QStringLiteral("incoterm_value"));
  column->addWidget(product_ui::tappable(
      new product_ui::Box(
          product_ui::row({incotermText, new product_ui::Glyph(QuillonGlyph::ChevronDown, 20, 0.6)},
                          8, 0),
          14, QMargins(16, 14, 16, 14), std::nullopt, 0.05),
      [this] { _showIncotermSheet(); }, QStringLiteral("incoterm_box")));

  // Delivery time.
  QPointer self(this);
  auto* help = new product_ui::Glyph(QuillonGlyph::Question, 18, 0.5);
  QWidget* helpTap = product_ui::tappable(
      help,
      [self] {
        // QPointer turns null once the modal is destroyed, so a tap arriving after that does
        // nothing.
        if (self) {
          TopNotification::info(
              self, QStringLiteral("Delivery time: Enter estimated delivery time in days"));
        }
      },
      QStringLiteral("delivery_time_help"));
  column->addWidget(product_ui::row(
      {product_ui::text(l10n.deliveryTime(), 14, 600, 0.7), helpTap, new QWidget()}, 6, 2));
  // Makes one change handler per key. It calls firstShipping() on every edit instead of capturing
  // the `shipping` reference, which would dangle if the records moved. The key is kept as a bare
  // pointer, so pass string literals only.
  const auto writeShipping = [this](const char* key) {
    return [this, key](const QString& text) { firstShipping()[key] = text.toStdString(); };
  };
  QuillonTextFieldOptions timeOptions;
  timeOptions.hint = l10n.egTwoToThree();
  timeOptions.keyboardType = QuillonKeyboardType::Number;
  timeOptions.initialValue = product_editor::textOf(shipping, "deliveryTime");
  if (_validationErrors.contains(QStringLiteral("deliveryTime"))) {
    timeOptions.fillColor = QColor(0xFF, 0xE5, 0xE5);
  }
  // The text is stored before any rebuild because the new field takes its initial text from the
  // record. After a failed validation the first edit removes the error and rebuilds; the following
  // edits find nothing to remove and leave the field in place.
  timeOptions.onChanged = [this](const QString& text) {
    firstShipping()["deliveryTime"] = text.toStdString();
    // The error mark is the only thing that needs a rebuild here.
    if (_validationErrors.remove(QStringLiteral("deliveryTime"))) rebuild();
  };
  auto* time = new QuillonTextField(std::move(timeOptions));
  time->setObjectName(QStringLiteral("delivery_time_field"));
  column->addWidget(
      product_ui::row({time, new product_ui::Box(product_ui::text(l10n.days(), 14, 600), 12,
                                                 QMargins(14, 13, 14, 13), std::nullopt, 0.05)},
                      10, 0));
  auto* notes = new QuillonTextField(QuillonTextFieldOptions{
      .hint = l10n.specialDeliveryNotes(),
      .maxLines = 3,
      .onChanged = writeShipping("delivery_instructions"),
      .initialValue = product_editor::textOf(shipping, "delivery_instructions")});
  notes->setObjectName(QStringLiteral("delivery_notes_field"));
  column->addWidget(notes);

  // Temperature.
  QString unit = product_editor::textOf(shipping, "temperature_unit");
  if (unit.isEmpty()) unit = QStringLiteral("celsius");
  // Any unit other than "celsius" is labelled °F, while temperatureRange still gets the stored
  // text.
  const bool celsius = unit == QLatin1String("celsius");
  const product_editor::TemperatureRange range = product_editor::temperatureRange(unit);
  QWidget* chipText =
      product_ui::text(celsius ? QStringLiteral("°C") : QStringLiteral("°F"), 14, 700);
  chipText->setObjectName(QStringLiteral("temperature_unit_chip"));
  QWidget* chip = product_ui::tappable(
      new product_ui::Box(
          product_ui::row({chipText, new product_ui::Glyph(QuillonGlyph::ChevronDown, 16, 0.6)}, 4),
          12, QMargins(10, 6, 10, 6), std::nullopt, 0.06),
      [this] { _showTemperatureUnitBottomSheet(); }, QStringLiteral("temperature_unit_box"));
  column->addWidget(product_ui::row(
      {product_ui::text(l10n.temperatureRequirements(), 14, 600, 0.7), chip}, 8, 0));
  auto* sliders = new QWidget();
  QBoxLayout* sliderRows = product_ui::column(sliders, 10);
  // One pass per bound, minimum first. The flag selects the key, fallback, colour, label and
  // object names, so a change to the row applies to both sliders.
  for (const bool isMin : {true, false}) {
    const double stored = product_editor::realOf(
        shipping, isMin ? "temperature_min" : "temperature_max", isMin ? 2.0 : 25.0);
    // Keeps the slider position inside its range without altering the record. If the range were 0
    // to 40, a stored 55 would be drawn and labelled as 40 and stay 55 in the record until the
    // slider is moved.
    const double shown = std::clamp(stored, range.min, range.max);
    auto* slider = new QuillonValueSlider(QuillonValueSliderOptions{
        .value = shown,
        .min = range.min,
        .max = range.max,
        .divisions = range.divisions,
        .onChanged =
            [self, isMin](double value) {
              // Captures the flag by value, as the loop variable is gone by the time the slider
              // moves.
              if (self) self->moveTemperature(isMin, value);
            },
        .activeColor = QColor::fromRgba(isMin ? product_ui::kBlue : product_ui::kOrange),
        .labelBuilder = [](double value) { return shippingDegrees(value); }});
    slider->setObjectName(isMin ? QStringLiteral("temperature_min_slider")
                                : QStringLiteral("temperature_max_slider"));
    QWidget* value = product_ui::text(shippingDegrees(shown), 14, 700);
    value->setObjectName(isMin ? QStringLiteral("temperature_min_value")
                               : QStringLiteral("temperature_max_value"));
    QWidget* label =
        product_ui::text(isMin ? QStringLiteral("Min") : QStringLiteral("Max"), 14, 600);
    label->setFixedWidth(40);
    value->setFixedWidth(48);
    sliderRows->addWidget(product_ui::row({label, slider, value}, 10, 1));
  }
  column->addWidget(new product_ui::Box(sliders, 16, QMargins(14, 12, 14, 12), std::nullopt, 0.04));

  // Pickup location.
  column->addSpacing(20);
  column->addWidget(product_ui::heading(QuillonGlyph::Pin, l10n.pickupLocation(), QString()));
  // A copy, used only for the initial texts. Unlike shipping, a missing location is not added to
  // the record just by opening this step.
  const Json location = first.value("location", Json::object());
  // The first edit in either field creates the location object if it is missing or is not an
  // object. Typing "B" as the city then gives {"city": "B"}, and the address joins the same object
  // later.
  const auto writeLocation = [this](const char* key) {
    return [this, key](const QString& text) {
      Json& variant = _variants.front();
      if (!variant.contains("location") || !variant["location"].is_object()) {
        variant["location"] = Json::object();
      }
      variant["location"][key] = text.toStdString();
    };
  };
  auto* city = new QuillonTextField(
      QuillonTextFieldOptions{.hint = l10n.tr(QStringLiteral("City or town")),
                              .onChanged = writeLocation("city"),
                              .initialValue = product_editor::textOf(location, "city")});
  city->setObjectName(QStringLiteral("city_field"));
  auto* address = new QuillonTextField(
      QuillonTextFieldOptions{.hint = l10n.tr(QStringLiteral("Street address")),
                              .onChanged = writeLocation("address"),
                              .initialValue = product_editor::textOf(location, "address")});
  address->setObjectName(QStringLiteral("address_field"));
  column->addWidget(city);
  column->addWidget(address);
  return stepScroll(body, QMargins(24, 24, 24, 350));
}

// The current code is read with the same "EXW" fallback as the step, so the sheet opens with the
// code that the box shows.
void MultiStepProductModal::_showIncotermSheet() {
  std::vector<product_ui::Option> options;
  for (const char* code : kShippingIncoterms) {
    options.push_back({QString::fromLatin1(code), QString::fromLatin1(code), {}});
  }
  QString current = product_editor::textOf(firstShipping(), "incoterm");
  if (current.isEmpty()) current = QStringLiteral("EXW");
  QPointer self(this);
  QWidget* sheet = product_ui::optionSheet(
      QuillonGlyph::Document, AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("Incoterm")),
      options, current,
      [self](const QString& code) {
        // The sheet's callback may run after the modal is gone, so the pointer is tested first.
        if (self) self->chooseIncoterm(code);
      },
      QStringLiteral("incoterm_sheet"), _isLight);
  (void)QuillonBottomSheet::show(sheet, this);
}

// Opens the unit choice with the stored unit selected, or Celsius when none is stored, as the chip
// does.
void MultiStepProductModal::_showTemperatureUnitBottomSheet() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  QString current = product_editor::textOf(firstShipping(), "temperature_unit");
  if (current.isEmpty()) current = QStringLiteral("celsius");
  // The first text of each option is the value passed on to chooseTemperatureUnit; the other two
  // are localized labels. "celsius" must match the comparison in _buildStep5Content.
  const std::vector<product_ui::Option> options = {
      {QStringLiteral("celsius"), l10n.celsius(), l10n.metricSystem()},
      {QStringLiteral("fahrenheit"), l10n.fahrenheit(), l10n.imperialSystem()}};
  QPointer self(this);
  QWidget* sheet = product_ui::optionSheet(
      QuillonGlyph::Cloud, l10n.selectTemperatureUnit(), options, current,
      [self](const QString& unit) {
        if (self) self->chooseTemperatureUnit(unit);
      },
      QStringLiteral("temperature_unit_sheet"), _isLight);
  (void)QuillonBottomSheet::show(sheet, this);
}

}  // namespace tellumo::app
