/*
 * Turns raw message records into a sorted list of conversations, using functions that keep no
 * changing state between calls. A fresh reply goes through normaliseAndGroup, which filters each
 * record, reshapes it and hands it to the grouper in one pass; groupConversationIndex runs the
 * same grouper over messages already reshaped. The result names messages by position, so it is
 * valid only together with the array it was made from. conversationMessages and
 * conversationWithMessages turn those positions back into copies. The remaining functions word the
 * age of a message and work out how a list section slides, scales and fades in.
 */
#include "modules/business/pages/messenger_page/messenger_rules.h"

#include <QSizeF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

#include "modules/movexa/pages/movexa_messages_page/chat_message_record.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::messenger {

namespace {

namespace record = chat_message_record;

bool messengerContainsMovexa(const QString& name) {
  return name.contains(QLatin1String("movexa"), Qt::CaseInsensitive);
}

// Empty and unreadable texts both give none. Qt reads a text without a zone as local time.
std::optional<QDateTime> messengerIso(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) return std::nullopt;
  return at;
}

QString messengerTextMember(const Json& map, const char* key) {
  return json::textOr(json::first(map, {key}));
}

}  // namespace

// The wide test, used to decide which side of a message is the seller. An empty name is refused
// first, so a message lacking a sender is never taken for the seller's own.
bool SellerNames::matches(const QString& name) const {
  if (name.isEmpty()) return false;
  return std::any_of(forms.begin(), forms.end(), [&name](const QString& form) {
    return name.compare(form, Qt::CaseInsensitive) == 0;
  });
}

// The narrow test, used for a conversation's own unread count. Whether case matters was settled in
// sellerNames: it does not for a username, it does for a display name.
bool SellerNames::matchesExactly(const QString& name) const {
  if (name.isEmpty()) return false;
  return std::any_of(exactForms.begin(), exactForms.end(),
                     [&](const QString& form) { return name.compare(form, exactCase) == 0; });
}

// For "Green Shop" the forms are "Green Shop", "Green Shop1", "green shop", "green shop1",
// "Green", "Green1", "green" and "green1". A name of one word yields repeated forms, which do not
// change the result of a match.
QStringList currentUserVariations(const QString& currentUser) {
  const int blank = currentUser.indexOf(u' ');
  const QString first = blank < 0 ? currentUser : currentUser.left(blank);
  const QString one = QStringLiteral("1");
  return {currentUser, currentUser + one, currentUser.toLower(), currentUser.toLower() + one,
          first,       first + one,       first.toLower(),       first.toLower() + one};
}

// A username that is not blank wins, and the display name is then ignored. With neither, both
// lists stay empty, nobody matches, and grouping yields no conversation.
SellerNames sellerNames(const std::optional<QString>& username,
                        const std::optional<QString>& displayName) {
  SellerNames names;
  if (username && !username->trimmed().isEmpty()) {
    const QString name = username->trimmed();
    names.forms = {name};
    names.exactForms = {name};
    names.exactCase = Qt::CaseInsensitive;
    return names;
  }
  if (displayName && !displayName->trimmed().isEmpty()) {
    names.forms = currentUserVariations(*displayName);
    // A display name starting with a blank has an empty first word; that form is taken out.
    names.forms.removeAll(QString());
    names.exactForms = {*displayName, *displayName + QStringLiteral("1")};
    names.exactCase = Qt::CaseSensitive;
  }
  return names;
}

namespace {

// Whether the name under `key` contains "movexa" in any case; plain ASCII texts are searched
// where they lie, anything else as a QString.
bool messengerNameHasMovexa(const Json& rec, const char* key) {
  const Json* value = json::first(rec, {key});
  if (value && value->is_string()) {
    const std::string& name = value->get_ref<const std::string&>();
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass as ASCII.
    if (std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; })) {
      // Only the searched text is lowered during the comparison, so this word must stay in lower
      // case.
      constexpr std::string_view needle = "movexa";
      return std::search(name.begin(), name.end(), needle.begin(), needle.end(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
             }) != name.end();
    }
  }
  return messengerContainsMovexa(json::textOr(value));
}

}  // namespace

