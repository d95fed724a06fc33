// The Bank Account and Cards sections of the payment settings sheet: the bank card with its
// pattern or the add-bank-account tile, the saved cards as swipeable rows or the "Add a Card"
// tile, and their actions (add, replace, delete), each of which closes the sheet first.
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_method_rules.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/credit_card_widget.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace pp = payment_parts;
namespace rules = payment_method_rules;

namespace {

// The height is fixed while the width follows the layout, so the painting code works from the
// current size.
constexpr int kBankCardHeight = 180;
constexpr double kBankCardRadius = 20;

// Needs a host that already has a layout. takeAt hands over the item but not its widget, so both
// are disposed of here, the widget later through the event loop. Only widgets placed directly in
// the layout are removed, which is how the two hosts below are filled.
void clear(QWidget* host) {
  QLayout* layout = host->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
}

// Does nothing when the sheet is already gone, so the tap handlers can call it without a test of
// their own.
void closeSheet(QPointer<PaymentSettingsSheet> sheet) {
  if (!sheet) return;
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet();
}

// Faint strokes and circles over the bank card.
class CardPatternPainter final {
 public:
  // Coordinates are fractions of the size, so the pattern scales with the card: at 400 by 180 the
  // first stroke runs from (280, 0) to (360, 180). save and restore keep the pen and brush changes
  // from the caller.
  void paint(QPainter& painter, const QSizeF& size) const {
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QuillonTheme::withAlpha(Qt::white, 0.03), 1));
    QPainterPath first(QPointF(0.7 * w, 0));
    first.quadTo(QPointF(0.5 * w, 0.3 * h), QPointF(0.8 * w, 0.5 * h));
    first.quadTo(QPointF(1.1 * w, 0.7 * h), QPointF(0.9 * w, h));
    painter.drawPath(first);
    QPainterPath second(QPointF(0.9 * w, 0));
    second.quadTo(QPointF(0.7 * w, 0.4 * h), QPointF(w, 0.6 * h));
    painter.drawPath(second);
    // Circles are filled without an outline, unlike the strokes above, which have a pen and no
    // brush.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QuillonTheme::withAlpha(Qt::white, 0.02));
    // Both radii come from the width, which keeps the shape round. At 400 by 180 the centre is
    // (340, 36) and the radius 60, so the circle passes the top edge and relies on the caller's
    // clip.
    painter.drawEllipse(QPointF(0.85 * w, 0.2 * h), 0.15 * w, 0.15 * w);
    painter.drawEllipse(QPointF(0.1 * w, 0.8 * h), 0.2 * w, 0.2 * w);
    painter.restore();
  }
};

// The saved bank account as a card: gradient, pattern, kind badge, number line and bank name.
class BankCardView final : public QWidget {
 public:
  // Reads the method once to build the labels and does not keep it, so a changed account needs a
  // new view. Only the theme flag is stored, for painting.
  BankCardView(const Json& method, bool isLight, const QString& bankLabel, const QString& connected)
      : _isLight(isLight) {
    setObjectName(QStringLiteral("bank_card"));
    setFixedHeight(kBankCardHeight);
    const bool sepa = rules::isSepa(method);
    auto* column = pp::column(this, 0);
    column->setContentsMargins(22, 20, 22, 20);
    auto* top = new QHBoxLayout();
    top->addWidget(pp::icon(QuillonGlyph::Buildings, QColor(Qt::white), 26));
    top->addStretch(1);
    // The badge knows two kinds: whatever is not SEPA, wire included, is labelled ACH.
    auto* kind = pp::line(sepa ? QStringLiteral("SEPA") : QStringLiteral("ACH"), 12, 800, 0.9, QColor(Qt::white));
    kind->setObjectName(QStringLiteral("bank_card_kind"));
    top->addWidget(kind);
    column->addLayout(top);
    // This stretch and the equal one after the number share the spare height, which places the
    // number between the top and bottom rows.
    column->addStretch(1);
    auto* number = pp::line(rules::bankCardNumberLine(method), 22, 700, 1.0, QColor(Qt::white));
    number->setObjectName(QStringLiteral("bank_card_number"));
    column->addWidget(number);
    column->addStretch(1);
    auto* bottom = new QHBoxLayout();
    auto* names = new QWidget();
    QVBoxLayout* nameColumn = pp::column(names, 2);
    nameColumn->addWidget(pp::line(bankLabel, 11, 600, 0.6, QColor(Qt::white)));
    auto* name = pp::line(rules::bankCardName(method), 15, 700, 1.0, QColor(Qt::white));
    name->setObjectName(QStringLiteral("bank_card_name"));
    nameColumn->addWidget(name);
    bottom->addWidget(names, 1);
    auto* dot = new QWidget();
    dot->setFixedSize(8, 8);
    // A radius of half the 8 pixel side turns the square into a round dot.
    dot->setStyleSheet(QStringLiteral("background:#22C55E;border-radius:4px;"));
    bottom->addWidget(dot, 0, Qt::AlignBottom);
    bottom->addSpacing(6);
    bottom->addWidget(pp::line(connected, 13, 600, 0.9, QColor(Qt::white)), 0, Qt::AlignBottom);
    column->addLayout(bottom);
  }

