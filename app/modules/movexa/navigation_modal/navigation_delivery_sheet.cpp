// The delivery hand-over: the sheet with the QR code the buyer scans twice, and the poll of the
// order's scan status that acts on each scan once per stop.
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_screen_rules.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "modules/movexa/navigation_modal/pickup_sheet.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_qr_code_view.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

const QColor kDeliverySheetBlue{0x00, 0x7A, 0xFF};
const QColor kDeliverySheetGreen{0x22, 0xC5, 0x5E};

// A code the sheet can show: not empty, not still loading, and found.
bool deliveryCodeUsable(const QString& code) {
  // The two texts are placeholders held in the code field itself. They must match exactly, or a
  // placeholder would be drawn as a QR code.
  return !code.isEmpty() && code != u"Loading..." && code != u"Code not found";
}

// A lookup that hands back its own key means there is no translation, and the English fallback is
// used instead.
QString deliveryText(const AppLocalizations& l10n, const QString& key, const QString& fallback) {
  const QString text = l10n.tr(key);
  return text == key ? fallback : text;
}

// The code panel: the QR code of the payload, or what stands in its place.
QWidget* deliveryCodePanel(const QString& code, const QString& payload, const AppLocalizations& l10n) {
  // Three outcomes: a usable code gives the QR code, the not-found text is shown in red, and
  // anything else, an empty code included, counts as still loading.
  auto* panel = new driverui::Panel({.fill = Qt::white, .radius = 20, .padding = {16, 16, 16, 16}});
  panel->setObjectName(QStringLiteral("delivery_code_panel"));
  // The 220 wide QR code plus 16 of padding on both sides makes 252, so the panel keeps its width
  // while the content changes from loading to code.
  panel->setFixedWidth(252);
  if (deliveryCodeUsable(code)) {
    auto* qr = new QuillonQrCodeView(payload, 220);
    qr->setObjectName(QStringLiteral("delivery_qr"));
    panel->column()->addWidget(qr, 0, Qt::AlignHCenter);
  } else if (code == u"Code not found") {
    auto* missing = new driverui::Text(code, 15, 600, QColor(0xFF3B30));
    missing->setAlignment(Qt::AlignCenter);
    panel->column()->addWidget(missing);
  } else {
    panel->column()->addWidget(new TellumoLoadingIndicator(32), 0, Qt::AlignHCenter);
    auto* loading =
        new driverui::Text(deliveryText(l10n, QStringLiteral("loading"), QStringLiteral("Loading...")),
                           14, 500, QColor(0, 0, 0, 140));
    loading->setAlignment(Qt::AlignCenter);
    panel->column()->addWidget(loading);
  }
  return panel;
}

// The sheet's order: the entry at the delivery index of a multi-order run, else the current
// order, else the screen's.
Json deliverySheetRecord(const NavigationModalState& s) {
  std::shared_ptr<Json> sheetOrder = s._currentOrder ? s._currentOrder : s.order;
  // An index that is negative or past the end falls back to the order chosen above.
  if (s._isMultiOrderMode && s._currentDeliveryIndex >= 0 &&
      std::size_t(s._currentDeliveryIndex) < s._allOrders.size()) {
    sheetOrder = s._allOrders[std::size_t(s._currentDeliveryIndex)];
  }
  // Returns a copy, and an empty object when there is no usable record, so callers can look up
  // fields without a null check and get their fallback texts.
  return sheetOrder && sheetOrder->is_object() ? *sheetOrder : Json::object();
}

}  // namespace

// Builds the address the QR code carries from the stop's order id and the security code. It is put
// together anew at each call, so it follows the run to the next stop.
QString NavigationModalState::_generateDeliveryQRData() const {
  return ApiConfig::baseUrl() + QStringLiteral("/api/movexa/orders/") +
         ApiClient::segment(navstops::idText(_stopOrderId())) +
         QStringLiteral("/buyer-scan/") + ApiClient::segment(_securityCode);
}

QWidget* NavigationModalState::_buildVehicleSectionCardForDelivery(const Json& record,
                                                                   bool light) {
  QWidget* card = _buildVehicleSectionCard(
      record, light,
      {QStringLiteral("unloadFromSection"), QStringLiteral("openSectionUnload"),
       QColor(0xFF, 0x95, 0x00)});
  // A record without a section card yields an empty widget, so the caller can add the result to
  // its layout without a check.
  return card ? card : new QWidget;
}

