/*
 * Builds the bank account form and runs its path from input to saved account. The connect button
 * opens PasswordPrompt in a second sheet, and only a result of true leads on to _savePaymentInfo,
 * which validates the fields, builds the account map, passes it to _onSave and closes the form.
 * _isUsMode and _isLoading hold the state, and updateMode copies them into the widgets, so a
 * change to either shows only after that call. Bank name and BIC may be filled from the routing
 * number or IBAN, with the last automatic value remembered so that typed text can be told apart.
 */
#include "modules/movexa/pages/movexa_account_page/earnings/stripe_payment_modal.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <limits>

#include <qcoro/qcorotimer.h>

#include "modules/movexa/pages/movexa_account_page/earnings/payment_rules.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/payment_input_formatters.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_slider.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

const QColor kFormGreen(0x34, 0xC7, 0x59);
// Least time in milliseconds between pressing confirm and the prompt closing after an accepted
// password. Failures are reported without this wait.
constexpr int kPasswordStepMs = 500;

// The key is read as Latin-1, so a key with characters outside that set would be garbled before
// the lookup.
QString formTr(const QWidget* widget, const char* key) {
  return AppLocalizations::ofOrEnglish(widget).tr(QString::fromLatin1(key));
}

// Looks up the sheet from a widget inside it and closes it with `value`, which becomes the result
// of the awaited QuillonBottomSheet::show. Outside a sheet scope it does nothing, so callers need
// no check of their own.
void formCloseSheet(QWidget* inside, Json value) {
  if (QuillonBottomSheetScope* scope = QuillonBottomSheetScope::of(inside)) {
    scope->closeSheet(std::move(value));
  }
}

QWidget* formGroupedField(const QString& label, QuillonTextField* field, bool light) {
  auto* column = ui::column(6);
  column->addWidget(new ui::Text(label, 13, 600, ui::tint(light, 0.5)));
  column->addWidget(field);
  return ui::box(column);
}

// `name` becomes the object name by which the field can be found in the widget tree. `numeric`
// only selects the keyboard type; limits on what can be entered have to come from `formatters`.
QuillonTextField* formTextField(const QString& hint, const QString& name,
                            std::vector<QuillonInputFormatter> formatters = {},
                            bool numeric = false, bool readOnly = false) {
  QuillonTextFieldOptions options;
  options.hint = hint;
  options.inputFormatters = std::move(formatters);
  if (numeric) options.keyboardType = QuillonKeyboardType::Number;
  options.readOnly = readOnly;
  auto* field = new QuillonTextField(std::move(options));
  field->setObjectName(name);
  return field;
}

QString formJsonText(const Json& map, const char* key) { return json::textOr(json::first(map, {key})); }

