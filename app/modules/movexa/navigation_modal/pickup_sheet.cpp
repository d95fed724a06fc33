// The pickup sheet: the order, where the two-scan check stands, the waiting or loading card,
// the security code with its copy button, the section to load into, and the scan button.
#include "modules/movexa/navigation_modal/pickup_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "modules/movexa/navigation_modal/navigation_modal_state.h"
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

const QColor kSheetGreen(0x2E, 0xB8, 0x5C);
const QColor kSheetOrange(0xFB, 0x8C, 0x00);

// The label has no parent yet; the layout it is added to gives it one. A null `name` leaves the
// object name unset.
ui::Text* sheetText(const QString& text, double size, int weight, QColor color, const char* name,
                    bool wrap = true) {
  auto* label = new ui::Text(text, size, weight, color);
  label->setWordWrap(wrap);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

// One accent colours both fill and border. The dark theme takes the stronger fill, 0.18 against
// 0.10, as a faint tint is harder to see on a dark ground.
ui::Panel* tintedPanel(QColor accent, bool light, const char* name) {
  auto* panel = new ui::Panel(ui::PanelStyle{ui::withAlpha(accent, light ? 0.10 : 0.18), 14,
                                             ui::withAlpha(accent, 0.35), 1, QMargins(14, 12, 14, 12)});
  panel->setObjectName(QString::fromLatin1(name));
  panel->column()->setSpacing(6);
  return panel;
}

// Draws the code as it is at this moment and does not follow it afterwards. The sheet wraps the
// panel in a StopSheetLivePart keyed by the code, so a new code gets a new panel.
QWidget* securityPanel(NavigationModalState* state, bool light) {
  const AppLocalizations& l10n = state->_l10n();
  const QString code = state->_securityCode;
  // An empty code and the placeholder text "Loading..." both count as not there yet. The panel
  // then shows a spinner and leaves out the copy button, so the placeholder can't be copied as if
  // it were a code.
  const bool waiting = code.isEmpty() || code == QLatin1String("Loading...");
  auto* panel = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 16, ui::tint(light, 0.1), 1,
                                             QMargins(16, 14, 16, 16)});
  panel->setObjectName(QStringLiteral("pickup_security_panel"));
  auto* head = ui::row(8);
  head->addWidget(sheetText(l10n.tr(QStringLiteral("securityCode")), 14, 700,
                            ui::foreground(light), nullptr, false),
                  1);
  if (!waiting) {
    auto* glyph = new ui::Glyph(
        ui::GlyphStyle{QuillonGlyph::Document, ui::foreground(light), 18, ui::tint(light, 0.08), 34, 10});
    // The tap handler may run after the screen has gone. Guarded pointers turn null then, where
    // raw ones would dangle.
    QPointer<NavigationModalState> owner(state);
    QPointer<QWidget> context(state->context);
    auto* copy = new QuillonTap(glyph, QuillonTapOptions{[owner, context] {
      if (!owner) return;
      // The code of this moment, also when it changed since the sheet opened.
      QGuiApplication::clipboard()->setText(owner->_securityCode);
      TopNotification::success(context, owner->_l10n().tr(QStringLiteral("Sicherheitscode kopiert")));
    }});
    copy->setObjectName(QStringLiteral("pickup_copy_code"));
    head->addWidget(copy);
  }
  panel->column()->addLayout(head);
  if (waiting) {
    auto* spinner = new TellumoLoadingIndicator(28);
    spinner->setObjectName(QStringLiteral("pickup_code_spinner"));
    panel->column()->addWidget(spinner, 0, Qt::AlignHCenter);
  } else {
    // Wrapping is off so that the code stays on one line at this size.
    auto* shown = sheetText(code, 42, 800, ui::foreground(light), "pickup_code", false);
    // Starts from the label's own font, so the size and weight set above survive when the spacing
    // is added.
    QFont f = shown->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    shown->setFont(f);
    shown->setAlignment(Qt::AlignCenter);
    panel->column()->addWidget(shown);
  }
  auto* match = sheetText(l10n.tr(QStringLiteral("matchCodeWithBusiness")), 12, 500,
                          ui::tint(light, 0.55), nullptr);
  match->setAlignment(Qt::AlignCenter);
  panel->column()->addWidget(match);
  return panel;
}

