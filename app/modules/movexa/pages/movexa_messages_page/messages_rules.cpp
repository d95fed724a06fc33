/*
 * Turns the raw JSON of conversations, groups, profiles, search hits and messages into the ids,
 * labels, counts and order that a screen shows. The functions keep no state between calls;
 * OrderedSet is the one type here that holds any. Chat ids tie the parts together: chatIdOf and
 * groupChatIdOf build them, listItems looks them up among the pins, and the title functions and
 * removeChat take them apart by prefix, so a prefix has to change in all of these at once. For a
 * partner, profileRequests says where to ask, chatPartnerProfile brings the answer into one form,
 * and displayName and initials read that form.
 */
#include "modules/movexa/pages/movexa_messages_page/messages_rules.h"

#include <algorithm>

#include "shared/services/api_client.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::driver_messages {

// Going through insert drops duplicates and keeps the first position: "a", "b", "a" becomes "a",
// "b".
OrderedSet::OrderedSet(const QStringList& entries) {
  for (const QString& entry : entries) insert(entry);
}

// The list holds the order and the set answers lookups, so both must change together. Adding an
// entry that is already there returns false and leaves it at its old position.
bool OrderedSet::insert(const QString& entry) {
  if (_index.contains(entry)) return false;
  _index.insert(entry);
  _entries << entry;
  return true;
}

// The set is asked first, so an unknown entry costs no walk through the list. The return value
// tells whether anything changed.
bool OrderedSet::remove(const QString& entry) {
  if (!_index.remove(entry)) return false;
  _entries.removeAll(entry);
  return true;
}

qint64 orderIdOf(const Json& summary) {
  if (!summary.is_object()) return 0;
  const auto it = summary.find("order_id");
  if (it == summary.end()) return 0;
  return json::integer(*it).value_or(0);
}

QString otherUsername(const Json& summary) {
  return json::textOr(json::first(summary, {"other_username"}));
}

// A summary with order 42 gets "order_42" whoever the partner is, so two orders with one partner
// stay two chats. Without an order the partner's name is the key, and all summaries lacking both
// share "direct_unknown".
QString chatIdOf(const Json& summary) {
  if (const qint64 order = orderIdOf(summary); order != 0) {
    return QStringLiteral("order_") + QString::number(order);
  }
  return QStringLiteral("direct_") +
         json::textOr(json::first(summary, {"other_username"}), QStringLiteral("unknown"));
}

QString groupChatIdOf(const Json& group) { return json::textOr(json::first(group, {"groupId"})); }

int unreadCountOf(const Json& summary) {
  const Json* count = json::first(summary, {"message_count"});
  if (!count) return 0;
  const std::optional<double> n = json::number(*count);
  // The fraction is cut off, so 2.9 counts as 2 and 0.5 as 0. Negative and unreadable counts
  // become 0 and cannot lower a total.
  return n && *n > 0 ? int(*n) : 0;
}

// The items point into `groups` and `conversations` instead of copying them. Both must outlive the
// result and stay unchanged while it is used, and neither may be a temporary.
std::vector<ListItem> listItems(const Json& groups, const Json& conversations,
                                const OrderedSet& pinned, const OrderedSet& blocked) {
  std::vector<ListItem> items;
  if (groups.is_array()) {
    for (const Json& group : groups) {
      const QString id = groupChatIdOf(group);
      items.push_back({ListItem::Type::group, &group, pinned.contains(id), id});
    }
  }
  if (conversations.is_array()) {
    for (const Json& summary : conversations) {
      // Blocking hides conversations only. Groups are listed whatever the block list holds.
      if (blocked.contains(otherUsername(summary))) continue;
      const QString id = chatIdOf(summary);
      items.push_back({ListItem::Type::order, &summary, pinned.contains(id), id});
    }
  }
  // The comparison sees nothing but the pin, so the sort must be stable to keep the order within
  // each half. Groups G1 and G2 (pinned) with conversations C1 and C2 (pinned) come out as G2, C2,
  // G1, C1.
  std::stable_sort(items.begin(), items.end(),
                   [](const ListItem& a, const ListItem& b) { return a.isPinned && !b.isPinned; });
  return items;
}

// Leaves out the same partners as listItems, so the total matches the conversations that are
// listed. Unread messages in groups are not part of it.
int unreadTotal(const Json& conversations, const OrderedSet& blocked) {
  int total = 0;
  if (!conversations.is_array()) return 0;
  for (const Json& summary : conversations) {
    if (!blocked.contains(otherUsername(summary))) total += unreadCountOf(summary);
  }
  return total;
}