// Asks for the signed-in account's password again; closes with true once it is accepted.
class PasswordPrompt final : public QWidget {
 public:
  explicit PasswordPrompt(bool light) : _light(light) {
    setObjectName(QStringLiteral("password_prompt"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(14);
    auto* head = ui::row(10);
    head->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Lock, ui::foreground(light), 22}));
    head->addWidget(
        ui::wrapped(new ui::Text(formTr(this, "confirmPassword"), 20, 700, ui::foreground(light))),
        1);
    column->addLayout(head);
    auto* text = new ui::Text(formTr(this, "pleaseEnterPasswordToConnectBank"), 14, 500,
                              ui::tint(light, 0.65));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    QuillonTextFieldOptions options;
    options.hint = formTr(this, "enterPassword");
    options.prefixIcon = QuillonIcon{QuillonGlyph::Lock};
    options.obscureText = true;
    options.showObscureToggle = true;
    _password = new QuillonTextField(std::move(options));
    _password->setObjectName(QStringLiteral("password_field"));
    column->addWidget(_password);
    // Both buttons start with empty options. updateButtons, called at the end of the constructor,
    // gives them their labels and handlers, so there is one place that describes them.
    _confirm = new QuillonButton(QuillonButtonOptions{});
    _confirm->setObjectName(QStringLiteral("password_confirm"));
    column->addWidget(_confirm);
    _cancel = new QuillonButton(QuillonButtonOptions{});
    _cancel->setObjectName(QStringLiteral("password_cancel"));
    column->addWidget(_cancel);
    updateButtons();
  }

 private:
  // Rebuilds both buttons from _busy. While busy neither gets an onPressed handler, so a second
  // press cannot start another request and cancel cannot close the prompt under a running one.
  // Call it after each change of _busy.
  void updateButtons() {
    QuillonButtonOptions confirm;
    confirm.label = _busy ? QString() : formTr(this, "confirmPassword");
    confirm.isLoading = _busy;
    confirm.width = std::numeric_limits<double>::infinity();
    if (!_busy) confirm.onPressed = [this] { (void)confirmPressed(); };
    _confirm->setOptions(confirm);
    QuillonButtonOptions cancel;
    cancel.label = formTr(this, "cancel");
    cancel.isSecondary = true;
    cancel.width = std::numeric_limits<double>::infinity();
    // Cancel closes with false rather than null; _showPasswordConfirmation goes on only for true,
    // so either would stop the save.
    if (!_busy) cancel.onPressed = [this] { formCloseSheet(this, false); };
    _cancel->setOptions(cancel);
  }

  // Sends the password to the server and closes the prompt with true only when it is accepted. On
  // any other outcome the prompt stays open with its buttons enabled again, so the driver can
  // retry. It suspends at the request and possibly at the delay, and the widget may be destroyed
  // during either.
  QCoro::Task<void> confirmPressed() {
    // Becomes null when the prompt is destroyed. It is a local of the coroutine, so it can still
    // be tested after a co_await, when touching a member through `this` might not be valid.
    QPointer self(this);
    const QString password = _password->text();
    // Trimming serves this test only: a password of just spaces is refused, but one with spaces at
    // its ends is sent exactly as typed.
    if (password.trimmed().isEmpty()) {
      TopNotification::error(this, formTr(this, "pleaseEnterYourPassword"));
      co_return;
    }
    // Started before the request, so the time the server takes counts towards kPasswordStepMs.
    QElapsedTimer pressed;
    pressed.start();
    _busy = true;
    updateButtons();
    ApiRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/api/auth/verify-password");
    request.body = Json{{"password", password.toStdString()}};
    request.timeoutMs = 15000;
    const ApiResponse reply = co_await ApiClient::send(std::move(request));
    // Must come before any use of a member, including _busy and the buttons below.
    if (!self) co_return;
    // Both conditions are needed: a 200 reply whose body lacks a true `verified` is handled as a
    // failure.
    const bool accepted = reply.status == 200 &&
                          json::flag(json::first(reply.json, {"verified"}), json::FlagTrue);
    if (!accepted) {
      // Reset before the message is shown, so that the driver can press confirm again straight
      // away.
      _busy = false;
      updateButtons();
      // Status 401 is the one case reported as a wrong password. Other failures get the general
      // text, followed by the reply's message if the server answered and by the request's own
      // error if it did not.
      if (reply.status == 401) {
        TopNotification::error(this, formTr(this, "incorrectPassword"));
      } else {
        TopNotification::error(this, formTr(this, "error") + QStringLiteral(": ") +
                                         (reply.answered() ? reply.message(QStringLiteral("HTTP %1").arg(reply.status))
                                                           : reply.error));
      }
      co_return;
    }
    // Waits only for what remains of the step. A reply after 180 ms leaves 500 - 180 = 320 ms to
    // wait; one after 700 ms gives -200, so the prompt closes at once.
    const qint64 left = kPasswordStepMs - pressed.elapsed();
    if (left > 0) {
      co_await QCoro::sleepFor(std::chrono::milliseconds(left));
      if (!self) co_return;
    }
    // Empties the field before the sheet closes, so the password does not stay in the widget while
    // the sheet goes away.
    _password->setText(QString());
    formCloseSheet(this, true);
  }

  bool _light;
  bool _busy = false;
  QuillonTextField* _password = nullptr;
  QuillonButton* _confirm = nullptr;
  QuillonButton* _cancel = nullptr;
};

}  // namespace