 protected:
  // Paints the background only; the labels are child widgets and appear above it.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), kBankCardRadius, kBankCardRadius);
    QLinearGradient fill(QPointF(0, 0), QPointF(width(), height()));
    // The light theme uses an opaque dark gradient, while the dark theme lays translucent white
    // over whatever is behind. The white labels are used on both.
    if (_isLight) {
      fill.setColorAt(0, QColor(0x1E, 0x29, 0x3B));
      fill.setColorAt(1, QColor(0x0F, 0x17, 0x2A));
    } else {
      fill.setColorAt(0, QuillonTheme::withAlpha(Qt::white, 0.14));
      fill.setColorAt(1, QuillonTheme::withAlpha(Qt::white, 0.06));
    }
    painter.fillPath(outline, fill);
    // Set before the pattern, whose circles reach past the edges; without the clip they would show
    // in the corners outside the rounded outline.
    painter.setClipPath(outline);
    CardPatternPainter().paint(painter, size());
  }

 private:
  bool _isLight;
};

// Awaits the whole deletion, its confirmation included, then opens the payment settings again.
// _deletePaymentMethod returns no outcome, so the settings come back after a cancel or an error
// just as after a success, provided that the page still exists.
QCoro::Task<void> deleteFromSheet(QPointer<BusinessAccountPage> page, QString id, bool isLight,
                                  bool isCard) {
  if (!page) co_return;
  co_await page->_deletePaymentMethod(id, isLight, isCard);
  if (!page) co_return;
  (void)page->_showPaymentSettingsModal(page, isLight);
}

// Shared by the bank row and the card rows, so the two look the same. The context serves only the
// translation of the label.
QuillonSwipeSpec deleteAction(const QWidget* context, std::function<void()> onTrigger) {
  return QuillonSwipeSpec{.icon = QuillonIcon{.glyph = QuillonGlyph::Trash},
                          .label = pp::localText(context, "delete", "Delete"),
                          .onTrigger = std::move(onTrigger),
                          .backgroundColor = pp::kRed,
                          .foregroundColor = QColor(Qt::white)};
}

// The object name goes on the outer tap widget, which is the one returned. It has no parent yet,
// so the caller must add it to a layout.
QWidget* addTile(const QString& name, QuillonGlyph glyph, const QColor& colour, const QString& title,
                 const QString& subtitle, bool isLight, std::function<void()> onTap) {
  auto* tile = new QWidget();
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(pp::iconTile(glyph, colour, 40));
  auto* texts = new QWidget();
  QVBoxLayout* textColumn = pp::column(texts, 2);
  textColumn->addWidget(pp::line(title, 15, 600));
  textColumn->addWidget(pp::line(subtitle, 13, 500, 0.55));
  row->addWidget(texts, 1);
  row->addWidget(pp::icon(QuillonGlyph::ChevronRight, QColor(0x94, 0xA3, 0xB8), 18));
  auto* tap = new QuillonTap(pp::box(tile, isLight), QuillonTapOptions{.onTap = std::move(onTap), .borderRadius = 16});
  tap->setObjectName(name);
  return tap;
}