namespace {

std::optional<QDateTime> parseIso(QString text) {
  text = text.trimmed();
  // A blank between date and time is as good as the "T".
  if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  // A time with an offset is a moment in UTC, and its date is the UTC date.
  if (parsed.timeSpec() == Qt::OffsetFromUTC) parsed = parsed.toUTC();
  // A text without an offset stays in local time. With one the day can change: 23:30 on 5 March at
  // -02:00 becomes 01:30 on 6 March.
  return parsed;
}

}  // namespace

// Each step cuts down to whole units: 59 s is "Now", 3599 s is "59m", 3600 s is "1h" and 90000 s
// is "1d". From seven full days on, the date is shown. A time later than `now` gives a negative
// difference and also reads "Now".
QString formatMessageTime(const QDateTime& time, const QDateTime& now) {
  if (!time.isValid()) return {};
  // The difference is between two moments, so `time` may be in UTC while `now` is local.
  const qint64 seconds = time.msecsTo(now) / 1000;
  if (seconds < 60) return QStringLiteral("Now");
  if (seconds < 3600) return QString::number(seconds / 60) + QLatin1Char('m');
  if (seconds < 86400) return QString::number(seconds / 3600) + QLatin1Char('h');
  if (seconds < 7 * 86400) return QString::number(seconds / 86400) + QLatin1Char('d');
  return QString::number(time.date().day()) + QLatin1Char('.') +
         QString::number(time.date().month());
}

QString formatMessageTime(const Json& value, const QDateTime& now) {
  if (!value.is_string()) return {};
  const std::optional<QDateTime> time = parseIso(QString::fromStdString(value.get<std::string>()));
  return time ? formatMessageTime(*time, now) : QString();
}

// Row 0 takes 400 ms, row 3 takes 640 ms, and from row 5 on it stays at 800 ms. A negative index
// counts as row 0.
int entranceDurationMs(int index) { return 400 + std::min(80 * std::max(index, 0), 400); }

QString profileKey(const QString& username, const QString& userType) {
  return userType + QLatin1Char('_') + username;
}

// The order of the result matters: the first entry is the table to ask first, the second is the
// fall-back. The name is encoded once here, so callers must not encode it themselves.
std::vector<ProfileRequest> profileRequests(const QString& username, const QString& userType) {
  const QString name = ApiClient::segment(username);
  const ProfileRequest usersByName{ProfileTable::users,
                                   QStringLiteral("/api/users/profile/") + name};
  const ProfileRequest driversByName{ProfileTable::drivers,
                                     QStringLiteral("/api/driver/user-data/") + name};
  // A name with "@" is taken as an e-mail address and goes to the by-email paths. `userType` then
  // has no influence, and the users table comes first.
  if (username.contains(QLatin1Char('@'))) {
    return {{ProfileTable::users, QStringLiteral("/api/users/profile-by-email/") + name},
            {ProfileTable::drivers, QStringLiteral("/api/driver/user-data-by-email/") + name}};
  }
  if (userType == QLatin1String("movexa") || userType == QLatin1String("driver")) {
    return {driversByName, usersByName};
  }
  return {usersByName, driversByName};
}

namespace {

// The first present member's text; a present empty text ends the search.
QString firstOf(const Json& data, std::initializer_list<std::string_view> keys) {
  return json::textOr(json::first(data, keys));
}

std::optional<QString> nonEmpty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

QString textOfKey(const Json& data, std::string_view key) {
  return json::textOr(json::first(data, {key}));
}

}  // namespace

// The result depends on which member is present, not just on which has text. In the driver table
// the first member found decides, so an empty `profileImage` gives no picture even if
// `profile_image` has one.
std::optional<QString> profilePicture(const Json& data, ProfileTable table) {
  if (table == ProfileTable::drivers) {
    return nonEmpty(
        firstOf(data, {"profileImage", "profile_image", "profilePicture", "profilePic"}));
  }
  // A logo member that is present settles the matter for the users table; when it is empty, the
  // result is none and the other members are not tried.
  if (json::first(data, {"businessLogo"})) return nonEmpty(textOfKey(data, "businessLogo"));
  const QString pic = textOfKey(data, "profilePic");
  // A data URI stuck behind a path is passed over, since avatarSource accepts one only at the very
  // start of the text. The search then goes on with the next members.
  if (!pic.isEmpty() && !pic.contains(QLatin1String("/data:image/"))) return pic;
  if (json::first(data, {"profilePicture"})) return nonEmpty(textOfKey(data, "profilePicture"));
  const QString image = textOfKey(data, "profile_image");
  if (!image.isEmpty()) return image;
  return nonEmpty(textOfKey(data, "profileImage"));
}

