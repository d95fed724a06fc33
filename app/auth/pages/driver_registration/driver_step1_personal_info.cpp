/*
 * Builds the page's cards and fields and joins them to the record and to the two live checks. The
 * constructor creates the checks, builds the widgets, fills them from the record and connects the
 * listeners last. Inputs and cards are stored under their Field, and text() and _setError() find
 * them there. While the user types, the e-mail and user name boxes hand their text to an
 * AvailabilityCheck, whose signals lead back to _refreshLiveBox() and _setError(). The record is
 * read once on opening and is not written again until Continue succeeds.
 */
#include "auth/pages/driver_registration/driver_step1_personal_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step1_rules.h"
#include "auth/pages/register/availability_check.h"
#include "auth/pages/register/register_countries.h"
#include "shared/navigation/navigator.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace {

// The mark at the end of a live-checked box: a filled check disc when free, a filled cross
// disc when taken, nothing otherwise (the spinner beside it covers "checking").
class AvailabilityDisc final : public QWidget {
 public:
  explicit AvailabilityDisc(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(22, 22);
    // The disc is only a picture, so clicks pass through it to the widget behind.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setAvailability(Availability availability) {
    _availability = availability;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (_availability == Availability::Undetermined) return;
    QPainter p(this);
    const bool free = _availability == Availability::Free;
    // The glyph is 20 wide with a margin of 1 on each side, which fills the fixed 22 without
    // cutting the edge.
    paintQuillonGlyph(p, free ? QuillonGlyph::CheckCircleFilled : QuillonGlyph::CloseCircleFilled,
                      QRectF(1, 1, 20, 20), free ? driver_colors::green : driver_colors::red);
  }

 private:
  Availability _availability = Availability::Undetermined;
};

// Margins are zero so that fields side by side line up with the full-width cards above and below
// them.
QHBoxLayout* step1Row(int spacing = 12) {
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

}  // namespace

// Holds the parts of one live-checked box that change after building. The pointers do not own
// anything; the widgets belong to their Qt parents. _buildLiveBox() fills the struct, and
// _refreshLiveBox() relies on every pointer being set.
struct DriverStep1PersonalInfo::LiveBox {
  DriverCard* card = nullptr;
  QuillonTextField* input = nullptr;
  TellumoLoadingIndicator* spinner = nullptr;
  AvailabilityDisc* disc = nullptr;
  DriverLabel* status = nullptr;
};

// Without a record the page starts a new one, so _record can be dereferenced everywhere else
// without a test.
DriverStep1PersonalInfo::DriverStep1PersonalInfo(DriverRecord initialData,
                                                 std::function<void()> onNext, QWidget* parent)
    : QWidget(parent),
      _record(initialData ? std::move(initialData) : driver_record::create()),
      _onNext(std::move(onNext)),
      _emailBox(std::make_unique<LiveBox>()),
      _usernameBox(std::make_unique<LiveBox>()) {
  setObjectName(QStringLiteral("step_1_personal_info"));
  const DriverRegistrationTimings& timings = DriverRegistrationTimings::current();
  AvailabilityCheck::Rules emailRules;
  // Decides what is worth asking the backend. An empty or malformed address gives no value, so
  // half-typed text does not count as something to check.
  emailRules.value = [](const QString& typed) -> std::optional<QString> {
    if (typed.isEmpty() || !driver_step1::isValidEmail(typed)) return std::nullopt;
    return typed;
  };
  emailRules.skipAnsweredText = true;
  emailRules.forgetWhileChecking = true;
  emailRules.okStatusOnly = true;
  emailRules.jsonHeaders = true;
  // Copied from the e-mail rules so that both checks behave alike; only the test for a usable
  // value is replaced.
  AvailabilityCheck::Rules usernameRules = emailRules;
  usernameRules.value = [](const QString& typed) -> std::optional<QString> {
    if (typed.size() < 3) return std::nullopt;
    return typed;
  };
  // Both checks must exist before the listeners are set up, because those connect to their signals
  // and read their state straight away.
  _emailCheck = new AvailabilityCheck(AvailabilityCheck::Kind::Email, std::move(emailRules),
                                      timings.debounceMs, timings.checkTimeoutMs, this);
  _usernameCheck =
      new AvailabilityCheck(AvailabilityCheck::Kind::Username, std::move(usernameRules),
                            timings.debounceMs, timings.checkTimeoutMs, this);
  // Has to come before the restore, which writes into the inputs created here.
  _build();
  // Restored texts start no check: the listeners come after the restore.
  _loadInitialData();
  _setupUsernameListener();
  _setupEmailListener();
}