// Starts the poll, builds the sheet and then waits until it has closed. The fixed parts use the
// record read at the start, while the live parts read the state again when they are built.
QCoro::Task<> NavigationModalState::_showDeliveryBottomSheet() {
  if (_isDeliverySheetOpen || !context) co_return;
  QPointer<NavigationModalState> self(this);
  // Set before the first await, so a second call made while the sheet is open returns at the check
  // above.
  _isDeliverySheetOpen = true;
  const Json record = deliverySheetRecord(*this);
  _startDeliveryPolling();

  const AppLocalizations& l10n = _l10n();
  const bool light = AppSettings::instance().isLightMode(context);
  const QColor fg = driverui::foreground(light);
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("delivery_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(14);
  column->addWidget(new DragHandle, 0, Qt::AlignHCenter);

  auto* header = driverui::row(12);
  auto* titles = driverui::column(2);
  auto* title = new driverui::Text(
      deliveryText(l10n, QStringLiteral("deliveryConfirmation"), QStringLiteral("Delivery Confirmation")),
      20, 700, fg);
  // Titles wrap in a narrow sheet instead of widening it.
  title->setWordWrap(true);
  titles->addWidget(title);
  // The customer name comes first, then the user name, and the general word only when the record
  // has neither.
  const QString buyer = json::firstText(record, {"customer_name", "username"})
                            .value_or(l10n.tr(QStringLiteral("Customer")));
  auto* showTo = new driverui::Text(
      deliveryText(l10n, QStringLiteral("showQrCodeTo"), QStringLiteral("Show QR code to")) +
          u' ' + buyer,
      13, 500, driverui::tint(light, 0.6));
  showTo->setObjectName(QStringLiteral("delivery_show_to"));
  showTo->setWordWrap(true);
  titles->addWidget(showTo);
  header->addLayout(titles, 1);
  const QString number = json::firstText(record, {"order_id", "id"})
                             .value_or(l10n.tr(QStringLiteral("N/A")));
  QWidget* pill = driverui::pill(
      deliveryText(l10n, QStringLiteral("orderNumber"), QStringLiteral("Order #")) + number,
      Qt::white, kDeliverySheetBlue, 12, 700);
  pill->setObjectName(QStringLiteral("delivery_order_pill"));
  header->addWidget(pill, 0, Qt::AlignTop);
  column->addLayout(header);

  column->addWidget(_buildScanPhaseStatusCard(light, true));
  if (_scanPhase == u"waiting") {
    column->addWidget(_buildWaitingTimeCard(light));
  } else if (_scanPhase == u"loading") {
    column->addWidget(_buildLoadingTimerCard());
  }
  // The code and the cards follow the run while the sheet is open: a sheet reopened by a
  // restore shows the code when it arrives (the local copy keeps none).
  const auto codeKey = [self] {
    // Covers both things the panel draws. A new order id changes the address and so the key, even
    // if the code stays the same.
    return self ? self->_securityCode + u'|' + self->_generateDeliveryQRData() : QString();
  };
  column->addWidget(new StopSheetLivePart(this, codeKey, [self](QLayout* into) {
    // The builder can run after the screen has gone, so it checks the guard before reading the
    // state.
    if (!self) return;
    auto* centred = new QWidget;
    auto* line = new QHBoxLayout(centred);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(deliveryCodePanel(self->_securityCode, self->_generateDeliveryQRData(),
                                      self->_l10n()),
                    0, Qt::AlignHCenter);
    into->addWidget(centred);
  }));
  const bool loading = _scanPhase == u"loading";
  auto* instruction = new driverui::Text(
      loading ? deliveryText(l10n, QStringLiteral("buyerScanAgainCheckout"),
                          QStringLiteral("Buyer: scan again for check-out"))
              : deliveryText(l10n, QStringLiteral("customerScansThisCode"),
                          QStringLiteral("Customer scans this code (Check-in)")),
      15, 700, loading ? kDeliverySheetGreen : fg);
  instruction->setObjectName(QStringLiteral("delivery_instruction"));
  instruction->setAlignment(Qt::AlignCenter);
  instruction->setWordWrap(true);
  column->addWidget(instruction);
  // Uses the same key as the QR panel, so the printed code and the QR code change together. While
  // the code is not usable, no row is added.
  column->addWidget(new StopSheetLivePart(this, codeKey, [self, light, fg](QLayout* into) {
    if (!self) return;
    if (deliveryCodeUsable(self->_securityCode)) {
      auto* codeRow = driverui::row(10);
      codeRow->addStretch(1);
      codeRow->addWidget(new driverui::Glyph({.glyph = QuillonGlyph::Lock, .color = kDeliverySheetBlue, .size = 18}));
      codeRow->addWidget(new driverui::Text(
          deliveryText(self->_l10n(), QStringLiteral("securityCode"), QStringLiteral("Security Code")), 14, 600,
          driverui::tint(light, 0.7)));
      auto* code = new driverui::Text(self->_securityCode, 22, 800, fg);
      code->setObjectName(QStringLiteral("delivery_code"));
      QFont spaced = code->font();
      // Absolute spacing adds a fixed gap of 4 pixels between the characters whatever the font
      // size, which makes the code easier to read aloud or type.
      spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
      code->setFont(spaced);
      codeRow->addWidget(code);
      codeRow->addStretch(1);
      auto* holder = new QWidget;
      holder->setLayout(codeRow);
      into->addWidget(holder);
    }
  }));
  column->addWidget(new StopSheetLivePart(
      this,
      [self] {
        // The pending flag is part of the key because it can change while the record does not: a
        // record {"id":7} gives {"id":7}1 while data is awaited and {"id":7}0 afterwards, which
        // swaps the loading row for the card.
        return self ? QString::fromStdString(deliverySheetRecord(*self).dump()) +
                          QString::number(int(self->_restoredSheetDataPending))
                    : QString();
      },
      [self, light](QLayout* into) {
        if (!self) return;
        const Json now = deliverySheetRecord(*self);
        const bool named = now.contains("section_index") || now.contains("vehicle_sections");
        // A record that names a section is shown at once, even while restored data is still
        // awaited. Without one, the loading row stands in until the data has arrived, and only
        // then is the lack of a section taken as final.
        if (named || !self->_restoredSheetDataPending) {
          into->addWidget(self->_buildVehicleSectionCardForDelivery(now, light));
        } else {
          into->addWidget(stopSheetLoadingRow(
              deliveryText(self->_l10n(), QStringLiteral("loading"), QStringLiteral("Loading...")),
              light));
        }
      }));
  auto* note = new driverui::Text(
      deliveryText(l10n, QStringLiteral("deliveryCompleteAuto"),
                QStringLiteral("Delivery will complete automatically when customer scans the QR code")),
      13, 500, driverui::tint(light, 0.55));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  column->addWidget(note);
  auto* close = new QuillonButton(
      {.label = deliveryText(l10n, QStringLiteral("close"), QStringLiteral("Close")),
       .onPressed =
           [self] {
             if (!self) return;
             // Closing by this button ends the poll as well. The arrived button is then shown
             // again, so the driver has a way back to the stop.
             self->_stopDeliveryPolling();
             if (self->_closeDeliverySheet) self->_closeDeliverySheet();
             self->setState([&] { self->_showArrivedButton = true; });
           },
       .isSecondary = true,
       .height = 48});
  close->setObjectName(QStringLiteral("delivery_close"));
  column->addWidget(close);
  QPointer<QWidget> sheetGuard(sheet);
  // The handle holds a guarded pointer, so calling it after the sheet has been destroyed does
  // nothing. Other steps can therefore close the sheet without knowing whether it still exists.
  _closeDeliverySheet = [sheetGuard] {
    if (!sheetGuard) return;
    if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(sheetGuard)) scope->closeSheet();
  };
  QuillonSheetOptions options;
  options.backgroundColor = light ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E);
  // The sheet takes at most 85 percent of the window height: 680 for a window of 800. Without a
  // window, 900 is assumed, which gives 765.
  options.maxHeight = (context->window() ? context->window()->height() : 900) * 0.85;
  QCoro::Task<Json> showing = QuillonBottomSheet::show(sheet, context, options);
  (void)co_await std::move(showing);
  // Everything below touches members, and the screen may have been destroyed while the sheet was
  // open.
  if (!self) co_return;
  // The flag and the handle are released together, so the sheet can be opened again and the old
  // handle is not called for a new one.
  _isDeliverySheetOpen = false;
  _closeDeliverySheet = nullptr;
  if (mounted()) {
    setState({});
    // A sheet the end of the run closed leaves the finished run as the completion saved it.
    if (_currentPhase != NavigationPhase::completed) (void)_saveNavigationState();
  }
}