// The text members are set even when the answer lacks them, as empty texts, while a missing
// picture is null. `userType` holds the shown text handed in by the caller, so it must not be
// compared with type keys such as "business".
Json chatPartnerProfile(const Json& data, ProfileTable table, const QString& driverText,
                        const QString& businessText) {
  Json profile = Json::object();
  const std::optional<QString> picture = profilePicture(data, table);
  profile["profilePicture"] = picture ? Json(picture->toStdString()) : Json();
  profile["firstName"] = firstOf(data, {"first_name", "firstName", "firstname"}).toStdString();
  profile["lastName"] = firstOf(data, {"last_name", "lastName", "lastname"}).toStdString();
  profile["username"] = firstOf(data, {"username", "user_id", "userId"}).toStdString();
  profile["businessName"] =
      firstOf(data, {"businessName", "business_name", "business_company"}).toStdString();
  profile["userType"] = (table == ProfileTable::drivers ? driverText : businessText).toStdString();
  profile["isBusiness"] =
      json::flag(json::first(data, {"isBusiness"}), json::FlagTrue | json::FlagNumberOne);
  return profile;
}

QString displayName(const Json* profile, const QString& userType, const QString& fallback) {
  if (!profile || !profile->is_object()) return fallback;
  const QString business = textOfKey(*profile, "businessName");
  // The type comes from the caller, not from the profile. A business without a name falls through
  // to its user name.
  if (userType == QLatin1String("business") && !business.isEmpty()) return business;
  const QString username = textOfKey(*profile, "username");
  if (!username.isEmpty()) return QLatin1Char('@') + username;
  const QString first = textOfKey(*profile, "firstName");
  const QString last = textOfKey(*profile, "lastName");
  // Trimming removes the blank left when one of the two names is missing.
  if (!first.isEmpty() || !last.isEmpty()) return (first + QLatin1Char(' ') + last).trimmed();
  return fallback;
}

// The first name decides whether the profile is used. With a last name alone, the letter comes
// from `customerName`.
QString initials(const Json* profile, const QString& customerName) {
  const QString first = profile ? textOfKey(*profile, "firstName") : QString();
  if (!first.isEmpty()) {
    const QString last = textOfKey(*profile, "lastName");
    // Taking one letter of an empty last name gives nothing, so "ana" without a last name yields
    // "A" and "ana" with "berg" yields "AB".
    return (first.left(1) + last.left(1)).toUpper();
  }
  return customerName.isEmpty() ? QStringLiteral("U") : customerName.left(1).toUpper();
}

// Whatever is not recognised leaves the kind at none. That covers relative paths and other
// schemes, and the prefixes are matched in lower case only.
AvatarSource avatarSource(const QString& url) {
  AvatarSource source;
  if (url.isEmpty()) return source;
  if (url.startsWith(QLatin1String("data:image/"))) {
    const int comma = int(url.indexOf(QLatin1Char(',')));
    if (comma < 0) return source;
    // Decoding stops at the first wrong character. The default mode would skip it and hand on
    // damaged bytes as if they were a picture.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        url.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return source;
    source.kind = AvatarSource::Kind::bytes;
    source.bytes = *decoded;
    return source;
  }
  if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))) {
    source.kind = AvatarSource::Kind::network;
    source.url = url;
  }
  return source;
}

// The chat id itself is the title of last resort, so a pin whose chat is no longer loaded still
// has a text to show.
QString pinnedChatTitle(const QString& chatId, const Json& conversations, const Json& groups) {
  if (chatId.startsWith(QLatin1String("order_"))) {
    bool whole = false;
    // "order_" has six characters, so "order_42" leaves "42". `whole` is false if anything but a
    // number follows or the number does not fit.
    const qint64 order = chatId.mid(6).toLongLong(&whole);
    if (!whole || !conversations.is_array()) return chatId;
    for (const Json& summary : conversations) {
      if (orderIdOf(summary) != order) continue;
      const QString name = textOfKey(summary, "customer_name");
      // The first match ends the search, also when its name is empty.
      return name.isEmpty() ? chatId : name;
    }
    return chatId;
  }
  if (!groups.is_array()) return chatId;
  for (const Json& group : groups) {
    if (groupChatIdOf(group) != chatId) continue;
    const QString name = textOfKey(group, "name");
    return name.isEmpty() ? chatId : name;
  }
  return chatId;
}

