/*
 * Reads, clears, checks and builds the driver's bank account data, which can sit in three places:
 * under paymentInfo, under bankDetails, or directly in the profile in camel or snake case. The
 * lookups try these places in a fixed order, so the card and the account checks cope with each of
 * them. A form is meant to pass firstFormError before payoutAccountMap turns it into a stored map,
 * and stripeData then shapes such a map for the payment provider. US and SEPA accounts take
 * separate branches throughout, since they need different fields.
 */
#include "modules/movexa/pages/movexa_account_page/earnings/payment_rules.h"

#include <QRegularExpression>

#include <utility>

#include "shared/l10n/app_locales.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/bank_checks.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::payment {

namespace {

// A null counts as absent, which is how forgetBankAccount leaves paymentInfo. An empty string
// still counts as present.
bool payPresent(const Json& map, const char* key) {
  const auto it = map.find(key);
  return it != map.end() && !it->is_null();
}

bool payAnyPresent(const Json& map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (payPresent(map, key)) return true;
  }
  return false;
}

// After a profile load the stored account sits only under bankDetails.
bool payHasBankDetails(const Json& map) {
  const auto it = map.find("bankDetails");
  if (it == map.end() || !it->is_object()) return false;
  for (const char* key : {"iban", "accountNumber", "accountHolder"}) {
    // Asks for non-empty text and not merely for the key, because forgetBankAccount blanks these
    // entries and leaves the keys in place.
    if (!json::textOr(json::first(*it, {key})).isEmpty()) return true;
  }
  return false;
}

QString payTextOf(const Json& map, const char* key) {
  return json::textOr(json::first(map, {key}));
}

// The blanks of a grouped IBAN or number are no characters of it: "•••• 3 00" would read as
// broken digits.
QString payLastFour(const QString& text) {
  QString plain = text;
  plain.remove(QRegularExpression(QStringLiteral("\\s")));
  // Fewer than four characters give an empty text, so no partial number passes for the last four.
  return plain.size() >= 4 ? plain.right(4) : QString();
}

// The first non-empty text among the sources, in order.
QString payFirstNonEmpty(std::initializer_list<std::pair<const Json*, const char*>> sources) {
  for (const auto& [map, key] : sources) {
    // Skips a null pointer or a non-object, which lets bankCardData list paymentInfo and
    // bankDetails as sources without testing them each time.
    if (!map || !map->is_object()) continue;
    const QString value = payTextOf(*map, key);
    if (!value.isEmpty()) return value;
  }
  return QString();
}

}  // namespace

// The stored system may be the fixed word or the label the driver saw in some language, so the
// label of each supported language is compared. The fixed words come first and spare the usual
// case from building all those localizations.
bool isUsPaymentSystem(const QString& system) {
  if (system == QLatin1String("USA") || system == QLatin1String("ACH")) return true;
  if (system.isEmpty()) return false;
  for (const Locale& locale : AppLocales::supportedLocales()) {
    if (AppLocalizations(locale).tr(QStringLiteral("usaLabel")) == system) return true;
  }
  return false;
}

// The wider of the two account checks: a bare iban or account number directly in the profile is
// enough here, while hasConnectedAccount returns false for the same map. Both accept an iban
// inside paymentInfo and any filled bankDetails.
bool hasPaymentInfo(const Json* map) {
  if (!map || !map->is_object()) return false;
  const auto info = map->find("paymentInfo");
  if (info != map->end() && info->is_object() &&
      payAnyPresent(*info, {"accountHolder", "iban", "accountNumber"})) {
    return true;
  }
  return payAnyPresent(*map, {"stripeBankAccountId", "stripe_bank_account_id", "accountHolderName",
                           "account_holder_name", "iban", "accountNumber", "account_number"}) ||
         payHasBankDetails(*map);
}

// Decides whether an instant payout may start. At the top level it asks for a bank account id or a
// holder name; a number alone does not count.
bool hasConnectedAccount(const Json* map) {
  if (!map || !map->is_object()) return false;
  const auto info = map->find("paymentInfo");
  if (info != map->end() && info->is_object() && payAnyPresent(*info, {"accountHolder", "iban"})) {
    return true;
  }
  return payAnyPresent(*map, {"stripeBankAccountId", "stripe_bank_account_id", "accountHolderName",
                           "account_holder_name"}) ||
         payHasBankDetails(*map);
}

