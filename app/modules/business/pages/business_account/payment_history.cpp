// The History section (earnings and payouts), the shipping invoices, and the downloads of
// receipts and invoices: written owner-only into the program's temporary folder and opened
// through the printing channel, which opens nothing outside that folder.
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <cmath>

#include "auth/pages/auto_login_page.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_documents.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "shared/platform/printing_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/stored_token.h"
#include "shared/utils/clock.h"
#include "shared/utils/document_kind.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace pp = payment_parts;

namespace {

// Upper limit for the rows of either history tab; later records of the list are not shown.
constexpr int kHistoryRows = 5;
// Length in milliseconds of the fade-in after a change of tab.
constexpr int kHistoryFadeMs = 200;

}  // namespace

// Shared path of both downloads: token, loading sheet, request, PDF check, file on disk, then the
// desktop's viewer. Each step that fails shows a notification and ends the coroutine. The
// parameters are taken by value because they are still needed after the suspensions, when the
// caller's own strings may be gone.
QCoro::Task<void> BusinessAccountPage::_fetchDocument(QString path, QString prefix, QString id,
                                                      DocumentTexts texts) {
  // The page can be destroyed while the coroutine is suspended. The guarded pointer is null then,
  // and the coroutine ends instead of going on with a dead page.
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  if (!token) {
    _showSafeNotification(pp::localText(this, "authenticationRequired", "Authentication required"),
                          true);
    co_return;
  }
  auto* loading = new QWidget();
  loading->setObjectName(QStringLiteral("document_loading"));
  QVBoxLayout* column = pp::column(loading, 16);
  column->setContentsMargins(24, 8, 24, 32);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(new TellumoLoadingIndicator(80), 0, Qt::AlignHCenter);
  auto* text = pp::line(texts.loading, 15, 500, 0.7);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  column->addStretch(1);
  // Held in the coroutine's own frame and not in the page, so the sheet can still be found after
  // the request when the page is gone; the guarded pointer turns null if the widget was destroyed
  // first.
  QPointer<QWidget> loadingSheet(loading);
  (void)QuillonBottomSheet::show(loading, this, QuillonSheetOptions{.isDismissible = false});

  ApiRequest request = StoredToken::request("GET", path, token);
  request.jsonContentType = false;
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  // The loading sheet cannot be dismissed: it goes whatever happened to the page.
  _safePopIfPossible(loadingSheet);
  if (!self) co_return;
  // No answer at all is told apart from an answer with a bad status: here there is no status to
  // show, so the transport's error text follows texts.error.
  if (!reply.answered()) {
    _showSafeNotification(texts.error + QStringLiteral(": ") + reply.error, true);
    // The counter moves after the notification, so whoever sees the new count finds the outcome
    // already shown.
    ++_documentsFinished;
    co_return;
  }
  // texts.failed must end with its own separator because the number is appended directly, as in
  // "Failed to download document: 404".
  if (reply.status != 200) {
    _showSafeNotification(texts.failed + QString::number(reply.status), true);
    ++_documentsFinished;
    co_return;
  }
  // Saved as ".pdf", the desktop would open whatever came under that name.
  if (!document_kind::isPdf(reply.body)) {
    _showSafeNotification(
        texts.error + QStringLiteral(": ") +
            AppLocalizations::ofOrEnglish(this).tr(QStringLiteral("documentIsNotPdf")),
        true);
    ++_documentsFinished;
    co_return;
  }
  // With the prefix "wallet_document_", the id "42" and a clock at 1700000000000 the name is
  // "wallet_document_42_1700000000000.pdf". The milliseconds matter because the file is created
  // exclusively: a fixed name would make the second download of a document fail.
  const QString name =
      payment_documents::fileName(prefix, id, Clock::now().toMSecsSinceEpoch());
  // The folder has to be the temporary folder of the login page, since the printing channel opens
  // nothing outside it.
  const payment_documents::Written written =
      payment_documents::write(AutoLoginPage::temporaryFolder(), name, reply.body);
  // An empty path is the sign of failure; written.error then holds the system's reason or the rule
  // that was broken.
  if (written.path.isEmpty()) {
    _showSafeNotification(texts.error + QStringLiteral(": ") + written.error, true);
    ++_documentsFinished;
    co_return;
  }
  const Printing printing;
  const std::string refused = co_await printing.openPdf(written.path);
  // If the page closed while the document was being opened, only the notice and the count are
  // dropped; the file stays in the folder.
  if (!self) co_return;
  // The document is on the disk: without an application to show it, the seller learns where.
  if (!refused.empty()) {
    // The refusal goes to the console, while the seller is told the full path of the saved file.
    // This is not treated as a failed download.
    consoleLine(QStringLiteral("[Account] The document was not opened: %1")
                    .arg(QString::fromStdString(refused)));
    _showSafeNotification(
        AppLocalizations::ofOrEnglish(this).savedTo() + QStringLiteral(": ") + written.path, false,
        true);
  }
  // Reached both when the document was opened and when it was only saved.
  ++_documentsFinished;
}

