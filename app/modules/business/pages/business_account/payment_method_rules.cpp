/*
 * Decides how saved payment methods are shown and whether typed ones may be saved, with free
 * functions that keep no state. Typed input goes through checkPaymentFields, which picks the card
 * or the bank check; a pass yields JSON tagged by type or payment_system, and a failure leaves
 * data unset and fills text. customerBody then hands that JSON to processorPaymentData, which
 * reads the same tags to choose the members to send, so both sides must agree on them. The display
 * helpers work the other way, from a saved method's JSON to labels.
 */
#include "modules/business/pages/business_account/payment_method_rules.h"

#include <QStringList>
#include <array>
#include <utility>

#include "shared/utils/bank_checks.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::payment_method_rules {

namespace {

// One table row: number holds a complete routing number or only its beginning, depending on the
// table.
struct KnownBank {
  const char* number;
  const char* bank;
};

// Searched before the prefixes because one prefix can span several banks: 021000089 is Citibank
// here, yet it begins with 0210000, which the prefix table gives to JPMorgan Chase. The length is
// written out, so a new row needs it raised.
constexpr std::array<KnownBank, 31> kRoutingNumbers{{
    {"021000021", "JPMorgan Chase"},    {"322271627", "JPMorgan Chase"},
    {"021202337", "JPMorgan Chase"},    {"026009593", "Bank of America"},
    {"121000358", "Bank of America"},   {"081904808", "Bank of America"},
    {"121042882", "Wells Fargo"},       {"091000019", "Wells Fargo"},
    {"121000248", "Wells Fargo"},       {"021000089", "Citibank"},
    {"321171184", "Citibank"},          {"031100209", "Citibank"},
    {"091000022", "U.S. Bank"},         {"123000220", "U.S. Bank"},
    {"081000210", "U.S. Bank"},         {"051405515", "Capital One"},
    {"056073502", "Capital One"},       {"043000096", "PNC Bank"},
    {"031207607", "PNC Bank"},          {"041000124", "PNC Bank"},
    {"031101266", "TD Bank"},           {"011103093", "TD Bank"},
    {"124085244", "Goldman Sachs"},     {"124003116", "Ally Bank"},
    {"121202211", "Charles Schwab"},    {"124071889", "American Express Bank"},
    {"031100157", "Discover Bank"},     {"314074269", "USAA"},
    {"256074974", "Navy Federal Credit Union"}, {"061000104", "Truist Bank"},
    {"053101121", "Truist Bank"},
}};

// Tried in this order; the first match wins.
constexpr std::array<KnownBank, 13> kRoutingPrefixes{{
    {"0210000", "JPMorgan Chase"},
    {"3222716", "JPMorgan Chase"},
    {"0260095", "Bank of America"},
    {"1210003", "Bank of America"},
    {"1210428", "Wells Fargo"},
    {"0910000", "Wells Fargo"},
    {"3211711", "Citibank"},
    {"0430000", "PNC Bank"},
    {"0312076", "PNC Bank"},
    {"0510000", "Capital One"},
    {"0560735", "Capital One"},
    {"3140742", "USAA"},
    {"2560749", "Navy Federal Credit Union"},
}};

// Lower-casing lets the callers compare with lower-case literals only: SEPA_Debit is matched as
// sepa_debit.
QString methodType(const Json& method) {
  return json::textOr(json::first(method, {"type"})).toLower();
}

QString member(const Json& method, const char* key) {
  return json::textOr(json::first(method, {key}));
}

// Text of four characters or fewer comes back whole, so a number that must stay masked when short
// needs its own test, as in bankCardNumberLine.
QString lastFour(const QString& text) { return text.size() > 4 ? text.right(4) : text; }

QString withoutSpaces(QString text) { return text.remove(QLatin1Char(' ')); }

// Keeps ASCII digits only: 021-000-021 becomes 021000021. QChar::isDigit would also let digits of
// other scripts through.
QString digitsOnly(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  }
  return digits;
}

// Leaves data unset, which is how callers recognise a failure. The card flag stays false, so
// checkCard sets it on its own failures.
PaymentCheck failed(const char* key, const char* text) {
  return PaymentCheck{.key = QString::fromLatin1(key), .text = QString::fromUtf8(text)};
}

