// The wallet top-up sheet: the amount typed as cents, quick amounts, the saved methods as tiles
// and the top-up call. The amount is typed in the display currency and sent in US dollars.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_number_format.h"
#include "shared/services/stored_token.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace pp = payment_parts;

namespace {

// Builds the bottom sheet that adds money to the wallet and sends the request behind it.
// BusinessAccountPage opens the sheet and starts a coroutine that fetches the saved payment
// methods while a spinner shows; the result becomes a row of selectable tiles. Pressing pay calls
// back into the page, which reads the amount and the chosen id from the sheet, posts them, and
// then closes the sheet or unlocks it with an error. Page and sheet can each vanish during a wait,
// so both are held through QPointer. The sheet's busy flag lets one payment run at a time.
constexpr int kTopUpTileWidth = 160;
constexpr int kTopUpTileHeight = 100;
constexpr int kTopUpTileAnimationMs = 180;

// A saved method as a tile: filled with its accent and checked while chosen.
class MethodTileView final : public QWidget {
 public:
  // Progress starts at its end value, so the tile chosen at first appears filled at once instead
  // of fading in.
  explicit MethodTileView(payment_rules::MethodTile tile, bool selected)
      : _tile(std::move(tile)), _progress(selected ? 1.0 : 0.0), _selected(selected) {
    setFixedSize(kTopUpTileWidth, kTopUpTileHeight);
    _animation.setDuration(kTopUpTileAnimationMs);
    QObject::connect(&_animation, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) {
                       _progress = value.toDouble();
                       update();
                     });
  }

  [[nodiscard]] bool selected() const { return _selected; }
  [[nodiscard]] const payment_rules::MethodTile& tile() const { return _tile; }

  // Animates from the current progress, not from 0 or 1, so a change of mind halfway does not
  // jump: a tile deselected at 0.4 fades from 0.4 back to 0. An unchanged value returns early and
  // leaves a running animation alone.
  void setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    _animation.stop();
    _animation.setStartValue(_progress);
    _animation.setEndValue(selected ? 1.0 : 0.0);
    _animation.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel in on each side leaves room for the antialiased border, which would otherwise be
    // cut at the widget edge. The box is then 158 by 98.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    outline.addRoundedRect(box, 16, 16);
    const QColor ink = QuillonTheme::textColor(this);
    // The border fades out as the fill fades in: its opacity is 0.15 at progress 0, 0.075 at 0.5
    // and 0 at 1.
    painter.setPen(QPen(QuillonTheme::withAlpha(ink, 0.15 * (1.0 - _progress)), 1));
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QuillonTheme::withAlpha(_tile.accent, _progress));
    fill.setColorAt(1, QuillonTheme::withAlpha(_tile.accent.darker(130), _progress));
    painter.setBrush(fill);
    painter.drawPath(outline);
    // Text and glyphs are not blended; they switch to white once the fill is more than half
    // opaque, where the plain ink would start to lose contrast. The check mark appears at the same
    // moment.
    const QColor text = _progress > 0.5 ? QColor(Qt::white) : ink;
    paintQuillonGlyph(painter, _tile.card ? QuillonGlyph::CreditCard : QuillonGlyph::Buildings,
                      QRectF(14, 14, 22, 22), _progress > 0.5 ? QColor(Qt::white) : _tile.accent);
    if (_progress > 0.5) {
      paintQuillonGlyph(painter, QuillonGlyph::CheckCircleFilled, QRectF(box.right() - 30, 12, 18, 18),
                        QColor(Qt::white));
    }
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(text);
    // Elided to the width of its rectangle, 158 - 24 = 134 pixels. The bold font must already be
    // set on the painter, because the metrics are taken from it.
    painter.drawText(QRectF(14, 44, box.width() - 24, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(_tile.title, Qt::ElideRight, int(box.width()) - 24));
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(QuillonTheme::withAlpha(text, 0.75));
    painter.drawText(QRectF(14, 66, box.width() - 24, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     _tile.subtitle);
  }

 private:
  payment_rules::MethodTile _tile;
  // Fill opacity from 0 to 1. It trails _selected while the animation runs, so painting reads this
  // and callers asking for the choice read _selected.
  double _progress;
  bool _selected;
  QVariantAnimation _animation;
};

}  // namespace

