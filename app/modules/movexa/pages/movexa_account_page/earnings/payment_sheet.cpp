// The "Payment" section and the payout setup sheet: balance, group total, schedule, instant
// payout, the connected bank account and the payout history.
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <limits>

#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/earnings/earnings_rules.h"
#include "modules/movexa/pages/movexa_account_page/earnings/payment_rules.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/credit_card_widget.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_swipe_action.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Builds the payment settings row of the account page and the sheet it opens. The sheet's upper
// block is torn down and rebuilt from the page's account map whenever the page signals a rebuild,
// while the payout history sits in a layout of its own, so those rebuilds neither clear it nor
// request it again. The sheet changes no account data itself: taps and swipes are passed to the
// page, which runs the payout, the removal and the bank form. Sheet and page can go at different
// times, so the page is held weakly and checked before use.
const QColor kSheetGreen(0x34, 0xC7, 0x59);

// The centring applies to both lines. An empty subtitle adds no second line, which the payout
// schedule heading makes use of.
QWidget* paymentSheetTitle(const QString& title, const QString& subtitle, bool light, bool centred) {
  auto* column = ui::column(2);
  auto* head = new ui::Text(title, 18, 700, ui::foreground(light));
  auto* sub = new ui::Text(subtitle, 13, 500, ui::tint(light, 0.5));
  if (centred) {
    head->setAlignment(Qt::AlignCenter);
    sub->setAlignment(Qt::AlignCenter);
  }
  column->addWidget(head);
  if (!subtitle.isEmpty()) column->addWidget(sub);
  return ui::box(column);
}

}  // namespace

namespace {

// The sheet's content: the figures and the bank block follow the page at each of its
// rebuilds; the history is loaded once per opening.
class PaymentSetupSheet final : public QWidget {
 public:
  // The layouts are made before anything fills them: buildTop writes into _topLayout, and the
  // history functions into _historyLayout. The heading between the two blocks belongs to neither,
  // so it stays in place when either is cleared.
  PaymentSetupSheet(MovexaAccountPage* page, bool light) : _page(page), _light(light) {
    setObjectName(QStringLiteral("payment_setup_sheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget takes the viewport's width, so its content is laid out to fit and the
    // horizontal bar can be switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the viewport would paint its own background over that of the sheet.
    scroll->viewport()->setAutoFillBackground(false);
    applyQuillonScrollBars(scroll);
    outer->addWidget(scroll);
    auto* inner = new QWidget();
    _column = new QVBoxLayout(inner);
    _column->setContentsMargins(24, 8, 24, 32);
    _column->setSpacing(16);
    scroll->setWidget(inner);
    _column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
    // A widget of its own lets buildTop empty the upper block without touching the drag handle
    // above it or the history below.
    _top = new QWidget();
    _topLayout = new QVBoxLayout(_top);
    _topLayout->setContentsMargins(0, 0, 0, 0);
    _topLayout->setSpacing(16);
    _column->addWidget(_top);
    _column->addWidget(paymentSheetTitle(tr_("payoutHistory"), tr_("yourPastPayouts"), _light, true));
    _history = new QWidget();
    _history->setObjectName(QStringLiteral("payout_history"));
    _historyLayout = new QVBoxLayout(_history);
    _historyLayout->setContentsMargins(0, 0, 0, 0);
    _historyLayout->setSpacing(8);
    _column->addWidget(_history);
    // Takes up spare height, so short content stays at the top instead of being spread over the
    // sheet.
    _column->addStretch(1);
    buildTop();
    // With the sheet as receiver, Qt drops the connection when either side is destroyed. The
    // direct call above is still needed, because the signal only reports later rebuilds.
    connect(page, &MovexaAccountPage::rebuilt, this, &PaymentSetupSheet::buildTop);
    // The placeholder must go in before the load starts, because loadHistory clears the same
    // layout when its reply arrives.
    showHistoryLoading();
    (void)loadHistory();
  }

  // Asks for the full height of the page's window; 900 stands in when the page is already gone.
  [[nodiscard]] QSize sizeHint() const override {
    const QWidget* window = _page ? _page->window() : nullptr;
    return {560, window ? window->height() : 900};
  }

 private:
  // The language is looked up at each call, so texts made by a later buildTop follow the language
  // the page has by then.
  QString tr_(const char* key) const {
    return AppLocalizations::ofOrEnglish(_page).tr(QString::fromLatin1(key));
  }

  // Empties a layout so that it can be filled again. Taking an item out of a Qt layout does not
  // delete its widget, so both have to be released here. Widgets go through deleteLater, since a
  // rebuild may be set off from within one of them. One level of nested layout is handled, which
  // is enough for the row of chips; rows inside panels go with their panel.
  void clear(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* widget = item->widget()) widget->deleteLater();
      // A nested layout is itself the item, so the delete at the end of the loop removes it. Its
      // widgets are taken out first, because a layout does not own them and they would stay on
      // screen.
      if (QLayout* child = item->layout()) {
        while (QLayoutItem* inner = child->takeAt(0)) {
          if (inner->widget()) inner->widget()->deleteLater();
          delete inner;
        }
      }
      delete item;
    }
  }