// Replaces the loading box with the bank card or the add tile once the saved methods arrive. Only
// guarded pointers are held, because the page, the host and the sheet can each disappear during
// the wait.
QCoro::Task<void> fillBankSection(QPointer<BusinessAccountPage> page, QPointer<QWidget> host,
                                  QPointer<PaymentSettingsSheet> sheet, bool isLight) {
  if (!page) co_return;
  const std::vector<Json> methods = co_await page->_loadSavedPaymentMethods();
  if (!page || !host) co_return;
  // Done after the load rather than before it, so the loading box stays visible while waiting.
  clear(host);
  // Closes the settings before the add flow opens its own sheet, then tests the page again before
  // using it. The tile and the tap on an existing bank card share this handler, so replacing an
  // account takes the same route as adding one.
  const auto add = [page, sheet, isLight] {
    closeSheet(sheet);
    if (page) page->_checkAndShowAddPaymentMethod(page, isLight);
  };
  // The first bank account found is shown; any further one in the list gets no row.
  const auto bank = std::find_if(methods.begin(), methods.end(), rules::isBankForSection);
  if (bank == methods.end()) {
    host->layout()->addWidget(addTile(QStringLiteral("add_bank_account_tile"), QuillonGlyph::Plus, pp::kOrange,
                                      pp::localText(page, "addBankAccount", "Add Bank Account"),
                                      pp::localText(page, "connectBankForPayouts", "Connect your bank to receive payouts"),
                                      isLight, add));
    co_return;
  }
  const QString id = json::textOr(json::first(*bank, {"id"}));
  auto* card = new BankCardView(*bank, isLight, pp::localText(page, "bank", "BANK"),
                                pp::localText(page, "connected", "Connected"));
  // The row's own tap gives the press feedback.
  auto* swipe = new QuillonSwipeAction(
      card, QuillonSwipeActionOptions{.trailing = deleteAction(page, [page, sheet, id, isLight] {
                                       // The settings close before the confirmation opens;
                                       // deleteFromSheet opens them again afterwards. Its task is
                                       // discarded on purpose: a QCoro task starts at once and
                                       // keeps running without its handle.
                                       closeSheet(sheet);
                                       (void)deleteFromSheet(page, id, isLight, false);
                                     }),
                                     .onTap = add});
  swipe->setObjectName(QStringLiteral("bank_card_row"));
  host->layout()->addWidget(swipe);
}

// Works like fillBankSection, but adds one row for each card and falls back to the tile only when
// there are none.
QCoro::Task<void> fillCardsList(QPointer<BusinessAccountPage> page, QPointer<QWidget> host,
                                QPointer<PaymentSettingsSheet> sheet, bool isLight) {
  if (!page) co_return;
  const std::vector<Json> methods = co_await page->_loadSavedPaymentMethods();
  if (!page || !host) co_return;
  clear(host);
  // Counts cards rather than methods, as the list also holds bank accounts: a seller with one bank
  // account and no card still gets the "Add a Card" tile.
  int cards = 0;
  for (const Json& method : methods) {
    if (!payment_rules::isCard(method)) continue;
    ++cards;
    // Serves twice: the deletion sends it to the backend, and the object names below use it to
    // tell the rows apart.
    const QString id = json::textOr(json::first(method, {"id"}));
    auto* card = new CreditCardWidget(CreditCardWidget::Data{
        .brand = json::textOr(json::first(method, {"brand"})),
        .lastFour = json::textOr(json::first(method, {"last4"})),
        .holderName = json::textOr(json::first(method, {"account_holder_name"})).trimmed()});
    card->setObjectName(QStringLiteral("card_") + id);
    card->setMaximumWidth(420);
    // No onTap is given, unlike the bank row, so a saved card offers only the swipe to delete.
    auto* swipe = new QuillonSwipeAction(
        card, QuillonSwipeActionOptions{.trailing = deleteAction(page, [page, sheet, id, isLight] {
                                          closeSheet(sheet);
                                          (void)deleteFromSheet(page, id, isLight, true);
                                        })});
    swipe->setObjectName(QStringLiteral("card_row_") + id);
    host->layout()->addWidget(swipe);
  }
  if (cards > 0) co_return;
  host->layout()->addWidget(addTile(QStringLiteral("add_a_card_tile"), QuillonGlyph::CreditCard, pp::kBlue,
                                    QStringLiteral("Add a Card"),
                                    QStringLiteral("Use debit or credit cards for shipping payments"), isLight,
                                    [page, sheet, isLight] {
                                      // Must stay in step with the "Add Card" chip in
                                      // _buildCardsSection, which opens the same sheet with the
                                      // same arguments.
                                      closeSheet(sheet);
                                      if (page) page->_showAddPaymentMethodModal(page, isLight, false);
                                    }));
}

