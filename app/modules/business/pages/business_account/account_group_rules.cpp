/*
 * Turns loosely shaped JSON about a group and its members into normalised records and short
 * display texts. Roles go through normalizeGroupRole before they are compared or worded, so the
 * mapping of role words sits in one place. Text is read so that a missing value becomes an empty
 * string, which the later steps treat as absent. The functions share no state and return new
 * values, leaving their arguments unchanged.
 */
#include "modules/business/pages/business_account/account_group_rules.h"

#include "shared/utils/json_read.h"

namespace tellumo::app::group_rules {

namespace {

// A null pointer and a value without a text form both end up as an empty string, so results of
// json::first can be passed in unchecked.
QString valueText(const Json* value) {
  if (!value) return {};
  return json::text(*value).value_or(QString());
}

// The object and key tests run before at(), so a record of another type or without the key gives
// an empty string.
QString memberText(const Json& record, const char* key) {
  return record.is_object() && record.contains(key) ? valueText(&record.at(key)) : QString();
}

}  // namespace

QString normalizeGroupRole(const Json& role) {
  // Trimming and lower-casing come first: " Owner " becomes "owner" and then "admin".
  const QString word = json::text(role).value_or(QString()).trimmed().toLower();
  if (word == QLatin1String("owner") || word == QLatin1String("admin")) {
    return QStringLiteral("admin");
  }
  if (word == QLatin1String("operator")) return QStringLiteral("operator");
  return QStringLiteral("member");
}

bool isGroupAdminRole(const Json& role) { return normalizeGroupRole(role) == QLatin1String("admin"); }

QString groupRoleHeadline(const Json& role) {
  const QString word = normalizeGroupRole(role);
  if (word == QLatin1String("admin")) return QStringLiteral("Group Admin");
  if (word == QLatin1String("operator")) return QStringLiteral("Group Operator");
  return QStringLiteral("Group Member");
}

QString groupRoleBadge(const Json& role) { return normalizeGroupRole(role).toUpper(); }

Json normalizeGroupPayload(const Json& group) {
  Json copy = group.is_object() ? group : Json::object();
  copy["role"] = normalizeGroupRole(group.value("role", Json())).toStdString();
  return copy;
}

// Blank input stays empty instead of becoming a lone "@"; "ada" gives "@ada", and "@ada" is kept
// as it is.
QString formatUsernameHandle(const Json& value) {
  const QString handle = json::text(value).value_or(QString()).trimmed();
  if (handle.isEmpty() || handle.startsWith(QLatin1Char('@'))) return handle;
  return QLatin1Char('@') + handle;
}

Json normalizeGroupMember(const Json& member) {
  Json copy = member.is_object() ? member : Json::object();
  copy["role"] = normalizeGroupRole(member.value("role", Json())).toStdString();
  // Blank name parts are dropped before joining, so firstname " Ada " with an empty lastname gives
  // "Ada" with no trailing space.
  QStringList parts;
  for (const char* key : {"firstname", "lastname"}) {
    const QString part = memberText(member, key).trimmed();
    if (!part.isEmpty()) parts << part;
  }
  const QString fullName = parts.join(QLatin1Char(' ')).trimmed();
  const Json* handleSource = json::first(member, {"username", "userId"});
  const QString handle = valueText(handleSource).trimmed();
  // The display name is the joined first and last name, else a `name` that is not blank, copied as
  // it came, else the handle. It may still be empty when the member has none of these.
  if (!fullName.isEmpty()) {
    copy["name"] = fullName.toStdString();
  } else if (const Json* name = json::first(member, {"name"});
             name && !valueText(name).trimmed().isEmpty()) {
    copy["name"] = *name;
  } else {
    copy["name"] = handle.toStdString();
  }
  const std::string picture =
      valueText(json::first(member, {"profilePic", "profileImage"})).toStdString();
  copy["profilePic"] = picture;
  copy["profileImage"] = picture;
  // `username` may now hold the text of `userId`, while `userId` itself stays untouched for the
  // comparisons in memberIdText and eligibleSuccessors.
  copy["username"] = handle.toStdString();
  return copy;
}

QString membersSummary(const Json& members) {
  if (!members.is_array() || members.empty()) return {};
  QStringList labels;
  for (std::size_t i = 0; i < members.size() && i < 3; ++i) {
    const Json& member = members.at(i);
    QString label = formatUsernameHandle(
        json::first(member, {"username", "userId"}) ? *json::first(member, {"username", "userId"})
                                                    : Json());
    if (label.isEmpty()) label = valueText(json::first(member, {"name", "userId"})).trimmed();
    if (!label.isEmpty()) labels << label;
  }
  if (labels.isEmpty()) return {};
  QString line = labels.join(QStringLiteral(", "));
  // The remainder counts members, not labels: five members give "@a, @b, @c and 2 more", and still
  // "and 2 more" if one of the first three had no label. The size test also keeps the unsigned
  // subtraction from wrapping.
  if (members.size() > 3) {
    line += QStringLiteral(" and ") + QString::number(members.size() - 3) + QStringLiteral(" more");
  }
  return line;
}

QString memberCountWord(qint64 count, const QString& one, const QString& many) {
  return count == 1 ? one : many;
}

QString groupInitial(const QString& label) {
  const QString trimmed = label.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("G") : trimmed.left(1).toUpper();
}

bool groupAvatarShowsInitial(const QString& reference) {
  const QString trimmed = reference.trimmed();
  return trimmed.isEmpty() || trimmed.startsWith(QLatin1String("<svg"));
}

QString memberIdText(const Json& member) {
  return valueText(json::first(member, {"userId", "username"}));
}

QString memberDetailLine(const Json& member) {
  // Without a `username` the handle is built from memberIdText, so userId "ada" also shows as
  // "@ada".
  const Json* handleSource = json::first(member, {"username"});
  const QString handle = formatUsernameHandle(handleSource ? *handleSource
                                                           : Json(memberIdText(member).toStdString()));
  const QString email = memberText(member, "email").trimmed();
  if (handle.isEmpty() && !(member.is_object() && member.contains("email") &&
                            !member.at("email").is_null())) {
    return {};
  }
  QStringList parts;
  if (!handle.isEmpty()) parts << handle;
  parts << groupRoleHeadline(member.value("role", Json()));
  if (!email.isEmpty()) parts << email;
  return parts.join(QStringLiteral(" • "));
}

Json eligibleSuccessors(const Json& members, const QString& ownUsername) {
  Json eligible = Json::array();
  if (!members.is_array()) return eligible;
  for (const Json& member : members) {
    // The match is exact text on `userId`. A member without one reads as empty and stays eligible
    // as long as ownUsername is not empty.
    if (memberText(member, "userId") != ownUsername) eligible.push_back(member);
  }
  return eligible;
}

}  // namespace tellumo::app::group_rules
