// The profile edit sheet's frame, its first two steps and Save.
#include "modules/movexa/pages/movexa_account_page/profile/profile_edit_modal.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/app_config.h"
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;
using profile_edit::DocumentSlot;

// The map is taken over as the sheet's own copy, and a value that is not an object becomes an
// empty one, so the later key lookup works and the fields open empty. The order matters: _fields
// is filled first, then the frame is built, and rebuild comes last because it reads the fields and
// needs the layout, _header, _scroll and _buttons to exist.
ProfileEditModal::ProfileEditModal(bool isLightMode, Json accountMap, SaveCallback onSave,
                                   QWidget* parent)
    : QWidget(parent),
      _isLightMode(isLightMode),
      _accountMap(accountMap.is_object() ? std::move(accountMap) : Json::object()),
      _onSave(std::move(onSave)) {
  setObjectName(QStringLiteral("profile_edit_sheet"));
  _fields = profile_edit::openFields(_accountMap, AppSettings::instance(),
                                     AppConfig::current().devServerOrigin);
  if (!_fields.dateFailure.isEmpty()) {
    consoleLine(QStringLiteral("❌ Error parsing date of birth: ") + _fields.dateFailure);
  }
  // Logs each photo URL that openFields shortened. It filled documentUrls in the order of
  // kDocumentSlots, so the same position names the same photo here, and a difference from the
  // stored text means that the server part was taken off.
  for (std::size_t i = 0; i < _fields.documentUrls.size(); ++i) {
    const char* key = profile_edit::documentKey(profile_edit::kDocumentSlots[i]);
    const auto stored = _accountMap.find(key);
    // The string check has to come before the read, since get throws on a value of another type.
    if (_fields.documentUrls[i] && stored != _accountMap.end() && stored->is_string() &&
        QString::fromStdString(stored->get<std::string>()) != *_fields.documentUrls[i]) {
      consoleLine(QStringLiteral("🔧 Document URL without the development server: ") +
                  *_fields.documentUrls[i]);
    }
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(6);
  // An empty placeholder: rebuild replaces and deletes the current header each time, so the first
  // run needs one too.
  _header = new QWidget();
  column->addWidget(_header);
  _scroll = accountsheet::scrollArea();
  // The scroll area alone has a stretch, so it takes the spare height while the header stays above
  // it and the buttons below.
  column->addWidget(_scroll, 1);
  _buttons = new QHBoxLayout();
  _buttons->setContentsMargins(0, 12, 0, 0);
  _buttons->setSpacing(12);
  column->addLayout(_buttons);
  rebuild();
}

ProfileEditModal::~ProfileEditModal() = default;

// Nine tenths of the height of the window the sheet sits in: 1000 gives 900. Without a parent a
// height of 900 is assumed, which gives 810.
QSize ProfileEditModal::sizeHint() const {
  const QWidget* top = parentWidget() ? parentWidget()->window() : nullptr;
  return {520, int((top ? top->height() : 900) * 0.9)};
}

const AppLocalizations& ProfileEditModal::t() const { return AppLocalizations::ofOrEnglish(this); }

// The enum value itself is the position in the per-slot arrays. These have four elements, so the
// values must stay within 0 to 3.
std::size_t ProfileEditModal::index(DocumentSlot slot) { return static_cast<std::size_t>(slot); }

const std::optional<QString>& ProfileEditModal::pickedPhoto(DocumentSlot slot) const {
  return _pickedPhotos[index(slot)];
}

bool ProfileEditModal::uploadFailed(DocumentSlot slot) const { return _uploadFailed[index(slot)]; }

QString ProfileEditModal::_getStepTitle() const {
  // The default branch is the third step: _currentStep starts at 1, and _nextStep and
  // _previousStep keep it from 1 to 3.
  switch (_currentStep) {
    case 1:
      return t().personal();
    case 2:
      return t().address();
    default:
      return t().documentsNav();
  }
}

QString ProfileEditModal::_getStepSubtitle() const {
  switch (_currentStep) {
    case 1:
      return t().basicInformation();
    case 2:
      return t().yourLocationDetails();
    default:
      return t().idVerification();
  }
}

QWidget* ProfileEditModal::_buildStepDots() const {
  auto* line = ui::row(6);
  // One dot for each step, with the current one stretched to a bar: on step 2 the widths are 8, 24
  // and 8. The loop's 3 has to agree with the last step in _nextStep and rebuildButtons.
  for (int step = 1; step <= 3; ++step) {
    const bool current = step == _currentStep;
    auto* dot = new ui::Panel(
        ui::PanelStyle{current ? ui::foreground(_isLightMode) : ui::tint(_isLightMode, 0.2), 4,
                       std::nullopt, 1, QMargins()});
    dot->setFixedSize(current ? 24 : 8, 8);
    dot->setObjectName(current ? QStringLiteral("step_dot_current") : QStringLiteral("step_dot"));
    line->addWidget(dot, 0, Qt::AlignVCenter);
  }
  return ui::box(line);
}

// Draws the header, the step and the buttons anew from _currentStep and _fields. Typed text
// survives because each text field writes every change through to _fields and is filled from there
// when it is built again. Code that changes the step or a shown value must call this, as nothing
// here watches for changes.
void ProfileEditModal::rebuild() {
  const bool light = _isLightMode;
  // The header: title and dots, then the subtitle.
  auto* header = new QWidget();
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 8);
  headerColumn->setSpacing(4);
  auto* titleRow = ui::row(12);
  auto* title = ui::wrapped(new ui::Text(_getStepTitle(), 26, 700, ui::foreground(light)));
  title->setObjectName(QStringLiteral("profile_step_title"));
  titleRow->addWidget(title, 1);
  titleRow->addWidget(_buildStepDots(), 0, Qt::AlignVCenter);
  headerColumn->addLayout(titleRow);
  auto* subtitle = new ui::Text(_getStepSubtitle(), 15, 500, ui::tint(light, 0.5));
  subtitle->setObjectName(QStringLiteral("profile_step_subtitle"));
  headerColumn->addWidget(subtitle);
  auto* outer = static_cast<QVBoxLayout*>(layout());
  // The swap comes before the delete so that the new header gets the old one's place at the top. A
  // deleted widget leaves its layout, and then there would be nothing to replace.
  outer->replaceWidget(_header, header);
  // Nothing in the header takes input: it can go at once.
  delete _header;
  _header = header;

  QWidget* content = _buildStepContent();
  content->setObjectName(QStringLiteral("profile_step_%1").arg(_currentStep));
  // A rebuild on the same step keeps the place; a new step starts at its top.
  const int scrolled = _builtStep == _currentStep ? _scroll->verticalScrollBar()->value() : 0;
  _builtStep = _currentStep;
  // takeWidget hands the old step over without deleting it, so it has to be deleted here.
  // deleteLater keeps it alive until control is back in the event loop, so a call still running in
  // one of its widgets can finish.
  QWidget* old = _scroll->takeWidget();
  accountsheet::setScrollContent(_scroll, content);
  // Set after the new content is in place, because the bar limits the value to the range it has at
  // that moment.
  _scroll->verticalScrollBar()->setValue(scrolled);
  if (old) old->deleteLater();
  rebuildButtons();
}