PaymentCheck checkCard(const PaymentFields& fields) {
  const QString number = withoutSpaces(fields.cardNumber.trimmed());
  const QString expiry = fields.expiry.trimmed();
  const QString cvc = fields.cvc.trimmed();
  const QString holder = fields.cardholderName.trimmed();
  PaymentCheck check;
  if (number.isEmpty()) check = failed("", "Card number is required");
  else if (expiry.isEmpty()) check = failed("", "Expiry date is required");
  else if (cvc.isEmpty()) check = failed("", "CVC is required");
  else if (holder.isEmpty()) check = failed("", "Cardholder name is required");
  // Each failure carries a message, so an empty text means that the four fields are filled in.
  if (!check.text.isEmpty()) {
    check.card = true;
    return check;
  }
  // Exactly one slash is needed: 1230 gives one part and 1/2/30 gives three, and both are refused
  // before parts[1] is read.
  const QStringList parts = expiry.split(QLatin1Char('/'));
  if (parts.size() != 2) {
    check = failed("", "Invalid expiry date format. Use MM/YY");
    check.card = true;
    return check;
  }
  bool monthOk = false;
  bool yearOk = false;
  const int month = parts[0].toInt(&monthOk);
  // The century is put in front as text, so 12/30 gives month 12 and year 2030. The month range is
  // tested before cardExpiryPassed, which therefore sees only months 1 to 12.
  const int year = (QStringLiteral("20") + parts[1]).toInt(&yearOk);
  // A card past its expiry month is declined at the first charge.
  if (!monthOk || !yearOk || month < 1 || month > 12 ||
      bank_checks::cardExpiryPassed(month, year, Clock::now().date())) {
    check = failed("", "Invalid expiry date");
    check.card = true;
    return check;
  }
  check.card = true;
  check.data = Json{{"type", "card"},
                    {"card_number", number.toStdString()},
                    {"exp_month", month},
                    {"exp_year", year},
                    {"cvc", cvc.toStdString()},
                    {"cardholder_name", holder.toStdString()}};
  return check;
}

// Reads only the fields of the chosen layout; text typed for the other one is ignored. The first
// failed check is returned.
PaymentCheck checkBank(const PaymentFields& fields, bool usLayout) {
  const QString holder = fields.accountHolder.trimmed();
  if (holder.isEmpty()) return failed("accountHolderRequired", "Account holder name is required");
  if (usLayout) {
    const QString routing = digitsOnly(fields.routingNumber.trimmed());
    const QString account = fields.accountNumber.trimmed();
    if (routing.isEmpty()) return failed("routingNumberRequired", "Routing number is required");
    if (account.isEmpty()) return failed("accountNumberRequired", "Account number is required");
    // Tested ahead of the checksum, which so receives exactly nine ASCII digits.
    if (routing.size() != 9) return failed("routingNumber9Digits", "Routing number must be 9 digits");
    // A mistyped digit would send the payout to another bank or nowhere.
    if (!bank_checks::routingNumberChecksumValid(routing)) {
      return failed("pleaseEnterValidRoutingNumber", "Please enter a valid 9-digit routing number");
    }
    PaymentCheck check;
    check.data = Json{{"payment_system", "USA"},
                      {"account_holder_name", holder.toStdString()},
                      {"routing_number", routing.toStdString()},
                      {"account_number", account.toStdString()}};
    return check;
  }
  // IBANs are commonly written in groups of four, and the length limits below count the characters
  // without those spaces.
  const QString iban = withoutSpaces(fields.iban.trimmed());
  const QString bic = fields.bic.trimmed();
  const QString bank = fields.bankName.trimmed();
  if (iban.isEmpty()) return failed("ibanRequired", "IBAN is required");
  if (bic.isEmpty()) return failed("bicRequired", "BIC/SWIFT code is required");
  if (bank.isEmpty()) return failed("bankNameRequired", "Bank name is required");
  if (iban.size() < 15 || iban.size() > 34 || !bank_checks::ibanChecksumValid(iban)) {
    return failed("invalidIbanFormat", "Invalid IBAN format");
  }
  PaymentCheck check;
  // The payment_system value is what later makes processorPaymentData send the IBAN members; "USA"
  // does the same for the routing number.
  check.data = Json{{"payment_system", "SEPA"},
                    {"account_holder_name", holder.toStdString()},
                    {"iban", iban.toUpper().toStdString()},
                    {"bic", bic.toUpper().toStdString()},
                    {"bank_name", bank.toStdString()}};
  return check;
}

Json valueOrNull(const Json& data, const char* key) {
  const auto it = data.find(key);
  return it == data.end() ? Json() : *it;
}

}  // namespace

QString bankFromRoutingNumber(const QString& text) {
  if (text.size() < 4) return {};
  for (const KnownBank& known : kRoutingNumbers) {
    if (text == QLatin1String(known.number)) return QString::fromLatin1(known.bank);
  }
  // These prefixes all have seven digits and differ from one another, so at most one matches. A
  // shorter one placed above a longer one that starts with it would hide the longer.
  for (const KnownBank& known : kRoutingPrefixes) {
    if (text.startsWith(QLatin1String(known.number))) return QString::fromLatin1(known.bank);
  }
  return {};
}