// Defined here and not in the header because destroying a unique_ptr to LiveBox needs the full
// struct, which only this source file has.
DriverStep1PersonalInfo::~DriverStep1PersonalInfo() = default;

QString DriverStep1PersonalInfo::t(const char* key, const char* english) const {
  return driverText(this, key, english);
}

QString DriverStep1PersonalInfo::text(Field field) const {
  // The country has no text input, so its entry is null and reads as an empty text.
  return _inputs[field] ? _inputs[field]->text() : QString();
}

QuillonTextField* DriverStep1PersonalInfo::input(Field field) const { return _inputs[field]; }

QString DriverStep1PersonalInfo::emailStatus() const { return _emailBox->status->text(); }

QString DriverStep1PersonalInfo::usernameStatus() const { return _usernameBox->status->text(); }

void DriverStep1PersonalInfo::_build() {
  auto* frame = DriverPageFrame::filling(this);
  QWidget* body = frame->body();
  QVBoxLayout* column = frame->column();

  _back = driverBackButton(
      [this] {
        // The page may stand outside any navigator; the button then does nothing.
        if (Navigator* navigator = Navigator::of(this)) navigator->pop();
      },
      body);
  column->addWidget(_back, 0, Qt::AlignLeft);
  column->addSpacing(8);
  column->addWidget(
      driverHeader(QuillonGlyph::PersonAdd, t("personalInformation", "Personal Information"),
                   t("stepOfDriverRegistration", "Step 1 of 10 - Driver Registration"), body));

  // Gives every section the same spacing, 30 above the title and 12 below. It captures local
  // variables by reference, so it must not be kept beyond this method.
  const auto section = [&](const char* title) {
    column->addSpacing(30);
    column->addWidget(driverSectionTitle(QString::fromLatin1(title), body));
    column->addSpacing(12);
  };

  section("Personal Details");
  auto* names = step1Row();
  names->addWidget(
      _buildModernTextField(FirstName, QuillonGlyph::Person, t("firstName", "First Name")), 1);
  names->addWidget(
      _buildModernTextField(LastName, QuillonGlyph::Person, t("lastName", "Last Name")), 1);
  column->addLayout(names);
  column->addSpacing(12);
  column->addWidget(_buildDateField());

  section("Contact Information");
  column->addWidget(_buildEmailFieldWithLiveCheck());
  column->addSpacing(12);
  column->addWidget(_buildPhoneFieldWithCode());

  section("Account Information");
  column->addWidget(_buildUsernameFieldWithLiveCheck());
  column->addSpacing(12);
  column->addWidget(
      _buildModernTextField(Password, QuillonGlyph::LockOutline, t("password", "Password"), true));
  column->addSpacing(12);
  column->addWidget(_buildModernTextField(Confirm, QuillonGlyph::LockOutline,
                                          t("confirmPassword", "Confirm Password"), true));

  section("Address Information");
  auto* street = step1Row();
  // The stretch factors 2 and 1 give the street two thirds of the row's free width and the house
  // number one third. The row with ZIP and city uses the same shares the other way round.
  street->addWidget(
      _buildModernTextField(Street, QuillonGlyph::Pin, t("streetName", "Street Name")), 2);
  street->addWidget(_buildModernTextField(StreetNumber, QuillonGlyph::Pin, t("nr", "Nr")), 1);
  column->addLayout(street);
  column->addSpacing(12);
  auto* place = step1Row();
  place->addWidget(_buildModernTextField(Zip, QuillonGlyph::Pin, t("zip", "ZIP"), false, true), 1);
  place->addWidget(_buildModernTextField(City, QuillonGlyph::Buildings, t("city", "City")), 2);
  column->addLayout(place);
  column->addSpacing(12);
  column->addWidget(_buildCountryField());

  column->addSpacing(32);
  // The returned task is dropped on purpose. A QCoro task starts at once and runs on without its
  // handle, which is why the coroutine guards itself with a QPointer to the page.
  _continue = driverPrimaryButton(
      t("continueAction", "Continue"), QuillonGlyph::ArrowRight, [this] { _validateAndContinue(); },
      body);
  column->addWidget(_continue);
  column->addStretch(1);
}

