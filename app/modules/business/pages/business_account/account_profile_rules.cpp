/*
 * Turns user data of uncertain shape into records with known keys, and derives from such records
 * the texts and payment methods that the Account tab shows. A backend user goes through
 * normaliseBusinessProfile, which walks one table of keys and source names and fills a few gaps
 * itself; two further builders make a replacement record when there is no such user. Edits pass
 * through one function that shapes the request body and one that lays the same fields over the
 * held record. The public functions take their input by const reference and return new values, and
 * the constant field table is the one thing kept between calls, so no call order is needed.
 */
#include "modules/business/pages/business_account/account_profile_rules.h"

#include <QRegularExpression>
#include <QUrl>
#include <initializer_list>
#include <string_view>

#include "shared/services/app_localizations.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::account_rules {

namespace {

// One row of the table: the name a value gets in the record, and the names it may have in the user
// data, best first. The views point at string literals, so they stay valid for the whole run.
struct ProfileField {
  const char* key;
  std::vector<std::string_view> sources;
};

// In record order; firstname, lastname, the counts, isActive and timestamps have fallbacks.
const std::vector<ProfileField>& profileFields() {
  // Built on the first call and then shared, so the returned reference stays valid. The order of
  // the sources matters: `email` prefers "email" over "business_email", while `businessEmail` has
  // "business_email" before "email", so a user with both keeps them apart.
  static const std::vector<ProfileField> fields = {
      {"username", {"username", "userId", "id"}},
      {"firstname", {"firstname", "firstName", "first_name"}},
      {"lastname", {"lastname", "lastName", "last_name"}},
      {"email", {"email", "business_email"}},
      {"phone", {"phone", "mobile", "phoneNumber", "phone_number"}},
      {"birthdate", {"birthdate", "date_of_birth", "dateOfBirth", "dob"}},
      {"timezone", {"timezone", "time_zone"}},
      {"profilePic", {"profilePic", "businessLogo"}},
      {"street", {"street", "businessAddress", "business_address"}},
      {"businessName", {"businessName", "business_company", "companyName"}},
      {"businessEmail", {"businessEmail", "business_email", "email"}},
      {"businessPhone", {"businessPhone", "business_phone", "phone"}},
      {"businessAddress", {"businessAddress", "business_address", "address", "street"}},
      {"businessDescription", {"businessDescription", "business_description", "description"}},
      {"businessWebsite", {"businessWebsite", "business_website", "website"}},
      {"business_size", {"business_size", "businessSize"}},
      {"business_country", {"business_country", "country"}},
      {"taxVatNumber", {"taxVatNumber", "tax_vat_number"}},
      {"businessInfoCompleted", {"businessInfoCompleted", "business_info_completed"}},
      {"businessInfoCompletedAt", {"businessInfoCompletedAt", "business_info_completed_at"}},
      {"stripeAccountId", {"stripeAccountId", "stripe_account_id"}},
      {"stripeCustomerId", {"stripeCustomerId", "stripe_customer_id"}},
      {"stripe_customer_id", {"stripe_customer_id", "stripeCustomerId"}},
      {"tax_form_status", {"tax_form_status", "taxFormStatus"}},
      {"tax_form_type", {"tax_form_type", "taxFormType"}},
      {"payment_system", {"payment_system", "paymentSystem"}},
      {"account_holder_name", {"account_holder_name", "accountHolderName"}},
      {"routing_number", {"routing_number", "routingNumber"}},
      {"account_number", {"account_number", "accountNumber"}},
      {"iban", {"iban"}},
      {"bic", {"bic", "swift"}},
      {"bank_name", {"bank_name", "bankName"}},
      {"has_2fa_enabled", {"has_2fa_enabled", "has2faEnabled"}},
      {"biometric_enabled", {"biometric_enabled", "biometricEnabled"}},
      {"twofa", {"twofa"}},
      {"notifications_login", {"notifications_login"}},
      {"notifications_newsletter", {"notifications_newsletter"}},
      {"supportsVisibilityPrefs", {"supportsVisibilityPrefs"}},
      {"supportsNewsletterPrefs", {"supportsNewsletterPrefs"}},
      {"remembered_language", {"remembered_language"}},
      {"showPhone", {"showPhone"}},
      {"showBusinessSize", {"showBusinessSize"}},
      {"showBusinessCompany", {"showBusinessCompany"}},
      {"showBusinessEmail", {"showBusinessEmail"}},
      {"showBusinessCountry", {"showBusinessCountry"}},
      {"paymentMethodsOrder", {"paymentMethodsOrder"}},
      {"payout_schedule", {"payout_schedule"}},
      {"followers_count", {"followers_count"}},
      {"following_count", {"following_count"}},
      {"isActive", {"isActive", "is_active"}},
      {"isBusiness", {"isBusiness", "is_business"}},
      {"createdAt", {"createdAt", "created_at"}},
      {"lastLogin", {"lastLogin", "last_login"}},
      {"remember_expires", {"remember_expires"}},
  };
  return fields;
}

// The first source that is present, not null and not a blank text, unchanged.
Json profileUsable(const Json& user, const std::vector<std::string_view>& sources) {
  // Asking for one source at a time makes the list order decide. A null or blank text under a
  // preferred name does not end the search; the next name gets its chance.
  for (const std::string_view source : sources) {
    const Json* value = json::first(user, {source}, json::SkipNull | json::SkipBlankText);
    if (value) return *value;
  }
  // A null value means that no source was usable; normaliseBusinessProfile tests for it before it
  // applies a fallback.
  return Json();
}

Json profileText(const QString& text) { return Json(text.toStdString()); }

Json profileTextOrNull(const std::optional<QString>& text) {
  return text ? profileText(*text) : Json();
}

// The values the stand-in records set to none, besides the ones each record names.
void profileClearBankDetails(Json& record) {
  for (const char* key :
       {"payment_system", "account_holder_name", "routing_number", "account_number", "iban", "bic",
        "bank_name", "stripe_customer_id", "stripe_payment_method_id"}) {
    record[key] = nullptr;
  }
}

QString profileField(const Json& profile, const char* key) {
  return json::textOr(json::first(profile, {key}));
}

// A value of 4 characters or fewer gives an empty text, so a short number is not given out whole
// as its own ending: "000123456789" gives "6789", "1234" gives "".
QString profileLast4(const QString& value) { return value.size() > 4 ? value.right(4) : QString(); }

// The holder's own name wins over the business name, and the localised label stands in when
// neither is found. A found value is copied as it is, without going through text.
Json profileHolderName(const Json& profile, const AppLocalizations& l10n) {
  if (const Json* holder = json::first(profile, {"account_holder_name", "businessName"})) {
    return *holder;
  }
  return profileText(l10n.businessAccount());
}

}  // namespace

