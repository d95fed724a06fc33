/*
 * Builds the first three steps of a four-step sign-up screen and controls the movement between all
 * four. The steps share one array of input fields, so the checks, the review and the request read
 * the same text. On the first two steps the main button runs next(), which checks the step and
 * asks the pager to move. The pager's pageChanged signal then leads to onPageChanged, where the
 * page number, dots, header and button are brought in line. Page numbers follow from the order in
 * which the constructor adds the pages: 0 account, 1 company, 2 review, 3 code.
 */
#include "auth/pages/register_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "auth/pages/register/availability_check.h"
#include "auth/pages/register/register_controls.h"
#include "auth/pages/register/register_format.h"
#include "auth/pages/register/register_pager.h"
#include "auth/pages/register/register_widgets.h"
#include "shared/navigation/navigator.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/widgets/page_indicator.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_icons.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

// The static is local, so it is built on the first call, and the setter and the getter share one
// object. The reference lets setTimingsForTesting assign to it.
RegisterPage::Timings& timingsStore() {
  static RegisterPage::Timings timings;
  return timings;
}

// The review's rounded card. Painted, not filled from the palette: a nearly clear window colour
// in the palette would make the rows inside take the dark theme's colours.
class SummaryCard final : public QWidget {
 public:
  using QWidget::QWidget;
  // The card paints itself, so a new colour needs update() to ask for a repaint. refreshSummary
  // calls this on each run, so the fill follows the light or dark mode in force at that moment.
  void setFill(const QColor& fill) {
    _fill = fill;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_fill);
    p.drawRoundedRect(rect(), 14, 14);
  }

 private:
  QColor _fill;
};

