// Step 1: the variant cards with their texts and category, adding and removing variants.
#include <QScrollArea>

#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/product_editor_rules.h"
#include "modules/business/pages/products_page/product_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"

namespace tellumo::app {

namespace {

// A text field of a variant card; its object name is the field's identity within the card.
QuillonTextField* variantsField(const QString& identity, const QString& hint, const QString& text,
                                std::function<void(const QString&)> onChanged, int maxLines = 1) {
  // The text only seeds the field. Later typing reaches the record through `onChanged` alone.
  auto* field = new QuillonTextField(QuillonTextFieldOptions{
      .hint = hint, .maxLines = maxLines, .onChanged = std::move(onChanged), .initialValue = text});
  field->setObjectName(identity);
  return field;
}

}  // namespace

// Appending leaves the indexes held by existing cards valid, but it can move the records in
// memory, so no reference into `_variants` may be kept across this call.
void MultiStepProductModal::addVariant() {
  _variants.push_back(product_editor::addedVariant());
  rebuild();
}

// The rebuild must follow at once: the cards hold indexes, and after removing variant 0 of three
// the former variant 2 sits at index 1. The index is handed to the rule unchecked.
void MultiStepProductModal::removeVariantAt(int index) {
  product_editor::removeVariant(_variants, index);
  rebuild();
}

// The index was captured when the category sheet opened. If the list has become shorter since
// then, the choice is dropped.
void MultiStepProductModal::chooseCategory(int index, const QString& name) {
  if (index < 0 || index >= int(_variants.size())) return;
  _variants[std::size_t(index)]["category"] = name.toStdString();
  rebuild();
}

// Builds one card per variant and puts a single add tile among them. It reads the records afresh
// each time, which is why adding, removing and choosing a category all end in a rebuild.
QWidget* MultiStepProductModal::_buildStep1Content() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("variants_section"));
  QBoxLayout* column = product_ui::column(section, 16);
  column->addWidget(product_ui::heading(QuillonGlyph::CubeBox, l10n.productVariants(),
                                        l10n.createDifferentVersions()));
  const int count = int(_variants.size());
  // The label depends on whether there is exactly one variant. The same text is also set as a
  // property, so it can be read from the tile without searching its children.
  const auto addTile = [&] {
    const QString label = count == 1 ? l10n.addVariant() : l10n.addAnotherVariant();
    QWidget* line = product_ui::row({new QWidget(), new product_ui::Glyph(QuillonGlyph::Plus, 20),
                                     product_ui::text(label, 15, 600), new QWidget()},
                                    8);
    auto* box = new product_ui::Box(line, 16, QMargins(16, 16, 16, 16), std::nullopt, 0.05);
    QWidget* tile = product_ui::tappable(
        box, [this] { addVariant(); }, QStringLiteral("add_variant"));
    tile->setProperty("label", label);
    return tile;
  };
  for (int i = 0; i < count; ++i) {
    column->addWidget(_buildVariantCard(i));
    // Places the tile after the second card, or after the only one: a count of 1 gives min(1, 0) =
    // 0, while counts of 2 and 5 both give 1. With no variants the loop does not run and no tile
    // appears.
    if (i == std::min(1, count - 1)) column->addWidget(addTile());
  }
  return stepScroll(section, QMargins(24, 16, 24, 350));
}

