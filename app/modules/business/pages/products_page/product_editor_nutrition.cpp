// Step 4: nutrition values with their basis, and the further product details, per variant.
// Values are kept as plain decimal text ("12.50") and shown in the user's number format.
#include <QScrollArea>

#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/product_editor_rules.h"
#include "modules/business/pages/products_page/product_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings_number_format.h"
#include "shared/services/console_log.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_text_field.h"
#include "utils/number_formatters.h"

namespace tellumo::app {

namespace {

// Returns the named sub-object for writing. A missing key or a value of another type, such as a
// text, is first replaced by an empty object, because assigning by key into a text throws. The
// reference points into the variant, so writes through it land in the stored record.
Json& nutritionObject(Json& variant, const char* key) {
  if (!variant.contains(key) || !variant[key].is_object()) variant[key] = Json::object();
  return variant[key];
}

// A stored value in the user's number format; a text that reads as no number as it stands.
QString nutritionShown(const Json& nutrition, const char* key) {
  const QString stored = product_editor::textOf(nutrition, key);
  // Blank text gives an empty field, so the unit hint shows instead of a number.
  if (stored.trimmed().isEmpty()) return {};
  const std::optional<double> value = product_editor::readAmount(stored);
  return value ? formatNumberUS(2, *value) : stored;
}

}  // namespace

// Changes only the basis and leaves the values in place: after a switch to none and back they are
// shown again. The sheet that calls this can stay open for long, so the index is checked once
// more.
void MultiStepProductModal::chooseServingSize(int index, const QString& basis) {
  if (index < 0 || index >= int(_variants.size())) return;
  nutritionObject(_variants[std::size_t(index)], "nutrition")["servingSize"] = basis.toStdString();
  rebuild();
}

void MultiStepProductModal::setOrganic(int index, bool on) {
  if (index < 0 || index >= int(_variants.size())) return;
  nutritionObject(_variants[std::size_t(index)], "additionalDetails")["organic"] = on;
  rebuild();
}

QWidget* MultiStepProductModal::_buildStep4Content() {
  auto* body = new QWidget();
  QBoxLayout* column = product_ui::column(body, 20);
  for (int i = 0; i < int(_variants.size()); ++i) {
    column->addWidget(_buildVariantNutritionAndDetails(i));
  }
  return stepScroll(body, QMargins(24, 16, 24, 350));
}

// First fills in missing keys, then builds the nutrition card and the details card from the
// record. The index must be valid, as only the setters and handlers check it. Text fields write to
// the record directly; the basis and the organic switch go through chooseServingSize() and
// setOrganic(), which rebuild.
QWidget* MultiStepProductModal::_buildVariantNutritionAndDetails(int index) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  Json& v = _variants[std::size_t(index)];
  Json& nutrition = nutritionObject(v, "nutrition");
  for (const char* key : product_editor::kNutritionKeys) {
    // Only a missing key is filled; a stored value, even null, stays as it is.
    if (!nutrition.contains(key)) nutrition[key] = "";
  }
  // A null counts as missing here, so the basis read below comes from a stored choice or is
  // per100g. A stored none is kept.
  if (!nutrition.contains("servingSize") || nutrition["servingSize"].is_null()) {
    nutrition["servingSize"] = "per100g";
  }
  Json& details = nutritionObject(v, "additionalDetails");
  // fillAmount and fillUnit get a default too, though this step has no field for them; fillAmount
  // goes into the log line below.
  for (const char* key : {"origin", "bioControlNr", "features", "ingredients", "allergens",
                          "fillAmount", "fillUnit", "terpenes"}) {
    if (!details.contains(key)) details[key] = "";
  }
  if (!details.contains("organic") || details["organic"].is_null()) details["organic"] = false;