// Fetches the receipt of one wallet transaction. It only settles the path, the prefix and the
// texts; all the work and the later notices belong to _fetchDocument. The localized texts are read
// before the first suspension, so the reference to the localizations is not used after one.
QCoro::Task<void> BusinessAccountPage::_downloadWalletTransactionDocument(QString id, bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  if (id.isEmpty()) {
    _showSafeNotification(l10n.tr(QStringLiteral("Transaction ID not found")), true);
    co_return;
  }
  DocumentTexts texts{pp::localText(this, "downloadingInvoice", "Downloading document..."),
                      QStringLiteral("Failed to download document: "),
                      l10n.tr(QStringLiteral("Error downloading document"))};
  // The id becomes one encoded path segment, so a slash or question mark in it cannot change which
  // address is asked. The raw id is passed on separately, for fileName to reduce by its own rules.
  QString path = QStringLiteral("/api/wallet/receipt/") + ApiClient::segment(id);
  QCoro::Task<void> fetched =
      _fetchDocument(std::move(path), QStringLiteral("wallet_document_"), id, std::move(texts));
  co_await fetched;
}

// Fetches the invoice of one payout through _fetchDocument, like the wallet receipt but with the
// id taken from a whole record. The record is a copy held by the coroutine, so the pointer into it
// does not depend on the page's lists, which a reload may replace.
QCoro::Task<void> BusinessAccountPage::_downloadPayoutInvoice(Json record, bool) {
  const Json* id = json::first(record, {"id"});
  const std::optional<QString> idText = id ? json::text(*id) : std::nullopt;
  // Covers both a record without an id and an id that has no text form; no request is sent in
  // either case.
  if (!idText) {
    _showSafeNotification(pp::localText(this, "payoutIdNotFound", "Payout ID not found"), true);
    co_return;
  }
  // The separator is added here and not in the translation, because _fetchDocument puts the status
  // number straight after this text.
  DocumentTexts texts{pp::localText(this, "downloadingInvoice", "Downloading invoice..."),
                      pp::localText(this, "failedToDownloadInvoice", "Failed to download invoice") +
                          QStringLiteral(": "),
                      pp::localText(this, "errorDownloadingInvoice", "Error downloading invoice")};
  QString path = QStringLiteral("/api/business/payout/%1/invoice").arg(ApiClient::segment(*idText));
  QCoro::Task<void> fetched =
      _fetchDocument(std::move(path), QStringLiteral("payout_invoice_"), *idText, std::move(texts));
  co_await fetched;
}

