/*
 * Runs the frame around a four-step form: heading, step dots, the current step's fields and the
 * pinned buttons are all drawn from `_state`, and `rebuild()` replaces them after a change. The
 * main button leads to `_nextStep()`, which checks the current step and either moves on or, on
 * step 4, starts the save. Saving uploads pictures still without an address, one after another,
 * builds one data map, closes the sheet and then calls the callback. Code that resumes after an
 * upload first checks a `QPointer`, because the sheet may be gone by then.
 */
#include "modules/movexa/pages/movexa_account_page/vehicles/add_vehicle_modal.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_documents.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_management_modal.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/wizard_motion.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

AddVehicleModal::AddVehicleModal(bool isLightMode, std::optional<Json> existingVehicle,
                                 std::function<void(Json)> onSave,
                                 std::shared_ptr<Json> accountData, QWidget* parent)
    : QWidget(parent),
      _isLightMode(isLightMode),
      _existingVehicle(std::move(existingVehicle)),
      _onSave(std::move(onSave)),
      _accountData(std::move(accountData)) {
  setObjectName(QStringLiteral("add_vehicle_modal"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _scroll = new QScrollArea();
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->viewport()->setAutoFillBackground(false);
  applyQuillonScrollBars(_scroll);
  // The stretch of 1 gives the scroll area all spare height, so the bar below it stays pinned
  // while the step scrolls.
  column->addWidget(_scroll, 1);
  _bottomHost = new QVBoxLayout();
  _bottomHost->setContentsMargins(16, 8, 16, 16);
  column->addLayout(_bottomHost);
  // Comes last because it uses both `_scroll` and `_bottomHost`. It draws the default state; the
  // vehicle's own data follows after the first show.
  rebuild();
}

AddVehicleModal::~AddVehicleModal() = default;

// Asks for the full height of the window that holds the parent, or 900 without a parent.
QSize AddVehicleModal::sizeHint() const {
  const QWidget* top = parentWidget() ? parentWidget()->window() : nullptr;
  return {560, top ? top->height() : 900};
}

const AppLocalizations& AddVehicleModal::t() const { return AppLocalizations::ofOrEnglish(this); }

void AddVehicleModal::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it is shown again. Loading a second time would run over
  // what the driver has entered since.
  if (_initialDataLoaded) return;
  _initialDataLoaded = true;
  // After the first frame, and only while the sheet is still shown.
  QPointer self(this);
  // A zero timer fires on the next pass of the event loop. With `this` as its context it is
  // dropped if the wizard is destroyed first.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->isVisible()) return;
    self->_loadInitialData();
    self->rebuild();
  });
}

void AddVehicleModal::_loadInitialData() {
  vehicles::InitialDataInputs inputs;
  inputs.unitedStatesText = t().unitedStates();
  // The United States is the starting country. It stands when there is no account data, no
  // "country" entry, or an entry that is not a string.
  inputs.accountCountry = inputs.unitedStatesText;
  if (_accountData) {
    const auto it = _accountData->find("country");
    if (it != _accountData->end() && it->is_string()) {
      inputs.accountCountry = QString::fromStdString(it->get<std::string>());
    }
  }
  // The number format comes from the app settings and is handed in as a function, with 2 as its
  // first argument for each amount.
  inputs.formatAmount = [](double value) { return AppSettings::instance().formatNumber(2, value); };
  vehicles::loadInitialData(_state, existing(), inputs);
}

QString AddVehicleModal::_getStepTitle() const {
  switch (_state._currentStep) {
    case 1:
      return t().basicInfo();
    case 2:
      return t().licenseAndDetails();
    case 3:
      return t().capacity();
    default:
      return t().documentsNav();
  }
}

QString AddVehicleModal::_getStepSubtitle() const {
  switch (_state._currentStep) {
    case 1:
      return QStringLiteral("Make, model and type");
    case 2:
      return t().licensePlateAndVin();
    case 3:
      return t().cargoAndDimensions();
    default:
      return t().uploadRequiredDocuments();
  }
}

