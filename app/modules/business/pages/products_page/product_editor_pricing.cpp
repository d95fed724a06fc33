// Step 3: price, unit, availability, stock, daily production and minimum order per variant.
// Prices are typed in the display currency and kept in US dollars, as the list shows them.
#include <QScrollArea>

#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/product_editor_rules.h"
#include "modules/business/pages/products_page/product_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_number_format.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_text_field.h"
#include "utils/number_formatters.h"

namespace tellumo::app {

namespace {

// Currency admits decimals through CurrencyInputFormatter(2); Integer is for counts, such as stock
// and minimum order.
enum class PricingFormat { Currency, Integer };

// Makes one number field. The options are filled before the field is created because they are
// moved into it. text must already be formatted by the caller, and onChanged gets the field's
// text, so parsing and fallbacks sit in each handler.
QuillonTextField* pricingField(const QString& name, const QString& hint, const QString& text,
                               PricingFormat format, std::function<void(const QString&)> onChanged,
                               bool enabled = true) {
  QuillonTextFieldOptions options;
  options.hint = hint;
  options.keyboardType = QuillonKeyboardType::Number;
  if (format == PricingFormat::Currency) {
    options.inputFormatters.push_back(CurrencyInputFormatter(2));
  } else {
    options.inputFormatters.push_back(IntegerInputFormatter());
  }
  options.enabled = enabled;
  options.onChanged = std::move(onChanged);
  options.initialValue = text;
  auto* field = new QuillonTextField(std::move(options));
  field->setObjectName(name);
  return field;
}

// What one US dollar is worth in the display currency. Both directions of the price field work
// with this one factor: at 0.90, 10 dollars show as 9 and a typed 9 is stored as 10.
double pricingRate() { return AppSettings::instance().convertCurrency(1.0); }

// Stored values of another type (a text from the backend) read as numbers where they can.
qint64 pricingInteger(const Json& variant, const char* key, qint64 fallback) {
  // find() is used so that the const variant gains no key; a missing one gives the fallback.
  const auto it = variant.find(key);
  if (it == variant.end()) return fallback;
  if (it->is_number_integer()) return it->get<qint64>();
  // The fraction is cut off, not rounded: 12.9 gives 12.
  if (it->is_number_float()) return qint64(it->get<double>());
  bool ok = false;
  // A text such as 12 is parsed; 12.5 or words do not parse as a whole number and give the
  // fallback.
  const qint64 value = product_editor::textOf(variant, key).toLongLong(&ok);
  return ok ? value : fallback;
}

}  // namespace

// Sets stock to 0 in both directions: an always available product has no count, and after
// switching back counting starts from 0, not from the earlier number. An existing dailyProduction
// is kept.
void MultiStepProductModal::setAlwaysAvailable(int index, bool on) {
  if (index < 0 || index >= int(_variants.size())) return;
  Json& v = _variants[std::size_t(index)];
  v["alwaysAvailable"] = on;
  v["stock"] = 0;
  if (on && !v.contains("dailyProduction")) v["dailyProduction"] = 0.0;
  rebuild();
}

// Switching off clears the amount as well, so switching on again starts from 0.
void MultiStepProductModal::setDailyProductionEnabled(int index, bool on) {
  if (index < 0 || index >= int(_variants.size())) return;
  Json& v = _variants[std::size_t(index)];
  v["dailyProductionEnabled"] = on;
  if (!on) v["dailyProduction"] = 0.0;
  rebuild();
}

// Only the unit's name changes; price and quantities are not converted.
void MultiStepProductModal::chooseUnit(int index, const QString& unit) {
  if (index < 0 || index >= int(_variants.size())) return;
  _variants[std::size_t(index)]["unit"] = unit.toStdString();
  rebuild();
}

QWidget* MultiStepProductModal::_buildStep3Content() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* body = new QWidget();
  QBoxLayout* column = product_ui::column(body, 20);
  column->addWidget(product_ui::heading(QuillonGlyph::Dollar, l10n.pricingAndStock(),
                                        l10n.setPricesAndInventory()));
  for (int i = 0; i < int(_variants.size()); ++i) column->addWidget(_buildVariantPricingSection(i));
  return stepScroll(body, QMargins(24, 16, 24, 350));
}