// Creates the widgets first, then fills them from the stored account, and calls updateMode and
// updateAccountTypeLabel last because these touch widgets made along the way. `userData` is only
// read here; no reference to it is kept.
StripePaymentModal::StripePaymentModal(bool isLightMode, const Json& userData,
                                       std::function<void(Json)> onSave, QWidget* parent)
    : QWidget(parent), _isLightMode(isLightMode), _onSave(std::move(onSave)) {
  setObjectName(QStringLiteral("bank_account_form"));
  const bool light = _isLightMode;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 0);
  outer->setSpacing(16);

  auto* header = ui::row(12);
  header->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::CreditCard,
                                                 light ? QColor(Qt::white) : QColor(Qt::black), 24,
                                                 ui::foreground(light), 50, 16}));
  auto* titles = ui::column(2);
  titles->addWidget(
      ui::wrapped(new ui::Text(formTr(this, "bankAccountSetup"), 20, 700, ui::foreground(light))));
  titles->addWidget(new ui::Text(formTr(this, "automaticPayouts"), 13, 500, ui::tint(light, 0.5)));
  header->addLayout(titles, 1);
  header->addWidget(ui::pill(QStringLiteral("Stripe"), kFormGreen, ui::withAlpha(kFormGreen, 0.12),
                             12, 700, QuillonGlyph::Lock));
  outer->addLayout(header);

  QuillonSliderOptions modes;
  // The order is fixed: index 0 is the US account and index 1 is SEPA. The handler below and
  // updateMode both rely on it.
  modes.options = {QStringLiteral("🇺🇸  USA"), QStringLiteral("🇪🇺  SEPA")};
  modes.onChanged = [this](int index) { setUsMode(index == 0); };
  _modeSwitch = new QuillonSlider(modes);
  _modeSwitch->setObjectName(QStringLiteral("bank_mode_switch"));
  outer->addWidget(_modeSwitch);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without its own fill the viewport lets the background behind the form show through.
  scroll->viewport()->setAutoFillBackground(false);
  applyQuillonScrollBars(scroll);
  outer->addWidget(scroll, 1);
  auto* inner = new QWidget();
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(14);
  // The scroll area takes ownership of `inner`, and through it of the fields added to its layout
  // below.
  scroll->setWidget(inner);

  column->addWidget(new ui::Text(formTr(this, "accountHolderName"), 13, 700, ui::tint(light, 0.5)));
  _accountHolderController =
      formTextField(formTr(this, "fullNameOnAccount"), QStringLiteral("bank_holder"));
  column->addWidget(formGroupedField(formTr(this, "accountHolderName"), _accountHolderController, light));
  // Created without a hint because updateMode sets a placeholder that depends on the mode.
  _bankNameController = formTextField(QString(), QStringLiteral("bank_name"));
  column->addWidget(formGroupedField(formTr(this, "bankName"), _bankNameController, light));

  // The US fields share one container so that updateMode can show or hide them together. Hiding
  // leaves their text in place, so switching to SEPA and back loses no input.
  _usFields = new QWidget();
  auto* us = new QVBoxLayout(_usFields);
  us->setContentsMargins(0, 0, 0, 0);
  us->setSpacing(14);
  auto* typeColumn = ui::column(6);
  typeColumn->addWidget(new ui::Text(formTr(this, "accountType"), 13, 600, ui::tint(light, 0.5)));
  auto* typeRow = new ui::Panel(ui::PanelStyle{light ? QColor(Qt::white) : QColor(Qt::transparent),
                                               12, ui::tint(light, 0.1), 1,
                                               QMargins(14, 12, 14, 12)});
  auto* typeLine = ui::row(8);
  auto* typeValue = new ui::Text(QString(), 17, 500, ui::foreground(light));
  typeValue->setObjectName(QStringLiteral("bank_account_type"));
  // Kept so that updateAccountTypeLabel can change the text later; it is created empty here and
  // filled at the end of the constructor.
  _accountTypeValue = typeValue;
  typeLine->addWidget(typeValue, 1);
  typeLine->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronDown, ui::tint(light, 0.5), 16}));
  typeRow->column()->addLayout(typeLine);
  QuillonTapOptions typeTap;
  typeTap.onTap = [this] { (void)_showAccountTypeSelector(); };
  auto* typeTapBox = new QuillonTap(typeRow, std::move(typeTap));
  typeTapBox->setObjectName(QStringLiteral("bank_account_type_row"));
  typeColumn->addWidget(typeTapBox);
  us->addWidget(ui::box(typeColumn));
  // The formatter callbacks hold this guarded pointer instead of `this`, so a callback that runs
  // after the form is destroyed does nothing.
  QPointer<StripePaymentModal> guard(this);
  _routingNumberController = formTextField(
      QStringLiteral("9-digit routing number"), QStringLiteral("bank_routing"),
      {RoutingNumberInputFormatter([guard](const QString& digits) {
         if (guard) guard->onRoutingNumberComplete(digits);
       }, this)},
      true);
  us->addWidget(formGroupedField(formTr(this, "routingNumber"), _routingNumberController, light));
  _accountNumberController = formTextField(formTr(this, "yourAccountNumber"),
                                       QStringLiteral("bank_account_number"), {}, true);
  us->addWidget(formGroupedField(formTr(this, "accountNumber"), _accountNumberController, light));
  column->addWidget(_usFields);

  _sepaFields = new QWidget();
  auto* sepa = new QVBoxLayout(_sepaFields);
  sepa->setContentsMargins(0, 0, 0, 0);
  sepa->setSpacing(14);
  // One IBAN can fill two fields: the formatter reports a bank name and a BIC through separate
  // callbacks, and each goes through its own check for typed text.
  _ibanController = formTextField(
      QStringLiteral("DE89 3704 0044 0532 0130 00"), QStringLiteral("bank_iban"),
      {IbanInputFormatter(
          this, [guard](const QString& name) { if (guard) guard->applyDetectedBankName(name); },
          [guard](const QString& bic) { if (guard) guard->applyDetectedBic(bic); })});
  sepa->addWidget(formGroupedField(formTr(this, "iban"), _ibanController, light));
  _bicController = formTextField(QStringLiteral("COBADEFFXXX"), QStringLiteral("bank_bic"));
  sepa->addWidget(formGroupedField(formTr(this, "bicSwiftCode"), _bicController, light));
  column->addWidget(_sepaFields);

  column->addWidget(new ui::Text(formTr(this, "payoutSchedule"), 13, 700, ui::tint(light, 0.5)));
  auto* info = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 16, std::nullopt, 1,
                                            QMargins(0, 4, 0, 4)});
  // Captures by reference, which is fine because it is called only within this constructor, while
  // `info` and `light` still exist.
  const auto infoRow = [&](QuillonGlyph glyph, const QColor& color, const QString& title,
                           const QString& text) {
    auto* line = ui::row(12);
    line->setContentsMargins(16, 10, 16, 10);
    line->addWidget(new ui::Glyph(ui::GlyphStyle{glyph, color, 20}), 0, Qt::AlignTop);
    auto* texts = ui::column(2);
    texts->addWidget(new ui::Text(title, 14, 600, ui::foreground(light)));
    auto* body = new ui::Text(text, 12, 500, ui::tint(light, 0.55));
    body->setWordWrap(true);
    texts->addWidget(body);
    line->addLayout(texts, 1);
    info->column()->addLayout(line);
  };
  infoRow(QuillonGlyph::ShieldCheck, kFormGreen, formTr(this, "bankLevelSecurity"),
          formTr(this, "poweredByStripe"));
  infoRow(QuillonGlyph::Calendar, ui::foreground(light), formTr(this, "payoutSchedule"),
          formTr(this, "monthlyPayoutsAtEndOfMonth"));
  infoRow(QuillonGlyph::ArrowCircleFilled, ui::foreground(light), QStringLiteral("Instant Earnings"),
          formTr(this, "earningsExplanation"));
  column->addWidget(info);
  _connect = new QuillonButton(QuillonButtonOptions{});
  _connect->setObjectName(QStringLiteral("bank_connect"));
  column->addWidget(_connect);
  column->addStretch(1);

  // The stored account, exactly as it was stored (no formatter runs on it).
  const Json stored = userData.is_object() ? userData.value("paymentInfo", Json::object())
                                           : Json::object();
  // A default given to value() covers a missing key, not a key holding null or a list. Replacing
  // such a value with an empty object lets the lookups below assume an object.
  const Json p = stored.is_object() ? stored : Json::object();
  // A stored IBAN alone decides the starting mode. Without one the form opens as a US account,
  // which is also the case for a driver with nothing stored.
  if (!formJsonText(p, "iban").isEmpty()) {
    _isUsMode = false;
    _ibanController->setText(formJsonText(p, "iban"));
    _bicController->setText(formJsonText(p, "bic"));
    _bankNameController->setText(formJsonText(p, "bankName"));
    _accountHolderController->setText(formJsonText(p, "accountHolder"));
    // The stored name and BIC count as automatic values, so a newly entered IBAN may replace them.
    // Left unset, they would be taken for typed text and kept beside an IBAN of another bank.
    _lastAutoBankName = formJsonText(p, "bankName");
    _lastAutoBic = formJsonText(p, "bic");
  } else {
    _accountHolderController->setText(formJsonText(p, "accountHolder"));
    _bankNameController->setText(formJsonText(p, "bankName"));
    _accountNumberController->setText(formJsonText(p, "accountNumber"));
    _routingNumberController->setText(formJsonText(p, "routingNumber"));
    // A null pointer means there is no accountType entry, and the form then falls back to
    // checking.
    const Json* type = json::first(p, {"accountType"});
    _accountType = type ? json::textOr(type) : QStringLiteral("checking");
    // As in the SEPA branch, the stored name may be replaced once a new routing number is
    // recognised.
    _lastAutoBankName = formJsonText(p, "bankName");
  }
  updateMode();
  updateAccountTypeLabel();
}

