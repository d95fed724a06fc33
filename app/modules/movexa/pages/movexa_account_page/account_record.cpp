#include "modules/movexa/pages/movexa_account_page/account_record.h"

#include "shared/utils/json_read.h"

namespace tellumo::app::account {

namespace {

// Gives null for an absent key, a null value and a value without a text form alike, so callers
// need one is_null test. `user` must be an object.
Json accountRecordText(const Json& user, const char* key) {
  const auto it = user.find(key);
  if (it == user.end() || it->is_null()) return Json();
  const std::optional<QString> value = json::text(*it);
  return value ? Json(value->toStdString()) : Json();
}

// The record's text for `key`, else `fallback`.
Json accountRecordTextOr(const Json& user, const char* key, const std::string& fallback) {
  Json value = accountRecordText(user, key);
  return value.is_null() ? Json(fallback) : value;
}

// Unlike the text helpers, this keeps the JSON type, so a number stays a number and an object
// stays an object.
Json accountRecordValueOr(const Json& user, const char* key, Json fallback) {
  const auto it = user.find(key);
  return it == user.end() || it->is_null() ? fallback : *it;
}

double accountReal(const Json& object, const char* key) {
  // A missing part of the earnings reply arrives as null, and looking up a key in it is avoided
  // here.
  if (!object.is_object()) return 0.0;
  const auto it = object.find(key);
  return it == object.end() ? 0.0 : json::number(*it).value_or(0.0);
}

qint64 accountWhole(const Json& object, const char* key) {
  if (!object.is_object()) return 0;
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  // The integer reading comes first because a double holds whole numbers exactly only up to 2^53.
  // Otherwise the fraction is cut off: 12.7 becomes 12.
  if (const std::optional<qint64> whole = json::integer(*it)) return *whole;
  return static_cast<qint64>(json::number(*it).value_or(0.0));
}

}  // namespace

std::optional<QString> lookupName(const std::optional<QString>& username,
                                  const std::optional<QString>& movexaUsername,
                                  const std::optional<QString>& email,
                                  const std::optional<QString>& name) {
  for (const std::optional<QString>* candidate : {&username, &movexaUsername, &email, &name}) {
    if (!candidate->has_value()) continue;
    if ((*candidate)->isEmpty()) return std::nullopt;
    return **candidate;
  }
  return std::nullopt;
}

Json accountMapOf(const Json& user, const QString& lookupName) {
  Json map = Json::object();
  const Json id = accountRecordText(user, "id");
  const Json username = accountRecordText(user, "username");
  const Json email = accountRecordText(user, "email");
  map["id"] = id.is_null() ? Json("") : id;
  // Prefers the username, then the e-mail, then the id: a record with only id "7" gets `userId`
  // "7". `id` must therefore be set first.
  map["userId"] = !username.is_null() ? username : !email.is_null() ? email : map["id"];
  // The name used for the request stands in for a missing username, so the key is set either way.
  map["username"] = username.is_null() ? Json(lookupName.toStdString()) : username;
  const Json first = accountRecordText(user, "first_name");
  // Falls back to the record's own username, not to the lookup name, and then to "Driver".
  map["firstName"] = !first.is_null() ? first : !username.is_null() ? username : Json("Driver");
  map["lastName"] = accountRecordTextOr(user, "last_name", "");
  map["email"] = email.is_null() ? Json("") : email;
  map["phone"] = accountRecordTextOr(user, "phone", "");
  // Copied unchanged, null included. When the record lacks the key, the map lacks it too.
  if (user.contains("date_of_birth")) map["dateOfBirth"] = user["date_of_birth"];
  if (user.contains("profile_image")) {
    // Stored under both spellings; the profile summary reads `profileImage`.
    map["profile_image"] = user["profile_image"];
    map["profileImage"] = user["profile_image"];
  }
  QStringList street;
  for (const char* part : {"street", "street_number"}) {
    const QString text =
        QString::fromStdString(accountRecordTextOr(user, part, "").get<std::string>());
    // Skipping empty parts avoids a stray blank: "Main" and "12" give "Main 12", while "12" alone
    // gives "12".
    if (!text.isEmpty()) street << text;
  }
  // The joined line is what the tab shows; the number also stands alone for the profile edit.
  map["address"] = Json{{"street", street.join(u' ').toStdString()},
                        {"streetNumber", accountRecordTextOr(user, "street_number", "")},
                        {"city", accountRecordTextOr(user, "city", "")},
                        {"zipCode", accountRecordTextOr(user, "zip_code", "")},
                        {"country", accountRecordTextOr(user, "country", "")}};
  const Json vehicle = accountRecordValueOr(user, "vehicle", Json::object());
  // A vehicle of any other type becomes an empty object, so readers can look up keys in it.
  map["vehicle"] = vehicle.is_object() ? vehicle : Json::object();
  map["bankDetails"] = Json{{"iban", accountRecordTextOr(user, "iban", "")},
                            {"swiftBic", accountRecordTextOr(user, "swift_bic", "")},
                            {"accountHolder", accountRecordTextOr(user, "account_holder_name", "")},
                            {"routingNumber", accountRecordTextOr(user, "routing_number", "")},
                            {"accountNumber", accountRecordTextOr(user, "account_number", "")},
                            {"accountType", accountRecordTextOr(user, "account_type", "")},
                            {"bankType", accountRecordTextOr(user, "bank_type", "")}};
  // `verification_status` wins over `approval_status`, and "Pending" is used when neither has
  // text. The score is set to 0 whatever the record holds.
  Json status = accountRecordText(user, "verification_status");
  if (status.is_null()) status = accountRecordText(user, "approval_status");
  map["verification"] = Json{{"status", status.is_null() ? Json("Pending") : status}, {"score", 0}};
  map["stats"] = accountRecordValueOr(
      user, "stats", Json{{"totalDeliveries", 0}, {"rating", 0.0}, {"totalEarnings", 0.0}});
  // These come from the profile record and hold until mergeEarnings replaces the payout, earnings,
  // deliveries and distance figures.
  map["pendingPayout"] = accountRecordValueOr(user, "pending_payout", 0.0);
  map["totalEarnings"] = accountRecordValueOr(user, "total_earnings", 0.0);
  map["totalDeliveries"] = accountRecordValueOr(user, "total_deliveries", 0);
  map["totalAccepted"] = accountRecordValueOr(user, "total_accepted", 0);
  map["totalDistance"] = accountRecordValueOr(user, "total_distance", 0.0);
  if (user.contains("created_at")) map["created_at"] = user["created_at"];
  // The identity and licence photos: the profile edit opens with them and saves them back, so a
  // save never drops photos stored before.
  for (const char* key : {"front_id_image_url", "back_id_image_url", "license_front_image_url",
                          "license_back_image_url"}) {
    if (const auto it = user.find(key); it != user.end() && !it->is_null()) map[key] = *it;
  }
  return map;
}

Json fallbackAccountMap(const std::optional<QString>& name, const std::optional<QString>& email) {
  const QString shown = name.value_or(QStringLiteral("Driver"));
  // The first name ends at the first blank and the last name starts after the last one: "A B C"
  // gives "A" and "C", with the whole text kept as username. Without a blank, the last name is
  // empty.
  const qsizetype firstBlank = shown.indexOf(u' ');
  const qsizetype lastBlank = shown.lastIndexOf(u' ');
  Json map = Json::object();
  map["id"] = "temp-user";
  map["userId"] = "temp-user";
  map["username"] = shown.toStdString();
  map["firstName"] = (firstBlank < 0 ? shown : shown.left(firstBlank)).toStdString();
  map["lastName"] = (lastBlank < 0 ? QString() : shown.mid(lastBlank + 1)).toStdString();
  map["email"] = email.value_or(QString()).toStdString();
  map["phone"] = "";
  // Left empty, so rowValue finds no street, city, zip code or country and the address rows show
  // their placeholder.
  map["address"] = Json::object();
  map["vehicle"] = Json::object();
  map["verification"] = Json{{"status", "Pending"}, {"score", 0}};
  map["stats"] = Json{{"totalDeliveries", 0}, {"rating", 0.0}, {"totalEarnings", 0.0}};
  map["profileImage"] = nullptr;
  return map;
}

void mergeEarnings(Json& account, const Json& reply) {
  // Money is read from `balance`, deliveries and distance from `summary`. A reply that is not an
  // object gives null for both, which sets all four figures to 0, so callers check for success
  // first.
  const Json balance = reply.is_object() ? reply.value("balance", Json()) : Json();
  const Json summary = reply.is_object() ? reply.value("summary", Json()) : Json();
  account["pendingPayout"] = accountReal(balance, "available");
  account["totalEarnings"] = accountReal(balance, "total_earned");
  account["totalDeliveries"] = accountWhole(summary, "total_deliveries");
  account["totalDistance"] = accountReal(summary, "total_distance_km");
}

QString displayName(const Json& account) {
  if (const std::optional<QString> full = rowValue(account, "fullName")) return *full;
  const QString first = rowValue(account, "firstName").value_or(QStringLiteral("Driver"));
  const QString last = rowValue(account, "lastName").value_or(QString());
  // Trimming removes the blank that is left over when either name is empty.
  return (first + u' ' + last).trimmed();
}

std::optional<QString> rowValue(const Json& record, const char* key) {
  if (!record.is_object()) return std::nullopt;
  const auto it = record.find(key);
  // An empty string still counts as a value, so a caller's value_or default applies only to
  // absent, null or textless entries. _loadUserData also uses this on the raw backend record.
  if (it == record.end() || it->is_null()) return std::nullopt;
  return json::text(*it);
}

}  // namespace tellumo::app::account