// Builds on isBankForAddSheet, so a type added there counts here too.
bool isBankForSection(const Json& method) {
  const QString type = methodType(method);
  return isBankForAddSheet(method) || type == QLatin1String("wire");
}

bool isBankForAddSheet(const Json& method) {
  const QString type = methodType(method);
  return type == QLatin1String("ach") || type == QLatin1String("us_bank_account") ||
         type == QLatin1String("sepa") || type == QLatin1String("sepa_debit");
}

bool isSepa(const Json& method) {
  const QString type = methodType(method);
  return type == QLatin1String("sepa") || type == QLatin1String("sepa_debit");
}

QString bankCardNumberLine(const Json& method) {
  const QString dots = QStringLiteral("•••• ");
  const QString last4 = member(method, "last4");
  if (!last4.isEmpty()) return dots + last4;
  // Without removing the spaces, an IBAN ending in "0130 00" would show "0 00" instead of "3000".
  if (isSepa(method)) return dots + lastFour(withoutSpaces(member(method, "iban")));
  QString account = member(method, "account_number");
  if (!json::first(method, {"account_number"})) account = member(method, "accountNumber");
  // A number of four characters or fewer is replaced by asterisks, as its last four would be the
  // whole number.
  return dots + (account.size() > 4 ? account.right(4) : QStringLiteral("****"));
}

// A name of blanks counts as missing. A method that is not SEPA, wire included, falls back to "US
// BANK".
QString bankCardName(const Json& method) {
  for (const char* key : {"bank_name", "bankName"}) {
    const QString name = member(method, key);
    if (!name.trimmed().isEmpty()) return name.toUpper();
  }
  return isSepa(method) ? QStringLiteral("SEPA BANK") : QStringLiteral("US BANK");
}

bool takesCardPath(const PaymentFields& fields) {
  return !withoutSpaces(fields.cardNumber.trimmed()).isEmpty() || !fields.expiry.trimmed().isEmpty() ||
         !fields.cvc.trimmed().isEmpty();
}

// Card input wins over bank input: once a card number, expiry or CVC is typed, the bank fields and
// usLayout have no effect.
PaymentCheck checkPaymentFields(const PaymentFields& fields, bool usLayout) {
  return takesCardPath(fields) ? checkCard(fields) : checkBank(fields, usLayout);
}

Json processorPaymentData(const Json& paymentData) {
  // Both members are sent for cards too, where they are null because checkCard writes neither.
  Json data{{"account_holder_name", valueOrNull(paymentData, "account_holder_name")},
            {"payment_system", valueOrNull(paymentData, "payment_system")}};
  const char* const* keys = nullptr;
  static constexpr const char* kCard[] = {"type", "card_number", "exp_month", "exp_year", "cvc",
                                          "cardholder_name", nullptr};
  static constexpr const char* kUs[] = {"routing_number", "account_number", nullptr};
  static constexpr const char* kSepa[] = {"iban", "bic", "bank_name", nullptr};
  // The type is tested first since card data has no payment_system. Whatever is neither card nor
  // USA gets the SEPA members.
  if (valueOrNull(paymentData, "type") == Json("card")) keys = kCard;
  else if (valueOrNull(paymentData, "payment_system") == Json("USA")) keys = kUs;
  else keys = kSepa;
  // Each key list ends in nullptr, which stops the loop; a new list needs that end mark. Listed
  // members that are absent become null, and unlisted ones are dropped.
  for (; *keys; ++keys) data[*keys] = valueOrNull(paymentData, *keys);
  return data;
}

Json customerBody(const Json& paymentData, const QString& email, const QString& businessName) {
  const Json processor = processorPaymentData(paymentData);
  return Json{{"customerEmail", email.toStdString()},
              {"businessName", businessName.toStdString()},
              {"paymentData", processor},
              {"customer_email", email.toStdString()},
              {"business_name", businessName.toStdString()},
              {"payment_data", processor}};
}

QString refusalDetail(const Json& reply) {
  // An error that is empty or not text gives way to message. A reply that is not an object is read
  // as an empty one and yields no text.
  for (const char* key : {"error", "message"}) {
    const std::optional<QString> text = json::text(valueOrNull(reply.is_object() ? reply : Json::object(), key));
    if (text && !text->isEmpty()) return text->left(200);
  }
  return {};
}

}  // namespace tellumo::app::payment_method_rules
