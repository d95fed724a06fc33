/*
 * Shows the vehicle list as a bottom sheet over the account page and passes adding and editing on
 * to a separate wizard sheet. Opening hides the page header and raises the shared sheet notifier;
 * the first show event starts the load, and the list's changed() signal redraws the body. For a
 * hand-over the sub-sheet flag is raised before the list sheet closes, which tells
 * showVehicleManagementModal() to leave header and notifier alone, and vehiclePresentWizard()
 * restores both afterwards. The list object is shared with the wizard's save callbacks and so
 * outlives the sheet.
 */
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_management_modal.h"
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/add_vehicle_modal.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_list.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_record.h"
#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

constexpr int kVehicleHandOverMs = 50;
int gVehicleHandOverMs = kVehicleHandOverMs;
// Shared by the whole process: handOver() sets it, showVehicleManagementModal() reads it once its
// sheet has closed, and vehiclePresentWizard() clears it.
bool gVehicleSubSheetOpen = false;

// A function-local static is built on first use, so installing a factory does not depend on static
// initialization order. The reference lets setWizardFactory() assign to it, and an empty function
// means there is no wizard.
VehicleWizardFactory& vehicleWizardFactory() {
  static VehicleWizardFactory factory;
  return factory;
}

// The value becomes the result that the coroutine awaiting the sheet receives, as with true and
// false in the delete confirmation. Outside a sheet scope the call does nothing.
void vehicleCloseSheet(QWidget* inside, Json value) {
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(inside)) {
    scope->closeSheet(std::move(value));
  }
}

QuillonButton* vehicleButton(const QString& label, std::function<void()> action, bool secondary,
                             bool destructive, double height, const QString& name) {
  QuillonButtonOptions options;
  options.label = label;
  options.onPressed = std::move(action);
  options.isSecondary = secondary;
  options.isDestructive = destructive;
  options.height = height;
  auto* button = new QuillonButton(options);
  button->setObjectName(name);
  return button;
}

// The wizard's save callbacks: the list sheet is gone by then, the list itself is not.
QCoro::Task<void> vehicleEditSaved(std::shared_ptr<VehicleList> list, Json record, Json data) {
  // _saveVehicleToDatabase() builds the PUT path from the id in the data map, so the id of the
  // edited record is written there first, replacing one the wizard may have supplied.
  data["id"] = vehicles::recordId(record, false).value_or(QString()).toStdString();
  // The flag comes from the record as it was before editing, so saving an edit does not change
  // which vehicle is primary.
  co_await VehicleList::_saveVehicleToDatabase(list, std::move(data), false,
                                               vehicles::isPrimary(record));
  (void)VehicleList::_loadVehicles(list);
  if (const std::optional<Json> vehicle = vehicles::accountVehicle(list->vehicles())) {
    list->vehicleUpdated(*vehicle);
  }
}

// Passing true makes the save a POST. The primary argument can stay at its default, since a
// creation derives that flag from whether the list is empty.
QCoro::Task<void> vehicleAddSaved(std::shared_ptr<VehicleList> list, Json data) {
  co_await VehicleList::_saveVehicleToDatabase(list, std::move(data), true);
  (void)VehicleList::_loadVehicles(list);
}

// Opens the wizard after the list sheet has closed and takes over the clean-up that sheet left
// undone. With no page or no factory nothing is shown, but the notifier and the flag are still
// reset.
QCoro::Task<void> vehiclePresentWizard(QPointer<MovexaAccountPage> page, VehicleWizardArgs args) {
  QWidget* wizard =
      page && vehicleWizardFactory() ? vehicleWizardFactory()(std::move(args)) : nullptr;
  if (wizard) (void)co_await QuillonBottomSheet::show(wizard, page);
  bottomSheetOpenNotifier().setValue(false);
  gVehicleSubSheetOpen = false;
  // Tested again because the page may have been destroyed while the wizard was open.
  if (page) page->_showHeader();
}

}  // namespace

// Has to run before a list sheet is built: the constructor and the cards check hasWizard() as they
// create their buttons, and setting a factory does not redraw an open sheet.
void VehicleManagementModal::setWizardFactory(VehicleWizardFactory factory) {
  vehicleWizardFactory() = std::move(factory);
}
bool VehicleManagementModal::hasWizard() { return static_cast<bool>(vehicleWizardFactory()); }
bool VehicleManagementModal::subSheetOpen() { return gVehicleSubSheetOpen; }
void VehicleManagementModal::setSubSheetOpen(bool open) { gVehicleSubSheetOpen = open; }
// A negative value brings back the default pause; 0 is accepted and still goes through the timer.
void VehicleManagementModal::setHandOverDelayForTesting(int ms) {
  gVehicleHandOverMs = ms >= 0 ? ms : kVehicleHandOverMs;
}