// Makes one labelled text card and registers it under its field. That registration is what lets
// text(), the restore and _setError() reach it.
QWidget* DriverStep1PersonalInfo::_buildModernTextField(Field field, QuillonGlyph glyph,
                                                        const QString& label, bool obscure,
                                                        bool numeric) {
  QuillonTextFieldOptions options;
  options.hint = t("enterLabel", "Enter") + QLatin1Char(' ') + label;
  options.textInputAction = QuillonInputAction::Next;
  if (numeric) options.keyboardType = QuillonKeyboardType::Number;
  if (obscure) {
    options.obscureText = true;
    // Only the two password fields ask for obscured text, so whatever is not Password is Confirm.
    // The order matters, since passwordEye() returns entry 0.
    const int index = field == Password ? 0 : 1;
    QuillonButton* eye =
        QuillonButton::icon({.glyph = QuillonGlyph::EyeSlash}, [this] { _togglePasswords(); },
                            {.isSecondary = true, .size = 36});
    eye->setObjectName(QStringLiteral("eye_button"));
    // The eye can be reached with the Tab key, but a click on it does not take the focus from the
    // field being typed in.
    eye->setFocusPolicy(Qt::TabFocus);
    _eyes[index] = eye;
    // The button has to be in the options before the card is made, because the card builds its
    // field from them.
    options.suffixIcon = eye;
  }
  auto* card = new DriverFieldCard(glyph, label, std::move(options), this);
  _inputs[field] = card->field();
  _cards[field] = card;
  return card;
}

QWidget* DriverStep1PersonalInfo::_buildDateField() {
  const QString label = t("dateOfBirth", "Date of Birth");
  QuillonTextFieldOptions options;
  options.hint = t("enterLabel", "Enter") + QLatin1Char(' ') + label;
  // The text comes from the date sheet alone, so typing is switched off.
  options.readOnly = true;
  auto* card = new DriverFieldCard(QuillonGlyph::Calendar, label, std::move(options));
  // The tap around the card takes every press; the field only shows the date.
  card->field()->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Keeps the Tab key from landing in an editor that takes no input.
  card->field()->editor()->setFocusPolicy(Qt::NoFocus);
  _inputs[Birthdate] = card->field();
  _cards[Birthdate] = card;
  // The tap wraps the card and is the widget the layout gets. The inner card is still the one
  // stored in _cards, so error marks are drawn on it.
  _dateTap = new QuillonTap(card, {.onTap = [this] { _selectDate(); }}, this);
  _dateTap->setObjectName(QStringLiteral("date_card"));
  _dateTap->setCursor(Qt::PointingHandCursor);
  return _dateTap;
}

// Builds the card, the input, the mark at its end and the status line below, and stores the
// changing parts in the box. It serves just the two checked fields: whatever is not Email gets the
// user name's formatters and object name.
QWidget* DriverStep1PersonalInfo::_buildLiveBox(LiveBox& box, QuillonGlyph glyph,
                                                const QString& hint, Field field) {
  auto* holder = new QWidget(this);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  box.card = new DriverCard(holder, 16);
  auto* row = new QHBoxLayout(box.card);
  row->setContentsMargins(14, 4, 12, 4);
  row->setSpacing(8);
  row->addWidget(new DriverIconTile(glyph, 28, box.card, std::nullopt, std::nullopt, 8));
  QuillonTextFieldOptions options;
  options.hint = hint;
  options.filled = false;
  options.contentPadding = QMargins(4, 12, 4, 12);
  options.counterText = QString();
  options.textInputAction = QuillonInputAction::Next;
  if (field == Email) {
    options.keyboardType = QuillonKeyboardType::Email;
  } else {
    options.inputFormatters = driver_step1::usernameFormatters();
  }
  box.input = new QuillonTextField(std::move(options), box.card);
  row->addWidget(box.input, 1);
  // Spinner and disc share a holder of fixed size, so the input does not change its width when one
  // gives way to the other. Both are centred by hand: 4 + 20 + 4 and 3 + 22 + 3 each make 28.
  auto* mark = new QWidget(box.card);
  mark->setFixedSize(28, 28);
  box.spinner = new TellumoLoadingIndicator(20, mark);
  box.spinner->move(4, 4);
  box.spinner->hide();
  box.disc = new AvailabilityDisc(mark);
  box.disc->move(3, 3);
  row->addWidget(mark);
  column->addWidget(box.card);
  box.status = new DriverLabel(QString(), 12, 500, 1.0, holder);
  box.status->setObjectName(field == Email ? QStringLiteral("email_status")
                                           : QStringLiteral("username_status"));
  box.status->setContentsMargins(6, 0, 0, 0);
  // Hidden while empty so that it takes no space in the column; _refreshLiveBox() shows it once
  // there is something to say.
  box.status->hide();
  column->addWidget(box.status);
  _inputs[field] = box.input;
  // This is a plain DriverCard, so _setError() marks it by tinting its background.
  _cards[field] = box.card;
  return holder;
}