QString hiddenChatTitle(const QString& chatId, const QString& orderNumberText) {
  // The number follows directly, so a blank between text and number has to be part of
  // `orderNumberText`.
  if (chatId.startsWith(QLatin1String("order_"))) return orderNumberText + chatId.mid(6);
  return chatId;
}

// Changes both lists in place. Items that listItems made from a changed list point to moved or
// freed entries afterwards, so the list has to be built again.
void removeChat(const QString& chatId, Json& conversations, Json& groups) {
  // Moves the entries to keep into a new array in their old order. A value that is no array stays
  // as it is.
  const auto eraseIf = [](Json& list, const auto& match) {
    if (!list.is_array()) return;
    Json kept = Json::array();
    for (Json& item : list) {
      if (!match(item)) kept.push_back(std::move(item));
    }
    list = std::move(kept);
  };
  if (chatId.startsWith(QLatin1String("order_"))) {
    bool whole = false;
    const qint64 order = chatId.mid(6).toLongLong(&whole);
    // orderIdOf gives 0 for a conversation without an order, so letting "order_0" through would
    // erase all direct conversations.
    if (!whole || order == 0) return;
    eraseIf(conversations, [order](const Json& s) { return orderIdOf(s) == order; });
  } else if (chatId.startsWith(QLatin1String("direct_"))) {
    // Comparing whole ids spares the order chats with the same partner, as their ids begin with
    // "order_".
    eraseIf(conversations, [&chatId](const Json& s) { return chatIdOf(s) == chatId; });
  } else {
    eraseIf(groups, [&chatId](const Json& g) { return groupChatIdOf(g) == chatId; });
  }
}

UserHit userHit(const Json& hit, const QString& sellerText, const QString& driverText,
                const QString& buyerText) {
  UserHit out;
  out.id = json::textOr(json::first(hit, {"user_id", "username", "id"}));
  // Without a user name the id takes its place, so a hit with only `user_id` "u17" is shown as
  // "@u17".
  const QString handle = json::textOr(json::first(hit, {"username"}), out.id);
  out.userType = json::textOr(json::first(hit, {"user_type"}), QStringLiteral("user"));
  out.picture = json::textOr(json::first(
      hit, {"profile_picture", "profilePicture", "profile_image", "profileImage", "businessLogo"}));
  const QString at = handle.isEmpty() ? QString() : QStringLiteral("@") + handle;
  if (out.userType == QLatin1String("business")) {
    out.kind = UserHit::Kind::seller;
    const QString business = json::textOr(json::first(hit, {"business_name", "businessName"}));
    // A business without a name shows its handle, and one without a handle as well shows just the
    // kind.
    out.title = !business.isEmpty() ? business : !at.isEmpty() ? at : sellerText;
    out.subtitle = sellerText;
  } else if (out.userType == QLatin1String("movexa")) {
    out.kind = UserHit::Kind::driver;
    out.title = at.isEmpty() ? driverText : at;
    out.subtitle = driverText;
  } else {
    // The kind is not set here because UserHit starts out as a buyer, which covers all other
    // types.
    out.title = at.isEmpty() ? buyerText : at;
    out.subtitle = buyerText;
  }
  return out;
}

// The newest bubble takes 300 ms, index 2 takes 400 ms, and from index 4 on it is 500 ms.
int bubbleEntranceMs(int index) { return std::min(300 + 50 * std::max(0, index), 500); }

bool isOwnGroupMessage(const Json& message, const QString& currentUserId,
                       const std::optional<QString>& myUsername) {
  const QString sender = json::textOr(json::first(message, {"sender_id"}));
  // A message without a sender is nobody's, also before the user is known.
  if (sender.isEmpty()) return false;
  if (sender == currentUserId) return true;
  // A missing user name is compared as an empty text. That cannot match, because an empty sender
  // has already been turned away above.
  return sender.compare(myUsername.value_or(QString()), Qt::CaseInsensitive) == 0;
}

QString groupMemberName(const Json* profile, const Json& message) {
  const QString first = profile ? json::textOr(json::first(*profile, {"firstName"})) : QString();
  const QString last = profile ? json::textOr(json::first(*profile, {"lastName"})) : QString();
  // A last name alone is not used; the name then comes from the message.
  if (!first.isEmpty() && !last.isEmpty()) return first + QLatin1Char(' ') + last;
  if (!first.isEmpty()) return first;
  const QString given = json::textOr(json::first(message, {"sender_name"}));
  return given.isEmpty() ? QStringLiteral("Member") : given;
}

QString groupSenderType(const Json& message) {
  return json::textOr(json::first(message, {"sender_type"}), QStringLiteral("customer"));
}

}  // namespace tellumo::app::driver_messages