QSize StripePaymentModal::sizeHint() const {
  // Asks for the full height of the window so the sheet can use it, or 900 when the form has no
  // parent to take a window from.
  const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
  return {560, window ? window->height() : 900};
}

void StripePaymentModal::setUsMode(bool us) {
  _isUsMode = us;
  updateMode();
}

void StripePaymentModal::setAccountType(const QString& type) {
  _accountType = type;
  updateAccountTypeLabel();
}

// Brings the slider, field groups, bank name field and connect button in line with _isUsMode and
// _isLoading. It can be called repeatedly, as it derives everything from those two flags.
void StripePaymentModal::updateMode() {
  // Starts from the slider's current options so that its labels and onChanged handler survive
  // setOptions; fresh options would drop them.
  QuillonSliderOptions modes = _modeSwitch->options();
  modes.selectedIndex = _isUsMode ? 0 : 1;
  _modeSwitch->setOptions(modes);
  _usFields->setVisible(_isUsMode);
  _sepaFields->setVisible(!_isUsMode);
  // In SEPA mode the bank name follows the IBAN only.
  _bankNameController->lineEdit()->setReadOnly(!_isUsMode);
  // Read-only stops typing but not setText, so applyDetectedBankName can still fill the field in
  // SEPA mode.
  _bankNameController->lineEdit()->setPlaceholderText(
      _isUsMode ? QStringLiteral("Chase, Wells Fargo…") : formTr(this, "eGDeutscheBankSparkasse"));
  QuillonButtonOptions connect;
  connect.label = formTr(this, _isLoading ? "connectingLabel" : "connectBankAccount");
  connect.width = std::numeric_limits<double>::infinity();
  connect.height = 48;
  // While loading the button gets no handler, so a press cannot begin a second save.
  if (!_isLoading) {
    connect.onPressed = [this] {
      QuillonHaptics::lightImpact();
      (void)_showPasswordConfirmation();
    };
  }
  _connect->setOptions(connect);
}