void ProfileEditModal::rebuildButtons() {
  // takeAt returns null once the row is empty, which ends the loop. The caller owns the item it
  // takes, but the item does not own its widget, so both are removed. The button goes with
  // deleteLater because a press on it is what usually leads here, through _nextStep or
  // _previousStep, and its handler has not returned yet.
  while (QLayoutItem* item = _buttons->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  if (_currentStep > 1) {
    QuillonButtonOptions back;
    back.label = t().back();
    back.isSecondary = true;
    back.height = 50;
    back.onPressed = [this] { _previousStep(); };
    auto* button = new QuillonButton(back);
    button->setObjectName(QStringLiteral("profile_back"));
    _buttons->addWidget(button, 1);
  }
  QuillonButtonOptions next;
  next.label = _currentStep == 3 ? t().saveProfile() : t().continueAction();
  next.height = 50;
  next.onPressed = [this] { _nextStep(); };
  auto* button = new QuillonButton(next);
  button->setObjectName(QStringLiteral("profile_next"));
  // Beside Back the main button gets two thirds of the stretch; on the first step it stands alone
  // and fills the row.
  _buttons->addWidget(button, _currentStep > 1 ? 2 : 1);
}

QWidget* ProfileEditModal::_buildStepContent() {
  switch (_currentStep) {
    case 1:
      return _buildPersonalInfoStep();
    case 2:
      return _buildAddressStep();
    default:
      return _buildDocumentsStep();
  }
}

// Moves on without looking at the fields, so a driver can reach the last step with required ones
// empty. The check is made once, in _saveProfile, which the third step calls instead of moving on.
void ProfileEditModal::_nextStep() {
  if (_currentStep == 3) {
    _saveProfile();
    return;
  }
  ++_currentStep;
  rebuild();
}

void ProfileEditModal::_previousStep() {
  if (_currentStep <= 1) return;
  --_currentStep;
  rebuild();
}

// The field writes each change straight into *value, so the pointer must stay good for as long as
// the widget can report changes. The callers pass members of _fields, which keep their place in
// memory while the sheet lives; a local variable would not do.
QWidget* ProfileEditModal::_buildTextField(const QString& label, QString* value,
                                           const QString& name, bool required) {
  auto* column = ui::column(8);
  column->addWidget(new ui::Text(label, 13, 600, ui::tint(_isLightMode, 0.6)));
  QuillonTextFieldOptions options;
  options.hint = t().enterLabel() + u' ' + label;
  options.asFormField = true;
  options.onChanged = [value](const QString& text) { *value = text; };
  if (required) {
    options.validator = [label](const QString& text) -> std::optional<QString> {
      // Trims as saveBlock does, so a field holding only spaces gets its message here and blocks
      // the save there.
      if (text.trimmed().isEmpty()) return label + QStringLiteral(" is required");
      return std::nullopt;
    };
  }
  auto* field = new QuillonTextField(options);
  field->setObjectName(name);
  field->setText(*value);
  column->addWidget(field);
  return ui::box(column);
}

QWidget* ProfileEditModal::_buildPersonalInfoStep() {
  auto* column = ui::column(24);
  column->setContentsMargins(0, 8, 0, 8);
  column->addWidget(_buildTextField(t().firstName(), &_fields.firstName,
                                    QStringLiteral("profile_first_name"), true));
  column->addWidget(_buildTextField(t().lastName(), &_fields.lastName,
                                    QStringLiteral("profile_last_name"), true));
  column->addWidget(
      _buildTextField(t().email(), &_fields.email, QStringLiteral("profile_email"), true));
  column->addWidget(_buildPhoneField());
  column->addWidget(_buildDateField());
  column->addStretch(1);
  return ui::box(column);
}

// The prefix and the number are edited apart, as _fields.prefix and _fields.phone, and savedMap
// puts them together. The prefix cannot be typed: a tap on it opens the selector.
QWidget* ProfileEditModal::_buildPhoneField() {
  const bool light = _isLightMode;
  auto* column = ui::column(8);
  column->addWidget(new ui::Text(t().phoneNumber(), 13, 600, ui::tint(light, 0.6)));
  auto* line = ui::row(12);
  auto* prefixPanel = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.06), 14, std::nullopt, 1, QMargins(14, 0, 12, 0)});
  // As high as the number's field beside it.
  prefixPanel->setFixedHeight(48);
  auto* prefixRow = ui::row(6);
  auto* prefixText = new ui::Text(_fields.prefix, 16, 600, ui::foreground(light));
  prefixText->setObjectName(QStringLiteral("profile_prefix_text"));
  prefixRow->addWidget(prefixText);
  prefixRow->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronDown, ui::tint(light, 0.6), 14}));
  prefixPanel->column()->addLayout(prefixRow);
  QuillonTapOptions tap;
  // A QCoro task starts when it is called and runs on without its handle, so the result can be
  // dropped. The cast marks that as intended.
  tap.onTap = [this] { (void)_showPhonePrefixSelector(); };
  auto* prefix = new QuillonTap(prefixPanel, std::move(tap));
  prefix->setObjectName(QStringLiteral("profile_prefix"));
  prefix->setCursor(Qt::PointingHandCursor);
  line->addWidget(prefix, 0, Qt::AlignTop);

  QuillonTextFieldOptions options;
  options.hint = t().enterPhoneNumber();
  options.keyboardType = QuillonKeyboardType::Phone;
  options.asFormField = true;
  options.onChanged = [this](const QString& text) { _fields.phone = text; };
  options.validator =
      [message = t().phoneNumberRequired()](const QString& text) -> std::optional<QString> {
    if (text.trimmed().isEmpty()) return message;
    return std::nullopt;
  };
  auto* field = new QuillonTextField(options);
  field->setObjectName(QStringLiteral("profile_phone"));
  field->setText(_fields.phone);
  line->addWidget(field, 1);
  column->addLayout(line);
  return ui::box(column);
}