// One side is enough: a record counts when either its sender or its receiver contains the word.
bool isDeliveryServiceTraffic(const Json& rec) {
  return messengerNameHasMovexa(rec, record::key::sender) ||
         messengerNameHasMovexa(rec, record::key::receiver);
}

namespace {

// The members the message map takes from a record, in the map's order of first use.
enum MessageSource { kId, kSender, kReceiver, kMessage, kSentAt, kIsRead, kMessageType, kType,
                     kSenderType, kReceiverType, kOrderId, kFileUrl, kFileName, kFileType,
                     kFileSize, kFileMimetype, kSourceCount };

int messageSourceOf(std::string_view key) {
  // Must follow the order of MessageSource, because the index found here is used as the enum
  // value. A new member goes into both lists at the same place.
  static constexpr std::string_view names[kSourceCount] = {
      "id",          "sender",        "receiver", "message",  "sentAt",    "isRead",
      "message_type", "type",         "sender_type", "receiver_type", "order_id", "fileUrl",
      "file_name",   "file_type",     "file_size", "file_mimetype"};
  for (int i = 0; i < kSourceCount; ++i) {
    if (names[i] == key) return i;
  }
  // Members not listed are left behind when the record is turned into a map.
  return -1;
}

// The map's members in their order, all null. Each map starts as a copy of it: its members
// and its lookup index are allocated once at their size, not grown key by key, and no key is
// hashed again (ten thousand messages make ten thousand maps per reply).
const Json& messageMapShape() {
  // Built once, on the first call. toMessageMap fills the copies by position, so the order of
  // these keys and the order of its next() calls must change together.
  static const Json shape = [] {
    Json map = Json::object();
    for (const char* key :
         {"id", "sender", "receiver", "message", "message_text", "sentAt", "isRead",
          "message_type", "type", "sender_type", "receiver_type", "order_id", "fileUrl",
          "file_url", "file_name", "file_type", "file_size", "file_mimetype"}) {
      map[key] = nullptr;
    }
    return map;
  }();
  return shape;
}

}  // namespace

// Takes the record by value so that its members can be moved out. A record that is not an object
// gives a map of nulls and defaults.
Json toMessageMap(Json rec) {
  // One pass over the record's members instead of a lookup per key (an object holds each key
  // once); values are moved, not copied.
  Json taken[kSourceCount];
  if (rec.is_object()) {
    for (auto& [key, value] : rec.get_ref<Json::object_t&>()) {
      const int source = messageSourceOf(key);
      if (source >= 0) taken[source] = std::move(value);
    }
  }
  // A member that is absent and one that is null look the same here, as both leave a null in
  // taken; either gets the fallback.
  const auto orDefault = [&taken](MessageSource source, const char* fallback) -> Json {
    Json& value = taken[source];
    return value.is_null() ? Json(fallback) : std::move(value);
  };
  Json map = messageMapShape();
  // Filled in the shape's order.
  auto member = map.get_ref<Json::object_t&>().begin();
  // Writes the current member, then steps to the next without a check for the end. The 18 calls
  // below match the 18 keys of the shape; one more would write past the last member.
  const auto next = [&member](Json value) { (member++)->second = std::move(value); };
  next(std::move(taken[kId]));
  next(std::move(taken[kSender]));
  next(std::move(taken[kReceiver]));
  // The same text fills "message" and "message_text". The copy has to come first, since after the
  // move there is nothing left to copy.
  next(taken[kMessage]);
  next(std::move(taken[kMessage]));
  next(std::move(taken[kSentAt]));
  // A message that does not say whether it was read counts as unread.
  next(taken[kIsRead].is_null() ? Json(false) : std::move(taken[kIsRead]));
  next(orDefault(kMessageType, "text"));
  next(orDefault(kType, "user"));
  next(orDefault(kSenderType, "user"));
  next(orDefault(kReceiverType, "user"));
  next(std::move(taken[kOrderId]));
  // Again a copy before the move, for "fileUrl" and "file_url".
  next(taken[kFileUrl]);
  next(std::move(taken[kFileUrl]));
  next(std::move(taken[kFileName]));
  next(std::move(taken[kFileType]));
  next(std::move(taken[kFileSize]));
  next(std::move(taken[kFileMimetype]));
  return map;
}

