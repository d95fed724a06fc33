// The wallet: its load, the wallet card of the payment settings sheet with the latest
// transactions, and the empty state of the sheet's lists.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace pp = payment_parts;

// Each path that finds the page still alive raises _moneyLoadsFinished exactly once, whether the
// load worked or not, so a missing token counts as finished too. The wallet fields are written
// together at the end, after every check has passed. A failed reload therefore leaves the previous
// balance, transactions and loaded flag as they were.
QCoro::Task<void> BusinessAccountPage::_loadWalletData() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  // The page can be destroyed while the coroutine is suspended, so self is tested after each
  // co_await before a member is touched.
  if (!self) co_return;
  if (!token) {
    ++_moneyLoadsFinished;
    co_return;
  }
  ApiRequest request = StoredToken::request("GET", QStringLiteral("/api/wallet"), token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  // Counted before the reply is judged, so the early returns below need no count of their own.
  ++_moneyLoadsFinished;
  if (!reply.answered()) {
    consoleLine(QStringLiteral("❌ Error loading wallet: ") + reply.error);
    co_return;
  }
  if (reply.status != 200) co_return;
  if (!reply.isObject()) {
    consoleLine(QStringLiteral("❌ Error loading wallet: ") + reply.jsonError);
    co_return;
  }
  // Only the JSON value true passes; a text "true" or the number 1 ends the load without a log
  // line.
  if (reply.member("success") != Json(true)) co_return;
  const Json transactions = reply.member("transactions");
  // A null transactions value stands for an empty list. Any other value that is not an array fails
  // here, and one entry that is not an object fails the whole list, so the row builder can rely on
  // records.
  bool records = transactions.is_null() || transactions.is_array();
  for (const Json& entry : transactions.is_array() ? transactions : Json::array()) {
    records = records && entry.is_object();
  }
  if (!records) {
    consoleLine(QStringLiteral("❌ Error loading wallet: transactions is not a list of records"));
    co_return;
  }
  _walletBalance = payment_rules::real(reply.member("wallet"), "balance");
  // Null is stored as an empty array, so the card can test empty() and loop without looking at the
  // type again.
  _walletTransactions = transactions.is_array() ? transactions : Json::array();
  _walletLoaded = true;
}

// Builds the card from the wallet fields as they stand at the time of the call. Nothing in it
// follows later changes, so a new balance needs a new card.
QWidget* BusinessAccountPage::_buildZaveroWalletCard(bool isLight, SheetUpdate update) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("wallet_section"));
  QVBoxLayout* layout = pp::column(section, 12);
  layout->addWidget(new QuillonSectionHeader(QuillonSectionHeaderOptions{
      .title = l10n.tr(QStringLiteral("walletZaveroTitle")),
      .subtitle = l10n.tr(QStringLiteral("walletZaveroSubtitle")),
      .titleStyle = QuillonTheme::titleLarge(this)}));

  auto* card = new QWidget();
  QVBoxLayout* cardColumn = pp::column(card, 12);
  auto* top = new QHBoxLayout();
  top->setSpacing(12);
  top->addWidget(pp::iconTile(QuillonGlyph::CreditCard, pp::kGreen, 44));
  auto* figure = new QWidget();
  QVBoxLayout* figureColumn = pp::column(figure, 2);
  figureColumn->addWidget(pp::line(l10n.tr(QStringLiteral("walletBalanceLabel")), 13, 500, 0.55));
  auto* balance = pp::line(_formatCurrency(_walletBalance), 26, 800);
  balance->setObjectName(QStringLiteral("wallet_balance"));
  figureColumn->addWidget(balance);
  top->addWidget(figure, 1);
  // The button's callback runs long after this method has returned. It therefore holds copies of
  // isLight and update, and a guarded pointer that turns a press into nothing once the page is
  // gone.
  QPointer self(this);
  auto* topUp = new QuillonButton(QuillonButtonOptions{
      .label = l10n.tr(QStringLiteral("walletTopUpAction")),
      .onPressed =
          [self, isLight, update] {
            if (self) self->_showWalletTopUpSheet(isLight, update);
          },
      .backgroundColor = pp::kGreen,
      .foregroundColor = QColor(Qt::white),
      .height = 40});
  topUp->setObjectName(QStringLiteral("wallet_top_up"));
  top->addWidget(topUp);
  cardColumn->addLayout(top);

  if (!_walletTransactions.empty()) {
    cardColumn->addWidget(new QuillonDivider());
    cardColumn->addWidget(pp::line(l10n.tr(QStringLiteral("walletRecentLabel")), 13, 600, 0.6));
    int shown = 0;
    for (const Json& record : _walletTransactions) {
      // The counter is compared before it is raised, so records 0 to 3 get a row and the fifth
      // ends the loop. Records are taken in stored order without sorting, so these are the latest
      // four only if the list arrives newest first.
      if (shown++ == 4) break;
      cardColumn->addWidget(_buildWalletTxRow(record, isLight));
    }
  } else {
    auto* none = pp::line(l10n.tr(QStringLiteral("walletNoTransactionsYet")), 14, 500, 0.55);
    none->setObjectName(QStringLiteral("wallet_no_transactions"));
    none->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(none);
  }
  layout->addWidget(pp::box(card, isLight, 20, QMargins(18, 18, 18, 18)));
  return section;
}

