// Adding a product: only a fully verified seller gets the editor; others learn what is missing
// and are led to the Account page.
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/main_navigation/business_shell_navigation.h"
#include "modules/business/pages/products_page/multi_step_product_modal.h"
#include "modules/business/pages/products_page/product_ui.h"
#include "modules/business/pages/products_page/products_page.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// Lays out one numbered step. The title and detail are wrapping paragraphs, while the number stays
// a single line beside them.
QWidget* gateRequirementStep(const QString& label, const QString& title, const QString& detail) {
  auto* texts = new QWidget();
  QBoxLayout* lines = product_ui::column(texts, 2);
  lines->addWidget(product_ui::paragraph(title, 14, 600, 1.0));
  lines->addWidget(product_ui::paragraph(detail, 13, 400, 0.6));
  QWidget* number = product_ui::text(label, 14, 700, 0.6);
  // A fixed width makes the texts of all steps start at the same x, however wide their numbers
  // are.
  number->setFixedWidth(20);
  auto* row = product_ui::row({number, texts}, 6, 1);
  // Keeps the number level with the title when the texts wrap and the row grows taller. The cast
  // relies on row() installing a QHBoxLayout.
  static_cast<QBoxLayout*>(row->layout())->setAlignment(number, Qt::AlignTop);
  return row;
}

// Builds the card of one requirement: icon box, title over state, and a mark at the end. `met`
// picks the icon colours and the mark, but the state text comes ready from the caller, which has
// to choose it by the same flag.
QWidget* gateRequirementItem(const QString& title, const QString& state, QuillonGlyph icon,
                             bool met, bool isLight, const QString& name) {
  const QColor green = QColor::fromRgba(product_ui::kGreen);
  // A met requirement is white on green in both themes. An unmet one contrasts with the card:
  // white on black in the light theme, black on white in the dark one.
  const QColor iconInk =
      met ? QColor(Qt::white) : (isLight ? QColor(Qt::white) : QColor(Qt::black));
  const QColor iconFill = met ? green : (isLight ? QColor(Qt::black) : QColor(Qt::white));
  auto* iconBox = new product_ui::Box(new product_ui::Glyph(icon, 20, 1.0, iconInk), 10,
                                      QMargins(9, 9, 9, 9), iconFill);
  auto* texts = new QWidget();
  QBoxLayout* lines = product_ui::column(texts, 3);
  lines->addWidget(product_ui::text(title, 15, 600));
  QWidget* stateText = product_ui::text(state, 13, 400, 0.55);
  // Both cards use this same name, so look the state up inside its card, whose own name is unique
  // within the sheet.
  stateText->setObjectName(QStringLiteral("requirement_state"));
  lines->addWidget(stateText);
  QWidget* mark =
      met ? new product_ui::Glyph(QuillonGlyph::CheckCircleFilled, 22, 1.0, green)
          : new product_ui::Glyph(QuillonGlyph::Clock, 20, 1.0, QColor(0x8E, 0x8E, 0x93));
  auto* card = new product_ui::Box(product_ui::row({iconBox, texts, mark}, 12, 1), 16,
                                   QMargins(14, 12, 14, 12),
                                   isLight ? QColor(Qt::white) : QColor(Qt::black));
  card->setObjectName(name);
  // Keeps the outcome readable from outside as a dynamic property, since the card has no class of
  // its own.
  card->setProperty("met", met);
  return card;
}

}  // namespace

void ProductsPage::_showAddProductModal(bool isLight) {
  QuillonHaptics::lightImpact();
  // Has to come before the verification check: until the first profile request ends, `_userData`
  // is empty and would be judged as if the seller had no profile.
  if (_isLoadingUserData) {
    TopNotification::info(this, AppLocalizations::ofOrEnglish(this).loadingVerificationStatus());
    return;
  }
  // After a failed profile request `_userData` is an empty object, so the check then runs on a
  // profile without any fields.
  if (!BusinessAccountPage::isFullyVerified(_userData.value_or(Json()))) {
    _showVerificationRequiredModal(isLight);
    return;
  }
  // No product id, variants or status are set here; _showEditProductModal() fills those in from an
  // existing record.
  MultiStepProductModal::Inputs inputs;
  inputs.isLight = isLight;
  inputs.onSaved = afterSave();
  openProductEditor(new MultiStepProductModal(std::move(inputs)));
}