// Applies the same filter and reshaping as normaliseAndGroup, without grouping. Anything but an
// array gives an empty list.
Json normaliseMessages(Json records) {
  Json out = Json::array();
  if (!records.is_array()) return out;
  out.get_ref<Json::array_t&>().reserve(records.size());
  for (Json& rec : records) {
    if (!rec.is_object() || isDeliveryServiceTraffic(rec)) continue;
    out.push_back(toMessageMap(std::move(rec)));
  }
  return out;
}

// Follows the same rule as the grouper's total: unread and addressed to one of the seller's wide
// name forms, whether or not the message belongs to a conversation.
int unreadTotal(const Json& messages, const SellerNames& names) {
  if (!messages.is_array()) return 0;
  int count = 0;
  for (const Json& message : messages) {
    if (!record::isRead(message) && names.matches(record::receiver(message))) ++count;
  }
  return count;
}

// With partner "Buyer" and order id "A7" the key is "order_A7_buyer"; without an order it is
// "personal_buyer". Lower case brings different spellings of a name into one conversation, while
// each order keeps its own. The key serves as the record's id and is what the pins store.
QString conversationKey(const Json& message, const QString& partner) {
  const QString lower = partner.toLower();
  const Json* order = json::first(message, {record::key::orderId});
  // The number 0 and an absent id mark a personal message; any other value names an order.
  const bool personal = !order || (order->is_number() && order->get<double>() == 0);
  if (personal) return QStringLiteral("personal_") + lower;
  return QStringLiteral("order_") + json::textOr(order) + u'_' + lower;
}

namespace {

std::optional<QString> messengerPartner(const QString& sender, const QString& receiver,
                                        const SellerNames& names) {
  if (messengerContainsMovexa(sender) || messengerContainsMovexa(receiver)) return std::nullopt;
  QString partner;
  // The sender is tried first, so a message in which both sides match the seller has the receiver
  // as its partner.
  if (names.matches(sender)) {
    partner = receiver;
  } else if (names.matches(receiver)) {
    partner = sender;
  } else {
    return std::nullopt;
  }
  // Drops messages coming from a "system" partner. One that the seller sent to such a partner
  // stays, unless the sender's own name contains the word as well.
  if (partner.contains(QLatin1String("system"), Qt::CaseInsensitive) &&
      sender.contains(QLatin1String("system"), Qt::CaseInsensitive)) {
    return std::nullopt;
  }
  return partner;
}

}  // namespace

std::optional<QString> partnerOf(const Json& message, const SellerNames& names) {
  return messengerPartner(record::sender(message), record::receiver(message), names);
}

// Pinned first, then newest first. This is the rule finish() sorts by, applied here to finished
// records.
bool conversationBefore(const Json& a, const Json& b, const QStringList& pinned) {
  const bool pinnedA = pinned.contains(messengerTextMember(a, "id"));
  const bool pinnedB = pinned.contains(messengerTextMember(b, "id"));
  if (pinnedA != pinnedB) return pinnedA;
  const QString timeA = messengerTextMember(a, "lastMessageTime");
  const QString timeB = messengerTextMember(b, "lastMessageTime");
  // If only one side has a time, that side goes first; if both lack one, neither does.
  if (timeA.isEmpty() || timeB.isEmpty()) return !timeA.isEmpty() && timeB.isEmpty();
  const auto atA = messengerIso(timeA);
  const auto atB = messengerIso(timeB);
  // An unreadable time on either side ranks neither record first.
  if (!atA || !atB) return false;
  return *atA > *atB;
}

