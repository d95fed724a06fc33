/*
 * Builds the page on which the driver accepts two documents and signs by typing the registered
 * name. The agreements and errors are kept as flags; handlers change a flag and then call
 * _refresh, which carries the state to cards and switches. Submit button and signature field both
 * lead to _validateAndContinue, which reads the flags and the field and writes the shared record.
 * Names and earlier answers come from that same record.
 */
#include "auth/pages/driver_registration/driver_step9_verification.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step9_rules.h"
#include "auth/pages/driver_registration/legal_info_bottom_sheet.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/clock.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

// Without a record the page starts from a new one, so the other methods can dereference _record
// without a test.
DriverStep9Verification::DriverStep9Verification(DriverRecord initialData,
                                                 std::function<void()> onBack, QWidget* parent)
    : QWidget(parent),
      _record(initialData ? std::move(initialData) : driver_record::create()),
      _onBack(std::move(onBack)) {
  setObjectName(QStringLiteral("step_9_verification"));
  // The order is fixed: _build shows the date texts, _loadInitialData fills a field that _build
  // creates, and _refresh paints the flags just loaded.
  _updateDateTime();
  _build();
  _loadInitialData();
  _refresh();
}

DriverStep9Verification::~DriverStep9Verification() = default;

QString DriverStep9Verification::t(const char* key, const char* english) const {
  return driverText(this, key, english);
}

// Read from the record at each call, so the check at submit uses the names held at that time,
// while the reference card keeps the text it was built with.
QString DriverStep9Verification::expectedSignature() const {
  return driver_signature::expected(driver_record::text(*_record, "firstName"),
                                    driver_record::text(*_record, "lastName"));
}

void DriverStep9Verification::_updateDateTime() {
  // Taken once: the page shows and stores this moment, however long it stays open.
  const QDateTime now = Clock::now();
  // All three texts come from the same moment, so date and time agree even around midnight. An
  // example is "October 25, 2025 - 14:03:09".
  _currentDateTime = driver_signature::dateTimeText(now);
  _currentDate = driver_signature::dateText(now);
  _currentTime = driver_signature::timeText(now);
}

// Brings back the signature and agreements of an earlier pass through the page. The flags are set
// directly, without a repaint, because the constructor refreshes right afterwards.
void DriverStep9Verification::_loadInitialData() {
  _signature->setText(driver_record::text(*_record, "signatureName"));
  _agreeTerms = driver_record::isTrue(*_record, "agreeTermsConditions");
  _agreePrivacy = driver_record::isTrue(*_record, "agreePrivacyPolicy");
}