void StripePaymentModal::updateAccountTypeLabel() {
  // The header keeps this pointer as a plain QWidget. The cast holds because the constructor only
  // ever stores a ui::Text in it. Any type other than "checking" is shown as savings.
  static_cast<ui::Text*>(_accountTypeValue)
      ->setText(formTr(this, _accountType == QLatin1String("checking") ? "checkingAccount"
                                                                        : "savingsAccount"));
}

// Replaces the name only if the field is empty or still shows the last automatic value. With
// "Chase" filled automatically, a detected "Wells Fargo" replaces it; once the driver has changed
// it to "Chase Business", the two differ and the typed name stays.
void StripePaymentModal::applyDetectedBankName(const QString& name) {
  const QString current = _bankNameController->text().trimmed();
  if (!current.isEmpty() && current != _lastAutoBankName) return;
  _bankNameController->setText(name);
  // Must follow each automatic fill, otherwise the next detection would mistake this name for
  // typed text.
  _lastAutoBankName = name;
}

// Same rule as for the bank name, with its own remembered value, so editing one field does not
// stop the other from being filled.
void StripePaymentModal::applyDetectedBic(const QString& bic) {
  const QString current = _bicController->text().trimmed();
  if (!current.isEmpty() && current != _lastAutoBic) return;
  _bicController->setText(bic);
  _lastAutoBic = bic;
}

void StripePaymentModal::onRoutingNumberComplete(const QString& digits) {
  const QString bank = payment::bankFromRoutingNumber(digits);
  // An empty result means the bank was not recognised. Passing it on would clear a name filled
  // earlier, so it is dropped.
  if (!bank.isEmpty()) applyDetectedBankName(bank);
}

