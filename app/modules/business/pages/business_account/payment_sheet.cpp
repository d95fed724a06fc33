// The payment settings sheet: its opening (a loading sheet while the figures load), its frame
// and sections, the figures, the cards list, and the row of the Settings section that opens it.
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace pp = payment_parts;

namespace {

// Opens the payment settings in two steps: the page loads the figures into its own fields while a
// loading sheet is up, then shows a sheet whose content the page builds from those fields. A later
// change goes through update(), which alters the fields first and then replaces the whole content,
// while the frame and the scroll position stay. Code that goes on after a co_await holds the page
// and the widgets through QPointer, because either can be destroyed in the meantime. Member
// earnings are fetched separately, into a list that is already part of the content.
QString paymentOrFallback(const QString& text, const QString& key, const char* fallback) {
  return text.isEmpty() || text == key ? QString::fromUtf8(fallback) : text;
}

// An empty translation and one equal to its key both count as missing. If "available" comes back
// as "available", the seller sees the fallback "Available".
QString paymentText(const QWidget* context, const char* key, const char* fallback) {
  const QString name = QString::fromLatin1(key);
  return paymentOrFallback(AppLocalizations::ofOrEnglish(context).tr(name), name, fallback);
}

// Replaces the spinner in host with one box per member. The caller drops the returned task, so
// nobody waits for the end. Both pointers are weak because a rebuild of the sheet deletes host
// while the request may still be running; the new content then starts a load of its own.
QCoro::Task<void> fillMemberList(QPointer<BusinessAccountPage> page, QPointer<QWidget> host,
                                 bool isLight) {
  if (!page) co_return;
  const std::vector<Json> members = co_await page->_loadGroupMemberEarnings();
  if (!page || !host) co_return;
  QVBoxLayout* layout = qobject_cast<QVBoxLayout*>(host->layout());
  // takeAt(0) moves the remaining items down, so index 0 is taken until it gives null. A taken
  // item belongs to the caller and is deleted here; the widget it held is a separate object and
  // goes through deleteLater().
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // The new name marks the end of loading: until here the list is called member_earnings_loading.
  // It is set for an empty result too.
  host->setObjectName(QStringLiteral("member_earnings_list"));
  if (members.empty()) {
    auto* empty = pp::line(paymentText(page, "noMemberEarningsYet", "No member earnings yet"), 14, 500, 0.6);
    empty->setObjectName(QStringLiteral("member_earnings_empty"));
    empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(pp::box(empty, isLight));
    co_return;
  }
  for (const Json& member : members) {
    QString name = json::textOr(json::first(member, {"name", "username"}));
    // Asks for the fields again, because the text alone does not tell a missing name from an empty
    // one. A missing name becomes "Unknown", while an empty one stays empty and gets "?" as its
    // initial; "anna" gives "A".
    if (!json::first(member, {"name", "username"})) name = paymentText(page, "unknown", "Unknown");
    const QString initial = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("member_earnings_row"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    auto* avatar = pp::line(initial, 16, 700, 1.0, pp::kBlue);
    avatar->setObjectName(QStringLiteral("member_initial"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(40, 40);
    rowLayout->addWidget(avatar);
    auto* texts = new QWidget();
    QVBoxLayout* textColumn = pp::column(texts, 2);
    textColumn->addWidget(pp::line(name, 16, 600));
    // A record without a count reads "0 deliveries" instead of a bare word.
    const QString deliveries = json::textOr(json::first(member, {"deliveries"}), QStringLiteral("0"));
    textColumn->addWidget(pp::line(
        deliveries + QStringLiteral(" ") + paymentText(page, "deliveriesWord", "deliveries"), 13, 500, 0.55));
    rowLayout->addWidget(texts, 1);
    auto* amount = pp::line(page->_formatCurrency(payment_rules::real(member, "totalEarnings")), 16,
                        700, 1.0, pp::kGreen);
    amount->setObjectName(QStringLiteral("member_amount"));
    rowLayout->addWidget(amount);
    layout->addWidget(pp::box(row, isLight));
    layout->addSpacing(12);
  }
}

}  // namespace

// Builds the frame once; afterwards only the widget that rebuild() puts into _body is exchanged.
// The call to rebuild() has to stay last, since it reads _scroll and adds to _body, and the
// connections on the bar must exist before the first content changes the range.
PaymentSettingsSheet::PaymentSettingsSheet(BusinessAccountPage* page, bool isLight,
                                           QString schedule)
    : selectedSchedule(std::move(schedule)), _page(page), _isLight(isLight) {
  setObjectName(QStringLiteral("payment_settings_sheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 8, 0, 0);
  outer->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("payment_settings_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The holder follows the width of the viewport. As the horizontal bar is off, a section that
  // cannot get narrow enough would be cut off rather than scrolled.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  applyQuillonScrollBars(scroll);
  scroll->viewport()->setAutoFillBackground(false);
  auto* holder = new QWidget();
  holder->setAutoFillBackground(false);
  _body = pp::column(holder, 0);
  _body->setContentsMargins(24, 8, 24, 32);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);
  _scroll = scroll;
  // A rebuild takes the old content out before the new one is laid out, which clamps the
  // position; it goes back once the range allows it, unless the seller scrolls meanwhile.
  QScrollBar* bar = scroll->verticalScrollBar();
  QObject::connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (_keptPosition < 0) return;
    // With 600 kept, a range ending at 350 puts the bar at 350 and leaves 600 waiting. A later
    // range ending at 900 puts it at 600 and clears the kept value, so further range changes leave
    // the bar alone. The value -1 means that nothing is kept.
    bar->setValue(std::min(_keptPosition, maximum));
    if (maximum >= _keptPosition) _keptPosition = -1;
  });
  // actionTriggered reports moves made by the user. The setValue() call above does not emit it, so
  // restoring a position does not cancel itself.
  QObject::connect(bar, &QScrollBar::actionTriggered, this, [this](int) { _keptPosition = -1; });
  rebuild();
}

// The change runs before the rebuild because the new content is drawn from the fields it alters.
// An empty function is allowed and gives a plain rebuild, which the shipping payment uses after
// reloading the wallet.
void PaymentSettingsSheet::update(const std::function<void()>& change) {
  if (change) change();
  rebuild();
}

void PaymentSettingsSheet::rebuild() {
  if (!_page) return;
  // Read before the old content is taken out, as its removal can shrink the range and pull the
  // value down with it.
  const int position = _scroll->verticalScrollBar()->value();
  if (_content) {
    // The old content may contain the very button whose handler led here. It is therefore hidden
    // at once but deleted only when control is back in the event loop.
    _body->removeWidget(_content);
    _content->hide();
    _content->deleteLater();
  }
  _keptPosition = position > 0 ? position : -1;
  _content = _page->_buildPaymentSettingsContent(this);
  _body->addWidget(_content);
  ++_builds;
}

QString BusinessAccountPage::_formatCurrency(double usd) const {
  return _appSettings->formatCurrency(usd);
}

double BusinessAccountPage::_getDisplayableBalance(const Json& value) {
  return payment_rules::displayableBalance(value);
}

QWidget* BusinessAccountPage::_buildMinimalStat(const QString& label, const QString& value,
                                                bool) {
  auto* host = new QWidget();
  QVBoxLayout* layout = pp::column(host, 4);
  layout->addWidget(pp::line(label, 13, 500, 0.5));
  auto* figure = pp::line(value, 22, 700);
  figure->setObjectName(QStringLiteral("stat_value"));
  layout->addWidget(figure);
  return host;
}

void BusinessAccountPage::_safePopIfPossible(QWidget* content) {
  // Through the sheet's own frame: in a side sheet and in a panel tab alike it closes that sheet
  // and never another one that happens to be on top.
  if (!content) return;
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet();
}

// The task lasts until the settings sheet closes, not until it opens. A failed request for pending
// payments or defaults does not stop the opening: those loaders return without storing anything,
// and the sheet shows what the page held before.
QCoro::Task<void> BusinessAccountPage::_showPaymentSettingsModal(QWidget* context, bool isLight) {
  QPointer self(this);
  // Both sheets open from this widget. It can disappear during loading independently of the page,
  // which is why the two are checked separately before the second sheet is made.
  QPointer<QWidget> anchor(context ? context : this);
  _isPaymentSettingsOpen = true;
  _rebuild();
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const Json* stored = json::first(_userData, {"payout_schedule"});
  const QString schedule = stored ? json::textOr(stored) : l10n.tr(QStringLiteral("none"));

  auto* loading = new QWidget();
  loading->setObjectName(QStringLiteral("payment_settings_loading"));
  QVBoxLayout* loadingColumn = pp::column(loading, 16);
  loadingColumn->setContentsMargins(24, 8, 24, 32);
  loadingColumn->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  loadingColumn->addWidget(new TellumoLoadingIndicator(28), 0, Qt::AlignHCenter);
  auto* loadingText = pp::line(paymentOrFallback(l10n.loading(), QStringLiteral("loading"), "Loading..."), 15, 500, 0.7);
  loadingText->setAlignment(Qt::AlignCenter);
  loadingColumn->addWidget(loadingText);
  loadingColumn->addStretch(1);
  QPointer<QWidget> loadingSheet(loading);
  (void)QuillonBottomSheet::show(loading, anchor, QuillonSheetOptions{.isDismissible = false});

  co_await _loadEarningsData();
  if (self) co_await _loadEarningsHistory();
  if (self) {
    // A QCoro task starts when it is created, so these three loads overlap and the wait is about
    // as long as the slowest. All are awaited because the content is built from what they store.
    // The page is not touched between the awaits, so one check afterwards is enough.
    QCoro::Task<void> wallet = _loadWalletData();
    QCoro::Task<void> pending = _loadPendingShippingPayments();
    QCoro::Task<void> defaults = _loadPaymentDefaults();
    co_await wallet;
    co_await pending;
    co_await defaults;
  }
  // The loading sheet cannot be dismissed: it closes also when the page went away meanwhile.
  _safePopIfPossible(loadingSheet);
  if (!self || !anchor) co_return;

  auto* sheet = new PaymentSettingsSheet(this, isLight, schedule);
  _paymentSettingsSheet = sheet;
  const double height = window() ? window()->height() : 900.0;
  // This task ends when the sheet is closed, which makes the lines after the await the closing
  // steps. The page may be gone by then, so it is checked before its flag is reset.
  QCoro::Task<Json> shown =
      QuillonBottomSheet::show(sheet, anchor, QuillonSheetOptions{.maxHeight = height});
  const Json closed = co_await shown;
  (void)closed;
  if (!self) co_return;
  _isPaymentSettingsOpen = false;
  ++_paymentSheetsClosed;
  _rebuild();
}

// Runs again at each rebuild and returns entirely new widgets, so nothing kept only in a widget
// survives a change. State that has to last belongs in the page or in the sheet, as
// selectedSchedule does.
QWidget* BusinessAccountPage::_buildPaymentSettingsContent(PaymentSettingsSheet* sheet) {
  const bool isLight = sheet->isLight();
  QPointer<PaymentSettingsSheet> sheetRef(sheet);
  // The sections pass this on to handlers that can finish long after the tap. The weak pointer
  // keeps them from calling a sheet that has been closed and deleted.
  const SheetUpdate update = [sheetRef](const std::function<void()>& change) {
    if (sheetRef) sheetRef->update(change);
  };
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("payment_settings_content"));
  QVBoxLayout* sections = pp::column(content, 28);

  // 1: heading with the live badge.
  auto* headingHost = new QWidget();
  QVBoxLayout* headingColumn = pp::column(headingHost, 10);
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(10);
  titleRow->addWidget(pp::iconTile(QuillonGlyph::BarChart, pp::kBlue, 40));
  titleRow->addWidget(pp::line(paymentText(this, "paymentSettings", "Payment Settings"), 24, 800), 1);
  headingColumn->addLayout(titleRow);
  auto* badge = new QWidget();
  auto* badgeRow = new QHBoxLayout(badge);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  badgeRow->setSpacing(6);
  badgeRow->addWidget(pp::icon(QuillonGlyph::Refresh, pp::kGreen, 14));
  badgeRow->addWidget(pp::line(QStringLiteral("Live sync from backend"), 12, 600, 1.0, pp::kGreen));
  auto* badgeCard = new QuillonCard(
      badge, QuillonCardOptions{.padding = QMargins(10, 5, 12, 5),
                                .color = QuillonTheme::withAlpha(pp::kGreen, 0.12),
                                .borderRadius = 12});
  auto* badgeRowHost = new QHBoxLayout();
  badgeRowHost->addWidget(badgeCard);
  badgeRowHost->addStretch(1);
  headingColumn->addLayout(badgeRowHost);
  sections->addWidget(headingHost);

  // 2 and 3: the available figure and the summary.
  auto* figures = new QWidget();
  QVBoxLayout* figureColumn = pp::column(figures, 6);
  figureColumn->addWidget(pp::line(paymentText(this, "available", "Available"), 14, 500, 0.55));
  // The large figure is worked out from the earnings data and the group earnings together, whereas
  // the two smaller ones below each read a single field of the earnings data.
  auto* available = pp::line(
      _formatCurrency(payment_rules::availableFigure(_earningsData, _groupEarnings)), 40, 800);
  available->setObjectName(QStringLiteral("available_figure"));
  figureColumn->addWidget(available);
  figureColumn->addSpacing(12);
  auto* stats = new QHBoxLayout();
  stats->setSpacing(24);
  QWidget* total = _buildMinimalStat(paymentText(this, "totalEarningsLabel", "Total Earnings"),
                                     _formatCurrency(payment_rules::real(_earningsData, "totalEarnings")),
                                     isLight);
  total->setObjectName(QStringLiteral("total_earnings_stat"));
  QWidget* paid = _buildMinimalStat(paymentText(this, "paidOut", "Paid Out"),
                                    _formatCurrency(payment_rules::real(_earningsData, "totalPayouts")),
                                    isLight);
  paid->setObjectName(QStringLiteral("paid_out_stat"));
  stats->addWidget(total, 1);
  stats->addWidget(paid, 1);
  figureColumn->addLayout(stats);
  sections->addWidget(figures);

  // 4: waiting costs.
  const double waitingTotal = payment_rules::real(_earningsData, "totalWaitingCharges");
  // Either sign is enough: a total of 0 with one record shows the section, and so does a total of
  // 12.50 without records.
  if (waitingTotal > 0 || !_waitingCharges.empty()) {
    auto* waiting = new QWidget();
    waiting->setObjectName(QStringLiteral("waiting_costs_section"));
    QVBoxLayout* waitingColumn = pp::column(waiting, 12);
    waitingColumn->addWidget(pp::heading(QuillonGlyph::Hourglass, QStringLiteral("Waiting Costs"),
                                     QStringLiteral("Deductions for waiting time at pickup")));
    auto* totalRow = new QWidget();
    auto* totalLayout = new QHBoxLayout(totalRow);
    totalLayout->setContentsMargins(0, 0, 0, 0);
    totalLayout->addWidget(pp::line(paymentText(this, "totalDeducted", "Total deducted"), 14, 500, 0.7), 1);
    // The minus is put in front here, so the total is expected as a positive amount: 12.50 is
    // shown as a deduction of 12.50.
    auto* deducted = pp::line(QStringLiteral("-") + _formatCurrency(waitingTotal), 18, 700, 1.0, pp::kRed);
    deducted->setObjectName(QStringLiteral("waiting_total"));
    totalLayout->addWidget(deducted);
    waitingColumn->addWidget(pp::box(totalRow, isLight));
    for (const Json& record : _waitingCharges) {
      waitingColumn->addWidget(_buildWaitingChargeRow(sheet, isLight, record));
    }
    sections->addWidget(waiting);
  }

  // 5: what each member earned, for the group's admin.
  if (_currentGroup.is_object() && _isCurrentGroupAdmin()) {
    auto* group = new QWidget();
    group->setObjectName(QStringLiteral("group_earnings_section"));
    QVBoxLayout* groupColumn = pp::column(group, 12);
    groupColumn->addWidget(pp::heading(
        QuillonGlyph::Persons, paymentText(this, "groupMemberEarnings", "Group Member Earnings"),
        paymentText(this, "seeHowMuchEachMemberEarned", "See how much each member earned")));
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("member_earnings_loading"));
    QVBoxLayout* listColumn = pp::column(list, 0);
    listColumn->addWidget(pp::box(new TellumoLoadingIndicator(20), isLight));
    groupColumn->addWidget(list);
    sections->addWidget(group);
    // Started without waiting, so the content can be returned at once. The call runs up to its
    // first suspension right here, and the list must already have its layout, which the load later
    // empties and fills.
    fillMemberList(QPointer<BusinessAccountPage>(this), QPointer<QWidget>(list), isLight);
  }

  // 6: the wallet.
  sections->addWidget(_buildZaveroWalletCard(isLight, update));

  // 7 and 8: driver shipping still to pay, and how drivers are paid.
  if (!_pendingShippingPayments.empty()) {
    // Left out when nothing is pending, so paying the last order removes the section at the next
    // rebuild.
    sections->addWidget(_buildPendingShippingSection(isLight, update));
  }
  sections->addWidget(_buildDriverPaymentSection(isLight, update));

  // 9: the payout schedule.
  sections->addWidget(_buildPayoutScheduleSection(sheet));

  // 10 and 11: history and the shipping invoices.
  sections->addWidget(_buildHistorySection(sheet));
  sections->addWidget(_buildShippingInvoicesSection(isLight));

  // 12 and 13: the bank account and the cards.
  sections->addWidget(_buildBankAccountSection(sheet));
  sections->addWidget(_buildCardsSection(sheet));

  // Takes up spare height, so that short content stays at the top instead of being spread over the
  // sheet.
  sections->addStretch(1);
  return content;
}

}  // namespace tellumo::app