QWidget* DriverStep1PersonalInfo::_buildEmailFieldWithLiveCheck() {
  return _buildLiveBox(*_emailBox, QuillonGlyph::Mail, t("emailAddress", "Email Address"), Email);
}

QWidget* DriverStep1PersonalInfo::_buildUsernameFieldWithLiveCheck() {
  return _buildLiveBox(*_usernameBox, QuillonGlyph::Person, t("username", "Username"), Username);
}

QWidget* DriverStep1PersonalInfo::_buildPhoneFieldWithCode() {
  DriverPhoneField field = driverPhoneField(t("phoneNumber", "Phone Number"),
                                            [this] { _showPhoneCodeBottomSheet(); },
                                            QuillonInputAction::Next, this);
  _phoneCard = field.card;
  _dialFlag = field.flag;
  _dialText = field.code;
  _dialTap = field.codeTap;
  _dialTap->setObjectName(QStringLiteral("dial_code_button"));
  _inputs[Phone] = field.input;
  _cards[Phone] = _phoneCard;
  // Fills in the flag, the code, the hint and the formatters. It must follow the lines above, as
  // it uses the flag, the code label and the registered input.
  _refreshPhone(false);
  return _phoneCard;
}

QWidget* DriverStep1PersonalInfo::_buildCountryField() {
  _countryCard = new DriverSelectorCard(
      QuillonGlyph::Globe, t("country", "Country"), [this] { _showCountryBottomSheet(); }, this);
  _countryCard->setObjectName(QStringLiteral("country_card"));
  _cards[Country] = _countryCard;
  _refreshCountry();
  return _countryCard;
}

// Brings the phone card in line with _dialCode and _isoCode, so call it after changing either of
// them. Pass true when the typed number belonged to another code and must go.
void DriverStep1PersonalInfo::_refreshPhone(bool clearNumber) {
  _dialFlag->setText(flagOfIsoCode(_isoCode));
  _dialText->setText(_dialCode);
  QuillonTextField* phone = _inputs[Phone];
  // The options are copied, changed in two places and set again as a whole, which keeps the other
  // settings of the field.
  QuillonTextFieldOptions options = phone->options();
  const bool us = _dialCode == QLatin1String("+1");
  options.hint = us ? QStringLiteral("(555) 123-4567") : t("phoneNumber", "Phone Number");
  options.inputFormatters = driver_step1::phoneFormatters(_dialCode);
  phone->setOptions(std::move(options));
  if (clearNumber) phone->setText(QString());
}

void DriverStep1PersonalInfo::_refreshCountry() {
  if (_selectedCountry) {
    _countryCard->setValue(*_selectedCountry);
  } else {
    _countryCard->setValue(t("selectCountry", "Select Country"), true);
  }
}

// One flag drives both password fields and both eyes, so either eye shows or hides the two texts
// together.
void DriverStep1PersonalInfo::_togglePasswords() {
  _showPasswords = !_showPasswords;
  for (Field field : {Password, Confirm}) _inputs[field]->setObscured(!_showPasswords);
  for (QuillonButton* eye : _eyes) {
    eye->setIcon({.glyph = _showPasswords ? QuillonGlyph::Eye : QuillonGlyph::EyeSlash});
  }
}

// Stores the flag that hasError() reports and shows it in the way the card's type allows.
// Switching off a mark that is not set does no harm, and _validateFields() counts on that when it
// clears all fields.
void DriverStep1PersonalInfo::_setError(Field field, bool on) {
  _errors[field] = on;
  QWidget* card = _cards[field];
  if (auto* fieldCard = qobject_cast<DriverFieldCard*>(card)) {
    fieldCard->setError(on);
  } else if (auto* selector = qobject_cast<DriverSelectorCard*>(card)) {
    selector->setError(on);
  } else if (auto* plain = qobject_cast<DriverCard*>(card)) {
    plain->setTint(on ? std::optional(driver_colors::at(driver_colors::red, 0.08)) : std::nullopt);
  }
}