QWidget* scanPanel(bool waitingPhase, bool light) {
  auto* panel = tintedPanel(kSheetGreen, light, "pickup_scan_panel");
  auto* row = ui::row(12);
  row->addWidget(new ui::Glyph(
      ui::GlyphStyle{QuillonGlyph::Grid, Qt::white, 22, kSheetGreen, 42, 12}));
  auto* texts = ui::column(2);
  texts->addWidget(sheetText(waitingPhase ? QStringLiteral("Scan check-in") : QStringLiteral("Scan check-out"),
                             15, 700, ui::foreground(light), nullptr));
  texts->addWidget(sheetText(waitingPhase ? QStringLiteral("Scan business QR code now")
                                          : QStringLiteral("Scan business QR code again"),
                             12, 500, ui::tint(light, 0.6), nullptr));
  row->addLayout(texts, 1);
  panel->column()->addLayout(row);
  return panel;
}

// The operator's instructions and the pickup department of the sheet's order, as far as the
// record holds them.
void addPickupOrderCards(QLayout* column, const Json& record, bool light) {
  // A record with neither text gives an empty string, and then no panel is made.
  const QString instruction =
      json::firstText(record, {"loadingInstruction", "loading_instruction"}).value_or(QString());
  if (!instruction.isEmpty()) {
    auto* panel = tintedPanel(kSheetOrange, light, "pickup_instructions");
    auto* head = ui::row(8);
    head->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Warning, kSheetOrange, 18}));
    head->addWidget(sheetText(QStringLiteral("Operator Instructions"), 14, 700, kSheetOrange, nullptr), 1);
    panel->column()->addLayout(head);
    panel->column()->addWidget(
        sheetText(instruction, 13, 500, ui::foreground(light), "pickup_instruction_text"));
    column->addWidget(panel);
  }
  std::optional<QString> department;
  // The first key whose value normalises to a department wins. A key that is present but
  // normalises to none does not end the search, so `seller_department` can still answer when
  // `department` holds nothing usable.
  for (const char* key : {"department", "seller_department", "sellerDepartment"}) {
    const auto it = record.find(key);
    if (it == record.end()) continue;
    department = NavigationModalState::_normalizedDepartmentValue(*it);
    if (department) break;
  }
  if (department) {
    auto* panel = tintedPanel(kSheetGreen, light, "pickup_department");
    panel->column()->addWidget(
        sheetText(QStringLiteral("Pickup department"), 12, 600, kSheetGreen, nullptr));
    panel->column()->addWidget(sheetText(department->toUpper(), 26, 800, ui::foreground(light),
                                         "pickup_department_text"));
    column->addWidget(panel);
  }
}

// What of the record the cards show, to tell when they must be made again.
QString pickupCardsKey(const Json& record) {
  // A change in a field that is not listed here leaves the cards standing, which spares needless
  // rebuilding. A card that comes to read a further field needs that field in this list, or it
  // will go on showing the old value.
  Json shown = Json::object();
  for (const char* key : {"loadingInstruction", "loading_instruction", "department",
                          "seller_department", "sellerDepartment", "section_index", "section_name",
                          "vehicle_sections"}) {
    // A missing key is left out and not written as null, so "absent" and "null" give different
    // texts.
    if (record.contains(key)) shown[key] = record[key];
  }
  return QString::fromStdString(shown.dump());
}

// Gives a copy, and an empty object when there is no record or it is not an object. The callers
// can therefore look up keys without testing the type first.
Json pickupRecordNow(const NavigationModalState* state) {
  const std::shared_ptr<Json> current = state->_pickupSheetOrder();
  return current && current->is_object() ? *current : Json::object();
}