namespace {

// Two digits at `at`, or -1.
int messengerDigits2(std::string_view text, std::size_t at) {
  // Reads two characters without a length check; the callers make sure both are there.
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 messengerDaysFromCivil(int y, int m, int d) {
  // Years are counted from March, which puts the leap day at the very end. For 1970-01-01 y
  // becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0, as it
  // should be.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so the shift by 399 makes negative years round down to their
  // era.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // The days before a month counted from March: April is month 1, and (153 + 2) / 5 gives the 31
  // days of March.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return qint64(era) * 146097 + doe - 719468;
}

// The common form "yyyy-MM-ddTHH:mm:ss[.zzz](Z|+HH:mm|-HH:mm)" read without QDateTime; none
// for any other text, which QDateTime then reads.
std::optional<qint64> messengerFastIsoMsecs(std::string_view t) {
  // Date and time fill 19 characters and the zone needs at least one more, so t[19] can be read
  // below.
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':') {
    return std::nullopt;
  }
  const int c = messengerDigits2(t, 0);
  const int yy = messengerDigits2(t, 2);
  const int month = messengerDigits2(t, 5);
  const int day = messengerDigits2(t, 8);
  const int hour = messengerDigits2(t, 11);
  const int minute = messengerDigits2(t, 14);
  const int second = messengerDigits2(t, 17);
  // The tests also catch the -1 of a pair that is not digits. Years before 1000 and a second of 60
  // are left to QDateTime.
  if (c < 10 || yy < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  const int year = c * 100 + yy;
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Accepts 2024-02-29 and refuses 1900-02-29, since 1900 is divisible by 100 but not by 400.
  if (day > kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  std::size_t at = 19;
  int millis = 0;
  if (t[at] == '.') {
    // The point, three digits and at least one zone character make five. A fourth digit would
    // stand where the zone is expected and end in the last branch, which gives none.
    if (t.size() < at + 5) return std::nullopt;
    for (std::size_t i = at + 1; i < at + 4; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      millis = millis * 10 + (t[i] - '0');
    }
    at += 4;
  }
  qint64 offsetSeconds = 0;
  if (t[at] == 'Z') {
    if (t.size() != at + 1) return std::nullopt;
  } else if (t[at] == '+' || t[at] == '-') {
    // Sign, two digits, colon, two digits: the text has to end exactly there.
    if (t.size() != at + 6 || t[at + 3] != ':') return std::nullopt;
    const int oh = messengerDigits2(t, at + 1);
    const int om = messengerDigits2(t, at + 4);
    if (oh < 0 || om < 0 || om > 59 || oh * 60 + om > 14 * 60) return std::nullopt;
    offsetSeconds = (t[at] == '-' ? -1 : 1) * (qint64(oh) * 3600 + om * 60);
  } else {
    return std::nullopt;
  }
  // The offset is subtracted to reach UTC: 2024-03-01T01:00:00+02:00 becomes 23:00 on 29 February.
  const qint64 seconds = messengerDaysFromCivil(year, month, day) * 86400 + hour * 3600 +
                         minute * 60 + second - offsetSeconds;
  return seconds * 1000 + millis;
}

// What grouping keeps of a conversation until the records are made.
struct MessengerGroup {
  QString partner;
  QString key;
  // Taken from the conversation's first message. Null when that message has no such member, and
  // the record then gets a JSON null.
  const Json* orderId = nullptr;
  // The message whose text and time the card shows.
  const Json* latest = nullptr;
  QString latestTime;
  // None when latestTime is empty or cannot be read as a time.
  std::optional<qint64> latestAt;
  int unread = 0;
  // Positions in the message array, in the order the messages were added.
  std::vector<std::size_t> messages;
};

}  // namespace

std::optional<qint64> isoMsecs(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  // 29 is the length of the longest form the fast reader accepts: 19 characters up to the seconds,
  // 4 for the milliseconds and 6 for the offset. Longer texts go straight to QDateTime.
  if (text.size() <= 29) {
    char ascii[29];
    bool plain = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t u = text.at(i).unicode();
      if (u > 0x7f) {
        plain = false;
        break;
      }
      ascii[i] = char(u);
    }
    if (plain) {
      if (auto fast = messengerFastIsoMsecs(std::string_view(ascii, std::size_t(text.size())))) {
        return fast;
      }
    }
  }
  // Also reached when the fast reader declined, so its refusal does not yet mean that the time is
  // unreadable.
  const auto at = messengerIso(text);
  if (!at) return std::nullopt;
  return at->toMSecsSinceEpoch();
}

namespace {

// Groups messages handed in one at a time; the messages must stay where they are until
// finish().
class MessengerGrouper {
 public:
  explicit MessengerGrouper(const SellerNames& names) : _names(names) {}