// The sheet's own state lives as long as the sheet.
class WalletTopUpSheet final : public QWidget {
 public:
  // Lays out everything at once, before the methods are known; only the methods area is filled
  // later. The balance shown is the page's value at opening, as the label is not kept for later
  // updates.
  WalletTopUpSheet(BusinessAccountPage* page, bool isLight, BusinessAccountPage::SheetUpdate update)
      : _page(page), _update(std::move(update)) {
    setObjectName(QStringLiteral("wallet_topup_sheet"));
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
    auto* layout = pp::column(this, 16);
    layout->setContentsMargins(24, 8, 24, 28);
    layout->addWidget(new DragHandle(), 0, Qt::AlignHCenter);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(pp::iconTile(QuillonGlyph::CreditCard, pp::kGreen, 44));
    auto* titles = new QWidget();
    QVBoxLayout* titleColumn = pp::column(titles, 2);
    titleColumn->addWidget(pp::line(l10n.tr(QStringLiteral("walletTopupTitle")), 20, 800));
    titleColumn->addWidget(pp::line(l10n.tr(QStringLiteral("walletTopupSubtitle")), 13, 500, 0.55));
    header->addWidget(titles, 1);
    layout->addLayout(header);

    auto* current = new QWidget();
    auto* currentRow = new QHBoxLayout(current);
    currentRow->setContentsMargins(0, 0, 0, 0);
    currentRow->addWidget(pp::line(l10n.tr(QStringLiteral("walletCurrentBalanceLabel")), 14, 500, 0.7), 1);
    auto* balance = pp::line(page->_formatCurrency(page->walletBalance()), 20, 700, 1.0, pp::kGreen);
    balance->setObjectName(QStringLiteral("topup_current_balance"));
    currentRow->addWidget(balance);
    layout->addWidget(new QuillonCard(
        current, QuillonCardOptions{.color = QuillonTheme::withAlpha(pp::kGreen, isLight ? 0.08 : 0.14),
                                    .borderRadius = 16}));

    _amount = QuillonTextField::currency([this](const QString& text) { onAmountChanged(text); });
    _amount->setObjectName(QStringLiteral("topup_amount"));
    layout->addWidget(_amount);

    auto* quick = new QHBoxLayout();
    quick->setSpacing(8);
    const QString symbol = AppSettings::instance().currencySymbol();
    // Amounts in the display currency, like typed ones. The infinite width and equal stretch make
    // the four buttons share the row evenly.
    for (const int value : {50, 100, 250, 500}) {
      auto* button = new QuillonButton(QuillonButtonOptions{
          .label = symbol + formatNumberUS(0, value),
          .onPressed = [this, value] { setQuickAmount(value); },
          .isSecondary = true,
          .width = std::numeric_limits<double>::infinity(),
          .height = 40});
      button->setObjectName(QStringLiteral("topup_quick_%1").arg(value));
      quick->addWidget(button, 1);
    }
    layout->addLayout(quick);

    layout->addWidget(pp::line(QStringLiteral("Pay with"), 14, 600, 0.7));
    _methodsHost = new QWidget();
    _methodsHost->setObjectName(QStringLiteral("topup_methods"));
    // Stands in until setMethods empties this host and puts the tiles or the notice there.
    pp::column(_methodsHost, 0)->addWidget(new TellumoLoadingIndicator(20), 0, Qt::AlignLeft);
    layout->addWidget(_methodsHost);

    _pay = new QuillonButton();
    _pay->setObjectName(QStringLiteral("topup_pay"));
    layout->addWidget(_pay);
    // Gives the still blank button its label, colours and handler, so it must come after _pay is
    // created.
    setBusy(false);
    auto* note = pp::line(l10n.tr(QStringLiteral("walletStripeSecurityNote")), 12, 500, 0.45);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    layout->addStretch(1);
  }