// Builds the sheet's content once. The scan phase is read here and fixes the subtitle, the scan
// panel and the button for the life of this content; the cards inside StopSheetLivePart follow the
// state's changes, and the timer cards follow their own tick.
QWidget* buildPickupContent(NavigationModalState* state, const QString& displayId, bool light) {
  const AppLocalizations& l10n = state->_l10n();
  const bool waitingPhase = state->_scanPhase == QLatin1String("waiting");
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("pickup_sheet"));
  auto* outer = new QVBoxLayout(content);
  outer->setContentsMargins(20, 0, 20, 16);
  outer->setSpacing(12);
  outer->addWidget(new DragHandle());

  auto* header = ui::row(12);
  auto* titles = ui::column(2);
  titles->addWidget(sheetText(l10n.tr(QStringLiteral("pickupConfirmation")), 20, 800,
                              ui::foreground(light), "pickup_title"));
  titles->addWidget(sheetText(waitingPhase ? QStringLiteral("Ready for check-in")
                                           : QStringLiteral("Ready for check-out"),
                              13, 500, ui::tint(light, 0.6), "pickup_subtitle"));
  header->addLayout(titles, 1);
  QWidget* idPill = ui::pill(l10n.tr(QStringLiteral("orderNumber")) + displayId, Qt::white,
                             kSheetGreen, 12, 700);
  idPill->setObjectName(QStringLiteral("pickup_order_pill"));
  header->addWidget(idPill, 0, Qt::AlignTop);
  outer->addLayout(header);

  // The sheet scrolls its content itself: a scroll area of our own would nest a second one.
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  // The cards follow the run's record: a sheet reopened by a restore gets them when the
  // backend's copy arrives, and says it is loading until then.
  QPointer<NavigationModalState> owner(state);
  column->addWidget(new StopSheetLivePart(
      state,
      [owner] {
        if (!owner) return QString();
        // The pending flag belongs to the key because the loading row depends on it. With an empty
        // record the key goes from "{}1" to "{}0" when the data has arrived, and the row is
        // removed although no card field changed.
        return pickupCardsKey(pickupRecordNow(owner)) +
               QString::number(int(owner->_restoredSheetDataPending));
      },
      [owner, light](QLayout* into) {
        if (!owner) return;
        addPickupOrderCards(into, pickupRecordNow(owner), light);
        // The row stands in for missing cards, so it is added just when no card was made: what the
        // record already holds is not pushed aside by a loading notice.
        if (owner->_restoredSheetDataPending && into->count() == 0) {
          into->addWidget(stopSheetLoadingRow(owner->_l10n().tr(QStringLiteral("Loading...")), light));
        }
      }));
  column->addWidget(sheetText(l10n.tr(QStringLiteral("scanBusinessQrCode")), 16, 700,
                              ui::foreground(light), "pickup_scan_heading"));
  column->addWidget(state->_buildScanPhaseStatusCard(light, false));
  // The two timer cards exclude each other, and a phase that is neither waiting nor loading gets
  // none.
  if (waitingPhase) {
    column->addWidget(state->_buildWaitingTimeCard(light));
  } else if (state->_scanPhase == QLatin1String("loading")) {
    column->addWidget(state->_buildLoadingTimerCard());
  }
  // Keyed by the code alone: the spinner gives way to the code when the state reports a change and
  // the code differs, while other changes leave the panel and its copy button untouched.
  column->addWidget(new StopSheetLivePart(
      state, [owner] { return owner ? owner->_securityCode : QString(); },
      [owner, light](QLayout* into) {
        if (owner) into->addWidget(securityPanel(owner, light));
      }));
  // A part of its own, because the section card has its place below the code. It shares the key
  // function of the cards above, without the pending flag, since it shows no loading row.
  column->addWidget(new StopSheetLivePart(
      state, [owner] { return owner ? pickupCardsKey(pickupRecordNow(owner)) : QString(); },
      [owner, light](QLayout* into) {
        if (!owner) return;
        // No card comes back when the order has no section to show; the part then stays empty and
        // hides itself.
        if (QWidget* section = owner->_buildVehicleSectionCard(pickupRecordNow(owner), light)) {
          into->addWidget(section);
        }
      }));
  column->addWidget(scanPanel(waitingPhase, light));
  outer->addLayout(column);
  outer->addSpacing(4);

  QuillonButtonOptions scan;
  scan.label = waitingPhase ? QStringLiteral("Scan check-in") : QStringLiteral("Scan check-out");
  scan.leadingIcon = QuillonIcon{QuillonGlyph::Grid};
  scan.height = 48;
  // The scanner's task is dropped on purpose: a QCoro task starts running when it is called and
  // goes on without being awaited, so the button does not wait for the scan.
  scan.onPressed = [owner] {
    if (owner) (void)owner->_showQRCodeScanner();
  };
  auto* scanButton = new QuillonButton(std::move(scan));
  scanButton->setObjectName(QStringLiteral("pickup_scan_button"));
  outer->addWidget(scanButton);
  QuillonButtonOptions close;
  close.label = l10n.tr(QStringLiteral("close"));
  close.isSecondary = true;
  close.height = 48;
  // The button sits inside `content`, so the plain pointer is valid whenever the handler runs. The
  // scope is looked up at the press, because the content is not in a sheet yet while it is being
  // built.
  close.onPressed = [content] {
    if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet(Json(nullptr));
  };
  auto* closeButton = new QuillonButton(std::move(close));
  closeButton->setObjectName(QStringLiteral("pickup_close_button"));
  outer->addWidget(closeButton);
  return content;
}