// The layout has no parent yet: the caller must hand it to another layout or to a widget, which
// then owns it. The zero margins matter where the row is set directly on a widget, as the terms
// row is, because the style would otherwise add its own.
QHBoxLayout* row(int spacing = 10) {
  auto* layout = new QHBoxLayout();
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

// Call this before a page is built: the constructor reads the debounce and check times once and
// passes them to the two availability checks. The page time is read anew in each goToPage, so a
// change to it also reaches pages that already exist.
void RegisterPage::setTimingsForTesting(const Timings& timings) { timingsStore() = timings; }

RegisterPage::Timings RegisterPage::timings() { return timingsStore(); }

// The order of the steps matters. The pages are built before the availability signals are
// connected, since those handlers use the indicators that the page builders create, and the button
// exists before refreshPrimary reads its options. The first country and the first business size
// are the starting values, so both lists must hold at least one entry.
RegisterPage::RegisterPage(QWidget* parent, AppSettings* settings)
    : QWidget(parent),
      _settings(settings ? settings : &AppSettings::instance()),
      _phoneCountry(registerCountries().first()),
      _businessCountry(QStringLiteral("United States")),
      _businessSize(businessSizes().first()) {
  setObjectName(QStringLiteral("register_page"));
  const Timings t = timings();
  _usernameCheck = new AvailabilityCheck(AvailabilityCheck::Kind::Username, t.debounceMs,
                                         t.checkTimeoutMs, this);
  _emailCheck =
      new AvailabilityCheck(AvailabilityCheck::Kind::Email, t.debounceMs, t.checkTimeoutMs, this);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QWidget(this);
  frame->setMaximumWidth(600);
  frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Centred and as wide as allowed: the frame's large share fills up to its maximum, and the
  // equal spaces on both sides take what is left.
  outer->addStretch(1);
  outer->addWidget(frame, 1000);
  outer->addStretch(1);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 16, 0, 16);
  column->setSpacing(12);

  // Header: back control (or its space), the page dots, a balancing space.
  auto* header = row(0);
  header->setContentsMargins(16, 0, 16, 0);
  _backControl = new QuillonTap(new RegisterBackMark(), {.onTap = [this] { back(); }}, frame);
  _backControl->setObjectName(QStringLiteral("back_control"));
  _backControl->setFixedSize(38, 38);
  // This space and the back control are equally wide and share the left place; refreshHeader shows
  // one of them at a time. With the third 38-pixel widget at the right end, the dots stay in the
  // middle whichever is shown.
  _backSpace = new QWidget(frame);
  _backSpace->setFixedSize(38, 38);
  header->addWidget(_backControl);
  header->addWidget(_backSpace);
  header->addStretch(1);
  // The count of 4 must match the number of addPage calls below. The handler looks up `_pager`
  // when it runs, so the pager may be made afterwards. It moves straight to the chosen page,
  // without the checks in next().
  _indicator = new PageIndicator(
      0, 4,
      [this](int page, int ms, const QEasingCurve& curve) {
        _pager->animateToPage(page, ms, curve);
      },
      frame);
  header->addWidget(_indicator);
  header->addStretch(1);
  auto* balance = new QWidget(frame);
  balance->setFixedSize(38, 38);
  header->addWidget(balance);
  column->addLayout(header);

  _pager = new RegisterPager(frame);
  // This order gives each page its number. next(), back(), submit(), onPageChanged and the two
  // refresh methods for header and button use the numbers directly, so a page inserted here means
  // changing those too.
  _pager->addPage(buildAccountPage());
  _pager->addPage(buildCompanyPage());
  _pager->addPage(buildReviewPage());
  _pager->addPage(buildCodePage());
  connect(_pager, &RegisterPager::pageChanged, this, &RegisterPage::onPageChanged);
  column->addWidget(_pager, 1);

  _primary =
      new QuillonButton({.width = std::numeric_limits<double>::infinity(), .height = 42}, frame);
  _primary->setObjectName(QStringLiteral("primary_button"));
  auto* buttonRow = row(0);
  buttonRow->setContentsMargins(32, 0, 32, 0);
  buttonRow->addWidget(_primary);
  column->addLayout(buttonRow);

  connect(_usernameCheck, &AvailabilityCheck::changed, this, [this] {
    _usernameStatus->setState(_usernameCheck->availability(), _usernameCheck->isRunning());
  });
  connect(_emailCheck, &AvailabilityCheck::changed, this, [this] {
    _emailStatus->setState(_emailCheck->availability(), _emailCheck->isRunning());
  });
  refreshHeader();
  refreshPrimary();
}

RegisterPage::~RegisterPage() = default;

QString RegisterPage::t(const char* key) const {
  return AppLocalizations::ofOrEnglish(this).tr(QString::fromUtf8(key));
}

// `_settings` turns null by itself when the settings object is destroyed; the theme of this widget
// then decides instead.
bool RegisterPage::light() const {
  return _settings ? _settings->isLightMode(this) : QuillonTheme::isLight(this);
}

QString RegisterPage::text(Field which) const { return _fields[which]->text(); }

// Records the new field in `_fields`, from where text() reads it. A caller that needs more than a
// hint and the Next action takes a copy of options(), changes it and sets it whole, as
// buildCompanyPage does.
QuillonTextField* RegisterPage::makeField(Field which, const QString& hint, QWidget* parent) {
  QuillonTextFieldOptions o;
  o.hint = hint;
  o.textInputAction = QuillonInputAction::Next;
  auto* field = new QuillonTextField(std::move(o), parent);
  _fields[which] = field;
  return field;
}

// The field must already be in `_fields`. NoFocus keeps the Tab key from putting a cursor into the
// editor, so the seller reaches the value through onTap. The tap's name comes from the field's:
// "birthdate_field" gives "birthdate_field_tap".
QWidget* RegisterPage::displayOnly(Field which, std::function<void()> onTap, QWidget* parent) {
  QuillonTextField* field = _fields[which];
  // The tap around it takes every press; the field only shows the value.
  field->setAttribute(Qt::WA_TransparentForMouseEvents);
  field->editor()->setFocusPolicy(Qt::NoFocus);
  auto* tap = new QuillonTap(field, {.onTap = std::move(onTap)}, parent);
  tap->setObjectName(field->objectName() + QStringLiteral("_tap"));
  return tap;
}