// Each key of the table is written even when nothing was found, so a missing value shows up as
// null and not as an absent key. Input keys outside the table are dropped.
Json normaliseBusinessProfile(const Json& user) {
  Json record = Json::object();
  // Read just once and used solely as a fallback for a missing first or last name.
  const QString fullName =
      json::textOr(json::first(user, {"name", "fullName"}, json::SkipNull | json::SkipBlankText))
          .trimmed();
  QStringList pieces;
  // Splitting at single blanks yields empty pieces where blanks are doubled, so those are dropped.
  // "Anna  Maria Berg" becomes three pieces: firstname "Anna", lastname "Maria Berg".
  for (const QString& piece : fullName.split(QLatin1Char(' '))) {
    if (!piece.trimmed().isEmpty()) pieces << piece.trimmed();
  }
  for (const ProfileField& field : profileFields()) {
    Json value = profileUsable(user, field.sources);
    const std::string_view key = field.key;
    // The fallbacks apply to null alone, so an explicit false for `isActive` survives. A one-word
    // name fills `firstname` and leaves `lastname` null, since the latter needs two pieces.
    if (value.is_null()) {
      if (key == "firstname" && !pieces.isEmpty()) {
        value = profileText(pieces.first());
      } else if (key == "lastname" && pieces.size() >= 2) {
        value = profileText(pieces.mid(1).join(QLatin1Char(' ')));
      } else if (key == "followers_count" || key == "following_count") {
        value = 0;
      } else if (key == "isActive") {
        value = true;
      }
    }
    record[field.key] = std::move(value);
  }
  // Repeats two values under a nested object, where the creation time has another name. The source
  // names here match the `createdAt` and `lastLogin` rows of the table; change both together or
  // the copies drift apart.
  record["timestamps"] = Json{{"accountCreated", profileUsable(user, {"createdAt", "created_at"})},
                              {"lastLogin", profileUsable(user, {"lastLogin", "last_login"})}};
  return record;
}

