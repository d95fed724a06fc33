// The add-payment-method sheet: the banking system choice, the bank fields of the US or SEPA
// layout, the card fields, the bank name and BIC filled in from what the seller types, and the
// floating Save button. Its input lives only as long as the sheet.
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <limits>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_method_rules.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/payment_input_formatters.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace pp = payment_parts;

namespace {

// Folds the lookup and the conversion to text into one step, so the callers below never handle the
// pointer that json::first returns.
QString profileValue(const Json& profile, const char* key) {
  return json::textOr(json::first(profile, {key}));
}

// The glyph is drawn only when withIcon is true. Text, icon and the 12% tint behind them take the
// same colour, so one argument sets the look of the whole pill.
QWidget* badge(const QString& text, const QColor& colour, QuillonGlyph glyph, bool withIcon) {
  auto* host = new QWidget();
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  if (withIcon) row->addWidget(pp::icon(glyph, colour, 14));
  row->addWidget(pp::line(text, 12, 600, 1.0, colour));
  return new QuillonCard(host, QuillonCardOptions{.padding = QMargins(10, 4, 12, 4),
                                                  .color = QuillonTheme::withAlpha(colour, 0.12),
                                                  .borderRadius = 12});
}

// A null trailing leaves the title alone in the head row. The stretch added last takes the spare
// width, which keeps the title and the trailing widget together at the left.
QWidget* titledBox(const QString& title, QWidget* trailing, QWidget* body, bool isLight) {
  auto* host = new QWidget();
  QVBoxLayout* column = pp::column(host, 14);
  auto* head = new QHBoxLayout();
  head->setSpacing(8);
  head->addWidget(pp::line(title, 16, 700));
  if (trailing) head->addWidget(trailing);
  head->addStretch(1);
  column->addLayout(head);
  column->addWidget(body);
  return pp::box(host, isLight, 18, QMargins(16, 16, 16, 16));
}

}  // namespace