QWidget* RegisterPage::buildAccountPage() {
  auto* controls = new QWidget();
  auto* column = new QVBoxLayout(controls);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const QColor icon = QuillonTheme::withAlpha(light() ? Qt::black : Qt::white, 0.5);

  // Made before the field, which takes it as its suffix. The pointer is kept so that the handler
  // connected in the constructor can update it.
  _usernameStatus = new AvailabilityIndicator();
  QuillonTextFieldOptions user;
  user.hint = t("Username  (lowercase only)");
  user.prefixIcon = {.icon = quillonIcon(QuillonGlyph::At, icon)};
  user.inputFormatters = {usernameCharacters(), lowercaseText()};
  user.suffixIcon = _usernameStatus;
  user.textInputAction = QuillonInputAction::Next;
  // Edits go to the check, which was given 600 ms as its debounce time and 6000 ms as its timeout
  // unless a test changed them.
  user.onChanged = [this](const QString& value) { _usernameCheck->onTextChanged(value); };
  _fields[Username] = new QuillonTextField(std::move(user), controls);
  _fields[Username]->setObjectName(QStringLiteral("username_field"));
  column->addWidget(_fields[Username]);

  auto* names = row();
  names->addWidget(makeField(FirstName, t("First name *"), controls), 1);
  names->addWidget(makeField(LastName, t("Last name *"), controls), 1);
  column->addLayout(names);

  _emailStatus = new AvailabilityIndicator();
  QuillonTextFieldOptions mail;
  mail.hint = t("Email address");
  mail.prefixIcon = {.icon = quillonIcon(QuillonGlyph::Mail, icon)};
  mail.keyboardType = QuillonKeyboardType::Email;
  mail.suffixIcon = _emailStatus;
  mail.textInputAction = QuillonInputAction::Next;
  mail.onChanged = [this](const QString& value) { _emailCheck->onTextChanged(value); };
  _fields[Email] = new QuillonTextField(std::move(mail), controls);
  _fields[Email]->setObjectName(QStringLiteral("email_field"));
  column->addWidget(_fields[Email]);

  QuillonTextFieldOptions birth;
  birth.hint = t("Date of birth *  (YYYY-MM-DD)");
  birth.prefixIcon = {.icon = quillonIcon(QuillonGlyph::Calendar, icon)};
  // The date is filled in through pickBirthdate. accountProblem tests just for an empty value, so
  // the form of the date rests on what the picker puts in.
  birth.readOnly = true;
  _fields[Birthdate] = new QuillonTextField(std::move(birth), controls);
  _fields[Birthdate]->setObjectName(QStringLiteral("birthdate_field"));
  column->addWidget(displayOnly(
      Birthdate, [this] { pickBirthdate(); }, controls));

  QuillonTextFieldOptions password;
  password.hint = t("Password  (min. 8 characters)");
  password.obscureText = true;
  password.showObscureToggle = true;
  password.textInputAction = QuillonInputAction::Done;
  // Submitting the last field of the step does the same as pressing Continue, checks included.
  password.onSubmitted = [this](const QString&) { next(); };
  _fields[Password] = new QuillonTextField(std::move(password), controls);
  _fields[Password]->setObjectName(QStringLiteral("password_field"));
  column->addWidget(_fields[Password]);

  return new RegisterStepPage(QuillonGlyph::PersonCircle, t("Your Account"),
                              t("Set up your login credentials"), controls, light());
}