// The index is not checked here, so the caller must pass one between 0 and the variant count minus
// one.
QWidget* MultiStepProductModal::_buildVariantCard(int index) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  Json& variant = _variants[std::size_t(index)];
  auto* card = new QWidget();
  QBoxLayout* column = product_ui::column(card, 16);
  const QString name = product_editor::textOf(variant, "name");
  // An unnamed variant is numbered from 1, so index 0 gets the variant label followed by 1. The
  // heading comes from `name`, which none of this card's fields write; typing a title leaves it as
  // it is.
  const QString heading =
      name.isEmpty() ? QStringLiteral("%1 %2").arg(l10n.variantLabel()).arg(index + 1) : name;
  QWidget* title = product_ui::text(heading, 18, 600);
  title->setObjectName(QStringLiteral("variant_heading"));
  // Stays null for a single variant, so the last one has no remove button.
  QWidget* remove = nullptr;
  if (_variants.size() >= 2) {
    remove = QuillonButton::icon(
        QuillonIcon{QuillonGlyph::Trash, 22}, [this, index] { removeVariantAt(index); },
        QuillonIconButtonOptions{.isSecondary = true, .size = 38});
    remove->setObjectName(QStringLiteral("remove_variant"));
  }
  column->addWidget(product_ui::row({title, remove}, 8, 0));
  // Fields write into the record they were built for; a rebuild after a removal makes new ones.
  const auto writer = [this, index](const char* key) {
    return [this, index, key](const QString& text) {
      if (index < int(_variants.size())) _variants[std::size_t(index)][key] = text.toStdString();
    };
  };
  column->addWidget(variantsField(l10n.productTitle(), QStringLiteral("e.g. Premium OG Kush"),
                                  product_editor::textOf(variant, "title"), writer("title")));
  column->addWidget(variantsField(l10n.subtitleLabel(),
                                  QStringLiteral("e.g. Indoor Grown, High THC"),
                                  product_editor::textOf(variant, "subtitle"), writer("subtitle")));
  QString category = product_editor::textOf(variant, "category");
  // Only a missing key gets the default category; a stored empty text stays empty. The default is
  // shown but not written to the record.
  if (!variant.contains("category")) category = QString::fromUtf8(product_editor::kDefaultCategory);
  column->addWidget(product_ui::text(l10n.categoryLabel(), 16, 600));
  QWidget* box =
      product_ui::row({product_ui::text(translateProductCategory(category, this), 15, 500),
                       new product_ui::Glyph(QuillonGlyph::ChevronDown, 18, 0.6)},
                      8, 0);
  column->addWidget(product_ui::tappable(
      new product_ui::Box(box, 14, QMargins(16, 14, 16, 14), std::nullopt, 0.05),
      [this, index] { _showCategoryBottomSheet(index); }, QStringLiteral("category_box")));
  column->addWidget(variantsField(l10n.description(), l10n.detailedProductDescription(),
                                  product_editor::textOf(variant, "description"),
                                  writer("description"), 3));
  // A faint fill: the sheet's own ground is white in the light look.
  auto* framed = new product_ui::Box(card, 20, QMargins(16, 16, 16, 16), std::nullopt, 0.04);
  framed->setObjectName(QStringLiteral("variant_card"));
  return framed;
}

// Offers the categories for one variant and passes the choice to chooseCategory with the same
// index.
void MultiStepProductModal::_showCategoryBottomSheet(int index) {
  if (index < 0 || index >= int(_variants.size())) return;
  const Json& variant = _variants[std::size_t(index)];
  QString selected = QString::fromUtf8(product_editor::kDefaultCategory);
  // The same rule as on the card, so the selected row agrees with the category box.
  if (variant.contains("category")) selected = product_editor::textOf(variant, "category");
  std::vector<product_ui::Option> options;
  for (const QString& name : product_editor::categories()) {
    // The untranslated name is what gets stored and the translation is only its label, so saved
    // data does not depend on the app language.
    options.push_back({name, translateProductCategory(name, this), {}});
  }
  QPointer self(this);
  QWidget* sheet = product_ui::optionSheet(
      QuillonGlyph::Grid, AppLocalizations::ofOrEnglish(this).selectCategory(), options, selected,
      [self, index](const QString& name) {
        // Does nothing if the modal was destroyed while the sheet was open.
        if (self) self->chooseCategory(index, name);
      },
      QStringLiteral("category_sheet"), _isLight);
  (void)QuillonBottomSheet::show(sheet, this);
}

}  // namespace tellumo::app