// Builds the header once and leaves _body as the slot that rebuild() fills. The list starts out
// loading, so the closing rebuild() normally shows the spinner until showEvent() has fetched the
// records.
VehicleManagementModal::VehicleManagementModal(bool isLightMode, std::shared_ptr<VehicleList> list,
                                               MovexaAccountPage* page, QWidget* parent)
    : QWidget(parent), _isLightMode(isLightMode), _list(std::move(list)), _page(page) {
  setObjectName(QStringLiteral("vehicle_management_sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(page);
  auto* header = ui::row(10);
  header->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Car, ui::foreground(isLightMode), 26}));
  header->addWidget(
      ui::wrapped(new ui::Text(t.vehicleManagement(), 24, 700, ui::foreground(isLightMode))), 1);
  if (hasWizard()) {
    QuillonIconButtonOptions round;
    round.isSecondary = true;
    auto* add = QuillonButton::icon(
        {QuillonGlyph::Plus}, [this] { _addNewVehicle(); }, round);
    add->setObjectName(QStringLiteral("vehicle_add"));
    header->addWidget(add);
  }
  column->addLayout(header);
  _body = new QVBoxLayout();
  _body->setContentsMargins(0, 0, 0, 0);
  column->addLayout(_body, 1);
  // The sheet is the receiver, so Qt drops the connection when it is destroyed, although the list
  // may live on and keep emitting.
  connect(_list.get(), &VehicleList::changed, this, &VehicleManagementModal::rebuild);
  rebuild();
}

// Takes four fifths of the window's height: 1000 gives 800, and without a page the assumed 900
// gives 720.
QSize VehicleManagementModal::sizeHint() const {
  const QWidget* window = _page ? _page->window() : nullptr;
  return {520, int((window ? window->height() : 900) * 0.8)};
}

void VehicleManagementModal::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown repeatedly, for instance after being hidden; the flag limits this
  // automatic load to the first time.
  if (_started) return;
  _started = true;
  (void)VehicleList::_loadVehicles(_list);
}

// Replaces the whole body with one of three views: spinner, empty hint or cards. Since the cards
// are made anew on each changed(), the indexes in their buttons match the array they were drawn
// from.
void VehicleManagementModal::rebuild() {
  const bool light = _isLightMode;
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  // Deleting at once also takes the old view out of the layout, so two views do not stack up. The
  // QPointer turns null with it.
  if (_content) delete _content;
  QWidget* content = nullptr;
  // Tested before the records, because during a reload the array still holds the previous ones.
  if (_list->isLoading()) {
    content = new QWidget();
    auto* centre = new QVBoxLayout(content);
    centre->addWidget(new TellumoLoadingIndicator(48), 0, Qt::AlignCenter);
    content->setObjectName(QStringLiteral("vehicle_list_loading"));
  } else if (_list->vehicles().empty()) {
    auto* column = ui::column(12);
    column->addStretch(1);
    column->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Car, ui::tint(light, 0.3), 72}), 0,
                      Qt::AlignCenter);
    auto* none = new ui::Text(t.noVehiclesAddedYet(), 18, 600, ui::foreground(light));
    none->setAlignment(Qt::AlignCenter);
    column->addWidget(none);
    auto* hint = new ui::Text(t.addFirstVehicle(), 14, 400, ui::tint(light, 0.5));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
    content = ui::box(column);
    content->setObjectName(QStringLiteral("vehicle_list_empty"));
  } else {
    auto* scroll = accountsheet::scrollArea();
    auto* cards = new QWidget();
    auto* rows = new QVBoxLayout(cards);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const Json& vehicles = _list->vehicles();
    for (std::size_t i = 0; i < vehicles.size(); ++i) {
      // Dividers go between cards: three vehicles get two.
      if (i > 0) rows->addWidget(new QuillonDivider());
      rows->addWidget(_buildVehicleCard(vehicles[i], static_cast<int>(i), light));
    }
    rows->addStretch(1);
    accountsheet::setScrollContent(scroll, cards);
    content = scroll;
    content->setObjectName(QStringLiteral("vehicle_list"));
  }
  _content = content;
  _body->addWidget(content, 1);
}