// Fills in defaults, reads the record into locals, then builds the fields from them. The handlers
// do not rely on those locals for the record but fetch it again through at(). Switches and the
// unit sheet go through setters that rebuild; typing only stores.
QWidget* MultiStepProductModal::_buildVariantPricingSection(int index) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const AppSettings& settings = AppSettings::instance();
  Json& v = _variants[std::size_t(index)];
  // Treats null like a missing key, and leaves 0 and false alone as real values. It writes into
  // the stored variant, so opening the step completes the record.
  const auto fill = [&v](const char* key, Json value) {
    if (!v.contains(key) || v[key].is_null()) v[key] = std::move(value);
  };
  fill("price", 0.0);
  fill("stock", 0);
  fill("unit", "gram");
  fill("alwaysAvailable", false);
  fill("dailyProduction", 0.0);
  // A record without this flag gets it from its amount: 5 turns it on, 0 leaves it off.
  // dailyProduction was filled just before.
  fill("dailyProductionEnabled", product_editor::realOf(v, "dailyProduction", 0.0) > 0);
  fill("minOrder", 1);

  // Read once, so that the price shown and the price typed back are converted with the same
  // factor, even if the setting changes in between.
  const double rate = pricingRate();
  const double priceUsd = product_editor::realOf(v, "price", 0.0);
  const bool always = product_editor::flagOf(v, "alwaysAvailable");
  const bool dailyOn = product_editor::flagOf(v, "dailyProductionEnabled");
  const double daily = product_editor::realOf(v, "dailyProduction", 0.0);
  const QString unit = product_editor::textOf(v, "unit");

  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("pricing_section"));
  QBoxLayout* column = product_ui::column(section, 14);
  const QString title = product_editor::textOf(v, "title");
  column->addWidget(product_ui::text(
      title.isEmpty() ? QStringLiteral("%1 %2").arg(l10n.variantLabel()).arg(index + 1) : title, 18,
      600));

  // v is a reference meant for this build alone, so the handlers look the record up by index each
  // time and get null once that index no longer exists.
  const auto at = [this, index]() -> Json* {
    return index < int(_variants.size()) ? &_variants[std::size_t(index)] : nullptr;
  };
  QuillonTextField* price = pricingField(
      QStringLiteral("price_field"), QStringLiteral("0.00"),
      product_editor::shortestDecimal(product_editor::fromUsdRoundedToCents(priceUsd, rate)),
      PricingFormat::Currency, [at, rate](const QString& text) {
        // Text that is no amount, such as an emptied field, is stored as 0.
        if (Json* record = at()) {
          (*record)["price"] =
              product_editor::toUsd(product_editor::readAmount(text).value_or(0.0), rate);
        }
      });
  price->setProperty("label", QStringLiteral("Unit Price (%1)").arg(settings.currencySymbol()));
  QWidget* unitBox = product_ui::tappable(
      new product_ui::Box(
          product_ui::row({product_ui::text(unit, 15, 600),
                           new product_ui::Glyph(QuillonGlyph::ChevronDown, 16, 0.6)},
                          6, 0),
          14, QMargins(14, 13, 14, 13), std::nullopt, 0.05),
      [this, index] { _showUnitBottomSheet(index); }, QStringLiteral("unit_box"));
  auto* unitColumn = new QWidget();
  QBoxLayout* unitLines = product_ui::column(unitColumn, 6);
  unitLines->addWidget(product_ui::text(l10n.unitLabel(), 13, 600, 0.7));
  unitLines->addWidget(unitBox);
  // The price field has no label of its own: it lines up with the unit box under its label.
  auto* priceColumn = new QWidget();
  QBoxLayout* priceLines = product_ui::column(priceColumn, 6);
  priceLines->addStretch(1);
  priceLines->addWidget(price);
  QWidget* priceRow = product_ui::row({priceColumn, unitColumn}, 12);
  // The price takes two thirds of the width. The cast is needed because layout() returns a
  // QLayout, which has no setStretch(); it relies on row() making a QBoxLayout.
  static_cast<QBoxLayout*>(priceRow->layout())->setStretch(0, 2);
  static_cast<QBoxLayout*>(priceRow->layout())->setStretch(1, 1);
  column->addWidget(priceRow);

  // The availability card.
  auto* toggle =
      new QuillonSwitch(always, [this, index](bool on) { setAlwaysAvailable(index, on); });
  toggle->setObjectName(QStringLiteral("always_available_switch"));
  auto* toggleTexts = new QWidget();
  QBoxLayout* toggleLines = product_ui::column(toggleTexts, 2);
  toggleLines->addWidget(product_ui::text(l10n.alwaysAvailable(), 15, 600));
  toggleLines->addWidget(product_ui::text(
      always ? l10n.productAlwaysInStock() : l10n.trackStockQuantityManually(), 13, 400, 0.55));
  column->addWidget(new product_ui::Box(
      product_ui::row(
          {new product_ui::Glyph(always ? QuillonGlyph::Infinity : QuillonGlyph::Box, 22),
           toggleTexts, toggle},
          12, 1),
      16, QMargins(14, 12, 14, 12), std::nullopt, 0.04));

  column->addWidget(product_ui::text(l10n.stockQuantity(), 14, 600, 0.7));
  column->addWidget(pricingField(
      QStringLiteral("stock_field"), QStringLiteral("0"),
      always ? QStringLiteral("0") : QString::number(pricingInteger(v, "stock", 0)),
      PricingFormat::Integer,
      [at](const QString& text) {
        Json* record = at();
        if (!record) return;
        // ok becomes false for empty text, for other text that is no whole number and for a number
        // beyond the qint64 range; each stores 0. The flag is read from the record at that moment,
        // not taken from the build.
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        (*record)["stock"] = product_editor::flagOf(*record, "alwaysAvailable") || !ok ? 0 : value;
      },
      !always));

  // Daily production applies only to always available products; otherwise its stored values stay
  // but have no fields.
  if (always) {
    auto* dailySwitch = new QuillonSwitch(
        dailyOn, [this, index](bool on) { setDailyProductionEnabled(index, on); });
    dailySwitch->setObjectName(QStringLiteral("daily_production_switch"));
    column->addWidget(
        product_ui::row({new product_ui::Glyph(QuillonGlyph::Buildings, 20),
                         product_ui::text(l10n.dailyProductionCapacity(), 15, 600), dailySwitch},
                        12, 1));
    // The amount is a quantity, not money: the Currency format is used for its two decimals, and
    // no rate is applied.
    column->addWidget(pricingField(
        QStringLiteral("daily_production_field"), QStringLiteral("0.00"), formatNumberUS(2, daily),
        PricingFormat::Currency,
        [at](const QString& text) {
          Json* record = at();
          // With the switch off a change is ignored, which keeps the 0 set by
          // setDailyProductionEnabled().
          if (!record || !product_editor::flagOf(*record, "dailyProductionEnabled")) return;
          (*record)["dailyProduction"] = product_editor::readAmount(text).value_or(0.0);
        },
        dailyOn));
    column->addWidget(product_ui::text(l10n.productionCapacity(), 12, 400, 0.5));
  }

  column->addWidget(product_ui::text(l10n.minimumOrderQuantity(), 14, 600, 0.7));
  column->addWidget(pricingField(QStringLiteral("min_order_field"), QStringLiteral("1"),
                                 QString::number(pricingInteger(v, "minOrder", 1)),
                                 PricingFormat::Integer, [at](const QString& text) {
                                   Json* record = at();
                                   if (!record) return;
                                   // Text that does not parse stores 1, the same fallback that the
                                   // shown value uses.
                                   bool ok = false;
                                   const qint64 value = text.toLongLong(&ok);
                                   (*record)["minOrder"] = ok ? value : 1;
                                 }));

  // Shown only for a positive price. The figures are worked out from the record at build time, so
  // typing does not move them until the next rebuild.
  if (priceUsd > 0) {
    auto* card = new QWidget();
    card->setObjectName(QStringLiteral("calculated_values"));
    QBoxLayout* lines = product_ui::column(card, 8);
    lines->addWidget(product_ui::text(l10n.calculatedValues(), 15, 700));
    const auto valueRow = [&](const QString& label, const QString& value, const QString& name,
                              std::optional<QColor> color = std::nullopt) {
      QWidget* shown = product_ui::text(value, 14, 700, 1.0, color);
      shown->setObjectName(name);
      lines->addWidget(product_ui::row({product_ui::text(label, 14, 500, 0.6), shown}, 8, 0));
    };
    // 40 in stock at 2.50 dollars make 100 dollars. formatCurrency() is given dollars here and
    // below.
    const QString total =
        always ? QStringLiteral("∞ (Always Available)")
               : settings.formatCurrency(double(pricingInteger(v, "stock", 0)) * priceUsd);
    valueRow(l10n.totalValueLabel(), total, QStringLiteral("total_value"));
    if (always) {
      lines->addWidget(product_ui::text(l10n.alwaysAvailable(), 12, 500, 0.55));
      if (daily > 0) {
        valueRow(l10n.dailyProductionLabel(),
                 settings.formatNumber(2, daily) + QLatin1Char(' ') + unit + QStringLiteral("/day"),
                 QStringLiteral("daily_production_value"));
        // 12.5 a day at 4 dollars make 50 dollars of revenue.
        valueRow(l10n.dailyRevenueLabel(), settings.formatCurrency(priceUsd * daily),
                 QStringLiteral("daily_revenue_value"), QColor::fromRgba(product_ui::kGreen));
      }
    }
    column->addWidget(new product_ui::Box(card, 16, QMargins(14, 12, 14, 12), std::nullopt, 0.04));
  }
  return new product_ui::Box(section, 20, QMargins(16, 16, 16, 16), std::nullopt, 0.03);
}

void MultiStepProductModal::_showUnitBottomSheet(int index) {
  if (index < 0 || index >= int(_variants.size())) return;
  std::vector<product_ui::Option> options;
  // A unit's name is both the stored value and the shown text; the third part, an explanation,
  // stays empty.
  for (const QString& unit : product_editor::units()) options.push_back({unit, unit, {}});
  QPointer self(this);
  QWidget* sheet = product_ui::optionSheet(
      QuillonGlyph::Document, AppLocalizations::ofOrEnglish(this).selectUnit(), options,
      product_editor::textOf(_variants[std::size_t(index)], "unit"),
      [self, index](const QString& unit) {
        if (self) self->chooseUnit(index, unit);
      },
      QStringLiteral("unit_sheet"), _isLight);
  (void)QuillonBottomSheet::show(sheet, this);
}

}  // namespace tellumo::app