// Shows the two account types in a sheet and waits for it to close. A choice arrives as a string
// and cancel as null, so the type changes only for a string.
QCoro::Task<void> StripePaymentModal::_showAccountTypeSelector() {
  QPointer self(this);
  const bool light = _isLightMode;
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("account_type_selector"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(10);
  auto* head = ui::row(10);
  head->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::CreditCard, ui::foreground(light), 22}));
  head->addWidget(
      ui::wrapped(new ui::Text(formTr(this, "accountType"), 22, 700, ui::foreground(light))), 1);
  column->addLayout(head);
  // The first of each pair is the value kept in _accountType, the second is the translation key
  // for its label.
  for (const auto& [value, key] : {std::pair{"checking", "checkingAccount"},
                                   std::pair{"savings", "savingsAccount"}}) {
    const bool chosen = _accountType == QLatin1String(value);
    auto* row = new ui::Panel(ui::PanelStyle{chosen ? ui::foreground(light) : QColor(Qt::transparent),
                                             12, ui::tint(light, 0.1), 1, QMargins(14, 12, 14, 12)});
    auto* line = ui::row(8);
    line->addWidget(new ui::Text(formTr(this, key), 16, chosen ? 700 : 600,
                                 chosen ? ui::foreground(!light) : ui::foreground(light)),
                    1);
    if (chosen) {
      line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Check, ui::foreground(!light), 18}));
    }
    row->column()->addLayout(line);
    QuillonTapOptions tap;
    const QString picked = QString::fromLatin1(value);
    // `picked` is copied into the handler because the loop variable is gone by the time the row is
    // tapped.
    tap.onTap = [sheet, picked] { formCloseSheet(sheet, picked.toStdString()); };
    auto* option = new QuillonTap(row, std::move(tap));
    option->setObjectName(QStringLiteral("account_type_") + picked);
    column->addWidget(option);
  }
  QuillonButtonOptions cancel;
  cancel.label = formTr(this, "cancel");
  cancel.isSecondary = true;
  cancel.width = std::numeric_limits<double>::infinity();
  cancel.onPressed = [sheet] { formCloseSheet(sheet, nullptr); };
  column->addWidget(new QuillonButton(cancel));
  const Json picked = co_await QuillonBottomSheet::show(sheet, this);
  // The form may have been destroyed while the sheet was open, so `self` is tested before
  // setAccountType touches it.
  if (!self || !picked.is_string()) co_return;
  setAccountType(QString::fromStdString(picked.get<std::string>()));
}

QCoro::Task<void> StripePaymentModal::_showPasswordConfirmation() {
  QPointer self(this);
  QuillonSheetOptions options;
  // Makes the prompt's own buttons the way out, so closing goes through cancel or an accepted
  // password.
  options.isDismissible = false;
  const Json accepted = co_await QuillonBottomSheet::show(new PasswordPrompt(_isLightMode), this,
                                                          options);
  // Compares with a JSON true, so false from cancel, null or any other value ends here without
  // saving.
  if (!self || accepted != Json(true)) co_return;
  co_await _savePaymentInfo();
}

// Checks the texts of both modes' fields together; `us` tells the rules which mode applies. The
// result is a translation key for the first problem, or empty when the form is valid, so one
// message is shown at a time.
bool StripePaymentModal::_validateForm() {
  payment::BankForm form;
  form.us = _isUsMode;
  form.holder = _accountHolderController->text();
  form.bankName = _bankNameController->text();
  form.accountNumber = _accountNumberController->text();
  form.routingNumber = _routingNumberController->text();
  form.iban = _ibanController->text();
  form.bic = _bicController->text();
  const QString error = payment::firstFormError(form);
  if (error.isEmpty()) return true;
  // The temporary byte array lives until the end of this statement, so the pointer stays valid
  // while formTr reads it.
  TopNotification::error(this, formTr(this, error.toLatin1().constData()));
  return false;
}

QCoro::Task<void> StripePaymentModal::_savePaymentInfo() {
  // Runs after the password was accepted. If a field is wrong the message is shown, and the form
  // stays open with its input intact.
  if (!_validateForm()) co_return;
  _isLoading = true;
  updateMode();
  // Reads the fields again instead of sharing the form built by _validateForm, and adds the
  // account type, which validation does not receive.
  payment::BankForm form;
  form.us = _isUsMode;
  form.holder = _accountHolderController->text();
  form.bankName = _bankNameController->text();
  form.accountNumber = _accountNumberController->text();
  form.routingNumber = _routingNumberController->text();
  form.accountType = _accountType;
  form.iban = _ibanController->text();
  form.bic = _bicController->text();
  Json account = payment::payoutAccountMap(form, Clock::now());
  // The callback runs before the sheet closes and takes over the map; `account` must not be used
  // afterwards. An empty callback is skipped and the form still closes.
  if (_onSave) _onSave(std::move(account));
  _isLoading = false;
  formCloseSheet(this, nullptr);
}

}  // namespace tellumo::app

#include "moc_stripe_payment_modal.cpp"