// Loads the code of one order while the sheet is already open. Both parameters are taken by value,
// since the coroutine's frame has to own them across the wait.
QCoro::Task<> pickupRefreshCode(QPointer<NavigationModalState> state, Json orderId) {
  if (!state) co_return;
  QCoro::Task<bool> loading = state->_loadSecurityCodeFromDatabaseForCurrentOrder(std::move(orderId));
  const bool found = co_await std::move(loading);
  // The screen may have been closed during the wait, so the pointer and the mounted flag are
  // tested again before the state is touched. When no code was found nothing is announced.
  if (found && state && state->mounted()) state->setState({});
}

}  // namespace

// Ties a piece of the sheet to the state: `key` tells whether something visible changed, `fill`
// makes the widgets. Both are kept and called again later, so what they capture must outlive the
// part or be guarded, as the QPointers of the pickup sheet are.
StopSheetLivePart::StopSheetLivePart(NavigationModalState* state, std::function<QString()> key,
                                     std::function<void(QLayout*)> fill, QWidget* parent)
    : QWidget(parent), _key(std::move(key)), _fill(std::move(fill)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  // Fills the part right away, so it has its content before the first change is reported.
  refresh();
  // With `this` as the receiver the connection ends when the part is destroyed. Without a state
  // the part keeps its first content until refresh is called from outside.
  if (state) connect(state, &NavigationModalState::changed, this, &StopSheetLivePart::refresh);
}

// Compares the key with the one last drawn and rebuilds the whole content on a difference; nothing
// is updated in place.
void StopSheetLivePart::refresh() {
  const QString now = _key ? _key() : QString();
  // The flag is needed for the first run: a security code that is still empty gives the key "",
  // which equals the untouched `_shown`. Comparing the texts alone would skip that fill, and the
  // spinner would not appear.
  if (_filled && now == _shown) return;
  _filled = true;
  _shown = now;
  QLayout* column = layout();
  // Removes the old widgets before filling. Just the widgets placed directly in the column are
  // cleared: deleting a nested layout would leave its widgets behind, so a `fill` should add
  // widgets and not bare layouts.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Deleting is put off because the change may have been raised from a handler of the very
      // widget being removed. Hiding it first takes it out of view until the event loop deletes
      // it.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt hands the item over to the caller, and deleting the item does not delete its widget.
    delete item;
  }
  if (_fill) _fill(column);
  // Nothing to show takes no room (the column's spacing stays out too).
  setVisible(column->count() > 0);
}

QWidget* stopSheetLoadingRow(const QString& text, bool light) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("stop_sheet_loading"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->setSpacing(10);
  // A stretch on both sides keeps the spinner and its text together in the middle.
  line->addStretch(1);
  line->addWidget(new TellumoLoadingIndicator(20));
  line->addWidget(sheetText(text, 13, 500, ui::tint(light, 0.6), "stop_sheet_loading_text", false));
  line->addStretch(1);
  return row;
}

// Gives the order at the current pickup index in multi-order mode, else the single `order`. A
// negative index, one past the end (3 with three orders) or an empty slot falls back to `order`
// too. The pointer is shared and may be null, so callers test it.
std::shared_ptr<Json> NavigationModalState::_pickupSheetOrder() const {
  if (_isMultiOrderMode && _currentPickupIndex >= 0 &&
      _currentPickupIndex < int(_allOrders.size()) && _allOrders[std::size_t(_currentPickupIndex)]) {
    return _allOrders[std::size_t(_currentPickupIndex)];
  }
  return order;
}