// Runs once. Widgets are added from top to bottom in the order the driver sees them, and those
// needed later are kept in members.
void DriverStep9Verification::_build() {
  auto* frame = DriverPageFrame::filling(this);
  QWidget* body = frame->body();
  QVBoxLayout* column = frame->column();

  column->addSpacing(12);
  column->addWidget(
      driverHeader(QuillonGlyph::CheckCircle, t("finalVerification", "Final Verification"),
                   t("step8ReviewAndSign", "Step 9 of 10 - Review and sign agreements"), body));
  column->addSpacing(30);
  column->addWidget(driverSectionTitle(t("legalAgreements", "Legal Agreements"), body));
  column->addSpacing(12);
  // True builds the card for the terms, false the one for privacy. Both calls must come before the
  // first _refresh, which uses the cards, rows and switches they store.
  column->addWidget(_buildAgreementCard(true));
  column->addSpacing(12);
  column->addWidget(_buildAgreementCard(false));

  column->addSpacing(28);
  column->addWidget(driverSectionTitle(t("electronicSignature", "Electronic Signature"), body));
  column->addSpacing(12);
  column->addWidget(
      driverInfoBox(QuillonGlyph::Info,
                    t("typeNameInCapitalsToSign",
                      "Please type your full name in CAPITAL LETTERS to sign this agreement"),
                    driver_colors::blue, body));

  const QString expected = expectedSignature();
  auto* nameCard = new DriverCard(body, 16);
  nameCard->setObjectName(QStringLiteral("name_reference_card"));
  auto* nameColumn = new QVBoxLayout(nameCard);
  nameColumn->setContentsMargins(16, 14, 16, 14);
  nameColumn->setSpacing(6);
  nameColumn->addWidget(
      driverLabel(QStringLiteral("Your name from registration:"), 13, 500, 0.6, nameCard));
  DriverLabel* name = driverLabel(expected, 18, 700, 1.0, nameCard);
  name->setObjectName(QStringLiteral("expected_signature"));
  // The label's font is read-only through font(), so a copy is changed and set again.
  QFont spaced = name->font();
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
  name->setFont(spaced);
  nameColumn->addWidget(name);
  _nameCard = nameCard;
  column->addSpacing(12);
  column->addWidget(nameCard);
  // No reference at all when the record holds no name.
  nameCard->setVisible(!expected.isEmpty());

  QuillonTextFieldOptions options;
  options.hint = t("typeFullLegalNameHere", "Type your full legal name here");
  // The formatter turns the text into capitals on each edit, which is why the keyboard's own
  // capitalization can stay off in the next line.
  options.inputFormatters = {UpperCaseTextFormatter{}};
  options.textCapitalization = QuillonCapitalization::None;
  options.textInputAction = QuillonInputAction::Done;
  // Finishing the entry from the keyboard submits the page, with the same checks as the button.
  options.onSubmitted = [this](const QString&) { _validateAndContinue(); };
  auto* signatureCard =
      new DriverFieldCard(QuillonGlyph::Pencil, t("fullNameSignature", "Full Name (Signature)"),
                          std::move(options), body);
  signatureCard->setObjectName(QStringLiteral("signature_card"));
  // The field belongs to its card; the pointer is kept because loading the record and checking the
  // signature both need it.
  _signature = signatureCard->field();
  _signature->setObjectName(QStringLiteral("signature_field"));
  _signatureCard = signatureCard;
  column->addSpacing(12);
  column->addWidget(signatureCard);

  column->addSpacing(28);
  column->addWidget(driverSectionTitle(t("signatureDateAndTime", "Signature Date & Time"), body));
  column->addSpacing(12);
  auto* when = new DriverCard(body, 16);
  auto* whenColumn = new QVBoxLayout(when);
  whenColumn->setContentsMargins(16, 14, 16, 14);
  whenColumn->setSpacing(12);
  // Adds one line of icon, label and value to the card. It captures locals by reference, so it may
  // be used only inside this method.
  const auto whenRow = [&](QuillonGlyph glyph, const QString& label, const QString& value,
                           const char* name) {
    auto* line = new QHBoxLayout();
    line->setSpacing(12);
    line->addWidget(new DriverIconTile(glyph, 32, when, std::nullopt, std::nullopt, 9));
    line->addWidget(driverLabel(label, 14, 500, 0.6, when));
    // The stretch pushes the value to the right edge, so date and time line up below each other.
    line->addStretch(1);
    DriverLabel* shown = driverLabel(value, 14, 600, 1.0, when);
    shown->setObjectName(QString::fromLatin1(name));
    shown->setWordWrap(false);
    line->addWidget(shown);
    whenColumn->addLayout(line);
  };
  whenRow(QuillonGlyph::Calendar, t("dateLabel", "Date"), _currentDate, "signature_date");
  whenRow(QuillonGlyph::Clock, t("timeLabel", "Time"), _currentTime, "signature_time");
  column->addWidget(when);

  column->addSpacing(12);
  column->addWidget(driverInfoBox(
      QuillonGlyph::Shield,
      QStringLiteral("By typing your name above, you agree that this constitutes a legal "
                     "electronic signature and has the same effect as a handwritten signature."),
      driver_colors::orange, body));

  column->addSpacing(16);
  QuillonButtonOptions legal;
  legal.label = t("termsPrivacyContact", "Terms, Privacy & Contact");
  legal.leadingIcon = {.glyph = QuillonGlyph::Info};
  legal.isSecondary = true;
  legal.width = std::numeric_limits<double>::infinity();
  legal.height = 48;
  // Opens the same sheet as the two "Read Document" buttons.
  legal.onPressed = [this] { _openLegalInformation(); };
  _legal = new QuillonButton(std::move(legal), body);
  _legal->setObjectName(QStringLiteral("legal_button"));
  column->addWidget(_legal);

  column->addSpacing(28);
  QuillonButtonOptions back;
  back.leadingIcon = {.glyph = QuillonGlyph::ChevronLeft};
  back.onPressed = _onBack;
  back.isSecondary = true;
  back.width = 52;
  back.height = 52;
  back.borderRadius = 14;
  back.padding = QMargins(0, 0, 0, 0);
  // Made without a parent; it gets one when the row holding it is added to the page's column.
  auto* backButton = new QuillonButton(std::move(back));
  backButton->setObjectName(QStringLiteral("back_button"));
  _submit = driverPrimaryButton(
      t("submitApplication", "Submit Application"), QuillonGlyph::Seal,
      [this] { _validateAndContinue(); }, body);
  column->addLayout(driverButtonRow(backButton, _submit));
  // Takes up spare height, so on a tall window the content stays at the top instead of spreading
  // out.
  column->addStretch(1);
}