// Builds the sheet from the profile as it is now. The score and both flags are worked out once, so
// an open sheet does not change when the profile does.
void ProductsPage::_showVerificationRequiredModal(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Holds `l10n` by reference, so it may only be used within this call; the button's handler below
  // does not capture it.
  const auto tr = [&l10n](const char* text) { return l10n.tr(QString::fromUtf8(text)); };
  const Json profile = _userData.value_or(Json());
  const int score = BusinessAccountPage::calculateVerificationScore(profile);
  const bool profileDone = BusinessAccountPage::hasCompleteBusinessProfile(profile);
  const bool paymentDone = BusinessAccountPage::hasConnectedPaymentSetup(profile);

  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("verification_sheet"));
  const QWidget* window = this->window();
  const int windowHeight = window ? window->height() : 800;
  // Nine tenths of the window, cut to whole pixels: a height of 800 gives 720. Because the height
  // is fixed, the body has to scroll when its content is taller.
  sheet->setFixedHeight(int(windowHeight * 0.9));
  QBoxLayout* outer = product_ui::column(sheet, 12, QMargins(8, 0, 8, 12));
  outer->addWidget(new DragHandle());
  outer->addWidget(product_ui::row({new product_ui::Glyph(QuillonGlyph::ShieldCheck, 24),
                                    product_ui::text(l10n.businessVerificationCenter(), 22, 700)},
                                   10, 1));
  auto* body = new QWidget();
  QBoxLayout* column = product_ui::column(body, 16, QMargins(0, 4, 0, 12));

  auto* info = new QWidget();
  QBoxLayout* infoLines = product_ui::column(info, 10);
  infoLines->addWidget(product_ui::paragraph(tr("What is Business Verification?"), 15, 700, 1.0));
  infoLines->addWidget(product_ui::paragraph(
      tr("Verification confirms your business on Tellumo. Fully verified accounts receive a "
         "Verified badge, more trust from customers, and access to all features including product "
         "creation."),
      14, 400, 0.8));
  infoLines->addWidget(product_ui::paragraph(tr("What is required:"), 14, 600, 1.0));
  infoLines->addWidget(
      gateRequirementStep(QStringLiteral("1."), tr("Complete Business Profile"),
                          tr("Business name, email, phone and address must be filled in.")));
  infoLines->addWidget(
      gateRequirementStep(QStringLiteral("2."), tr("Bank Account / Payment Method"),
                          tr("Connect a bank account or payment method in Payment Settings.")));
  column->addWidget(new product_ui::Box(info, 16, QMargins(16, 16, 16, 16), std::nullopt, 0.05));

  // Only %1 and %2 are placeholders; the percent sign after %1 is printed, so a score of 50 starts
  // the line with "50%".
  QWidget* scoreLine =
      product_ui::text(QStringLiteral("%1% %2").arg(score).arg(l10n.verified()), 14, 600, 0.6);
  scoreLine->setObjectName(QStringLiteral("verification_score"));
  column->addWidget(scoreLine);
  // This card and the next show the two flags computed above, and each flag also selects the state
  // text, so mark and wording agree.
  column->addWidget(gateRequirementItem(
      tr("Business Profile"),
      profileDone ? l10n.verified() : tr("Fill in name, email, phone & address"),
      QuillonGlyph::Person, profileDone, isLight, QStringLiteral("requirement_profile")));
  column->addWidget(gateRequirementItem(
      l10n.bankAccount(), paymentDone ? tr("Connected") : tr("Connect via Payment Settings"),
      QuillonGlyph::CreditCard, paymentDone, isLight, QStringLiteral("requirement_payment")));
  const QColor orange = QColor::fromRgba(product_ui::kOrange);
  // The same orange is used twice: in full for the text, and at 0.12 opacity as the explicit fill
  // behind it.
  column->addWidget(new product_ui::Box(
      product_ui::paragraph(tr("Complete the requirements above to unlock product creation."), 14,
                            500, 1.0, Qt::AlignLeft, orange),
      14, QMargins(14, 12, 14, 12), QuillonTheme::withAlpha(orange, 0.12)));
  // The button's handler runs later, when the sheet or the page may already be gone, so it holds
  // both through guarded pointers instead of plain ones.
  QPointer<QWidget> guard(sheet);
  QPointer self(this);
  auto* go = new QuillonButton(QuillonButtonOptions{
      .label = l10n.goToBusinessAccount(),
      .onPressed =
          [guard, self] {
            QuillonHaptics::lightImpact();
            // Found before the sheet closes: the panel tab still sits in the shell then.
            BusinessShellNavigation* shell =
                BusinessShellNavigation::of(guard ? guard.data() : self.data());
            // Second attempt from the page, for when the search that started at the sheet found no
            // shell.
            if (!shell && self) shell = BusinessShellNavigation::of(self);
            if (guard) {
              if (auto* scope = QuillonBottomSheetScope::of(guard)) scope->closeSheet();
            }
            // Comes last and uses only the shell found beforehand, so it needs neither the sheet
            // nor the page to be still alive.
            if (shell) shell->_onBottomNavTapped(4);
          },
      .backgroundColor = QColor::fromRgba(product_ui::kBlue),
      .foregroundColor = QColor(Qt::white)});
  go->setObjectName(QStringLiteral("go_to_business_account"));
  column->addWidget(go);
  // Takes up the spare height, so that short content stays at the top instead of being spread over
  // the sheet.
  column->addStretch(1);

  auto* scroll = new QScrollArea();
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  // Must stay after setWidget(), which switches the background fill on for `body`; the sheet's own
  // background would otherwise be covered.
  body->setAutoFillBackground(false);
  // Only the scroll area stretches, so the handle and the title above it stay in place while the
  // body moves.
  outer->addWidget(scroll, 1);
  (void)QuillonBottomSheet::show(sheet, this);
}

}  // namespace tellumo::app