  void add(const Json& message, std::size_t position) {
    const QString receiver = record::receiver(message);
    const bool unread = !record::isRead(message);
    // Counted before the partner is known, so the total includes unread messages that end up in no
    // conversation.
    if (unread && _names.matches(receiver)) ++_unreadTotal;
    std::optional<QString> partner = messengerPartner(record::sender(message), receiver, _names);
    if (!partner) return;
    QString key = conversationKey(message, *partner);
    const QString sentAt = messengerTextMember(message, "sentAt");
    auto found = _indexByKey.constFind(key);
    std::size_t index = 0;
    if (found == _indexByKey.constEnd()) {
      index = _groups.size();
      _indexByKey.insert(key, index);
      MessengerGroup& group = _groups.emplace_back();
      // The card shows the partner's name as the first message spells it; later spellings only
      // share the key.
      group.partner = std::move(*partner);
      group.key = std::move(key);
      group.orderId =
          message.is_object() && message.contains("order_id") ? &message["order_id"] : nullptr;
      group.latest = &message;
      group.latestTime = sentAt;
      group.latestAt = isoMsecs(sentAt);
    } else {
      index = *found;
      MessengerGroup& group = _groups[index];
      // A message without a time joins the conversation but never replaces the one the card shows.
      if (!sentAt.isEmpty()) {
        // Times are compared as parsed once per message; an unreadable time takes the place.
        const auto at = isoMsecs(sentAt);
        // Only a strictly later time wins, so of two equal ones the message added first stays.
        // Times of 10:00, 12:00 and 11:00 leave the 12:00 message as the latest.
        if (group.latestTime.isEmpty() || !at || !group.latestAt || *at > *group.latestAt) {
          group.latest = &message;
          group.latestTime = sentAt;
          group.latestAt = at;
        }
      }
    }
    MessengerGroup& group = _groups[index];
    group.messages.push_back(position);
    // Uses the narrow name test where the total above uses the wide one, so the cards' counts can
    // add up to less than the total.
    if (unread && _names.matchesExactly(receiver)) ++group.unread;
  }