// A placeholder that clear removes once the saved methods have loaded; the minimum height keeps
// the section from collapsing around the small indicator.
QWidget* loadingBox(bool isLight) {
  auto* box = pp::box(new TellumoLoadingIndicator(20), isLight);
  box->setMinimumHeight(72);
  return box;
}

}  // namespace

// Returns at once with a loading box in place; fillBankSection swaps in the real content later.
// The sheet must not be null, because its theme is read straight away.
QWidget* BusinessAccountPage::_buildBankAccountSection(PaymentSettingsSheet* sheet) {
  const bool isLight = sheet->isLight();
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("bank_account_section"));
  QVBoxLayout* column = pp::column(section, 12);
  column->addWidget(pp::heading(QuillonGlyph::Buildings, pp::localText(this, "bankAccount", "Bank Account"),
                                QStringLiteral("Mandatory for payouts · Only one bank account allowed")));
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("bank_account_content"));
  // Gives the content its layout before the fill starts, which clear and the later addWidget calls
  // depend on.
  pp::column(content, 0)->addWidget(loadingBox(isLight));
  column->addWidget(content);
  (void)fillBankSection(QPointer<BusinessAccountPage>(this), QPointer<QWidget>(content),
                        QPointer<PaymentSettingsSheet>(sheet), isLight);
  return section;
}

// The heading's chip is always there, so a further card can be added while others are listed; the
// tile from fillCardsList appears only for an empty list.
QWidget* BusinessAccountPage::_buildCardsSection(PaymentSettingsSheet* sheet) {
  const bool isLight = sheet->isLight();
  // The chip's handler can run long after this call returns, so it holds guarded pointers to the
  // sheet and the page instead of raw ones.
  QPointer<PaymentSettingsSheet> sheetRef(sheet);
  QPointer<BusinessAccountPage> self(this);
  auto* cards = new QWidget();
  cards->setObjectName(QStringLiteral("cards_section"));
  QVBoxLayout* column = pp::column(cards, 12);
  auto* chipBody = new QWidget();
  auto* chipRow = new QHBoxLayout(chipBody);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(4);
  chipRow->addWidget(pp::icon(QuillonGlyph::Plus, pp::kBlue, 14));
  chipRow->addWidget(pp::line(QStringLiteral("Add Card"), 13, 700, 1.0, pp::kBlue));
  auto* chip = new QuillonTap(
      pp::box(chipBody, isLight, 14, QMargins(10, 6, 12, 6)),
      QuillonTapOptions{.onTap =
                            [self, sheetRef, isLight] {
                              closeSheet(sheetRef);
                              if (self) self->_showAddPaymentMethodModal(self, isLight, false);
                            },
                        .borderRadius = 14});
  chip->setObjectName(QStringLiteral("add_card_chip"));
  column->addWidget(pp::heading(QuillonGlyph::CreditCard, QStringLiteral("Cards"),
                                QStringLiteral("For shipping payments · Unlimited cards allowed"), chip));
  auto* list = new QWidget();
  list->setObjectName(QStringLiteral("cards_list"));
  // The rows reuse this layout after the loading box is cleared, so the 12 given here is also the
  // spacing between the cards.
  pp::column(list, 12)->addWidget(loadingBox(isLight));
  column->addWidget(list);
  (void)fillCardsList(self, QPointer<QWidget>(list), sheetRef, isLight);
  return cards;
}

}  // namespace tellumo::app