QWidget* RegisterPage::buildCompanyPage() {
  auto* controls = new QWidget();
  auto* column = new QVBoxLayout(controls);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const QColor icon = QuillonTheme::withAlpha(light() ? Qt::black : Qt::white, 0.5);
  // makeField has already set the hint and the action, so the icon is added to a copy of those
  // options. A fresh options object would carry no hint.
  const auto withIcon = [&](Field which, const QString& hint, QuillonGlyph glyph) {
    QuillonTextField* f = makeField(which, hint, controls);
    QuillonTextFieldOptions o = f->options();
    o.prefixIcon = {.icon = quillonIcon(glyph, icon)};
    f->setOptions(std::move(o));
    return f;
  };

  column->addWidget(
      withIcon(CompanyName, t("Company / Business name (optional)"), QuillonGlyph::Briefcase));
  column->addWidget(
      withIcon(Description, t("Business description (optional)"), QuillonGlyph::Document));
  auto* street = row();
  // The stretch factors share out the width: 3 to 2 gives the street about three fifths and the
  // number about two fifths of what the 10-pixel gap leaves.
  street->addWidget(makeField(Street, t("Street *"), controls), 3);
  street->addWidget(makeField(HouseNumber, t("No. *"), controls), 2);
  column->addLayout(street);
  auto* place = row();
  place->addWidget(makeField(Zip, t("ZIP *"), controls), 2);
  place->addWidget(makeField(City, t("City *"), controls), 3);
  column->addLayout(place);
  column->addWidget(makeField(Region, t("State / Region (optional)"), controls));

  auto* pickers = row();
  // For country and size, the strings `_businessCountry` and `_businessSize` are what the summary
  // and the request read; the fields just show them. Code that changes one must therefore update
  // both the string and the field.
  makeField(BusinessCountry, t("Business country *"), controls);
  _fields[BusinessCountry]->setText(_businessCountry);
  makeField(BusinessSize, t("Business size (optional)"), controls);
  _fields[BusinessSize]->setText(_businessSize);
  for (Field which : {BusinessCountry, BusinessSize}) {
    QuillonTextFieldOptions o = _fields[which]->options();
    o.readOnly = true;
    _fields[which]->setOptions(std::move(o));
  }
  pickers->addWidget(displayOnly(
                         BusinessCountry, [this] { pickBusinessCountry(); }, controls),
                     1);
  pickers->addWidget(displayOnly(
                         BusinessSize, [this] { pickBusinessSize(); }, controls),
                     1);
  column->addLayout(pickers);

  QuillonTextField* website = withIcon(Website, t("Website  (optional)"), QuillonGlyph::Globe);
  QuillonTextFieldOptions wo = website->options();
  wo.keyboardType = QuillonKeyboardType::Url;
  website->setOptions(std::move(wo));
  column->addWidget(website);

  auto* phoneRow = row();
  auto* dial = new CountryPickerButton();
  dial->setCountry(_phoneCountry);
  _dialButton = new QuillonTap(dial, {.onTap = [this] { showCountryPicker(); }}, controls);
  _dialButton->setObjectName(QStringLiteral("dial_code_tap"));
  phoneRow->addWidget(_dialButton);
  QuillonTextFieldOptions phone;
  phone.hint = t("Phone (optional)  (123) 456 78 90");
  phone.keyboardType = QuillonKeyboardType::Phone;
  phone.inputFormatters = {phoneCharacters()};
  phone.textInputAction = QuillonInputAction::Next;
  phone.onChanged = [this](const QString&) { onPhoneChanged(); };
  _fields[Phone] = new QuillonTextField(std::move(phone), controls);
  _fields[Phone]->setObjectName(QStringLiteral("phone_field"));
  phoneRow->addWidget(_fields[Phone], 1);
  column->addLayout(phoneRow);

  QuillonTextField* ein = withIcon(Ein, t("EIN / Tax ID  (optional)"), QuillonGlyph::Document);
  QuillonTextFieldOptions eo = ein->options();
  eo.textInputAction = QuillonInputAction::Done;
  eo.onSubmitted = [this](const QString&) { next(); };
  ein->setOptions(std::move(eo));
  column->addWidget(ein);

  return new RegisterStepPage(QuillonGlyph::Buildings, t("Your Company"),
                              t("Tell us about your business"), controls, light());
}