// Replaces a running timer instead of adding a second one, so reopening the sheet does not double
// the requests. The first request goes out after one full interval, not at once.
void NavigationModalState::_startDeliveryPolling() {
  if (_deliveryPollingTimer) {
    _deliveryPollingTimer->stop();
    // Deletion is deferred because this can be reached from code the timer itself is running.
    _deliveryPollingTimer->deleteLater();
  }
  // What the stop has seen already stays seen: a reopened sheet neither starts the unloading
  // again nor reports the waiting twice. A new stop clears it (arrival, next delivery).
  _buyerCheckInSeen = _buyerCheckInSeen || _buyerCheckInAt.has_value() || _scanPhase == u"loading";
  // Flags are only raised here, not lowered. A check-out time restored with the run counts as
  // seen, so the first reply that repeats it does not complete the delivery again.
  _buyerCheckOutSeen = _buyerCheckOutSeen || _buyerCheckOutAt.has_value();
  _deliveryPollingTimer = new QTimer(this);
  _deliveryPollingTimer->setInterval(_deliveryPollIntervalMs);
  connect(_deliveryPollingTimer, &QTimer::timeout, this, [this] {
    // A tick on a screen that is no longer mounted ends the poll instead of sending further
    // requests.
    if (!mounted()) {
      _stopDeliveryPolling();
      return;
    }
    (void)_checkDeliveryBuyerScanStatus();
  });
  _deliveryPollingTimer->start();
  consoleLine(QStringLiteral("🔄 Delivery polling started"));
}