  void buildTop() {
    if (!_page) return;
    clear(_topLayout);
    // A missing account map is read as an empty object, so the figures below fall back to their
    // defaults and the sheet still builds.
    const Json map = _page->accountMap() ? *_page->accountMap() : Json::object();
    const AppSettings& settings = AppSettings::instance();
    // Gives no value both for a missing key and for one that does not read as a number; the
    // callers choose the default.
    const auto amount = [&map](const char* key) -> std::optional<double> {
      const Json* value = json::first(map, {key});
      return value ? json::number(*value) : std::nullopt;
    };
    const double total = amount("totalEarnings").value_or(0.0);
    // The pending payout wins whenever it is present, even if it cannot be read, which then counts
    // as 0. With totalEarnings 500 and pendingPayout 120 the sheet shows 120; without
    // pendingPayout it shows 500.
    const double available = json::first(map, {"pendingPayout"})
                                 ? amount("pendingPayout").value_or(0.0)
                                 : total;

    auto* label = new ui::Text(tr_("available"), 13, 500, ui::tint(_light, 0.5));
    label->setAlignment(Qt::AlignCenter);
    _topLayout->addWidget(label);
    auto* big = new ui::Text(settings.formatCurrency(available), 52, 700, ui::foreground(_light));
    big->setObjectName(QStringLiteral("payment_available"));
    big->setAlignment(Qt::AlignCenter);
    _topLayout->addWidget(big);
    auto* chips = ui::row(8);
    // This stretch and the one after the second chip share the free width, which keeps the chips
    // centred.
    chips->addStretch(1);
    QWidget* earned = ui::pill(settings.formatCurrency(total) + u' ' + tr_("totalEarnings"),
                               ui::foreground(_light), ui::tint(_light, 0.06), 13, 600,
                               QuillonGlyph::ArrowUpRight);
    earned->setObjectName(QStringLiteral("payment_total_chip"));
    chips->addWidget(earned);
    const Json* deliveries = json::first(map, {"totalDeliveries"});
    // The count is shown as the map's own text and not formatted as an amount; a missing count
    // reads "0".
    QWidget* delivered = ui::pill(
        (deliveries ? json::textOr(deliveries) : QStringLiteral("0")) + u' ' + tr_("deliveries"),
        ui::foreground(_light), ui::tint(_light, 0.06), 13, 600, QuillonGlyph::Box);
    delivered->setObjectName(QStringLiteral("payment_deliveries_chip"));
    chips->addWidget(delivered);
    chips->addStretch(1);
    _topLayout->addLayout(chips);

    const Json* group = json::first(map, {"groupAggregation"});
    // Both flags must hold: a member who is not the host does not get the group block.
    if (group && group->is_object() && json::flag(json::first(*group, {"isInGroup"}), json::FlagTrue) &&
        json::flag(json::first(*group, {"isHost"}), json::FlagTrue)) {
      const Json* count = json::first(*group, {"memberCount"});
      // The host is counted in memberCount and is taken off here: a count of 5 gives "4 members in
      // your group". A missing or unreadable count is taken as 1, which gives 0.
      const qint64 members = (count ? json::integer(*count).value_or(1) : 1) - 1;
      auto* block = new ui::Panel(ui::PanelStyle{ui::tint(_light, 0.04), 16});
      block->setObjectName(QStringLiteral("payment_group"));
      block->column()->addWidget(new ui::Text(tr_("groupMembers"), 15, 700, ui::foreground(_light)));
      auto* text = new ui::Text(QString::number(members) + QStringLiteral(" members in your group"),
                                13, 500, ui::tint(_light, 0.6));
      text->setObjectName(QStringLiteral("payment_group_members"));
      block->column()->addWidget(text);
      auto* line = ui::row(8);
      line->addWidget(new ui::Text(tr_("groupTotal"), 14, 600, ui::foreground(_light)), 1);
      line->addWidget(new ui::Text(settings.formatCurrency(available), 15, 700, kSheetGreen));
      block->column()->addLayout(line);
      _topLayout->addWidget(block);
    }

    _topLayout->addWidget(paymentSheetTitle(tr_("payoutSchedule"), QString(), _light, false));
    auto* schedule = new ui::Panel(ui::PanelStyle{ui::tint(_light, 0.04), 16});
    auto* next = ui::row(8);
    next->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::None, kSheetGreen, 8,
                                                 kSheetGreen, 8, 4}));
    auto* nextText = new ui::Text(tr_("nextPayout") + QStringLiteral(": ") +
                                      _page->_getNextPayoutDate(),
                                  14, 600, ui::foreground(_light));
    nextText->setObjectName(QStringLiteral("payment_next_payout"));
    next->addWidget(nextText, 1);
    schedule->column()->addLayout(next);
    schedule->column()->addWidget(
        new ui::Text(tr_("automaticMonthlyPayout"), 12, 500, ui::tint(_light, 0.5)));
    schedule->column()->addWidget(new ui::Text(tr_("platformFee"), 12, 500, ui::tint(_light, 0.5)));
    _topLayout->addWidget(schedule);

    QuillonButtonOptions instant;
    instant.label = tr_("instantPayout");
    instant.leadingIcon = QuillonIcon{QuillonGlyph::Sparkle};
    instant.height = 50;
    instant.width = std::numeric_limits<double>::infinity();
    // A local copy lets the callbacks below capture the value alone, without reaching through the
    // sheet.
    const bool light = _light;
    // Captures the weak page pointer and not the sheet, so a press after the page has gone does
    // nothing.
    instant.onPressed = [page = _page, light] {
      if (page) (void)page->_processDriverInstantPayout(light);
    };
    auto* button = new QuillonButton(instant);
    button->setObjectName(QStringLiteral("instant_payout_button"));
    _topLayout->addWidget(button);

    _topLayout->addWidget(paymentSheetTitle(tr_("bankAccount"), tr_("yourConnectedPaymentMethod"), _light,
                                     false));
    // The rules take a pointer, so they can be given the absence of a map; the local copy above
    // would hide that behind an empty object.
    const Json* held = _page->accountMap().get();
    if (payment::hasPaymentInfo(held)) {
      auto* card = new BankAccountWidget(payment::bankCardData(map));
      card->setObjectName(QStringLiteral("payment_bank_card"));
      QuillonSwipeSpec remove;
      remove.icon = QuillonIcon{QuillonGlyph::Trash};
      remove.label = tr_("delete");
      remove.backgroundColor = QColor(0xFF, 0x3B, 0x30);
      remove.foregroundColor = Qt::white;
      // The swipe only opens the question. The card stays until the backend has confirmed the
      // removal and the page rebuilds.
      remove.onTrigger = [page = _page, light] {
        if (page) (void)page->_showDeletePaymentConfirmation(light);
      };
      QuillonSwipeActionOptions options;
      options.trailing = std::move(remove);
      auto* swipe = new QuillonSwipeAction(card, std::move(options));
      swipe->setObjectName(QStringLiteral("payment_bank_swipe"));
      _topLayout->addWidget(swipe);
      auto* hint = new ui::Text(QStringLiteral("← ") + tr_("swipeLeftToDelete"), 12, 500,
                                ui::tint(_light, 0.45));
      hint->setAlignment(Qt::AlignCenter);
      _topLayout->addWidget(hint);
    }
    // This is a separate rule and not the opposite of the one for the card, so the entry does not
    // simply appear whenever the card is missing.
    if (!payment::hasConnectedAccount(held)) {
      auto* add = QuillonListTile::navigation(
          {QuillonGlyph::CreditCard}, tr_("addPaymentMethod"),
          [this, light] {
            // The pointer is copied to a local before the sheet is closed, so the page can still
            // be reached without reading a member of a sheet that is going away. Closing first
            // also keeps the bank form from being stacked on this sheet.
            QPointer<MovexaAccountPage> page = _page;
            if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(this)) {
              scope->closeSheet();
            }
            if (page) page->_showAddPaymentMethodModal(light);
          },
          tr_("connectYourBankAccount"));
      add->setObjectName(QStringLiteral("payment_add_method"));
      _topLayout->addWidget(accountui::card({add}, _light));
    }
  }

  void showHistoryLoading() {
    clear(_historyLayout);
    auto* box = new ui::Panel(ui::PanelStyle{ui::tint(_light, 0.04), 16});
    box->setObjectName(QStringLiteral("payout_history_loading"));
    box->column()->addWidget(new TellumoLoadingIndicator(24), 0, Qt::AlignCenter);
    _historyLayout->addWidget(box);
  }

  // Replaces the placeholder with one row per payout or with the empty state. The user may close
  // the sheet while the request runs, so it is held weakly across the wait.
  QCoro::Task<void> loadHistory() {
    QPointer self(this);
    if (!_page) co_return;
    QCoro::Task<Json> loading = _page->_loadPayoutHistory();
    const Json payouts = co_await loading;
    // Must come before any use of the layout: either the sheet or the page may have been destroyed
    // during the wait.
    if (!self || !_page) co_return;
    clear(_historyLayout);
    // The loader answers a failed request with an empty array, so a failure and a user without
    // payouts both end in this state.
    if (!payouts.is_array() || payouts.empty()) {
      auto* empty = ui::column(6);
      empty->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Clock, ui::tint(_light, 0.5), 24,
                                                    ui::tint(_light, 0.06), 56, 16}),
                       0, Qt::AlignHCenter);
      auto* title = new ui::Text(tr_("noPayoutHistoryYet"), 15, 600, ui::foreground(_light));
      title->setAlignment(Qt::AlignCenter);
      empty->addWidget(title);
      auto* sub = new ui::Text(tr_("yourPayoutsWillAppearHere"), 13, 500, ui::tint(_light, 0.5));
      sub->setAlignment(Qt::AlignCenter);
      empty->addWidget(sub);
      QWidget* box = ui::box(empty);
      box->setObjectName(QStringLiteral("payout_history_empty"));
      _historyLayout->addWidget(box);
      co_return;
    }
    // The page builds the rows, so a swipe on one calls the page's invoice download; the layout
    // gives them to the sheet, and they go with it.
    for (const Json& payout : payouts) {
      _historyLayout->addWidget(_page->_buildPayoutHistoryItem(payout, _light));
    }
  }

  // Turns null by itself when the page is destroyed, which is what the checks in buildTop,
  // loadHistory and the callbacks test.
  QPointer<MovexaAccountPage> _page;
  bool _light;
  QVBoxLayout* _column = nullptr;
  QWidget* _top = nullptr;
  QVBoxLayout* _topLayout = nullptr;
  QWidget* _history = nullptr;
  QVBoxLayout* _historyLayout = nullptr;
};

}  // namespace

bool MovexaAccountPage::_hasPaymentInfo() const { return payment::hasPaymentInfo(_userData.get()); }

// The row keeps the light flag it was built with and passes it on, so the sheet opens in the same
// look as the section.
QWidget* MovexaAccountPage::_buildBankDetailsSection(bool light) {
  const AppLocalizations& t = l10n();
  auto* row = QuillonListTile::navigation(
      {QuillonGlyph::CreditCard}, t.tr(QStringLiteral("paymentSettings")),
      [this, light] { _showPaymentSetupModal(light); },
      t.tr(QStringLiteral("bankDetailsPaymentMethods")));
  row->setObjectName(QStringLiteral("payment_settings_row"));
  return accountui::section(t.tr(QStringLiteral("payment")), accountui::card({row}, light), light);
}

// The sheet hands nothing back, since its actions call the page directly; the result is therefore
// dropped.
void MovexaAccountPage::_showPaymentSetupModal(bool light) {
  (void)presentSheet(new PaymentSetupSheet(this, light), Frame::full);
}

}  // namespace tellumo::app