// Opens the sheet and stays suspended until it is closed; the tidying up and saving come after
// that. The open flag is set before the first wait, so a second call meanwhile returns at once and
// does not stack another sheet.
QCoro::Task<> NavigationModalState::_showPickupBottomSheet() {
  if (_isPickupSheetOpen) co_return;
  _isPickupSheetOpen = true;
  QPointer<NavigationModalState> self(this);
  const std::shared_ptr<Json> sheetOrder = _pickupSheetOrder();
  // This copy serves the id in the header, which stays the same while the sheet is open. The cards
  // read the current record for themselves.
  const Json record = sheetOrder ? *sheetOrder : Json::object();
  const Json id = navstops::recordId(record);
  const QString displayId = id.is_null() ? _l10n().tr(QStringLiteral("N/A")) : navstops::idText(id);
  (void)_extractSecurityCodeFromOrder();
  // Not awaited, so the sheet opens without waiting for the database; the code panel is remade
  // once the code is there.
  if (_isMultiOrderMode && !id.is_null()) (void)pickupRefreshCode(self, id);

  QWidget* window = context ? context->window() : nullptr;
  // Leaves a strip of the screen visible above the sheet: a window 820 high gives 770, the
  // fraction cut off. Without a window 700 is used.
  const int height = window ? int(window->height() * 0.94) : 700;
  const bool light = AppSettings::instance().isLightMode(context);
  QWidget* content = buildPickupContent(this, displayId, light);
  QuillonSheetOptions options;
  options.maxHeight = height;
  QCoro::Task<Json> showing = QuillonBottomSheet::show(content, context, options);
  (void)co_await std::move(showing);
  // The screen may have been destroyed while the sheet was open, so no member may be touched
  // before this test.
  if (!self) co_return;
  // Cleared before the mounted test, so a screen that is not mounted at this moment does not keep
  // the flag and refuse the next opening.
  _isPickupSheetOpen = false;
  if (!mounted()) co_return;
  // Closed before the check-in: the arrival button comes back as "Resume Scan" and reopens the
  // sheet (after the check-in the screen's own "Resume Scan" does).
  if (_waitingStartTime && _scanPhase == QLatin1String("waiting") && !_showScanner &&
      isPickupPhase(_currentPhase)) {
    // The conditions leave the button alone while the scanner is in view, before waiting has begun
    // and outside the pickup phases; the other branch changes no field.
    setState([this] { _showArrivedButton = true; });
  } else {
    setState({});
  }
  // A sheet the end of the run closed leaves the finished run as the completion saved it.
  if (_currentPhase == NavigationPhase::completed) co_return;
  (void)_saveNavigationState();
  // Comes last, after the open flag is down and the button is decided, so the save works from the
  // state as it is with the sheet closed.
  _saveNavigationStateToSharedPreferences();
}

// The context is a guarded pointer and the error a copy, as both are needed inside a coroutine
// that may outlast its caller.
QCoro::Task<void> showCameraErrorSheet(QPointer<QWidget> context, QString error) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(context);
  const bool light = AppSettings::instance().isLightMode(context);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("camera_error_sheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 0, 24, 20);
  column->setSpacing(12);
  column->addWidget(new DragHandle());
  const QColor red(0xE5, 0x39, 0x35);
  column->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Exclamation, red, 30,
                                                 ui::withAlpha(red, 0.14), 64, 32}),
                    0, Qt::AlignHCenter);
  auto* title = sheetText(l10n.tr(QStringLiteral("cameraError")), 20, 800, ui::foreground(light),
                          "camera_error_title");
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  // The translated hint comes first and the raw error text follows after an empty line.
  auto* hint = sheetText(l10n.tr(QStringLiteral("failedToOpenCameraCheckPermissions")) +
                             QStringLiteral("\n\n") + error,
                         14, 500, ui::tint(light, 0.7), "camera_error_text");
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);
  QuillonButtonOptions ok;
  ok.label = l10n.tr(QStringLiteral("ok"));
  // The result passed here is discarded below; closing the sheet is what lets the waiting
  // coroutine go on.
  ok.onPressed = [content] {
    if (auto* scope = QuillonBottomSheetScope::of(content)) scope->closeSheet(Json(true));
  };
  auto* button = new QuillonButton(std::move(ok));
  button->setObjectName(QStringLiteral("camera_error_ok"));
  column->addWidget(button);
  // Without a context there is no place to show the sheet. The content has no parent at this
  // point, so it has to be deleted here or it would leak.
  if (!context) {
    delete content;
    co_return;
  }
  QCoro::Task<Json> showing = QuillonBottomSheet::show(content, context);
  (void)co_await std::move(showing);
}

}  // namespace tellumo::app

#include "moc_pickup_sheet.cpp"