  [[nodiscard]] QuillonTextField* amountField() const { return _amount; }
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] const std::optional<QString>& chosenMethod() const { return _chosen; }

  // The one place that sets up the pay button, for both states. While busy it gets an empty
  // handler and the loading look; otherwise it gets a fresh handler that starts the payment.
  void setBusy(bool busy) {
    _busy = busy;
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page);
    QPointer<WalletTopUpSheet> self(this);
    std::function<void()> onPressed;
    if (!busy) {
      // The handler holds weak pointers and its own copy of the update callback, and it looks at
      // _busy again when pressed, so a late press after the sheet or page is gone does nothing.
      onPressed = [self, page = _page, update = _update] {
        if (self && page && !self->_busy) page->_payWalletTopUp(self, update);
      };
    }
    _pay->setOptions(QuillonButtonOptions{
        .label = l10n.tr(QStringLiteral("walletPayNowAction")),
        .onPressed = std::move(onPressed),
        .backgroundColor = pp::kGreen,
        .foregroundColor = QColor(Qt::white),
        .leadingIcon = QuillonIcon{.glyph = QuillonGlyph::LockShield},
        .isLoading = busy,
        .width = std::numeric_limits<double>::infinity(),
        .height = 52});
  }

  // Replaces whatever the host shows with one tile per method, or with a notice when there are
  // none. In the empty case no method gets chosen here.
  void setMethods(std::vector<Json> methods) {
    _methods = std::move(methods);
    QVBoxLayout* layout = qobject_cast<QVBoxLayout*>(_methodsHost->layout());
    // takeAt hands over the layout item but not its widget, so both need removing. The widget goes
    // through deleteLater, which waits for the event loop in case it is still handling an event.
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    if (_methods.empty()) {
      auto* notice = new QWidget();
      notice->setObjectName(QStringLiteral("topup_no_methods"));
      auto* row = new QHBoxLayout(notice);
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(pp::icon(QuillonGlyph::Exclamation, pp::kOrange, 20));
      row->addWidget(pp::line(QStringLiteral("No payment methods saved. Add one in Payment Settings first."),
                          13, 500, 0.8), 1);
      layout->addWidget(notice);
      return;
    }
    // What looks chosen is what is sent: the first tile until another is tapped.
    _chosen = json::textOr(json::first(_methods.front(), {"id"}));
    auto* strip = new QWidget();
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Tiles are pushed in the order of _methods, and choose relies on the two lists sharing their
    // indexes.
    _tiles.clear();
    for (std::size_t i = 0; i < _methods.size(); ++i) {
      const QString id = json::textOr(json::first(_methods[i], {"id"}));
      auto* view = new MethodTileView(payment_rules::methodTile(_methods[i]), i == 0);
      _tiles.push_back(view);
      // The tap carries the method's id rather than its index, so choose can store it directly as
      // the value to send.
      auto* tap = new QuillonTap(view, QuillonTapOptions{.onTap = [this, id] { choose(id); },
                                                         .borderRadius = 16});
      tap->setObjectName(QStringLiteral("topup_method_%1").arg(i));
      row->addWidget(tap);
    }
    row->addStretch(1);
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("topup_methods_strip"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the strip grow to the viewport when there are few tiles, while more tiles scroll
    // sideways: three take 3 * 160 + 2 * 10 = 500 pixels.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyQuillonScrollBars(scroll);
    scroll->setFixedHeight(kTopUpTileHeight + 8);
    scroll->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    scroll->setWidget(strip);
    layout->addWidget(scroll);
  }

  // An index past the end or a tile already deleted counts as not selected.
  [[nodiscard]] bool tileSelected(std::size_t index) const {
    return index < _tiles.size() && _tiles[index] && _tiles[index]->selected();
  }

 private:
  // Stores the id and updates each tile by comparing ids, which also deselects the previous one.
  // Methods that share an id would light up together.
  void choose(const QString& id) {
    _chosen = id;
    for (std::size_t i = 0; i < _tiles.size(); ++i) {
      if (!_tiles[i]) continue;
      _tiles[i]->setSelected(json::textOr(json::first(_methods[i], {"id"})) == id);
    }
  }

  // Rewrites each edit as a formatted amount, using the number format from the settings.
  void onAmountChanged(const QString& typed) {
    // The sheet's own rewrite below must not run the entry again.
    if (_formatting) return;
    const QString text = payment_rules::centsEntryText(typed, useGermanNumberFormat());
    // Text that is already in its final form is left alone, which also keeps the cursor where the
    // user put it.
    if (text == _amount->text()) return;
    _formatting = true;
    _amount->setText(text);
    // Digits enter from the right, so the cursor goes to the end for the next one.
    if (QLineEdit* edit = _amount->lineEdit()) edit->setCursorPosition(int(text.size()));
    _formatting = false;
  }

  // Sets a whole amount with the guard up, so that it skips the cents entry; there the digits of
  // 50 would count as fifty cents. The values offered stay below 1000 and so need no grouping
  // separator.
  void setQuickAmount(int value) {
    _formatting = true;
    _amount->setText(formatNumberUS(0, value));
    if (QLineEdit* edit = _amount->lineEdit()) edit->setCursorPosition(int(_amount->text().size()));
    _formatting = false;
  }

  QPointer<BusinessAccountPage> _page;
  BusinessAccountPage::SheetUpdate _update;
  QuillonTextField* _amount;
  QWidget* _methodsHost;
  QuillonButton* _pay;
  std::vector<Json> _methods;
  // Weak pointers, because the tiles belong to the widget tree and setMethods can delete them.
  std::vector<QPointer<MethodTileView>> _tiles;
  // Unset until methods have arrived; it may also hold an empty id, which the payment treats like
  // no choice.
  std::optional<QString> _chosen;
  // True while the sheet itself changes the field, so that onAmountChanged ignores the change.
  bool _formatting = false;
  bool _busy = false;
};