  // Sorts a list of indexes rather than the groups themselves, then builds the records in that
  // order. The groups' position lists are moved out, so it can be called only once per grouper.
  ConversationGroups finish(const QStringList& pinned) {
    std::vector<MessengerGroup>& groups = _groups;
    std::vector<std::size_t> order(groups.size());
    std::vector<bool> isPinned(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
      order[i] = i;
      // Looked up once per group here instead of in every comparison of the sort.
      isPinned[i] = pinned.contains(groups[i].key);
    }
    // Stable, so conversations with equal times keep the order in which they first appeared.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (isPinned[a] != isPinned[b]) return bool(isPinned[a]);
      const bool hasA = !groups[a].latestTime.isEmpty();
      const bool hasB = !groups[b].latestTime.isEmpty();
      if (!hasA || !hasB) return hasA && !hasB;
      if (!groups[a].latestAt || !groups[b].latestAt) return false;
      return *groups[a].latestAt > *groups[b].latestAt;
    });
    ConversationGroups out;
    out.unreadTotal = _unreadTotal;
    out.records.get_ref<Json::array_t&>().reserve(groups.size());
    out.members.reserve(groups.size());
    for (const std::size_t i : order) {
      MessengerGroup& group = groups[i];
      Json conversation = Json::object();
      conversation["id"] = group.key.toStdString();
      conversation["otherPerson"] = group.partner.toStdString();
      conversation["lastMessage"] =
          record::text(*group.latest, record::Reader::sellerList).toStdString();
      conversation["lastMessageTime"] = group.latestTime.toStdString();
      conversation["unreadCount"] = group.unread;
      // Stays the last member: conversationWithMessages inserts "messages" when it meets this key.
      conversation["order_id"] = group.orderId ? *group.orderId : Json();
      // Records and members grow in step, so one index names the same conversation in both.
      out.records.push_back(std::move(conversation));
      out.members.push_back(std::move(group.messages));
    }
    return out;
  }

 private:
  // Held by reference, so the names must outlive the grouper.
  const SellerNames& _names;
  std::vector<MessengerGroup> _groups;
  QHash<QString, std::size_t> _indexByKey;
  int _unreadTotal = 0;
};

}  // namespace

ConversationGroups groupConversationIndex(const Json& messages, const SellerNames& names,
                                          const QStringList& pinned) {
  MessengerGrouper grouper(names);
  // Anything but an array gives empty groups and a total of 0.
  if (messages.is_array()) {
    for (std::size_t position = 0; position < messages.size(); ++position) {
      grouper.add(messages[position], position);
    }
  }
  return grouper.finish(pinned);
}

NormalisedMessages normaliseAndGroup(Json records, const SellerNames& names,
                                     const QStringList& pinned) {
  NormalisedMessages result;
  if (!records.is_array()) {
    result.groups = groupConversationIndex(result.messages, names, pinned);
    return result;
  }
  Json::array_t& out = result.messages.get_ref<Json::array_t&>();
  // Reserved in full: the grouper keeps pointers into it.
  out.reserve(records.size());
  MessengerGrouper grouper(names);
  for (Json& rec : records) {
    // Positions count the kept messages, not the incoming records: if the second of three is
    // skipped, the others get positions 0 and 1.
    if (!rec.is_object() || isDeliveryServiceTraffic(rec)) continue;
    out.push_back(toMessageMap(std::move(rec)));
    // Grouped while its members are still in the cache: a second pass over ten thousand
    // scattered maps costs more than the grouping itself.
    grouper.add(out.back(), out.size() - 1);
  }
  result.groups = grouper.finish(pinned);
  return result;
}

Json conversationMessages(const ConversationGroups& groups, std::size_t i, const Json& messages) {
  Json list = Json::array();
  // An index past the end gives an empty list; MessengerPage::_conversationMessages relies on this
  // for a conversation that no longer exists.
  if (i >= groups.members.size() || !messages.is_array()) return list;
  Json::array_t& members = list.get_ref<Json::array_t&>();
  members.reserve(groups.members[i].size());
  for (const std::size_t at : groups.members[i]) {
    // A position beyond the array is skipped instead of read, as can happen with a shorter array
    // than the one grouped.
    if (at < messages.size()) members.push_back(messages[at]);
  }
  return list;
}

Json conversationWithMessages(const ConversationGroups& groups, std::size_t i,
                              const Json& messages) {
  if (i >= groups.records.size()) return Json::object();
  // The members in the grouping's order, "messages" before "order_id".
  Json conversation = Json::object();
  for (const auto& [key, value] : groups.records[i].items()) {
    if (key == "order_id") conversation["messages"] = conversationMessages(groups, i, messages);
    conversation[key] = value;
  }
  return conversation;
}