// Lays out one transaction as icon, texts, amount and, for a record with an id, a document button.
// The sign of the amount picks the colour, while the type picks the icon and the tooltip, so the
// two are independent.
QWidget* BusinessAccountPage::_buildWalletTxRow(const Json& record, bool isLight) {
  const double amount = payment_rules::real(record, "amount");
  // Zero is not incoming: it is drawn in red and without a plus sign.
  const bool incoming = amount > 0;
  const QColor tone = incoming ? pp::kGreen : pp::kRed;
  const QString type = json::textOr(json::first(record, {"type"}));
  // A type that matches none of the three names below, or an empty one, keeps this neutral icon.
  QuillonGlyph glyph = QuillonGlyph::DollarCircle;
  if (type == QLatin1String("topup")) glyph = QuillonGlyph::ArrowDownRight;
  if (type == QLatin1String("payment")) glyph = QuillonGlyph::ArrowUpRight;
  if (type == QLatin1String("refund")) glyph = QuillonGlyph::Loop;

  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("wallet_tx_row"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 2, 0, 2);
  layout->setSpacing(10);
  layout->addWidget(pp::iconTile(glyph, tone, 32));
  auto* texts = new QWidget();
  QVBoxLayout* textColumn = pp::column(texts, 2);
  const Json* description = json::first(record, {"description"});
  // Without a description the type in capitals serves as the title, for example "TOPUP" for
  // "topup".
  auto* title = pp::line(description ? json::textOr(description) : type.toUpper(), 14, 600);
  title->setObjectName(QStringLiteral("wallet_tx_title"));
  textColumn->addWidget(title);
  const QString date =
      payment_rules::walletDateText(json::textOr(json::first(record, {"created_at"})));
  // An empty date text adds no line at all, so the title does not sit above a blank row.
  if (!date.isEmpty()) {
    auto* dateLine = pp::line(date, 12, 500, 0.5);
    dateLine->setObjectName(QStringLiteral("wallet_tx_date"));
    textColumn->addWidget(dateLine);
  }
  layout->addWidget(texts, 1);
  auto* amountText =
      pp::line((incoming ? QStringLiteral("+") : QString()) + _formatCurrency(std::abs(amount)), 15,
           700, 1.0, tone);
  amountText->setObjectName(QStringLiteral("wallet_tx_amount"));
  layout->addWidget(amountText);
  // The document is requested by id, so a record without one gets no button.
  if (const Json* id = json::first(record, {"id"})) {
    // The id is copied as text because record is only a reference and the tap comes after this
    // call has ended.
    const QString idText = json::textOr(id);
    QPointer self(this);
    auto* document = new QuillonTap(pp::icon(QuillonGlyph::Document, QColor(0x94, 0xA3, 0xB8), 20),
                                    QuillonTapOptions{.onTap = [self, idText, isLight] {
                                      if (self) self->_downloadWalletTransactionDocument(idText, isLight);
                                    }});
    document->setObjectName(QStringLiteral("wallet_tx_document"));
    // Only a top-up offers an invoice; every other type, an unknown one included, offers a
    // confirmation.
    document->setToolTip(type == QLatin1String("topup") ? QStringLiteral("Download Invoice")
                                                        : QStringLiteral("Download Confirmation"));
    layout->addWidget(document);
  }
  return row;
}

// Returns a widget without a parent, so the caller has to place it in a layout or otherwise own
// it. Both texts are shown as passed in and must already be translated.
QWidget* BusinessAccountPage::_buildEmptyState(const QString& title, const QString& subtitle,
                                               bool) {
  auto* host = new QWidget();
  host->setObjectName(QStringLiteral("empty_state"));
  QVBoxLayout* layout = pp::column(host, 6);
  // Replaces the margins of the column helper, giving the block 40 pixels of room above and below.
  layout->setContentsMargins(0, 40, 0, 40);
  layout->addWidget(pp::icon(QuillonGlyph::Box, QColor(0x94, 0xA3, 0xB8), 40), 0, Qt::AlignHCenter);
  auto* titleLine = pp::line(title, 16, 600);
  titleLine->setAlignment(Qt::AlignCenter);
  layout->addWidget(titleLine);
  auto* subtitleLine = pp::line(subtitle, 14, 500, 0.55);
  subtitleLine->setAlignment(Qt::AlignCenter);
  layout->addWidget(subtitleLine);
  return host;
}

}  // namespace tellumo::app