// One reading of the primary flag decides both the star and the first button, so the two cannot
// disagree within a card.
QWidget* VehicleManagementModal::_buildVehicleCard(const Json& vehicle, int index, bool light) {
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  const bool primary = vehicles::isPrimary(vehicle);
  auto* column = ui::column(8);
  auto* top = ui::row(10);
  auto* star =
      new ui::Glyph(primary ? ui::GlyphStyle{QuillonGlyph::StarFilled, QColor(0x00, 0xC8, 0x53), 22}
                            : ui::GlyphStyle{QuillonGlyph::Star, ui::tint(light, 0.4), 22});
  star->setObjectName(primary ? QStringLiteral("vehicle_star_primary")
                              : QStringLiteral("vehicle_star"));
  top->addWidget(star);
  auto* title = new ui::Text(vehicles::cardTitle(vehicle, t), 17, 700, ui::foreground(light));
  title->setObjectName(QStringLiteral("vehicle_title"));
  title->setWordWrap(true);
  top->addWidget(title, 1);
  column->addLayout(top);
  auto* subtitle = new ui::Text(vehicles::cardSubtitle(vehicle, t), 13, 500, ui::tint(light, 0.6));
  subtitle->setObjectName(QStringLiteral("vehicle_subtitle"));
  subtitle->setWordWrap(true);
  column->addWidget(subtitle);
  auto* buttons = ui::row(8);
  // Captured by the Set Primary action in place of this, so the request works on the list without
  // touching the sheet. Edit and Delete need the sheet itself and capture this.
  const std::shared_ptr<VehicleList> list = _list;
  // Three buttons share a card of the narrow sheet: slimmer sides, and never a cut label.
  const auto whole = [](QuillonButton* button) {
    QuillonButtonOptions options = button->options();
    options.padding = QMargins(10, 0, 10, 0);
    options.keepLabelWhole = true;
    button->setOptions(options);
    return button;
  };
  // The primary vehicle's button is given no action and acts as a label; the others get one that
  // calls _setMainVehicle().
  buttons->addWidget(whole(primary ? vehicleButton(QStringLiteral("Primary"), nullptr, false,
                                                   false, 36, QStringLiteral("vehicle_primary"))
                                   : vehicleButton(
                                         QStringLiteral("Set Primary"),
                                         [list, index] {
                                           (void)VehicleList::_setMainVehicle(list, index);
                                         },
                                         true, false, 36, QStringLiteral("vehicle_set_primary"))),
                     1);
  if (hasWizard()) {
    buttons->addWidget(whole(vehicleButton(
                           t.edit(), [this, index] { _editVehicle(index); }, true, false, 36,
                           QStringLiteral("vehicle_edit"))),
                       1);
  }
  buttons->addWidget(
      whole(vehicleButton(
          t.delete_(), [this, index] { (void)_showDeleteVehicleConfirmation(index); }, false, true,
          36, QStringLiteral("vehicle_delete"))),
      1);
  column->addLayout(buttons);
  QuillonCardOptions options;
  options.color = ui::tint(light, 0.04);
  options.borderRadius = 16;
  auto* card = new QuillonCard(ui::box(column), options);
  card->setObjectName(QStringLiteral("vehicle_card"));
  return card;
}