// Afterwards hasPaymentInfo and hasConnectedAccount are both false for the map: paymentInfo is no
// object any more, the keys they look for are erased, and bankDetails holds only empty texts.
void forgetBankAccount(Json& map) {
  if (!map.is_object()) return;
  map["paymentInfo"] = nullptr;
  for (const char* key : {"stripeBankAccountId", "stripe_bank_account_id", "accountHolderName",
                          "account_holder_name", "iban", "accountNumber", "account_number",
                          "routingNumber", "routing_number"}) {
    map.erase(key);
  }
  const auto details = map.find("bankDetails");
  if (details != map.end() && details->is_object()) {
    // The entry is a copy, but its value() refers to the element in the map, so the assignment
    // changes the map itself.
    for (auto entry : details->items()) entry.value() = "";
  }
}

// Collects the card's texts with the same precedence for each field: paymentInfo first, then the
// profile's own keys, then bankDetails.
BankAccountWidget::Data bankCardData(const Json& map) {
  const Json empty = Json::object();
  // Bound to the local empty object when the profile is none, so the lookups below need no further
  // check. The pointers taken from it stay within this call.
  const Json& root = map.is_object() ? map : empty;
  const auto infoIt = root.find("paymentInfo");
  const Json* info = infoIt != root.end() && infoIt->is_object() ? &*infoIt : nullptr;
  const auto detailsIt = root.find("bankDetails");
  const Json* details = detailsIt != root.end() && detailsIt->is_object() ? &*detailsIt : nullptr;

  // One sign of ACH in any of the places is enough; without one the account is shown as SEPA.
  const bool us = payTextOf(root, "bankType") == QLatin1String("ACH") ||
                  payTextOf(root, "bank_type") == QLatin1String("ACH") ||
                  (info && isUsPaymentSystem(payTextOf(*info, "paymentSystem"))) ||
                  (details && payTextOf(*details, "bankType") == QLatin1String("ACH"));
  BankAccountWidget::Data data;
  data.kind = us ? QStringLiteral("ach") : QStringLiteral("sepa");
  if (us) {
    // Digits delivered ready are preferred, since the full number may be missing or masked;
    // otherwise they are cut from the first number found.
    const QString given = info ? payTextOf(*info, "accountNumberLast4") : QString();
    data.lastFour = !given.isEmpty() ? given
                                     : payLastFour(payFirstNonEmpty({{info, "accountNumber"},
                                                               {&root, "accountNumber"},
                                                               {&root, "account_number"},
                                                               {details, "accountNumber"}}));
    data.routingOrBic = payFirstNonEmpty({{info, "routingNumber"},
                                       {&root, "routingNumber"},
                                       {&root, "routing_number"},
                                       {details, "routingNumber"}});
  } else {
    const QString given = info ? payTextOf(*info, "ibanLast4") : QString();
    data.lastFour = !given.isEmpty() ? given
                                     : payLastFour(payFirstNonEmpty({{info, "iban"},
                                                               {&root, "iban"},
                                                               {details, "iban"}}));
    data.routingOrBic = payFirstNonEmpty(
        {{info, "bic"}, {&root, "swiftBic"}, {&root, "swift_bic"}, {details, "swiftBic"}});
  }
  data.holderName = payFirstNonEmpty({{info, "accountHolder"},
                                   {&root, "accountHolderName"},
                                   {&root, "account_holder_name"},
                                   {&root, "swiftAccountHolder"},
                                   {&root, "swift_account_holder"},
                                   {details, "accountHolder"}});
  return data;
}

// Returns the first identifier found, username before email before the ids, or null when there is
// none. The order decides which one is used when a profile holds several.
const Json* storeUserId(const Json& map) {
  return json::first(map, {"username", "email", "user_id", "userId", "id"});
}

// Takes ids alone: a profile with just a username or email gives null here, although storeUserId
// would find one.
const Json* removalUserId(const Json& map) { return json::first(map, {"user_id", "userId", "id"}); }

Json stripeData(const Json& paymentInfo) {
  const auto copy = [&paymentInfo](Json& out, const char* key) {
    // A missing field is written as an empty text, so the keys of the chosen branch are all there
    // whatever the form contained.
    out[key] = paymentInfo.is_object() ? paymentInfo.value(key, Json("")) : Json("");
  };
  Json data = Json::object();
  // Works the system out anew from the stored word or label and writes it back below as the fixed
  // USA or SEPA.
  const bool us = isUsPaymentSystem(json::textOr(json::first(paymentInfo, {"paymentSystem"})));
  copy(data, "accountHolder");
  copy(data, "bankName");
  if (us) {
    copy(data, "accountNumber");
    copy(data, "routingNumber");
    copy(data, "accountType");
    data["country"] = "US";
    data["currency"] = "usd";
    data["paymentSystem"] = "USA";
  } else {
    copy(data, "iban");
    copy(data, "bic");
    copy(data, "country");
    // Currencies are lower case here, while payoutAccountMap stores them in upper case; the two
    // maps are not interchangeable.
    data["currency"] = "eur";
    data["paymentSystem"] = "SEPA";
  }
  return data;
}