// Compares the step shown before with the current one, so it must run before `rebuild()` updates
// `_shownStep`. Going from step 2 to 3, dot 3 has `wasReached` false and `reached` true and fills
// up; dots 1 and 2 stay filled and dot 4 stays empty. Going back from 3 to 2, dot 3 empties again.
QWidget* AddVehicleModal::_buildStepDot(int step, bool light) const {
  const bool reached = step <= _state._currentStep;
  // Before the first frame there is nothing to ease from.
  const bool wasReached = _shownStep > 0 ? step <= _shownStep : reached;
  const QColor accent = ui::foreground(light);
  const QColor background = ui::foreground(!light);
  ui::PanelStyle style;
  style.radius = 16;
  style.border = accent;
  style.borderWidth = 2;
  style.padding = {};
  auto* dot = new ui::Panel(style);
  dot->setFixedSize(32, 32);
  dot->setObjectName(reached ? QStringLiteral("wizard_dot_reached") : QStringLiteral("wizard_dot"));
  dot->setProperty("step", step);
  auto* number = new ui::Text(QString::number(step), 14, 700, accent);
  number->setObjectName(QStringLiteral("wizard_dot_number"));
  number->setAlignment(Qt::AlignCenter);
  dot->column()->addWidget(number);
  // The accent itself at zero opacity, so the blend changes only how opaque the fill is and not
  // its hue.
  const QColor clear = ui::withAlpha(accent, 0);
  vehicles::blendLook(dot, wasReached, reached, vehicles::stepDotMotion(),
                      [dot, number, clear, accent, background](double on) {
                        dot->setFill(lerpColor(clear, accent, on));
                        // The number moves the opposite way to the fill, from accent to background
                        // colour, so it stays readable on a filled dot.
                        number->setColor(lerpColor(accent, background, on));
                      });
  return dot;
}