QWidget* ProfileEditModal::_buildDateField() {
  const bool light = _isLightMode;
  auto* panel = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.06), 14, std::nullopt, 1, QMargins(16, 14, 16, 14)});
  auto* line = ui::row(12);
  line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Gift, ui::tint(light, 0.6), 20}));
  // The text decides, not the parsed date: a stored date that could not be read is still shown as
  // it was written. Only an empty text gives way to the label, in a paler tint.
  const bool empty = _fields.dateText.isEmpty();
  auto* text = new ui::Text(empty ? t().dateOfBirth() : _fields.dateText, 16, 500,
                            empty ? ui::tint(light, 0.7) : ui::foreground(light));
  text->setObjectName(QStringLiteral("profile_date_text"));
  line->addWidget(text, 1);
  line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Calendar, ui::tint(light, 0.6), 20}));
  panel->column()->addLayout(line);
  QuillonTapOptions tap;
  tap.onTap = [this] { (void)_selectDateIOS(); };
  auto* field = new QuillonTap(panel, std::move(tap));
  field->setObjectName(QStringLiteral("profile_date"));
  field->setCursor(Qt::PointingHandCursor);
  return field;
}

// No field here is required, which matches saveBlock: it does not look at the address. The
// stretches split the rows 3 to 1 for street and number and 1 to 2 for postcode and city.
QWidget* ProfileEditModal::_buildAddressStep() {
  auto* column = ui::column(24);
  column->setContentsMargins(0, 8, 0, 8);
  auto* first = ui::row(12);
  first->addWidget(
      _buildTextField(t().street(), &_fields.street, QStringLiteral("profile_street"), false), 3);
  first->addWidget(_buildTextField(QStringLiteral("No."), &_fields.streetNumber,
                                   QStringLiteral("profile_street_number"), false),
                   1);
  column->addLayout(first);
  auto* second = ui::row(12);
  second->addWidget(
      _buildTextField(t().zip(), &_fields.zipCode, QStringLiteral("profile_zip"), false), 1);
  second->addWidget(
      _buildTextField(t().city(), &_fields.city, QStringLiteral("profile_city"), false), 2);
  column->addLayout(second);
  column->addWidget(_buildCountryField());
  column->addStretch(1);
  return ui::box(column);
}