QWidget* RegisterPage::buildReviewPage() {
  auto* controls = new QWidget();
  auto* column = new QVBoxLayout(controls);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The card starts with an empty layout, which refreshSummary fills when page 2 is reached. That
  // method casts the layout to QVBoxLayout, so the type must stay the same here.
  _summary = new SummaryCard(controls);
  _summary->setObjectName(QStringLiteral("summary_card"));
  auto* rows = new QVBoxLayout(_summary);
  rows->setContentsMargins(18, 18, 18, 18);
  rows->setSpacing(10);
  column->addWidget(_summary);
  column->addSpacing(24);

  auto* terms = new QWidget();
  auto* termsRow = row(12);
  terms->setLayout(termsRow);
  _termsBox = new RegisterCheckBox(terms);
  termsRow->addWidget(_termsBox, 0, Qt::AlignTop);
  auto* sentence = new TermsText(terms);
  sentence->setObjectName(QStringLiteral("terms_text"));
  connect(sentence, &TermsText::linkActivated, this, [this](const QString& name) {
    // A link name other than "terms" opens the privacy policy, so a third link would need its own
    // branch.
    if (name == QLatin1String("terms")) {
      openTerms();
    } else {
      openPrivacyPolicy();
    }
  });
  termsRow->addWidget(sentence, 1);
  // The whole row is the tap target. toggleTerms flips `_termsAccepted`, which submit() tests, and
  // then sets the box to match, so the box shows the answer but does not hold it.
  auto* tap = new QuillonTap(terms, {.onTap = [this] { toggleTerms(); }}, controls);
  tap->setObjectName(QStringLiteral("terms_row"));
  column->addWidget(tap);
  return new RegisterStepPage(QuillonGlyph::ShieldCheck, t("Almost done"),
                              t("Review & accept the terms"), controls, light());
}

// The row order is tied to the icon table in refreshSummary, which is indexed by row number.
// Website can be left out without shifting an icon because it comes last: ten rows without it,
// eleven with it. An optional row placed earlier would break that match. The other rows appear
// even when their value is empty.
QList<std::pair<QString, QString>> RegisterPage::summaryRows() const {
  QList<std::pair<QString, QString>> rows;
  rows.append({t("Username"), text(Username).trimmed()});
  // The outer trimmed() removes the joining space when one part is empty: "Ada" and "" give "Ada"
  // without a space at the end.
  rows.append(
      {t("Name"),
       (text(FirstName).trimmed() + QLatin1Char(' ') + text(LastName).trimmed()).trimmed()});
  rows.append({t("Email"), text(Email).trimmed()});
  rows.append({t("Birthdate"), text(Birthdate).trimmed()});
  rows.append({t("Company"), text(CompanyName).trimmed()});
  rows.append({t("Description"), text(Description).trimmed()});
  rows.append({t("Address"), buildBusinessAddress()});
  rows.append({t("Business Country"), _businessCountry});
  rows.append({t("Business Size"), _businessSize});
  rows.append({t("Phone"), fullPhoneWithCountry()});
  if (!text(Website).trimmed().isEmpty()) rows.append({t("Website"), text(Website).trimmed()});
  return rows;
}