namespace {

// Takes both pointers by value so they live in the coroutine frame. The sheet may be closed during
// the load, in which case the result is dropped.
QCoro::Task<void> loadTopUpMethods(QPointer<BusinessAccountPage> page,
                                   QPointer<WalletTopUpSheet> sheet) {
  if (!page) co_return;
  std::vector<Json> methods = co_await page->_loadSavedPaymentMethods();
  if (sheet) sheet->setMethods(std::move(methods));
}

// Picks the text for a refused payment: the first non-empty string among message and error, cut to
// 200 characters so a long reply cannot flood the notification. With an empty message and the
// error "declined" it returns "declined".
QString topUpRefusalText(const ApiResponse& reply, const QString& fallback) {
  for (const char* key : {"message", "error"}) {
    const Json value = reply.member(key);
    if (value.is_string() && !value.get<std::string>().empty()) {
      return QString::fromStdString(value.get<std::string>()).left(200);
    }
  }
  return fallback;
}

}  // namespace

void BusinessAccountPage::_showWalletTopUpSheet(bool isLight, SheetUpdate update) {
  auto* sheet = new WalletTopUpSheet(this, isLight, std::move(update));
  // The task is not awaited, so the sheet opens without waiting for the methods to load.
  loadTopUpMethods(QPointer<BusinessAccountPage>(this), QPointer<WalletTopUpSheet>(sheet));
  (void)QuillonBottomSheet::show(sheet, this, QuillonSheetOptions{.useRootNavigator = true});
}