// Asks in a sheet of its own and deletes on an explicit yes. The confirm button closes it with
// true and the cancel button with false.
QCoro::Task<void> VehicleManagementModal::_showDeleteVehicleConfirmation(int index) {
  QPointer self(this);
  const bool light = _isLightMode;
  const AppLocalizations& t = AppLocalizations::ofOrEnglish(_page);
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("vehicle_delete_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addWidget(accountui::sheetTitle(QuillonGlyph::Trash, t.deleteVehicleQuestion(), light));
  auto* text = new ui::Text(t.deleteVehicleConfirm(), 15, 400, ui::tint(light, 0.6));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  column->addWidget(text);
  column->addWidget(vehicleButton(
      t.deleteVehicle(),
      [sheet] {
        QuillonHaptics::mediumImpact();
        vehicleCloseSheet(sheet, true);
      },
      false, true, 48, QStringLiteral("vehicle_delete_confirm")));
  column->addWidget(vehicleButton(
      t.cancel(),
      [sheet] {
        QuillonHaptics::lightImpact();
        vehicleCloseSheet(sheet, false);
      },
      true, false, 48, QStringLiteral("vehicle_delete_cancel")));
  // Taken before the wait, so that nothing after it reads a member of a sheet that may be gone.
  const std::shared_ptr<VehicleList> list = _list;
  const Json confirmed = co_await QuillonBottomSheet::show(sheet, this);
  // A result other than true, whichever way the confirmation was closed, counts as no.
  if (!self || confirmed != Json(true)) co_return;
  co_await VehicleList::_deleteVehicleFromDatabase(list, index);
}

void VehicleManagementModal::_editVehicle(int index) {
  const Json& vehicles = _list->vehicles();
  if (index < 0 || index >= static_cast<int>(vehicles.size())) return;
  // handOver() takes its argument by value, so the wizard works from a copy and a later reload
  // does not affect it.
  handOver(vehicles[static_cast<std::size_t>(index)]);
}

void VehicleManagementModal::_addNewVehicle() { handOver(std::nullopt); }

// Swaps the list sheet for the wizard, with no record meaning a new vehicle. The order matters:
// flag and callbacks are prepared while this sheet still exists, then it closes, and the wizard
// opens from a timer.
void VehicleManagementModal::handOver(std::optional<Json> record) {
  if (!hasWizard() || !_page) return;
  // Must precede vehicleCloseSheet(): the coroutine that showed the list resumes on closing, and
  // with the flag still false it would bring back the header under the coming wizard.
  gVehicleSubSheetOpen = true;
  bottomSheetOpenNotifier().setValue(true);
  VehicleWizardArgs args;
  args.isLightMode = _isLightMode;
  args.existingVehicle = record;
  args.accountData = _list->accountData();
  const std::shared_ptr<VehicleList> list = _list;
  if (record) {
    // Holds the list and the record by value because this sheet is gone when the wizard saves. The
    // record supplies the id and the primary flag to vehicleEditSaved().
    args.onSave = [list, vehicle = *record](Json data) {
      (void)vehicleEditSaved(list, vehicle, std::move(data));
    };
  } else {
    args.onSave = [list](Json data) { (void)vehicleAddSaved(list, std::move(data)); };
  }
  // A local copy, so the timer's callback does not reach through this after the sheet has closed.
  QPointer<MovexaAccountPage> page = _page;
  vehicleCloseSheet(this, Json());
  // The page is the timer's context object, so Qt discards the call if the page is destroyed
  // during the pause. The lambda is mutable to let args be moved out.
  QTimer::singleShot(gVehicleHandOverMs, page, [page, args = std::move(args)]() mutable {
    (void)vehiclePresentWizard(page, std::move(args));
  });
}

QCoro::Task<void> showVehicleManagementModal(MovexaAccountPage* page) {
  QPointer<MovexaAccountPage> self(page);
  if (!page) co_return;
  bottomSheetOpenNotifier().setValue(true);
  // Clears a value left from an earlier hand-over, which would otherwise make the check after
  // closing skip the clean-up.
  gVehicleSubSheetOpen = false;
  page->_hideHeader();
  const bool light = AppSettings::instance().isLightMode(page);
  const QPointer<MovexaAccountPage> guard(page);
  auto list = std::make_shared<VehicleList>(
      page->accountMap(),
      [guard](const Json& vehicle) {
        // The callback lives in the list and can run long after this function, for example when a
        // save ends after the page was destroyed, so page and account map are checked at call
        // time.
        if (!guard || !guard->accountMap()) return;
        (*guard->accountMap())["vehicle"] = vehicle;
        guard->rebuildNow();
      },
      page);
  (void)co_await QuillonBottomSheet::show(new VehicleManagementModal(light, list, page), page);
  // The wizard has taken the list's place: its close puts the frame back.
  if (gVehicleSubSheetOpen) co_return;
  // Reached when the list sheet closed without a hand-over; the notifier is reset regardless of
  // the page, the header only if the page still exists.
  bottomSheetOpenNotifier().setValue(false);
  if (self) self->_showHeader();
}

void installVehicleManagement() {
  // A wizard set up beforehand (a test's) stays.
  if (!VehicleManagementModal::hasWizard()) AddVehicleModal::install();
  // The opener returns as soon as the coroutine first suspends; the coroutine then runs on by
  // itself and guards the page with a QPointer.
  MovexaAccountPage::setOpener(QStringLiteral("vehicles"), [](MovexaAccountPage& page) {
    (void)showVehicleManagementModal(&page);
  });
}

}  // namespace tellumo::app

#include "moc_vehicle_management_modal.cpp"