Json groupConversations(const Json& messages, const SellerNames& names, const QStringList& pinned) {
  const ConversationGroups groups = groupConversationIndex(messages, names, pinned);
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(groups.records.size());
  for (std::size_t i = 0; i < groups.records.size(); ++i) {
    out.push_back(conversationWithMessages(groups, i, messages));
  }
  return out;
}

// Whole units, rounded down: 59 seconds give "now", 3599 give "59m", 7200 give "2h" and 90000 give
// "1d". A time in the future has a negative age and also gives "now"; an unreadable one gives an
// empty text.
QString formatTime(const QString& isoText, const QDateTime& now) {
  const auto at = messengerIso(isoText);
  if (!at) return {};
  const qint64 seconds = at->secsTo(now);
  if (seconds < 60) return QStringLiteral("now");
  if (seconds < 3600) return QString::number(seconds / 60) + u'm';
  if (seconds < 86400) return QString::number(seconds / 3600) + u'h';
  return QString::number(seconds / 86400) + u'd';
}

// Compares partners, not conversation keys, so the personal chat and all orders with that partner
// go together. Messages without a partner are kept.
Json withoutConversation(const Json& messages, const QString& partner, const SellerNames& names) {
  Json out = Json::array();
  if (!messages.is_array()) return out;
  for (const Json& message : messages) {
    const std::optional<QString> other = partnerOf(message, names);
    if (other && other->compare(partner, Qt::CaseInsensitive) == 0) continue;
    out.push_back(message);
  }
  return out;
}

// The same steps as formatTime, tested from the largest down: 90 seconds give "1m ago". Under a
// minute, or in the future, the caller's own wording is used.
QString formatBlockedTime(const QString& isoText, const QDateTime& now, const QString& justNow) {
  const auto at = messengerIso(isoText);
  if (!at) return {};
  const qint64 seconds = at->secsTo(now);
  if (seconds >= 86400) return QString::number(seconds / 86400) + QStringLiteral("d ago");
  if (seconds >= 3600) return QString::number(seconds / 3600) + QStringLiteral("h ago");
  if (seconds >= 60) return QString::number(seconds / 60) + QStringLiteral("m ago");
  return justNow;
}

// Each element starts 0.15 later than the one before, up to 0.9, so elements from index 6 on move
// together. For index 2 the start is 0.3 and the span 0.7; at v = 0.65, t is 0.5 and e is 0.875,
// which leaves a shift of 3.75, a scale of 0.99375 and an opacity of 0.875.
Entrance sectionEntrance(int index, double v, bool slideFromBottom) {
  const double start = std::min(index * 0.15, 0.9);
  const double span = std::max(1.0 - start, 0.1);
  const double t = v <= start ? 0.0 : std::clamp((v - start) / span, 0.0, 1.0);
  const double e = 1.0 - std::pow(1.0 - t, 3.0);
  Entrance entrance;
  // The y axis points down, so a positive shift begins 30 below the final place and a negative one
  // 30 above it.
  entrance.shift = (1.0 - e) * 30.0 * (slideFromBottom ? 1.0 : -1.0);
  entrance.scale = 0.95 + 0.05 * e;
  entrance.opacity = e;
  return entrance;
}

QTransform entranceTransform(const Entrance& entrance, const QSizeF& size, bool slideFromBottom) {
  // Scaling holds the middle of the bottom or top edge in place, on the side the section comes
  // from. The shift belongs to the last step, so it is not scaled.
  const QPointF anchor(size.width() / 2, slideFromBottom ? size.height() : 0.0);
  // Row vectors: the first factor acts first.
  return QTransform::fromTranslate(-anchor.x(), -anchor.y()) *
         QTransform::fromScale(entrance.scale, entrance.scale) *
         QTransform::fromTranslate(anchor.x(), anchor.y() + entrance.shift);
}

}  // namespace tellumo::app::messenger