// Builds both agreement cards from one layout; terms picks the texts, icon and object names, and
// also the members that receive the pointers. The card starts as a child of the page and moves to
// the column's widget when the caller adds it.
QWidget* DriverStep9Verification::_buildAgreementCard(bool terms) {
  auto* card = new DriverCard(this, 18);
  card->setObjectName(terms ? QStringLiteral("terms_card") : QStringLiteral("privacy_card"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);
  auto* head = new QHBoxLayout();
  head->setSpacing(12);
  head->addWidget(new DriverIconTile(terms ? QuillonGlyph::Document : QuillonGlyph::LockShield, 40,
                                     card, std::nullopt, std::nullopt, 11));
  head->addWidget(driverLabel(terms ? t("termsAndConditions", "Terms and Conditions")
                                    : t("privacyPolicy", "Privacy Policy"),
                              16, 600, 1.0, card),
                  1);
  QuillonButtonOptions read;
  read.label = t("readDocument", "Read Document");
  read.leadingIcon = {.glyph = QuillonGlyph::Eye};
  read.isSecondary = true;
  read.height = 36;
  read.padding = QMargins(12, 0, 14, 0);
  // The sheet covers both documents, so the handler does not pass on which card was pressed.
  read.onPressed = [this] { _openLegalInformation(); };
  auto* readButton = new QuillonButton(std::move(read), card);
  readButton->setObjectName(QStringLiteral("read_document_button"));
  head->addWidget(readButton);
  column->addLayout(head);

  // No parent yet: this inner card is handed to the tap area below, and that goes into the column.
  auto* rowCard = new DriverCard(nullptr, 12);
  auto* row = new QHBoxLayout(rowCard);
  row->setContentsMargins(12, 10, 10, 10);
  row->setSpacing(12);
  row->addWidget(
      driverLabel(terms ? t("iAgreeToTermsAndConditions",
                            "I have read and agree to the Terms and Conditions")
                        : t("iAgreeToPrivacyPolicy", "I have read and agree to the Privacy Policy"),
                  14, 500, 0.85, rowCard),
      1);
  // Starts switched off whatever the record says; _refresh sets the real value once the flags are
  // loaded. The switch reports its new value, which is stored as it is.
  auto* toggle = new QuillonSwitch(
      false, [this, terms](bool value) { _setAgreement(terms, value); }, 36, rowCard);
  toggle->setObjectName(terms ? QStringLiteral("terms_switch") : QStringLiteral("privacy_switch"));
  row->addWidget(toggle);
  // A tap on the row has no value of its own, so it inverts the flag as it stands at that moment:
  // with _agreeTerms false it passes true.
  auto* tap = new QuillonTap(
      rowCard,
      {.onTap = [this, terms] { _setAgreement(terms, terms ? !_agreeTerms : !_agreePrivacy); }},
      card);
  tap->setObjectName(terms ? QStringLiteral("terms_agree_row")
                           : QStringLiteral("privacy_agree_row"));
  column->addWidget(tap);
  // _refresh addresses the two cards by separate members, so a widget stored in the wrong branch
  // would show the other agreement's state.
  if (terms) {
    _termsCard = card;
    _termsRowCard = rowCard;
    _termsRow = tap;
    _termsSwitch = toggle;
  } else {
    _privacyCard = card;
    _privacyRowCard = rowCard;
    _privacyRow = tap;
    _privacySwitch = toggle;
  }
  return card;
}

// Shared by switch and row, so both ways of agreeing end in the same state. Any change takes the
// red away, even switching off; a missing agreement turns red again at the next submit.
void DriverStep9Verification::_setAgreement(bool terms, bool value) {
  if (terms) {
    _agreeTerms = value;
    _termsError = false;
  } else {
    _agreePrivacy = value;
    _privacyError = false;
  }
  _refresh();
}

// Paints what the flags say and decides nothing itself, so callers set their flags first. It needs
// the widgets from _build.
void DriverStep9Verification::_refresh() {
  const QColor red = driver_colors::at(driver_colors::red, 0.08);
  const QColor green = driver_colors::at(driver_colors::green, 0.1);
  // An empty optional takes the tint off again, so the red disappears once the error flag is
  // false.
  _termsCard->setTint(_termsError ? std::optional(red) : std::nullopt);
  _privacyCard->setTint(_privacyError ? std::optional(red) : std::nullopt);
  // The green belongs to the inner row and the red to the outer card.
  _termsRowCard->setTint(_agreeTerms ? std::optional(green) : std::nullopt);
  _privacyRowCard->setTint(_agreePrivacy ? std::optional(green) : std::nullopt);
  _termsSwitch->setValue(_agreeTerms);
  _privacySwitch->setValue(_agreePrivacy);
  // Typing does not clear this mark; the next check resets the flag before it compares again.
  _signatureCard->setTint(_signatureError ? std::optional(red) : std::nullopt);
}

void DriverStep9Verification::_openLegalInformation() {
  // The theme is read when the sheet opens, so the sheet matches the look the page has at that
  // time.
  LegalInfoBottomSheet::show(this, QuillonTheme::isLight(this));
}

}  // namespace tellumo::app

#include "moc_driver_step9_verification.cpp"