  auto* block = new QWidget();
  block->setObjectName(QStringLiteral("nutrition_block"));
  QBoxLayout* column = product_ui::column(block, 14);
  column->addWidget(product_ui::heading(QuillonGlyph::LeafCycle, l10n.nutritionAndDetails(),
                                        l10n.additionalProductInfo()));
  // With a single variant the name would tell nothing apart, so it shows from two on.
  if (_variants.size() > 1) {
    const QString title = product_editor::textOf(v, "title");
    column->addWidget(new product_ui::Box(
        product_ui::text(title.isEmpty()
                             ? QStringLiteral("%1 %2").arg(l10n.variantLabel()).arg(index + 1)
                             : title,
                         16, 600),
        14, QMargins(14, 10, 14, 10), std::nullopt, 0.05));
  }

  // Nutrition card.
  const QString basis = product_editor::textOf(nutrition, "servingSize");
  // Any text other than none and per100g is shown as per serving, so perServing itself falls into
  // the last branch, as would an unknown value.
  const QString basisName = basis == QLatin1String("none")      ? l10n.noneLabel()
                            : basis == QLatin1String("per100g") ? l10n.per100g()
                                                                : l10n.perServing();
  // The three texts go into one arg() call, which replaces all markers in one pass; chained calls
  // would also replace a marker found inside a stored value.
  consoleLine(QStringLiteral("🔑 Building nutrition section with key: nutrition_section_%1_%2_%3")
                  .arg(product_editor::textOf(nutrition, "energy_kj"),
                       product_editor::textOf(nutrition, "fat"),
                       product_editor::textOf(details, "fillAmount")));
  auto* card = new QWidget();
  QBoxLayout* cardLines = product_ui::column(card, 12);
  QWidget* chipText = product_ui::text(basisName, 13, 600);
  chipText->setObjectName(QStringLiteral("serving_size_chip"));
  QWidget* chip = product_ui::tappable(
      new product_ui::Box(
          product_ui::row({chipText, new product_ui::Glyph(QuillonGlyph::ChevronDown, 14, 0.6)}, 4),
          12, QMargins(10, 6, 10, 6), std::nullopt, 0.06),
      [this, index] { _showServingSizeBottomSheet(index); }, QStringLiteral("serving_size_box"));
  cardLines->addWidget(
      product_ui::row({new product_ui::Glyph(QuillonGlyph::LeafCycle, 20),
                       product_ui::text(l10n.nutritionInformation(), 16, 600), chip},
                      10, 1));
  if (basis == QLatin1String("none")) {
    cardLines->addWidget(
        product_ui::row({new product_ui::Glyph(QuillonGlyph::Info, 18, 0.6),
                         product_ui::paragraph(l10n.nutritionInfoDisabled(), 13, 400, 0.6)},
                        8, 1));
  } else {
    struct NutritionField {
      const char* key;
      const char* unit;
    };
    // Four rows of two fields. key is both the name in the record and the end of the widget's
    // object name, as in nutrition_fat.
    const NutritionField fields[4][2] = {{{"energy_kj", "kJ"}, {"energy_kcal", "kcal"}},
                                         {{"fat", "g"}, {"fsat", "g"}},
                                         {{"carb", "g"}, {"sugar", "g"}},
                                         {{"protein", "g"}, {"salt", "g"}}};
    for (const auto& pair : fields) {
      QWidget* line = product_ui::row({}, 12);
      for (const NutritionField& f : pair) {
        QuillonTextFieldOptions options;
        // The hint joins unit and basis, so for fat under per100g it reads g followed by the
        // per100g label. A change of basis needs a rebuild for that reason.
        options.hint = QString::fromLatin1(f.unit) + QLatin1Char(' ') + basisName;
        options.keyboardType = QuillonKeyboardType::Number;
        options.inputFormatters.push_back(CurrencyInputFormatter(2));
        options.initialValue = nutritionShown(nutrition, f.key);
        // Copied out because f refers to the local table, which is gone when the handler runs; the
        // string literal that key points to lasts for the whole run.
        const char* key = f.key;
        options.onChanged = [this, index, key](const QString& text) {
          if (index >= int(_variants.size())) return;
          // Turns the text in the user's number format back into plain decimal text, the
          // counterpart of nutritionShown(). There is no rebuild, since the field already shows
          // what was typed.
          nutritionObject(_variants[std::size_t(index)], "nutrition")[key] =
              product_editor::plainDecimal(text).toStdString();
        };
        auto* field = new QuillonTextField(std::move(options));
        field->setObjectName(QStringLiteral("nutrition_") + QString::fromLatin1(f.key));
        line->layout()->addWidget(field);
      }
      cardLines->addWidget(line);
    }
  }
  column->addWidget(new product_ui::Box(card, 20, QMargins(16, 16, 16, 16), std::nullopt, 0.04));

