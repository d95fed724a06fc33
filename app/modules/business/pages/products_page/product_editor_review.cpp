// Step 6: publish at once or keep as a draft; the bar's "Save Product" sends it.
#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/product_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

// Reads `_publishStatus` while building, and the tile highlight, the check mark, the "chosen"
// property and the note text below all come from that one member, so within a single build they
// agree with one another. The widgets are assembled from the inside out: content goes into a
// column, the column into a rounded box, and the boxes into `body`, which is handed to stepScroll
// at the end.
QWidget* MultiStepProductModal::_buildStep6Content() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* body = new QWidget();
  QBoxLayout* column = product_ui::column(body, 20);

  auto* head = new QWidget();
  QBoxLayout* headLines = product_ui::column(head, 12);
  headLines->addWidget(
      product_ui::row({new product_ui::Box(new product_ui::Glyph(QuillonGlyph::CheckCircle, 22), 12,
                                           QMargins(9, 9, 9, 9), std::nullopt, 0.07),
                       product_ui::text(QStringLiteral("Review & Publish"), 20, 700)},
                      12, 1));
  headLines->addWidget(product_ui::text(l10n.chooseHowToSaveProduct(), 14, 400, 0.55));
  column->addWidget(new product_ui::Box(head, 20, QMargins(16, 16, 16, 16), std::nullopt, 0.04));

  struct ReviewTile {
    const char* value;
    QuillonGlyph glyph;
    QString title;
    QString description;
    QRgb color;
  };
  // `value` is the status as it is stored and sent: a tap passes it to setPublishStatus and the
  // save puts `_publishStatus` in the request. Changing "publish" here also means changing the
  // comparison that picks the note below.
  const ReviewTile tiles[] = {
      {"publish", QuillonGlyph::Globe, l10n.publishNow(), l10n.makeProductVisibleImmediately(),
       product_ui::kGreen},
      {"draft", QuillonGlyph::Document, l10n.saveAsDraft(), l10n.saveProductButKeepHidden(),
       product_ui::kOrange},
  };
  auto* choice = new QWidget();
  QBoxLayout* choices = product_ui::column(choice, 16);
  choices->addWidget(product_ui::text(l10n.publicationStatus(), 16, 600));
  for (const ReviewTile& tile : tiles) {
    const QString value = QString::fromLatin1(tile.value);
    const bool chosen = _publishStatus == value;
    const QColor accent = QColor::fromRgba(tile.color);
    // The chosen tile passes a white glyph on a full accent fill, while the other passes no
    // colours of its own and keeps just the faint 0.08 value.
    auto* icon = new product_ui::Box(
        new product_ui::Glyph(tile.glyph, 20, 1.0,
                              chosen ? std::optional<QColor>(Qt::white) : std::nullopt),
        10, QMargins(8, 8, 8, 8), chosen ? std::optional<QColor>(accent) : std::nullopt, 0.08);
    auto* texts = new QWidget();
    QBoxLayout* lines = product_ui::column(texts, 3);
    lines->addWidget(product_ui::text(tile.title, 16, 600));
    lines->addWidget(product_ui::text(tile.description, 13, 400, 0.55));
    // The check mark exists for the chosen tile alone. For the other one the list holds a null
    // pointer, so product_ui::row has to go on accepting null entries.
    QWidget* line = product_ui::row(
        {icon, texts,
         chosen ? new product_ui::Glyph(QuillonGlyph::CheckCircleFilled, 22, 1.0, accent)
                : nullptr},
        12, 1);
    auto* box = new product_ui::Box(
        line, 16, QMargins(14, 14, 14, 14),
        chosen ? std::optional<QColor>(QuillonTheme::withAlpha(accent, 0.14)) : std::nullopt, 0.04);
    // The tap comes long after this loop pass has ended, so the lambda holds its own copy of
    // `value`; a reference would dangle. The last argument gives "status_publish" and
    // "status_draft".
    QWidget* tap = product_ui::tappable(
        box, [this, value] { setPublishStatus(value); }, QStringLiteral("status_") + value);
    tap->setProperty("chosen", chosen);
    choices->addWidget(tap);
  }
  column->addWidget(new product_ui::Box(choice, 20, QMargins(16, 16, 16, 16), std::nullopt, 0.04));

  // Everything other than "publish" gets the draft note, whereas a tile lights up on an exact
  // match. A status that is neither of the two would therefore show the draft note with no tile
  // chosen.
  const QString note = _publishStatus == QLatin1String("publish") ? l10n.productWillBePublished()
                                                                  : l10n.productSavedAsDraft();
  QWidget* noteText = product_ui::paragraph(note, 13, 400, 0.6);
  noteText->setObjectName(QStringLiteral("status_note"));
  column->addWidget(new product_ui::Box(
      product_ui::row({new product_ui::Glyph(QuillonGlyph::Info, 18, 0.6), noteText}, 10, 1), 20,
      QMargins(16, 14, 16, 14), std::nullopt, 0.04));
  return stepScroll(body, QMargins(24, 24, 24, 300));
}

}  // namespace tellumo::app