namespace {

// Counts digits and skips blanks and dashes, so 1234-5678 has 8.
qsizetype payDigitCount(const QString& text) {
  qsizetype count = 0;
  for (const QChar c : text) count += c.isDigit() ? 1 : 0;
  return count;
}

}  // namespace

// Returns the localization key of the first problem, or an empty text when the form passes. Empty
// fields are reported before badly formed ones, so the driver is asked to fill the form before
// correcting it.
QString firstFormError(const BankForm& form) {
  if (form.holder.trimmed().isEmpty()) return QStringLiteral("pleaseEnterAccountHolderName");
  if (form.us) {
    if (form.bankName.trimmed().isEmpty()) return QStringLiteral("pleaseEnterBankName");
    if (form.accountNumber.trimmed().isEmpty()) return QStringLiteral("pleaseEnterAccountNumber");
    if (form.routingNumber.trimmed().isEmpty()) return QStringLiteral("pleaseEnterRoutingNumber");
    const qsizetype digits = payDigitCount(form.accountNumber);
    if (digits < 6 || digits > 17) return QStringLiteral("pleaseEnterValidAccountNumber");
    // A mistyped digit would send the payout to another bank or nowhere.
    if (payDigitCount(form.routingNumber) != 9 ||
        !bank_checks::routingNumberChecksumValid(form.routingNumber)) {
      return QStringLiteral("pleaseEnterValidRoutingNumber");
    }
    return {};
  }
  if (form.iban.trimmed().isEmpty()) return QStringLiteral("pleaseEnterIban");
  if (form.bic.trimmed().isEmpty()) return QStringLiteral("pleaseEnterBicSwiftCode");
  // Counted on a copy without blanks: a German IBAN typed in groups of four has 27 characters but
  // counts as 22, inside the accepted 15 to 34. The form keeps its text.
  const qsizetype length = QString(form.iban).remove(u' ').size();
  if (length < 15 || length > 34) return QStringLiteral("pleaseEnterValidIban");
  if (!bank_checks::ibanChecksumValid(form.iban)) return QStringLiteral("invalidIbanFormat");
  return {};
}

// Does no checking of its own and relies on firstFormError having returned empty. The free-text
// fields are trimmed, since that check accepts surrounding blanks.
Json payoutAccountMap(const BankForm& form, const QDateTime& now) {
  const auto text = [](const QString& value) { return value.trimmed().toStdString(); };
  // Local time with its offset: a reader elsewhere can still place the moment.
  const std::string updatedAt = now.toOffsetFromUtc(now.offsetFromUtc())
                                    .toString(Qt::ISODateWithMs)
                                    .toStdString();
  Json map = Json::object();
  map["accountHolder"] = text(form.holder);
  map["bankName"] = text(form.bankName);
  if (form.us) {
    map["accountNumber"] = text(form.accountNumber);
    map["routingNumber"] = text(form.routingNumber);
    map["accountType"] = form.accountType.toStdString();
    map["country"] = "US";
    map["currency"] = "USD";
    // Stored as the fixed word, so a change of language never turns it into SEPA.
    map["paymentSystem"] = "USA";
  } else {
    // Trimmed before the country is cut from its first two letters; a leading blank would
    // otherwise end up in the code. DE89 at the start gives DE.
    const QString iban = form.iban.trimmed();
    map["iban"] = iban.toStdString();
    map["bic"] = text(form.bic);
    map["country"] = iban.left(2).toStdString();
    map["currency"] = "EUR";
    map["paymentSystem"] = "SEPA";
  }
  map["updatedAt"] = updatedAt;
  return map;
}

// Matches the first four characters against a short table and returns an empty text for an unknown
// prefix. The number is compared as typed, so a leading blank finds nothing.
QString bankFromRoutingNumber(const QString& number) {
  static const std::pair<const char*, const char*> kPrefixes[] = {
      {"0210", "Citibank"},      {"0260", "TD Bank"},   {"0719", "Chase"},
      {"3222", "Wells Fargo"},   {"1210", "Wells Fargo"}, {"2113", "Citizens Bank"},
      {"2313", "Santander"},     {"2550", "PNC Bank"},  {"0711", "Citibank"}};
  // Under four characters no prefix can match, so a number still being typed yields no name.
  if (number.size() <= 3) return QString();
  for (const auto& [prefix, bank] : kPrefixes) {
    if (number.startsWith(QLatin1String(prefix))) return QString::fromLatin1(bank);
  }
  return QString();
}

}  // namespace tellumo::app::payment