// The clock is passed in, so equal arguments give an equal record.
Json settingsProfileRecord(const SettingsIdentity& identity, const AppLocalizations& l10n,
                           const QString& placeholderEmail, const QDateTime& now) {
  // An identity value that is absent and one that is empty are treated alike here; the same test
  // guards the e-mail and the user id below.
  const QString userName =
      identity.userName && !identity.userName->isEmpty() ? *identity.userName : l10n.businessUser();
  // The text before the first blank is the first name and the text after the last blank the
  // surname, so middle names are left out: "Anna Maria Berg" gives "Anna" and "Berg".
  // normaliseBusinessProfile would keep "Maria Berg". Without a blank, the whole name is the first
  // name and the surname is empty.
  const qsizetype firstBlank = userName.indexOf(QLatin1Char(' '));
  const qsizetype lastBlank = userName.lastIndexOf(QLatin1Char(' '));
  const QString email =
      identity.email && !identity.email->isEmpty() ? *identity.email : placeholderEmail;
  // 10368000 seconds are 120 days of 86400 seconds, so the creation time lies 120 days before
  // `now`. Both times are local, and Qt writes local time in this format without an offset from
  // UTC.
  const QString created = now.toLocalTime().addSecs(-10368000).toString(Qt::ISODateWithMs);
  const QString lastLogin = now.toLocalTime().toString(Qt::ISODateWithMs);
  Json record = Json::object();
  record["username"] = profileText(identity.userId && !identity.userId->isEmpty()
                                       ? *identity.userId
                                       : l10n.tr(QStringLiteral("business_user")));
  record["firstname"] = profileText(firstBlank < 0 ? userName : userName.left(firstBlank));
  record["lastname"] = profileText(lastBlank < 0 ? QString() : userName.mid(lastBlank + 1));
  record["email"] = profileText(email);
  record["phone"] = "";
  record["businessName"] = profileText(l10n.myBusiness());
  record["businessEmail"] = profileText(email);
  record["businessPhone"] = "";
  record["businessAddress"] = "";
  record["businessDescription"] = profileText(l10n.businessDescription());
  record["businessWebsite"] = "";
  record["business_size"] = "";
  record["business_country"] = "";
  record["taxVatNumber"] = "";
  record["businessInfoCompleted"] = false;
  record["isActive"] = true;
  record["isBusiness"] = true;
  record["profilePic"] = nullptr;
  record["createdAt"] = profileText(created);
  record["lastLogin"] = profileText(lastLogin);
  record["timestamps"] =
      Json{{"accountCreated", profileText(created)}, {"lastLogin", profileText(lastLogin)}};
  // None of the cleared keys is set above, so this call takes nothing away from the record.
  profileClearBankDetails(record);
  return record;
}

// Far fewer keys than settingsProfileRecord writes: phone, address and timestamps, for example,
// are absent, so readers must cope with missing keys.
Json demoProfileRecord(const AppLocalizations& l10n, const QString& placeholderEmail) {
  Json record = Json::object();
  record["username"] = "business_user";
  record["firstname"] = profileText(l10n.business());
  record["lastname"] = "User";
  record["email"] = profileText(placeholderEmail);
  record["businessName"] = profileText(l10n.demoBusiness());
  record["isActive"] = true;
  record["isBusiness"] = true;
  profileClearBankDetails(record);
  return record;
}

Json profileUpdateBody(const QString& userId, const Json& fields) {
  Json body = Json::object();
  body["userId"] = profileText(userId);
  // Fields that are no object add nothing, and the body then holds just the user id.
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) body[it.key()] = it.value();
  }
  return body;
}

Json mergeProfileFields(const Json& record, const Json& fields) {
  // The copy leaves the held record untouched, and a record that is no object counts as empty. The
  // merge is one level deep: a nested object such as `timestamps` is replaced whole, and a null
  // field overwrites the old value instead of removing the key.
  Json merged = record.is_object() ? record : Json::object();
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) merged[it.key()] = it.value();
  }
  return merged;
}