void NavigationModalState::_stopDeliveryPolling() {
  if (!_deliveryPollingTimer) return;
  _deliveryPollingTimer->stop();
  _deliveryPollingTimer->deleteLater();
  // Clearing the pointer makes a repeated stop a no-op, which matters because the close button,
  // the check-out and the tick above can all call it.
  _deliveryPollingTimer = nullptr;
  consoleLine(QStringLiteral("🔄 Delivery polling stopped"));
}

// Asks once for the scan times and acts on those not seen yet. Nothing waits for this task, so two
// requests may overlap; no await lies between testing a flag and setting it, so only the first
// reply with a scan acts on it.
QCoro::Task<> NavigationModalState::_checkDeliveryBuyerScanStatus() {
  QPointer<NavigationModalState> self(this);
  ApiRequest request;
  request.path = QStringLiteral("/api/movexa/orders/") +
                 ApiClient::segment(navstops::idText(_stopOrderId())) +
                 QStringLiteral("/delivery-scan-status");
  request.timeoutMs = _deliveryPollTimeoutMs;
  QCoro::Task<ApiResponse> asking = ApiClient::send(std::move(request));
  const ApiResponse reply = co_await std::move(asking);
  if (!self) co_return;
  // A failed or refused request is dropped without a message, since the next tick asks again.
  if (reply.status != 200 || !json::flag(reply.member("success"), json::FlagTrue)) co_return;
  const Json checkIn = reply.member("buyer_check_in_at");
  const Json checkOut = reply.member("buyer_check_out_at");
  // A null time means the buyer has not scanned yet.
  if (!checkIn.is_null() && !_buyerCheckInSeen) {
    _buyerCheckInSeen = true;
    consoleLine(QStringLiteral("✅ Buyer scanned check-IN — stop waiting, start loading"));
    if (mounted()) {
      // The waiting ends and its time is handed over for saving before the loading timer starts,
      // so the two periods follow each other without overlapping.
      _stopWaitingTimer();
      (void)_saveWaitingTimeToOrder(QStringLiteral("buyer"));
      _startLoadingTimer();
      // The backend's scan time is preferred because the poll notices the scan later than it
      // happened. An unreadable value falls back to the present moment.
      const QDateTime at = navscreen::parseRecordTime(checkIn).value_or(Clock::now());
      setState([&] {
        _scanPhase = QStringLiteral("loading");
        _buyerCheckInAt = at;
      });
      QuillonHaptics::heavyImpact();
      (void)_saveNavigationState();
    }
  }
  // Stands apart from the check-in, so one reply holding both times runs both steps in order: the
  // loading begins, then ends, and the delivery is completed.
  if (!checkOut.is_null() && !_buyerCheckOutSeen) {
    _buyerCheckOutSeen = true;
    consoleLine(QStringLiteral("✅ Buyer scanned check-OUT — stop loading, complete delivery"));
    // The poll ends before the completion begins, so no further tick is due while the completion
    // waits for the backend.
    _stopDeliveryPolling();
    if (mounted()) {
      _stopLoadingTimer();
      (void)_saveLoadingTimeToOrder(QStringLiteral("buyer"));
      QuillonHaptics::heavyImpact();
      (void)_completeCurrentDeliveryAsync();
    }
  }
}

}  // namespace tellumo::app