  // Additional details card.
  auto* more = new QWidget();
  QBoxLayout* moreLines = product_ui::column(more, 12);
  moreLines->addWidget(product_ui::row({new product_ui::Glyph(QuillonGlyph::Info, 20),
                                        product_ui::text(l10n.additionalDetails(), 16, 600)},
                                       10, 1));
  // Captures details by reference, which holds only during this build; the inner handler therefore
  // takes just this, index and key and finds the record again by index.
  const auto detailField = [this, index, &details](const char* key, const QString& hint,
                                                   int lines) {
    auto* field = new QuillonTextField(QuillonTextFieldOptions{
        .hint = hint,
        .maxLines = lines,
        .onChanged =
            [this, index, key](const QString& text) {
              if (index >= int(_variants.size())) return;
              // The text received is stored unchanged, without the number conversion used for the
              // nutrition values.
              nutritionObject(_variants[std::size_t(index)], "additionalDetails")[key] =
                  text.toStdString();
            },
        .initialValue = product_editor::textOf(details, key)});
    field->setObjectName(QStringLiteral("detail_") + QString::fromLatin1(key));
    return field;
  };
  moreLines->addWidget(
      product_ui::row({detailField("origin", l10n.countryOfOrigin(), 1),
                       detailField("bioControlNr", l10n.bioCertificationNumber(), 1)},
                      12));
  moreLines->addWidget(detailField("features", l10n.productFeaturesAndCharacteristics(), 3));
  moreLines->addWidget(detailField("ingredients", l10n.listOfIngredients(), 3));
  moreLines->addWidget(detailField("allergens", l10n.listOfAllergens(), 2));
  moreLines->addWidget(
      detailField("terpenes", QStringLiteral("e.g. Myrcene, Limonene, Pinene"), 1));
  auto* organic = new QuillonSwitch(product_editor::flagOf(details, "organic"),
                                    [this, index](bool on) { setOrganic(index, on); });
  organic->setObjectName(QStringLiteral("organic_switch"));
  moreLines->addWidget(product_ui::row({new product_ui::Glyph(QuillonGlyph::LeafCycle, 20),
                                        product_ui::text(l10n.organicLabel(), 15, 600), organic},
                                       10, 1));
  column->addWidget(new product_ui::Box(more, 20, QMargins(16, 16, 16, 16), std::nullopt, 0.04));
  return block;
}

// The current basis is handed to the sheet, and the choice comes back through chooseServingSize().
void MultiStepProductModal::_showServingSizeBottomSheet(int index) {
  if (index < 0 || index >= int(_variants.size())) return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // The first text is what gets stored and must match the words compared in
  // _buildVariantNutritionAndDetails(); the other two are shown.
  const std::vector<product_ui::Option> options = {
      {QStringLiteral("none"), l10n.noneLabel(), l10n.noNutritionInformation()},
      {QStringLiteral("per100g"), l10n.per100g(), l10n.nutritionValuesPer100g()},
      {QStringLiteral("perServing"), l10n.perServing(), l10n.nutritionValuesPerServing()}};
  // value() returns a copy, kept alive by the const reference. The empty object stands in for a
  // variant without nutrition.
  const Json& nutrition = _variants[std::size_t(index)].value("nutrition", Json::object());
  QPointer self(this);
  QWidget* sheet = product_ui::optionSheet(
      QuillonGlyph::Document, l10n.nutritionInfoFormat(), options,
      product_editor::textOf(nutrition, "servingSize"),
      [self, index](const QString& basis) {
        // The sheet can outlast the modal, in which case the choice is dropped.
        if (self) self->chooseServingSize(index, basis);
      },
      QStringLiteral("serving_size_sheet"), _isLight);
  (void)QuillonBottomSheet::show(sheet, this);
}

}  // namespace tellumo::app