// Builds the whole page anew from `_state` and swaps it in. Handlers change the state first and
// call this afterwards, instead of touching single widgets.
void AddVehicleModal::rebuild() {
  // Read before the swap, because new content gives the scroll bar a new range. The offset is put
  // back at the end.
  const int scrolled = _scroll->verticalScrollBar()->value();
  const bool light = _isLightMode;
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);

  auto* badge = new ui::Text(QString::number(_state._currentStep), 28, 800, ui::foreground(!light));
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(64, 64);
  badge->setStyleSheet(
      QStringLiteral("background:%1;border-radius:18px;").arg(ui::foreground(light).name()));
  column->addWidget(badge, 0, Qt::AlignHCenter);
  auto* title = ui::wrapped(new ui::Text(_getStepTitle(), 24, 700, ui::foreground(light)));
  title->setObjectName(QStringLiteral("wizard_title"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  auto* subtitle = new ui::Text(_getStepSubtitle(), 15, 400, ui::tint(light, 0.5));
  subtitle->setObjectName(QStringLiteral("wizard_subtitle"));
  subtitle->setAlignment(Qt::AlignCenter);
  subtitle->setWordWrap(true);
  column->addWidget(subtitle);
  auto* dots = ui::row(0);
  dots->addStretch(1);
  for (int step = 1; step <= 4; ++step) {
    dots->addWidget(_buildStepDot(step, light));
    // Four dots need three lines. A line is filled once the step on its left has been passed: on
    // step 3 the lines after 1 and 2 are filled and the one after 3 is faint.
    if (step < 4) {
      auto* line = new QWidget();
      line->setFixedSize(28, 2);
      line->setStyleSheet(
          QStringLiteral("background:%1;")
              .arg((step < _state._currentStep ? ui::foreground(light) : ui::tint(light, 0.1))
                       .name(QColor::HexArgb)));
      dots->addWidget(line, 0, Qt::AlignVCenter);
    }
  }
  dots->addStretch(1);
  column->addLayout(dots);
  // Set only after all four dots are built, since they still need the previous step to ease from.
  _shownStep = _state._currentStep;
  auto* counter =
      new ui::Text(t().stepXOfY() + QLatin1Char(' ') + QString::number(_state._currentStep) +
                       QLatin1Char(' ') + t().ofLabel() + QStringLiteral(" 4"),
                   13, 500, ui::tint(light, 0.5));
  counter->setObjectName(QStringLiteral("wizard_counter"));
  counter->setAlignment(Qt::AlignCenter);
  column->addWidget(counter);
  column->addSpacing(8);

  QWidget* step = nullptr;
  switch (_state._currentStep) {
    case 1:
      step = buildStep1();
      break;
    case 2:
      step = buildStep2();
      break;
    case 3:
      step = buildStep3();
      break;
    default:
      step = buildStep4();
      break;
  }
  step->setObjectName(QStringLiteral("wizard_step_%1").arg(_state._currentStep));
  column->addWidget(step);
  // Room under the last control, so the pinned bar never covers it.
  column->addSpacing(40);
  column->addStretch(1);
  // `setWidget()` would delete the old content on the spot, yet this call may come from a tap
  // inside it. Taking it out first lets the deletion wait until that handler has returned.
  QWidget* old = _scroll->takeWidget();
  _scroll->setWidget(content);
  if (old) old->deleteLater();
  _scroll->verticalScrollBar()->setValue(scrolled);
  rebuildBottomBar();
}

// Also called alone when just the saving flag changes, which leaves the step's fields and their
// focus untouched.
void AddVehicleModal::rebuildBottomBar() {
  // The old bar may hold the button whose press runs this.
  if (_bottom) {
    // Hidden and detached at once so that the old bar does not share the layout with the new one;
    // only its deletion waits.
    _bottom->hide();
    _bottom->setParent(nullptr);
    _bottom->deleteLater();
  }
  const bool light = _isLightMode;
  auto* row = ui::row(12);
  // Step 1 has nothing to go back to, so the main button fills the row. Later the two share it 1
  // to 2.
  if (_state._currentStep > 1) {
    QuillonButtonOptions back;
    back.label = t().back();
    back.isSecondary = true;
    back.height = 48;
    back.onPressed = [this] { _previousStep(); };
    auto* button = new QuillonButton(back);
    button->setObjectName(QStringLiteral("wizard_back"));
    row->addWidget(button, 1);
  }
  QuillonButtonOptions main;
  main.label = _state._currentStep < 4 ? t().continueAction()
               : editMode()            ? t().updateVehicle()
                                       : t().addVehicle();
  main.height = 48;
  main.isLoading = _state._isSaving;
  // While a save runs the button gets no handler, so a second press cannot start a second save.
  // The task starts at the call and goes on after its handle is dropped.
  if (!_state._isSaving) main.onPressed = [this] { (void)_nextStep(); };
  auto* button = new QuillonButton(main);
  button->setObjectName(QStringLiteral("wizard_next"));
  row->addWidget(button, 2);
  ui::PanelStyle style;
  style.fill = ui::foreground(!light);
  style.radius = 20;
  style.padding = {12, 12, 12, 12};
  auto* bar = new ui::Panel(style);
  bar->column()->addLayout(row);
  _bottom = bar;
  _bottomHost->addWidget(bar);
}

// Takes a translation key, not finished text; the check functions return such keys.
void AddVehicleModal::showError(const QString& key) { TopNotification::error(this, t().tr(key)); }

QCoro::Task<void> AddVehicleModal::_nextStep() {
  // An empty string means the step passed. Otherwise the step number stays as it is and the
  // message is shown.
  if (const QString failure = vehicles::stepCheckFailure(_state, existing()); !failure.isEmpty()) {
    showError(failure);
    co_return;
  }
  if (_state._currentStep < 4) {
    ++_state._currentStep;
    // Set to zero before the rebuild so that it has no old offset to restore, and again once the
    // new content is in place.
    _scroll->verticalScrollBar()->setValue(0);
    rebuild();
    _scroll->verticalScrollBar()->setValue(0);
    co_return;
  }
  co_await _validateAndSave();
}

void AddVehicleModal::_previousStep() {
  // Going back runs no check and keeps all input; step 1 is the lower bound.
  if (_state._currentStep <= 1) return;
  --_state._currentStep;
  rebuild();
  _scroll->verticalScrollBar()->setValue(0);
}

QCoro::Task<void> AddVehicleModal::_validateAndSave() {
  QPointer self(this);
  if (const QString failure = vehicles::saveCheckFailure(_state); !failure.isEmpty()) {
    showError(failure);
    co_return;
  }
  _state._isSaving = true;
  rebuildBottomBar();
  const auto emptyText = [](const std::optional<QString>& value) {
    return !value || value->isEmpty();
  };
  // A picture already uploaded when it was taken has its address and is skipped. If this upload
  // fails the address stays empty and the save goes on; only plate photos are checked again below.
  if (_state._vehicleRegistrationImage && emptyText(_state._vehicleRegistrationImageUrl)) {
    // Copied before the wait, because the state can change while the upload runs.
    const QString path = *_state._vehicleRegistrationImage;
    std::optional<QString> url =
        co_await _uploadDocumentToServer(path, QStringLiteral("vehicle_registration"));
    if (!self) co_return;
    _state._vehicleRegistrationImageUrl = url;
  }
  if (_state._insuranceProofImage && emptyText(_state._insuranceProofImageUrl)) {
    const QString path = *_state._insuranceProofImage;
    std::optional<QString> url =
        co_await _uploadDocumentToServer(path, QStringLiteral("insurance_proof"));
    if (!self) co_return;
    _state._insuranceProofImageUrl = url;
  }
  for (const bool front : {true, false}) {
    std::optional<QString>& photo =
        front ? _state._frontLicensePlatePhoto : _state._rearLicensePlatePhoto;
    // A plate photo has one field for both forms: a local path until it is uploaded, then the
    // address. The "http" prefix tells them apart.
    if (!photo || photo->startsWith(QLatin1String("http"))) continue;
    const QString path = *photo;
    std::optional<QString> url = co_await _uploadDocumentToServer(
        path, front ? QStringLiteral("license_plate_front") : QStringLiteral("license_plate_rear"));
    if (!self) co_return;
    std::optional<QString>& now =
        front ? _state._frontLicensePlatePhoto : _state._rearLicensePlatePhoto;
    // A failed upload leaves the path in the field, where the check below finds it.
    if (url) now = url;
  }
  // Cleared before that check, so a save that stops there leaves the buttons usable.
  _state._isSaving = false;
  rebuildBottomBar();
  // A plate photo that is still a file on this machine would reach the backend as a path no one
  // else can open: the wizard stays open with everything in it, for another try.
  for (const std::optional<QString>* photo :
       {&_state._frontLicensePlatePhoto, &_state._rearLicensePlatePhoto}) {
    if (*photo && !(*photo)->startsWith(QLatin1String("http"))) {
      TopNotification::error(this, t().photoSavedLocallyServerUnavailable());
      co_return;
    }
  }
  Json data = vehicles::vehicleDataMap(_state, existing());
  // Copied into the coroutine's own frame, because closing the sheet may destroy the wizard and
  // its members with it. `data` is a local for the same reason.
  std::function<void(Json)> onSave = _onSave;
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet();
  if (onSave) onSave(std::move(data));
}

// The vehicle list creates the wizard through this factory and needs no knowledge of the class. It
// has to be registered before the list first opens a wizard.
void AddVehicleModal::install() {
  VehicleManagementModal::setWizardFactory([](VehicleWizardArgs args) -> QWidget* {
    return new AddVehicleModal(args.isLightMode, std::move(args.existingVehicle),
                               std::move(args.onSave), std::move(args.accountData));
  });
}

}  // namespace tellumo::app

#include "moc_add_vehicle_modal.cpp"