// Checks the input, locks the sheet, posts the top-up and reports the outcome. The parameters are
// taken by value because they must outlive the caller's handler across the waits.
QCoro::Task<void> BusinessAccountPage::_payWalletTopUp(QPointer<WalletTopUpSheet> sheet,
                                                       SheetUpdate update) {
  // The page can be destroyed during any co_await here, so self is tested after each one before a
  // member is used.
  QPointer self(this);
  if (!sheet || sheet->busy()) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const std::optional<double> entered =
      payment_rules::enteredAmount(sheet->amountField()->text(), useGermanNumberFormat());
  // Typed in the display currency; the backend keeps US dollars.
  const double dollars =
      entered ? payment_rules::dollarsFromDisplay(*entered, _appSettings->convertCurrency(1.0)) : 0.0;
  // Written as a negated comparison so that NaN is refused along with zero and negative amounts.
  // The dollar value is tested as well, since the conversion could turn a valid entry into zero.
  if (!entered || !(*entered > 0) || !(dollars > 0)) {
    TopNotification::error(sheet, l10n.tr(QStringLiteral("walletEnterValidAmount")));
    co_return;
  }
  // Must happen before the first co_await; otherwise a second press during the token lookup would
  // pass the busy check and start another payment.
  sheet->setBusy(true);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  ApiRequest request =
      StoredToken::request("POST", QStringLiteral("/api/wallet/topup-checkout"), token);
  Json body{{"amount", dollars}};
  // Read after the token wait, so a tile tapped in the meantime still counts, while the amount was
  // fixed before it.
  const std::optional<QString> chosen = sheet ? sheet->chosenMethod() : std::nullopt;
  // Without a usable id the field is left out altogether rather than sent empty.
  if (chosen && !chosen->isEmpty()) body["payment_method_id"] = chosen->toStdString();
  request.body = std::move(body);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  const Json balance = reply.member("balance");
  const Json amount = reply.member("amount");
  // Needs the status and a literal true together; a success member holding 1 or "true" does not
  // count. Balance and amount must also be numbers for the success path.
  const bool succeeded = reply.status == 200 && reply.member("success") == Json(true);
  if (succeeded && balance.is_number() && amount.is_number()) {
    const double newBalance = balance.get<double>();
    // Puts the balance from the reply in place first, so the new figure need not wait for the
    // reload that follows. The later call with an empty function passes no change of its own.
    if (update) update([this, newBalance] { _walletBalance = newBalance; });
    co_await _loadWalletData();
    if (!self) co_return;
    if (update) update({});
    // The user may already have closed the sheet; the rest of the success path does not depend on
    // it.
    if (sheet) {
      if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet();
    }
    // Shown on the page, because the sheet is closing. The figure is the amount the server
    // confirmed, not the one typed.
    TopNotification::success(this, QStringLiteral("+") + _formatCurrency(amount.get<double>()) +
                                       QStringLiteral(" aufgeladen · Neuer Saldo: ") +
                                       _formatCurrency(newBalance));
    co_return;
  }
  // The error messages below are anchored to the sheet, so a run whose sheet is gone ends here.
  if (!sheet) co_return;
  sheet->setBusy(false);
  // Handles replies that cannot be read as a clear yes or no: no answer, a 200 that is not an
  // object, or a success lacking a numeric balance or amount. A 200 object without success goes on
  // to the refusal text instead.
  if (succeeded || !reply.answered() || (reply.status == 200 && !reply.isObject())) {
    // The most basic cause wins: a failed connection, then unreadable JSON, then missing numbers.
    // A reply with success true and a balance but no amount ends at the last text.
    const QString why = !reply.answered()          ? reply.error
                        : !reply.jsonError.isEmpty() ? reply.jsonError
                                                     : QStringLiteral("balance or amount missing");
    TopNotification::error(sheet, l10n.error() + QStringLiteral(": ") + why);
  } else if (reply.status == 402 && reply.member("error") == Json("no_payment_method")) {
    // This refusal has a remedy the user can carry out, so it gets its own instruction instead of
    // the server's text.
    TopNotification::error(sheet,
                           QStringLiteral("Please add a card first (Payment Settings → Cards → Add Card)"));
  } else {
    TopNotification::error(sheet,
                           topUpRefusalText(reply, l10n.tr(QStringLiteral("walletCreatePaymentError"))));
  }
}

}  // namespace tellumo::app