// The sheet's state: its fields, the layout and what the auto-fill last wrote.
class AddPaymentMethodSheet final : public QWidget {
 public:
  // The page must not be null here, since its data and its field builder are used at once; only
  // later uses go through the guarded pointer. The profile is read just while building, so data
  // the page loads afterwards does not reach an open sheet.
  AddPaymentMethodSheet(BusinessAccountPage* page, bool isLight, bool hasBankMethod)
      : _page(page) {
    setObjectName(QStringLiteral("add_payment_method_sheet"));
    const Json& profile = page->userData();
    const Json* system = json::first(profile, {"payment_system"});
    // A profile without payment_system starts in the US layout. When the key is there, only the
    // exact text "USA" does; "SEPA" or another text starts with the IBAN rows.
    _usLayout = !system || json::textOr(system) == QLatin1String("USA");

    auto* outer = pp::column(this, 0);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->addWidget(new DragHandle(), 0, Qt::AlignHCenter);

    auto* header = new QWidget();
    QVBoxLayout* headerColumn = pp::column(header, 8);
    headerColumn->setContentsMargins(24, 12, 24, 12);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(10);
    titleRow->addWidget(pp::iconTile(QuillonGlyph::CreditCard, pp::kBlue, 40));
    titleRow->addWidget(pp::line(pp::localText(page, "paymentSettings", "Payment Settings"), 22, 800), 1);
    headerColumn->addLayout(titleRow);
    headerColumn->addWidget(pp::line(
        pp::localText(page, "addBankAccountForPayouts", "Add or update your payout bank account"), 14, 500, 0.6));
    auto* pillRow = new QHBoxLayout();
    pillRow->addWidget(badge(QStringLiteral("Encrypted via Stripe"), pp::kGreen, QuillonGlyph::LockShield, true));
    pillRow->addStretch(1);
    headerColumn->addLayout(pillRow);
    outer->addWidget(header);

    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("add_payment_method_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyQuillonScrollBars(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget();
    body->setAutoFillBackground(false);
    QVBoxLayout* sections = pp::column(body, 18);
    sections->setContentsMargins(24, 4, 24, 24);

    // With a bank method already saved the slider is left out, _choice stays null and the layout
    // stays as the profile set it, because the slider is the only caller of setUsLayout.
    if (!hasBankMethod) {
      auto* choice = new QuillonSlider(QuillonSliderOptions{
          .options = {QStringLiteral("ACH"), QStringLiteral("SEPA")},
          .selectedIndex = _usLayout ? 0 : 1,
          .onChanged = [this](int index) { setUsLayout(index == 0); }});
      choice->setObjectName(QStringLiteral("banking_system_choice"));
      _choice = choice;
      auto* box = titledBox(pp::localText(page, "bankingSystem", "Banking System"),
                            badge(QStringLiteral("Required for payouts"), pp::kOrange, QuillonGlyph::Exclamation, false),
                            choice, isLight);
      box->setObjectName(QStringLiteral("banking_system_box"));
      sections->addWidget(box);
    }

    using Kind = BusinessAccountPage::PaymentFieldKind;
    auto* bank = new QWidget();
    QVBoxLayout* bankColumn = pp::column(bank, 14);
    const QString holderLabel = pp::localText(page, "accountHolderName", "Account Holder Name");
    const QString holderHint = pp::localText(page, "fullNameOnAccount", "Full name on the account");
    // The builder stores the new input through the pointer it is given, so the setText and
    // setObjectName calls for a field must come after its build call. The same order holds for the
    // fields below.
    bankColumn->addWidget(page->_buildPaymentField(holderLabel, holderHint, &_holder, isLight, Kind::plain,
                                                   QuillonKeyboardType::Text));
    _holder->setText(profileValue(profile, "account_holder_name"));
    _holder->setObjectName(QStringLiteral("field_account_holder"));

    _usRows = new QWidget();
    QVBoxLayout* usColumn = pp::column(_usRows, 14);
    // Both callbacks look up their target field when they run, not when they are made. The routing
    // and IBAN inputs exist before the bank name input, so a detection raised while the profile
    // text is being set would find a null field, and autoFill drops it.
    const auto onBank = [this](const QString& name) { autoFill(_bankName, _lastBankName, name); };
    const auto onBic = [this](const QString& bic) { autoFill(_bic, _lastBic, bic); };
    usColumn->addWidget(page->_buildPaymentField(pp::localText(page, "routingNumber", "Routing Number"),
                                                 QStringLiteral("9-digit routing number"), &_routing, isLight,
                                                 Kind::routing, QuillonKeyboardType::Number, onBank));
    _routing->setText(profileValue(profile, "routing_number"));
    _routing->setObjectName(QStringLiteral("field_routing_number"));
    usColumn->addWidget(page->_buildPaymentField(pp::localText(page, "accountNumber", "Account Number"),
                                                 pp::localText(page, "accountNumber", "Bank account number"), &_account,
                                                 isLight, Kind::plain, QuillonKeyboardType::Number));
    _account->setText(profileValue(profile, "account_number"));
    _account->setObjectName(QStringLiteral("field_account_number"));
    bankColumn->addWidget(_usRows);

    _sepaRows = new QWidget();
    QVBoxLayout* sepaColumn = pp::column(_sepaRows, 14);
    sepaColumn->addWidget(page->_buildPaymentField(QStringLiteral("IBAN"), QStringLiteral("DE89 3704 0044 0532 0130 00"),
                                                   &_iban, isLight, Kind::iban, QuillonKeyboardType::Text, onBank,
                                                   onBic));
    _iban->setText(profileValue(profile, "iban"));
    _iban->setObjectName(QStringLiteral("field_iban"));
    sepaColumn->addWidget(page->_buildPaymentField(QStringLiteral("BIC/SWIFT Code"),
                                                   QStringLiteral("COBADEFFXXX (8-11 characters)"), &_bic, isLight,
                                                   Kind::bic, QuillonKeyboardType::Text));
    _bic->setText(profileValue(profile, "bic"));
    _bic->setObjectName(QStringLiteral("field_bic"));
    // The bank name input sits among the SEPA rows, yet the routing number fills it as well. In
    // the US layout the detected name therefore lands in a hidden field, and save() still passes
    // it on.
    sepaColumn->addWidget(page->_buildPaymentField(pp::localText(page, "bankName", "Bank Name"),
                                                   pp::localText(page, "nameOfYourBank", "Name of your bank"), &_bankName,
                                                   isLight, Kind::plain, QuillonKeyboardType::Text));
    _bankName->setText(profileValue(profile, "bank_name"));
    _bankName->setObjectName(QStringLiteral("field_bank_name"));
    bankColumn->addWidget(_sepaRows);
    // Taken after the profile values are in place, so a saved bank name or BIC counts as
    // auto-filled and a new detection may replace it. Without these two lines the saved text would
    // look typed by hand, and detection would leave it alone.
    _lastBankName = _bankName->text();
    _lastBic = _bic->text();
    auto* bankBox = titledBox(pp::localText(page, "bankAccountDetails", "Bank Account Details"), nullptr, bank, isLight);
    bankBox->setObjectName(QStringLiteral("bank_details_box"));
    sections->addWidget(bankBox);

    auto* card = new QWidget();
    QVBoxLayout* cardColumn = pp::column(card, 14);
    cardColumn->addWidget(page->_buildPaymentField(QStringLiteral("Card Number"), QStringLiteral("1234 5678 9012 3456"),
                                                   &_cardNumber, isLight, Kind::cardNumber,
                                                   QuillonKeyboardType::Number));
    _cardNumber->setObjectName(QStringLiteral("field_card_number"));
    auto* pair = new QHBoxLayout();
    pair->setSpacing(12);
    pair->addWidget(page->_buildPaymentField(QStringLiteral("Expiry Date"), QStringLiteral("MM/YY"), &_expiry,
                                             isLight, Kind::expiry, QuillonKeyboardType::Number),
                    1);
    pair->addWidget(page->_buildPaymentField(QStringLiteral("CVC"), QStringLiteral("123"), &_cvc, isLight, Kind::cvc,
                                             QuillonKeyboardType::Number),
                    1);
    _expiry->setObjectName(QStringLiteral("field_expiry"));
    _cvc->setObjectName(QStringLiteral("field_cvc"));
    cardColumn->addLayout(pair);
    cardColumn->addWidget(page->_buildPaymentField(QStringLiteral("Cardholder Name"), QStringLiteral("Name on card"),
                                                   &_cardholder, isLight, Kind::plain, QuillonKeyboardType::Text));
    // Starts from the same profile value as the account holder, but the two inputs are independent
    // afterwards: editing one does not change the other. Card number, expiry and CVC get no
    // starting value.
    _cardholder->setText(profileValue(profile, "account_holder_name"));
    _cardholder->setObjectName(QStringLiteral("field_cardholder_name"));
    auto* cardBox = titledBox(QStringLiteral("Card Details"), nullptr, card, isLight);
    cardBox->setObjectName(QStringLiteral("card_details_box"));
    sections->addWidget(cardBox);

    // The green row appears only when the page's own check accepts the profile. It is decided
    // once, at build time, and does not follow later changes to the profile.
    if (BusinessAccountPage::hasConnectedPaymentSetup(profile)) {
      auto* connected = new QWidget();
      auto* row = new QHBoxLayout(connected);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(10);
      row->addWidget(pp::icon(QuillonGlyph::CheckCircleFilled, pp::kGreen, 20));
      row->addWidget(pp::line(pp::localText(page, "connectedToStripe", "Connected to Stripe"), 14, 600, 1.0, pp::kGreen), 1);
      auto* connectedBox = new QuillonCard(
          connected, QuillonCardOptions{.padding = QMargins(14, 12, 14, 12),
                                        .color = QuillonTheme::withAlpha(pp::kGreen, isLight ? 0.1 : 0.16),
                                        .borderRadius = 14});
      connectedBox->setObjectName(QStringLiteral("connected_to_stripe"));
      sections->addWidget(connectedBox);
    }
    auto* note = pp::wrappedText(pp::localText(page, "bankInfoEncrypted",
                                           "Your banking information is encrypted and securely processed via Stripe."),
                                 12, 0.5, isLight, Qt::AlignCenter);
    sections->addWidget(note);
    sections->addStretch(1);
    scroll->setWidget(body);
    // The stretch factor gives the scroll area the height that the header and the footer leave
    // over, so those two stay in place while the fields scroll.
    outer->addWidget(scroll, 1);

    // Floats over the end of the body: always there, always enabled.
    auto* footer = new QWidget();
    auto* footerRow = pp::column(footer, 0);
    footerRow->setContentsMargins(24, 10, 24, 24);
    // The button's callback holds a guarded pointer instead of this, so a press handled after the
    // sheet is gone does nothing.
    QPointer<AddPaymentMethodSheet> self(this);
    auto* save = new QuillonButton(QuillonButtonOptions{
        .label = pp::localText(page, "savePaymentSettings", "Save Payment Settings"),
        .onPressed = [self] {
          if (self) self->save();
        },
        .leadingIcon = QuillonIcon{.glyph = QuillonGlyph::LockShield},
        .width = std::numeric_limits<double>::infinity(),
        .height = 52});
    save->setObjectName(QStringLiteral("save_payment_settings"));
    footerRow->addWidget(save);
    outer->addWidget(footer);
    // Runs last because both row groups must already have a parent: in Qt, making a parentless
    // widget visible opens it as a window of its own.
    showLayout();
  }

  [[nodiscard]] bool usLayout() const { return _usLayout; }

 private:
  void setUsLayout(bool us) {
    // Choosing the current layout again changes nothing. The early return also ends the chain if
    // updating the slider below were to report the same index back.
    if (us == _usLayout) return;
    _usLayout = us;
    if (_choice) {
      // Works on a copy of the present options, so the labels and the callback are kept and only
      // the selected index differs: 0 for ACH, 1 for SEPA.
      QuillonSliderOptions options = _choice->options();
      options.selectedIndex = us ? 0 : 1;
      _choice->setOptions(std::move(options));
    }
    showLayout();
  }

  void showLayout() {
    // The group that is switched off is hidden, not cleared or destroyed. Its text is still there
    // when the seller switches back, and save() can read both groups in either layout.
    _usRows->setVisible(_usLayout);
    _sepaRows->setVisible(!_usLayout);
  }

  // A detected value goes in only while the field is empty or still shows the last one put in.
  static void autoFill(QuillonTextField* field, QString& last, const QString& value) {
    // Null until the constructor has built the target field, see the callbacks there.
    if (!field) return;
    // Trimming makes a field that holds only spaces count as empty, so it can still be filled.
    const QString now = field->text().trimmed();
    // With last at "Bank A" and the field showing "Bank A", a detected "Bank B" replaces it. If
    // the seller has changed the field to "My Bank", it differs from last and stays. Clearing the
    // field lets the next detection fill it again.
    if (!now.isEmpty() && now != last) return;
    field->setText(value);
    // Remembered only after a write. A detection that was turned away must leave last as it is, or
    // a later comparison would be made with a value the field never showed.
    last = value;
  }

  void save() {
    QuillonHaptics::lightImpact();
    // The page can be gone while the sheet is still up; the tap is then felt, but nothing is
    // saved.
    if (!_page) return;
    // The values are matched by position and are all strings, so swapping two would still compile
    // and put, say, the IBAN into the account number. Keep the order of PaymentFields. Both
    // layouts and the card are sent together, and _usLayout tells the page which bank layout was
    // chosen.
    payment_method_rules::PaymentFields fields{
        _holder->text(), _routing->text(), _account->text(), _iban->text(), _bic->text(),
        _bankName->text(), _cardNumber->text(), _expiry->text(), _cvc->text(), _cardholder->text()};
    (void)_page->_savePaymentSettings(QPointer<QWidget>(this), _usLayout, std::move(fields));
  }

  // Guarded, because the sheet does not own the page and may outlive it.
  QPointer<BusinessAccountPage> _page;
  bool _usLayout = true;
  // Null when the seller already has a bank method, so it needs a test before use.
  QuillonSlider* _choice = nullptr;
  QWidget* _usRows = nullptr;
  QWidget* _sepaRows = nullptr;
  // This pointer and the field pointers after it do not own anything: the inputs belong to the
  // widget tree under the sheet. Each is null until the constructor reaches its build call.
  QuillonTextField* _holder = nullptr;
  QuillonTextField* _routing = nullptr;
  QuillonTextField* _account = nullptr;
  QuillonTextField* _iban = nullptr;
  QuillonTextField* _bic = nullptr;
  QuillonTextField* _bankName = nullptr;
  QuillonTextField* _cardNumber = nullptr;
  QuillonTextField* _expiry = nullptr;
  QuillonTextField* _cvc = nullptr;
  QuillonTextField* _cardholder = nullptr;
  // What autoFill last wrote, or the profile's value at the start. Comparing it with the field
  // tells filled-in text from typed text.
  QString _lastBankName;
  QString _lastBic;
};

// Stacks a label over an input and picks the formatter by kind. The caller gets the host to place
// in a layout and, through field, the input inside it, which is valid only as long as that host
// lives. The detection callbacks matter just for iban and routing; other kinds ignore them.
QWidget* BusinessAccountPage::_buildPaymentField(const QString& label, const QString& hint,
                                                 QuillonTextField** field, bool isLight,
                                                 PaymentFieldKind kind, QuillonKeyboardType keyboard,
                                                 TextChoice onBankDetected, TextChoice onBicDetected) {
  auto* host = new QWidget();
  QVBoxLayout* column = pp::column(host, 6);
  column->addWidget(pp::line(label, 14, 600, 0.85));
  QuillonTextFieldOptions options{.hint = hint, .keyboardType = keyboard};
  // A faint veil over the background: black at 3% on a light theme, white at 6% on a dark one.
  options.fillColor = QuillonTheme::withAlpha(isLight ? QColor(Qt::black) : QColor(Qt::white), isLight ? 0.03 : 0.06);
  switch (kind) {
    case PaymentFieldKind::iban:
      // The IBAN formatter receives both callbacks as they are, so it is the one kind that can
      // report a BIC as well as a bank name.
      options.inputFormatters.push_back(IbanInputFormatter(host, onBankDetected, onBicDetected));
      break;
    case PaymentFieldKind::bic:
      options.inputFormatters.push_back(BicInputFormatter());
      break;
    case PaymentFieldKind::routing: {
      // Stays empty when the caller wants no bank name, and the formatter is then given an empty
      // callback.
      RoutingNumberInputFormatter::TextCallback complete;
      if (onBankDetected) {
        complete = [onBankDetected](const QString& digits) {
          const QString bank = _detectBankFromRoutingNumber(digits);
          // A number with no known bank is not reported, so the name found earlier stays in the
          // field instead of being blanked.
          if (!bank.isEmpty()) onBankDetected(bank);
        };
      }
      options.inputFormatters.push_back(RoutingNumberInputFormatter(complete, host));
      break;
    }
    case PaymentFieldKind::cardNumber:
      options.inputFormatters.push_back(CardNumberInputFormatter());
      break;
    case PaymentFieldKind::expiry:
      options.inputFormatters.push_back(CardExpiryInputFormatter());
      break;
    case PaymentFieldKind::cvc:
      options.inputFormatters.push_back(CardCvcInputFormatter());
      break;
    case PaymentFieldKind::plain:
      break;
  }
  auto* input = new QuillonTextField(std::move(options));
  column->addWidget(input);
  // A caller that does not need the input may pass null.
  if (field) *field = input;
  return host;
}

void BusinessAccountPage::_showAddPaymentMethodModal(QWidget* context, bool isLight, bool hasBankMethod) {
  auto* sheet = new AddPaymentMethodSheet(this, isLight, hasBankMethod);
  // The sheet may take up to nine tenths of the window: 800 pixels high gives a limit of 720.
  const double height = window() ? window()->height() : 900.0;
  (void)QuillonBottomSheet::show(sheet, context ? context : this,
                                 QuillonSheetOptions{.maxHeight = height * 0.9});
}

namespace {

// The page is taken by value as a guarded pointer, because a coroutine's frame keeps its own copy
// of the parameters while it is suspended.
QCoro::Task<void> openAddSheetWhenLoaded(QPointer<BusinessAccountPage> page, bool isLight) {
  if (!page) co_return;
  const std::vector<Json> methods = co_await page->_loadSavedPaymentMethods();
  // The page may have been destroyed during the wait, so the check before the co_await no longer
  // counts and must be made again.
  if (!page) co_return;
  bool hasBank = false;
  // One matching method is enough, and the result then stays true for the rest of the loop. An
  // empty list gives false, so the sheet offers the banking system choice.
  for (const Json& method : methods) hasBank = hasBank || payment_method_rules::isBankForAddSheet(method);
  // The caller's context belongs to the sheet it has just closed.
  page->_showAddPaymentMethodModal(page, isLight, hasBank);
}

}  // namespace

void BusinessAccountPage::_checkAndShowAddPaymentMethod(QWidget* context, bool isLight) {
  (void)context;
  // A page that is not visible starts no load and opens no sheet. The returned task is dropped on
  // purpose: a QCoro task runs on without its handle.
  if (!isVisible()) return;
  (void)openAddSheetWhenLoaded(QPointer<BusinessAccountPage>(this), isLight);
}

}  // namespace tellumo::app