// Builds one history row: icon, title with an optional date, and amount, wrapped in a swipe
// action. The sign, the arrow and the colour follow isIncoming alone; amountText arrives already
// formatted and is not looked at. The object names set here distinguish the parts of the row.
QWidget* BusinessAccountPage::_buildHistoryItem(const QString& title, const QString& dateText,
                                                const QString& amountText, bool isIncoming,
                                                bool isLight, const Json& record) {
  QString date;
  if (!dateText.isEmpty()) {
    // The form with milliseconds is tried first, then plain ISO. A text that neither reads, such
    // as "soon", is shown as it came, and so is a date for which formatDate gives nothing; a row
    // loses its date line only when dateText is empty.
    QDateTime parsed = QDateTime::fromString(dateText, Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(dateText, Qt::ISODate);
    date = parsed.isValid() ? _appSettings->formatDate(parsed) : dateText;
    if (date.isEmpty()) date = dateText;
  }
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(12);
  layout->addWidget(pp::iconTile(isIncoming ? QuillonGlyph::ArrowDownRight : QuillonGlyph::ArrowUpRight,
                                 isIncoming ? pp::kGreen : pp::kBlue, 36));
  auto* texts = new QWidget();
  QVBoxLayout* textColumn = pp::column(texts, 2);
  auto* titleLine = pp::line(title, 15, 600);
  titleLine->setObjectName(QStringLiteral("history_title"));
  textColumn->addWidget(titleLine);
  if (!date.isEmpty()) {
    auto* dateLine = pp::line(date, 12, 500, 0.5);
    dateLine->setObjectName(QStringLiteral("history_date"));
    textColumn->addWidget(dateLine);
  }
  layout->addWidget(texts, 1);
  auto* amount = isIncoming ? pp::line(QStringLiteral("+") + amountText, 15, 700, 1.0, pp::kGreen)
                            : pp::line(QStringLiteral("-") + amountText, 15, 700);
  amount->setObjectName(QStringLiteral("history_amount"));
  layout->addWidget(amount);

  // The swipe handler can outlive the page, so it holds a guarded pointer, and it holds its own
  // copy of the record because the list it came from may be replaced by a reload. The returned
  // task is dropped: a QCoro task starts at once and runs on without being held.
  QPointer self(this);
  QuillonSwipeSpec download{
      .icon = QuillonIcon{.glyph = QuillonGlyph::ArrowDownRight},
      .label = pp::localText(this, "download", "Download"),
      .onTrigger =
          [self, record, isLight] {
            if (self) self->_downloadPayoutInvoice(record, isLight);
          }};
  const Json* id = json::first(record, {"id"});
  auto* swipe = new QuillonSwipeAction(pp::box(row, isLight, 14, QMargins()),
                                       QuillonSwipeActionOptions{.trailing = download});
  swipe->setObjectName(QStringLiteral("history_") + (id ? json::textOr(id) : QString()));
  return swipe;
}

// Builds the heading with its two-way switch and the list of the chosen tab. The chosen tab and
// the pending fade are kept in the sheet, not in these widgets, so they outlast a rebuild of the
// section. Tab 0 shows _earningsHistory, the other one _recentPayouts.
QWidget* BusinessAccountPage::_buildHistorySection(PaymentSettingsSheet* sheet) {
  const bool isLight = sheet->isLight();
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("history_section"));
  QVBoxLayout* column = pp::column(section, 12);
  auto* head = new QHBoxLayout();
  head->addWidget(pp::line(pp::localText(this, "history", "History"), 18, 700), 1);
  QPointer<PaymentSettingsSheet> sheetRef(sheet);
  auto* slider = new QuillonSlider(QuillonSliderOptions{
      .options = {pp::localText(this, "earnings", "Earnings"), pp::localText(this, "payouts", "Payouts")},
      .selectedIndex = sheet->historyTab,
      .onChanged =
          [sheetRef](int index) {
            // The sheet may have closed before the switch reports its change; there is nothing to
            // update then.
            if (!sheetRef) return;
            // Tab and fade flag are set within one update, so the list built for the new tab also
            // finds the request to fade in.
            sheetRef->update([&sheetRef, index] {
              sheetRef->historyTab = index;
              sheetRef->fadeHistory = true;
            });
          },
      .segmentWidth = 96,
      .height = 40});
  slider->setObjectName(QStringLiteral("history_switch"));
  head->addWidget(slider);
  column->addLayout(head);

  auto* list = new QWidget();
  list->setObjectName(sheet->historyTab == 0 ? QStringLiteral("history_earnings")
                                             : QStringLiteral("history_payouts"));
  QVBoxLayout* rows = pp::column(list, 8);
  const Json& source = sheet->historyTab == 0 ? _earningsHistory : _recentPayouts;
  int shown = 0;
  for (const Json& record : source) {
    // The test uses the count before it is raised: with seven records, rows are built for counts 0
    // to 4 and the sixth record ends the loop. shown is then 6, not 5, which does no harm because
    // it is only compared with zero afterwards.
    if (shown++ == kHistoryRows) break;
    const QString amount = _formatCurrency(payment_rules::real(record, "amount"));
    if (sheet->historyTab == 0) {
      // An earning carries its own description where it has one; the general order label stands in
      // only when the record has none. Payouts always use one fixed title.
      const Json* description = json::first(record, {"description"});
      rows->addWidget(_buildHistoryItem(
          description ? json::textOr(description) : pp::localText(this, "orderLabel", "Order"),
          json::textOr(json::first(record, {"created_at"})), amount, true, isLight, record));
    } else {
      // payout_date is named ahead of created_at, so the date of the payout is preferred to that
      // of the record.
      rows->addWidget(_buildHistoryItem(pp::localText(this, "payoutLabel", "Payout"),
                                        json::textOr(json::first(record, {"payout_date", "created_at"})),
                                        amount, false, isLight, record));
    }
  }
  // Zero means the loop met no record at all, so each tab gets its own explanation instead of a
  // blank area.
  if (shown == 0) {
    rows->addWidget(sheet->historyTab == 0
                        ? _buildEmptyState(pp::localText(this, "noEarningsYet", "No earnings yet"),
                                           pp::localText(this, "earningsWillAppearHere",
                                                       "Your earnings will appear here"),
                                           isLight)
                        : _buildEmptyState(pp::localText(this, "noPayoutsYet", "No payouts yet"),
                                           pp::localText(this, "payoutsWillAppearHere",
                                                       "Your payouts will appear here"),
                                           isLight));
  }
  // The flag is cleared as it is used: one change of tab gives one fade, and a rebuild for another
  // reason, such as newly loaded data, shows the list at once.
  if (sheet->fadeHistory) {
    sheet->fadeHistory = false;
    // The opacity starts at zero before the animation runs, so the list does not flash at full
    // strength first.
    auto* effect = new QGraphicsOpacityEffect(list);
    effect->setOpacity(0.0);
    list->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", list);
    fade->setDuration(kHistoryFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Taking the effect off deletes it and lets the list paint directly again. With the list as
    // the context object the handler is not called once the list is destroyed, which happens when
    // a rebuild interrupts the fade.
    QObject::connect(fade, &QPropertyAnimation::finished, list,
                     [list] { list->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
  column->addWidget(list);
  return section;
}

// Picks the shipping payments out of all wallet transactions and gives each a box with order
// number, description, date, amount and download button. Unlike the history there is no upper
// limit on the rows.
QWidget* BusinessAccountPage::_buildShippingInvoicesSection(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("shipping_invoices_section"));
  QVBoxLayout* column = pp::column(section, 10);
  column->addWidget(pp::heading(QuillonGlyph::Box, l10n.tr(QStringLiteral("walletShippingInvoicesTitle")),
                                l10n.tr(QStringLiteral("walletShippingInvoicesSubtitle"))));
  int rows = 0;
  QPointer self(this);
  for (const Json& record : _walletTransactions) {
    if (json::textOr(json::first(record, {"reference_type"})) != QLatin1String("shipping_payment")) {
      continue;
    }
    // Counts matching records only, so a wallet full of other transactions still leads to the
    // empty notice at the end.
    ++rows;
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("shipping_invoice_row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(pp::iconTile(QuillonGlyph::Box, pp::kOrange, 36));
    auto* texts = new QWidget();
    QVBoxLayout* textColumn = pp::column(texts, 2);
    textColumn->addWidget(pp::line(l10n.tr(QStringLiteral("walletOrderPrefix")) + QStringLiteral(" #") +
                                       json::textOr(json::first(record, {"reference_id"})),
                                   15, 600));
    textColumn->addWidget(pp::line(json::textOr(json::first(record, {"description"})), 13, 500, 0.6));
    const QString created = json::textOr(json::first(record, {"created_at"}));
    if (!created.isEmpty()) {
      // An empty result means the text could not be turned into a wallet date; the raw value is
      // shown then.
      const QString date = payment_rules::walletDateText(created);
      auto* dateLine = pp::line(date.isEmpty() ? created : date, 12, 500, 0.5);
      dateLine->setObjectName(QStringLiteral("shipping_invoice_date"));
      textColumn->addWidget(dateLine);
    }
    layout->addWidget(texts, 1);
    auto* right = new QWidget();
    QVBoxLayout* rightColumn = pp::column(right, 4);
    // The sign is dropped, since the section lists costs: an amount of -4.5 is shown as 4.5 in the
    // currency format.
    auto* amount = pp::line(_formatCurrency(std::abs(payment_rules::real(record, "amount"))), 15,
                            700, 1.0, pp::kOrange);
    amount->setObjectName(QStringLiteral("shipping_invoice_amount"));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightColumn->addWidget(amount);
    // The id is copied into the button's handler, which therefore does not depend on
    // _walletTransactions staying as it is. An empty id still gets a button; pressing it leads to
    // the "Transaction ID not found" notice.
    const QString id = json::textOr(json::first(record, {"id"}));
    auto* download = new QuillonButton(QuillonButtonOptions{
        .label = pp::localText(this, "download", "Download"),
        .onPressed =
            [self, id, isLight] {
              if (self) self->_downloadWalletTransactionDocument(id, isLight);
            },
        .isSecondary = true,
        .height = 28});
    download->setObjectName(QStringLiteral("shipping_invoice_download"));
    rightColumn->addWidget(download, 0, Qt::AlignRight);
    layout->addWidget(right);
    column->addWidget(pp::box(row, isLight));
  }
  // Shown in the same kind of box as a row, so the section keeps its heading and shape without any
  // payments.
  if (rows == 0) {
    auto* none = pp::line(l10n.tr(QStringLiteral("walletNoShippingPaymentsYet")), 14, 500, 0.6);
    none->setObjectName(QStringLiteral("shipping_invoices_empty"));
    none->setAlignment(Qt::AlignCenter);
    column->addWidget(pp::box(none, isLight));
  }
  return section;
}

}  // namespace tellumo::app