std::optional<Json> savedPaymentMethodRecord(const Json& element) {
  if (!element.is_object()) return std::nullopt;
  Json record = Json::object();
  // Each listed key is written as text, so readers need not check for its presence or type. Other
  // members of the element are left out.
  for (const char* key : {"id", "type", "bank_name", "account_holder_name", "account_number",
                          "iban", "bic", "brand", "last4", "label", "detail"}) {
    QString value = json::textOr(json::first(element, {key}));
    // Lower case makes the type comparable with the spellings used by profileBasedPaymentMethods:
    // "SEPA_DEBIT" becomes "sepa_debit".
    if (std::string_view(key) == "type") value = value.toLower();
    record[key] = profileText(value);
  }
  // The reference to a std::string is valid because the loop has stored the id as text, whatever
  // type it had in the element.
  if (record["id"].get_ref<const std::string&>().empty()) return std::nullopt;
  return record;
}

std::vector<Json> savedPaymentMethodRecords(const Json& methods) {
  std::vector<Json> records;
  if (!methods.is_array()) return records;
  for (const Json& element : methods) {
    // An element without an id is skipped and the rest still go through. The order stays as given,
    // and repeated ids are not merged.
    if (std::optional<Json> record = savedPaymentMethodRecord(element)) {
      records.push_back(std::move(*record));
    }
  }
  return records;
}

std::vector<Json> profileBasedPaymentMethods(const Json& profile, const AppLocalizations& l10n) {
  if (!profile.is_object()) return {};
  // The comparison is exact and case matters; any other value, or none, leads to the IBAN branch
  // below.
  const bool isUs = profileField(profile, "payment_system") == QLatin1String("USA");
  // Returns the stored value in its own JSON type and uses the fallback when the key is not found.
  const auto valueOr = [&profile](const char* key, const QString& fallback) {
    const Json* value = json::first(profile, {key});
    return value ? *value : profileText(fallback);
  };
  if (isUs) {
    const QString routing = profileField(profile, "routing_number");
    const QString account = profileField(profile, "account_number");
    // Both numbers are needed for a US account. Trimming serves this test alone; the record keeps
    // the values as they were stored.
    if (routing.trimmed().isEmpty() || account.trimmed().isEmpty()) return {};
    Json record = Json::object();
    record["id"] = "legacy_ach";
    record["type"] = "us_bank_account";
    record["bank_name"] = valueOr("bank_name", l10n.usBankAccount());
    record["routing_number"] = valueOr("routing_number", {});
    record["account_number"] = valueOr("account_number", {});
    record["last4"] = profileText(profileLast4(account));
    record["account_holder_name"] = profileHolderName(profile, l10n);
    return {record};
  }
  const QString iban = profileField(profile, "iban");
  if (iban.trimmed().isEmpty()) return {};
  Json record = Json::object();
  // The id is a constant, as is the one in the US branch. A call takes one branch or the other, so
  // the two never appear together.
  record["id"] = "legacy_sepa";
  record["type"] = "sepa_debit";
  record["bank_name"] = valueOr("bank_name", l10n.sepaAccount());
  record["iban"] = valueOr("iban", {});
  record["bic"] = valueOr("bic", {});
  record["last4"] = profileText(profileLast4(iban));
  record["account_holder_name"] = profileHolderName(profile, l10n);
  return {record};
}

QString imageExtension(const QString& path) {
  // Looking at the last path part alone keeps a dot in a folder name from counting: "a.b/photo"
  // has no extension and gives "jpeg", "a.b/photo.PNG" gives "png".
  const QString name = path.section(QLatin1Char('/'), -1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  if (extension == QLatin1String("png") || extension == QLatin1String("gif") ||
      extension == QLatin1String("webp")) {
    return extension;
  }
  // Everything else ends here, including "jpg", unknown extensions and names without a dot.
  return QStringLiteral("jpeg");
}

QString infoRowValue(const Json& record, const char* key, const QString& missing) {
  const Json* value = json::first(record, {key});
  // `missing` serves twice: for a key that is not found, and as the fallback textOr gets for a
  // value it finds.
  return value ? json::textOr(value, missing) : missing;
}

// "1990-05-17T00:00:00Z" gives "1990-05-17". A shorter text comes back unchanged, and the content
// is not checked to be a date.
QString birthdateDatePart(const QString& value) { return value.left(10); }

QString profileHandle(const Json& record) {
  if (const Json* username = json::first(record, {"username"})) {
    return QLatin1Char('@') + json::textOr(username);
  }
  return json::textOr(json::first(record, {"email"}));
}

bool profileHasLogo(const Json& record) {
  // Trimmed first, so a text of blanks does not count as a logo.
  return !json::textOr(json::first(record, {"profilePic"})).trimmed().isEmpty();
}

}  // namespace tellumo::app::account_rules