void DriverStep1PersonalInfo::_loadInitialData() {
  const Json& record = *_record;
  const std::pair<Field, const char*> restored[] = {
      {FirstName, "firstName"},
      {LastName, "lastName"},
      {Birthdate, "birthdate"},
      {Email, "email"},
      {Username, "username"},
      {Street, "street"},
      {StreetNumber, "streetNumber"},
      {Zip, "zipCode"},
      {City, "city"},
  };
  for (const auto& [field, key] : restored)
    _inputs[field]->setText(driver_record::text(record, key));
  // The key is looked up before its value is read. A missing or null country leaves the choice
  // empty, so the card keeps its prompt and validation asks for one.
  if (driver_record::has(record, "country") && !record["country"].is_null()) {
    _selectedCountry = driver_record::text(record, "country");
  }
  // The password and its confirmation are typed again on every visit.
  if (const auto phone = driver_step1::splitStoredPhone(driver_record::text(record, "phone"))) {
    _dialCode = phone->dialCode;
    // A dial code with no known country keeps the previous ISO code, and with it the previous
    // flag.
    if (const auto iso = driver_step1::isoForDialCode(_dialCode)) _isoCode = *iso;
    // The formatters for the restored code have to be in place before the number is set, or it
    // would meet those of the default code.
    _refreshPhone(false);
    _inputs[Phone]->setText(phone->number);
  }
  // The card was first drawn in _build(), before the record was read, so it is drawn again with
  // the restored country.
  _refreshCountry();
}

void DriverStep1PersonalInfo::_setupEmailListener() {
  QuillonTextField* input = _inputs[Email];
  QuillonTextFieldOptions options = input->options();
  // Replaced on a copy of the current options, so the hint, keyboard type and padding chosen while
  // building survive.
  options.onChanged = [this](const QString& value) { _emailCheck->onTextChanged(value); };
  input->setOptions(std::move(options));
  connect(_emailCheck, &AvailabilityCheck::changed, this,
          [this] { _refreshLiveBox(*_emailBox, _emailCheck, true); });
  // An answer sets the mark as well as clearing it: Taken switches it on, and any other answer
  // removes one left over from an earlier Continue.
  connect(_emailCheck, &AvailabilityCheck::answered, this,
          [this](Availability a) { _setError(Email, a == Availability::Taken); });
  // Draws the first state by hand, since no signal has arrived yet.
  _refreshLiveBox(*_emailBox, _emailCheck, true);
}

void DriverStep1PersonalInfo::_setupUsernameListener() {
  QuillonTextField* input = _inputs[Username];
  QuillonTextFieldOptions options = input->options();
  options.onChanged = [this](const QString& value) { _usernameCheck->onTextChanged(value); };
  input->setOptions(std::move(options));
  connect(_usernameCheck, &AvailabilityCheck::changed, this,
          [this] { _refreshLiveBox(*_usernameBox, _usernameCheck, false); });
  // Works like the e-mail listener, so a name found free loses its mark without waiting for
  // Continue.
  connect(_usernameCheck, &AvailabilityCheck::answered, this,
          [this](Availability a) { _setError(Username, a == Availability::Taken); });
  _refreshLiveBox(*_usernameBox, _usernameCheck, false);
}

// Redraws the whole box from the state of its check, so it can be called at any time and in any
// order.
void DriverStep1PersonalInfo::_refreshLiveBox(LiveBox& box, AvailabilityCheck* check, bool email) {
  const bool checking = check->isRunning();
  // A running check hides an earlier answer. Spinner and disc lie on top of each other and would
  // otherwise both be visible.
  const Availability availability = checking ? Availability::Undetermined : check->availability();
  box.spinner->setVisible(checking);
  box.disc->setAvailability(availability);
  QString status;
  std::optional<QColor> colour;
  if (checking) {
    status = t("checkingAvailability", "Checking availability...");
    colour = driver_colors::blue;
  } else if (availability == Availability::Free) {
    status = email ? t("emailIsAvailable", "✓ Email is available")
                   : t("usernameIsAvailable", "✓ Username is available");
    colour = driver_colors::green;
  } else if (availability == Availability::Taken) {
    status = email ? t("emailIsAlreadyRegistered", "✗ Email is already registered")
                   : t("usernameIsAlreadyTaken", "✗ Username is already taken");
    colour = driver_colors::red;
  }
  box.status->setText(status);
  box.status->setColor(colour);
  // With no check running and no answer the text stays empty and the line disappears, for example
  // after the user name has been cut to two characters and holds no answer.
  box.status->setVisible(!status.isEmpty());
}

}  // namespace tellumo::app

#include "moc_driver_step1_personal_info.cpp"