QWidget* ProfileEditModal::_buildCountryField() {
  const bool light = _isLightMode;
  auto* panel = new ui::Panel(
      ui::PanelStyle{ui::tint(light, 0.06), 14, std::nullopt, 1, QMargins(16, 12, 16, 12)});
  auto* line = ui::row(12);
  line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Globe, ui::tint(light, 0.6), 20}));
  // The flag is looked up by the country's name on each build. A name outside the table is shown
  // as it is stored, beside a plain white flag.
  auto* flag =
      new ui::Text(profile_edit::countryToFlag(_fields.country), 22, 400, ui::foreground(light));
  flag->setObjectName(QStringLiteral("profile_country_flag"));
  line->addWidget(flag);
  auto* name = new ui::Text(_fields.country, 16, 600, ui::foreground(light));
  name->setObjectName(QStringLiteral("profile_country_name"));
  line->addWidget(name, 1);
  line->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronDown, ui::tint(light, 0.6), 16}));
  panel->column()->addLayout(line);
  QuillonTapOptions tap;
  tap.onTap = [this] { (void)_showCountrySelector(); };
  auto* field = new QuillonTap(panel, std::move(tap));
  field->setObjectName(QStringLiteral("profile_country"));
  field->setCursor(Qt::PointingHandCursor);
  return field;
}

void ProfileEditModal::_saveProfile() {
  // Stays set after a save, so another press while the sheet is closing does not call the callback
  // again.
  if (_saved) return;
  const profile_edit::SaveBlock block = profile_edit::saveBlock(_fields);
  // The date is a tap field without a validator, so it cannot show a message under itself as the
  // text fields do. A notification tells the driver instead, and the step stays as it is.
  if (block == profile_edit::SaveBlock::dateMissing) {
    TopNotification::error(this, t().dateOfBirthIsRequired());
    return;
  }
  if (block != profile_edit::SaveBlock::none) {
    // The empty field is on the first step: go there and show why under it.
    _currentStep = 1;
    // The first step's fields do not exist while another step is shown, so they must be built
    // before validateForm can put messages under them.
    rebuild();
    if (QWidget* content = _scroll->widget()) QuillonTextField::validateForm(content);
    return;
  }
  const Json saved = profile_edit::savedMap(_fields, AppSettings::instance().effectiveDateFormat());
  // Set before the callback runs, so a press that arrives during it is turned away by the check at
  // the top.
  _saved = true;
  if (_onSave) _onSave(saved);
  // Outside a bottom sheet there is no scope and nothing to close; the callback has had the map
  // all the same.
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet();
}

}  // namespace tellumo::app

#include "moc_profile_edit_modal.cpp"