// Empties the card and builds it again from summaryRows(), so it may run any number of times. The
// colours are worked out again too, so a changed theme shows on the next visit.
void RegisterPage::refreshSummary() {
  auto* rows = static_cast<QVBoxLayout*>(_summary->layout());
  // takeAt hands the item to this loop, and deleting a layout item does not delete the widget it
  // holds, so each label is deleted first and then its item. A stretch has no widget, and deleting
  // a null pointer does nothing. Without this the old labels would remain children of the card and
  // stay visible among the new ones.
  while (QLayoutItem* item = rows->takeAt(0)) {
    if (QLayout* inner = item->layout()) {
      while (QLayoutItem* child = inner->takeAt(0)) {
        delete child->widget();
        delete child;
      }
    }
    delete item->widget();
    delete item;
  }
  const QColor foreground = light() ? Qt::black : Qt::white;
  static_cast<SummaryCard*>(_summary)->setFill(QuillonTheme::withAlpha(foreground, 0.05));
  static const QuillonGlyph icons[] = {
      QuillonGlyph::At,        QuillonGlyph::Person,   QuillonGlyph::Mail, QuillonGlyph::Calendar,
      QuillonGlyph::Briefcase, QuillonGlyph::Document, QuillonGlyph::Pin,  QuillonGlyph::Globe,
      QuillonGlyph::Persons,   QuillonGlyph::Phone,    QuillonGlyph::Globe};
  const auto list = summaryRows();
  for (int i = 0; i < list.size(); ++i) {
    auto* line = row(10);
    auto* icon = new QLabel(_summary);
    icon->setPixmap(quillonIcon(icons[i], QuillonTheme::withAlpha(foreground, 0.4)).pixmap(15, 15));
    line->addWidget(icon);
    line->addWidget(new RegisterLabel(list.at(i).first, 13, 400, 0.4, _summary));
    line->addStretch(1);
    auto* value = new RegisterLabel(list.at(i).second, 13, 600, 1.0, _summary);
    value->setObjectName(QStringLiteral("summary_value"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setElideRight(true);
    line->addWidget(value, 1);
    rows->addLayout(line);
  }
}

void RegisterPage::toggleTerms() {
  _termsAccepted = !_termsAccepted;
  _termsBox->setChecked(_termsAccepted);
}

// Runs for each move the pager reports, whether it began with the button, the back control or a
// dot, so the state is updated here and not in goToPage. The summary is rebuilt on arrival at page
// 2 so that edits made on the earlier pages appear.
void RegisterPage::onPageChanged(int page) {
  _currentPage = page;
  _indicator->setCurrentIndex(page);
  if (page == 2) refreshSummary();
  refreshHeader();
  refreshPrimary();
}

// Page 3 offers no back control, in step with back(), which does nothing there.
void RegisterPage::refreshHeader() {
  _backControl->setVisible(_currentPage < 3);
  _backSpace->setVisible(_currentPage >= 3);
}

// Call this after each change of `_currentPage`, `_submitting` or `_verifying`, as the button
// keeps the options it was last given.
void RegisterPage::refreshPrimary() {
  QuillonButtonOptions o = _primary->options();
  const bool busy = _submitting || _verifying;
  o.isLoading = busy;
  switch (_currentPage) {
    case 0:
    case 1:
      o.label = QStringLiteral("Continue");
      o.onPressed = [this] { next(); };
      break;
    case 2:
      o.label = QStringLiteral("Create Seller Account");
      o.onPressed = [this] { submit(); };
      break;
    default:
      o.label = QStringLiteral("Verify & Continue");
      o.onPressed = [this] { verifyCode(); };
      break;
  }
  // Must follow the switch, where each case sets a handler. With no handler, a second press during
  // a running request starts nothing.
  if (busy) o.onPressed = nullptr;
  _primary->setOptions(std::move(o));
}

void RegisterPage::showError(const QString& message) { TopNotification::error(this, message); }

// Returns the message for the first failed check, or nullopt. With an empty last name and a
// five-character password, the seller reads about the missing field first. The password is not
// trimmed, so spaces count toward the eight characters. The availability results are compared with
// Taken alone, so a result that is not known yet does not hold the seller up.
std::optional<QString> RegisterPage::accountProblem() const {
  if (text(Username).trimmed().isEmpty() || text(Email).trimmed().isEmpty() ||
      text(Password).isEmpty() || text(FirstName).trimmed().isEmpty() ||
      text(LastName).trimmed().isEmpty() || text(Birthdate).trimmed().isEmpty()) {
    return t("Please fill in all fields");
  }
  if (!text(Email).contains(QLatin1Char('@'))) return t("Please enter a valid email");
  if (text(Password).size() < 8) return t("Password must be at least 8 characters");
  if (_usernameCheck->availability() == Availability::Taken) {
    return t("Username is already taken");
  }
  if (_emailCheck->availability() == Availability::Taken) return t("Email is already registered");
  return std::nullopt;
}

// Checks the fields marked with a star, in their order on the page, with the country last. The
// country comes from its string, which starts as "United States" and so is filled before a picker
// has been opened.
std::optional<QString> RegisterPage::companyProblem() const {
  if (text(Street).trimmed().isEmpty()) return t("Street is required");
  if (text(HouseNumber).trimmed().isEmpty()) return t("House number is required");
  if (text(Zip).trimmed().isEmpty()) return t("ZIP code is required");
  if (text(City).trimmed().isEmpty()) return t("City is required");
  if (_businessCountry.trimmed().isEmpty()) return t("Business country is required");
  return std::nullopt;
}

// Just starts the movement. `_currentPage` keeps its old value until pageChanged reaches
// onPageChanged, so code after this call must not expect the new number.
void RegisterPage::goToPage(int page) {
  _pager->animateToPage(page, timings().pageMs, QEasingCurve::InOutCubic);
}

// Submitting a text field calls this as well as the button, so it looks at the page itself. On
// pages 2 and 3 it does nothing, because those steps go on through submit() and verifyCode().
void RegisterPage::next() {
  std::optional<QString> problem;
  if (_currentPage == 0) problem = accountProblem();
  if (_currentPage == 1) problem = companyProblem();
  if (_currentPage > 1) return;
  if (problem) {
    showError(*problem);
    return;
  }
  goToPage(_currentPage + 1);
}

// Goes from page 2 to 1 and from 1 to 0 without any checks, so unfinished entries do not trap the
// seller. On page 0 it leaves the screen, provided a navigator is found.
void RegisterPage::back() {
  if (_currentPage == 1 || _currentPage == 2) {
    goToPage(_currentPage - 1);
  } else if (_currentPage == 0) {
    if (Navigator* nav = Navigator::of(this)) nav->pop();
  }
}

// Writes the text back only when formatting changed it, which also ends the round if setText leads
// back here and the text is already in its final form. The cursor goes to the end, since added or
// removed characters make its old position meaningless.
void RegisterPage::onPhoneChanged() {
  QuillonTextField* phone = _fields[Phone];
  const QString formatted = formatPhoneForDialCode(phone->text(), _phoneCountry.dialCode);
  if (formatted == phone->text()) return;
  phone->setText(formatted);
  if (QLineEdit* edit = phone->lineEdit()) edit->setCursorPosition(formatted.size());
}

// The country must be stored before onPhoneChanged runs, because that formats the number already
// typed for the new dial code. The cast to CountryPickerButton relies on buildCompanyPage having
// wrapped that very widget in the tap.
void RegisterPage::setPhoneCountry(const RegisterCountry& country) {
  _phoneCountry = country;
  if (auto* tap = qobject_cast<QuillonTap*>(_dialButton)) {
    static_cast<CountryPickerButton*>(tap->child())->setCountry(country);
  }
  onPhoneChanged();
}

// The app:: prefix is needed here: inside the class the plain name finds this member, which takes
// no arguments, and the call would not compile.
QString RegisterPage::fullPhoneWithCountry() const {
  return app::fullPhoneWithCountry(text(Phone), _phoneCountry.dialCode);
}

// The parts go in by position and are all strings, so two swapped entries would still compile and
// give a wrong address.
QString RegisterPage::buildBusinessAddress() const {
  return app::buildBusinessAddress(
      {text(Street), text(HouseNumber), text(Zip), text(City), text(Region), _businessCountry});
}

}  // namespace tellumo::app

#include "moc_register_page.cpp"
