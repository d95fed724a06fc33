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

bool SellerNames::matches(const QString& name) const {
  if (name.isEmpty()) return false;
  return std::any_of(forms.begin(), forms.end(), [&name](const QString& form) {
    return name.compare(form, Qt::CaseInsensitive) == 0;
  });
}

bool SellerNames::matchesExactly(const QString& name) const {
  if (name.isEmpty()) return false;
  return std::any_of(exactForms.begin(), exactForms.end(),
                     [&](const QString& form) { return name.compare(form, exactCase) == 0; });
}

QStringList currentUserVariations(const QString& currentUser) {
  const int blank = currentUser.indexOf(u' ');
  const QString first = blank < 0 ? currentUser : currentUser.left(blank);
  const QString one = QStringLiteral("1");
  return {currentUser, currentUser + one, currentUser.toLower(), currentUser.toLower() + one,
          first,       first + one,       first.toLower(),       first.toLower() + one};
}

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
    names.forms.removeAll(QString());
    names.exactForms = {*displayName, *displayName + QStringLiteral("1")};
    names.exactCase = Qt::CaseSensitive;
  }
  return names;
}

bool isDeliveryServiceTraffic(const Json& rec) {
  return messengerContainsMovexa(record::sender(rec)) ||
         messengerContainsMovexa(record::receiver(rec));
}

Json toMessageMap(const Json& rec) {
  const auto take = [&rec](const char* key) -> Json {
    if (!rec.is_object()) return nullptr;
    const auto it = rec.find(key);
    return it == rec.end() ? Json(nullptr) : *it;
  };
  const auto takeOr = [&take](const char* key, Json fallback) -> Json {
    Json value = take(key);
    return value.is_null() ? fallback : value;
  };
  Json map = Json::object();
  map["id"] = take("id");
  map["sender"] = take("sender");
  map["receiver"] = take("receiver");
  map["message"] = take("message");
  map["message_text"] = take("message");
  map["sentAt"] = take("sentAt");
  map["isRead"] = takeOr("isRead", false);
  map["message_type"] = takeOr("message_type", "text");
  map["type"] = takeOr("type", "user");
  map["sender_type"] = takeOr("sender_type", "user");
  map["receiver_type"] = takeOr("receiver_type", "user");
  map["order_id"] = take("order_id");
  map["fileUrl"] = take("fileUrl");
  map["file_url"] = take("fileUrl");
  map["file_name"] = take("file_name");
  map["file_type"] = take("file_type");
  map["file_size"] = take("file_size");
  map["file_mimetype"] = take("file_mimetype");
  return map;
}

Json normaliseMessages(const Json& records) {
  Json out = Json::array();
  if (!records.is_array()) return out;
  for (const Json& rec : records) {
    if (!rec.is_object() || isDeliveryServiceTraffic(rec)) continue;
    out.push_back(toMessageMap(rec));
  }
  return out;
}

int unreadTotal(const Json& messages, const SellerNames& names) {
  if (!messages.is_array()) return 0;
  int count = 0;
  for (const Json& message : messages) {
    if (!record::isRead(message) && names.matches(record::receiver(message))) ++count;
  }
  return count;
}

QString conversationKey(const Json& message, const QString& partner) {
  const QString lower = partner.toLower();
  const Json* order = json::first(message, {record::key::orderId});
  // The number 0 and an absent id mark a personal message; any other value names an order.
  const bool personal = !order || (order->is_number() && order->get<double>() == 0);
  if (personal) return QStringLiteral("personal_") + lower;
  return QStringLiteral("order_") + json::textOr(order) + u'_' + lower;
}

std::optional<QString> partnerOf(const Json& message, const SellerNames& names) {
  const QString sender = record::sender(message);
  const QString receiver = record::receiver(message);
  if (messengerContainsMovexa(sender) || messengerContainsMovexa(receiver)) return std::nullopt;
  QString partner;
  if (names.matches(sender)) {
    partner = receiver;
  } else if (names.matches(receiver)) {
    partner = sender;
  } else {
    return std::nullopt;
  }
  if (partner.contains(QLatin1String("system"), Qt::CaseInsensitive) &&
      sender.contains(QLatin1String("system"), Qt::CaseInsensitive)) {
    return std::nullopt;
  }
  return partner;
}

bool conversationBefore(const Json& a, const Json& b, const QStringList& pinned) {
  const bool pinnedA = pinned.contains(messengerTextMember(a, "id"));
  const bool pinnedB = pinned.contains(messengerTextMember(b, "id"));
  if (pinnedA != pinnedB) return pinnedA;
  const QString timeA = messengerTextMember(a, "lastMessageTime");
  const QString timeB = messengerTextMember(b, "lastMessageTime");
  if (timeA.isEmpty() || timeB.isEmpty()) return !timeA.isEmpty() && timeB.isEmpty();
  const auto atA = messengerIso(timeA);
  const auto atB = messengerIso(timeB);
  if (!atA || !atB) return false;
  return *atA > *atB;
}

Json groupConversations(const Json& messages, const SellerNames& names, const QStringList& pinned) {
  std::vector<Json> records;
  QHash<QString, std::size_t> indexByKey;
  // Times parsed once per record, not once per comparison.
  std::vector<std::optional<QDateTime>> latest;
  if (messages.is_array()) {
    for (const Json& message : messages) {
      const std::optional<QString> partner = partnerOf(message, names);
      if (!partner) continue;
      const QString key = conversationKey(message, *partner);
      const QString sentAt = messengerTextMember(message, "sentAt");
      const QString text = record::text(message, record::Reader::sellerList);
      auto found = indexByKey.constFind(key);
      std::size_t index = 0;
      if (found == indexByKey.constEnd()) {
        index = records.size();
        indexByKey.insert(key, index);
        Json conversation = Json::object();
        conversation["id"] = key.toStdString();
        conversation["otherPerson"] = partner->toStdString();
        conversation["lastMessage"] = text.toStdString();
        conversation["lastMessageTime"] = sentAt.toStdString();
        conversation["unreadCount"] = 0;
        conversation["messages"] = Json::array();
        conversation["order_id"] = message.contains("order_id") ? message["order_id"] : Json();
        records.push_back(std::move(conversation));
        latest.push_back(messengerIso(sentAt));
      } else {
        index = *found;
        Json& conversation = records[index];
        if (!sentAt.isEmpty()) {
          const bool noTime = conversation["lastMessageTime"].get_ref<const std::string&>().empty();
          const auto at = messengerIso(sentAt);
          if (noTime || !at || !latest[index] || *at > *latest[index]) {
            conversation["lastMessage"] = text.toStdString();
            conversation["lastMessageTime"] = sentAt.toStdString();
            latest[index] = at;
          }
        }
      }
      Json& conversation = records[index];
      conversation["messages"].push_back(message);
      if (!record::isRead(message) && names.matchesExactly(record::receiver(message))) {
        conversation["unreadCount"] = conversation["unreadCount"].get<int>() + 1;
      }
    }
  }
  std::vector<std::size_t> order(records.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<bool> isPinned(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    isPinned[i] = pinned.contains(QString::fromStdString(records[i]["id"].get<std::string>()));
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (isPinned[a] != isPinned[b]) return bool(isPinned[a]);
    const bool hasA = !records[a]["lastMessageTime"].get_ref<const std::string&>().empty();
    const bool hasB = !records[b]["lastMessageTime"].get_ref<const std::string&>().empty();
    if (!hasA || !hasB) return hasA && !hasB;
    if (!latest[a] || !latest[b]) return false;
    return *latest[a] > *latest[b];
  });
  Json out = Json::array();
  for (const std::size_t i : order) out.push_back(std::move(records[i]));
  return out;
}

QString formatTime(const QString& isoText, const QDateTime& now) {
  const auto at = messengerIso(isoText);
  if (!at) return {};
  const qint64 seconds = at->secsTo(now);
  if (seconds < 60) return QStringLiteral("now");
  if (seconds < 3600) return QString::number(seconds / 60) + u'm';
  if (seconds < 86400) return QString::number(seconds / 3600) + u'h';
  return QString::number(seconds / 86400) + u'd';
}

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

QString formatBlockedTime(const QString& isoText, const QDateTime& now, const QString& justNow) {
  const auto at = messengerIso(isoText);
  if (!at) return {};
  const qint64 seconds = at->secsTo(now);
  if (seconds >= 86400) return QString::number(seconds / 86400) + QStringLiteral("d ago");
  if (seconds >= 3600) return QString::number(seconds / 3600) + QStringLiteral("h ago");
  if (seconds >= 60) return QString::number(seconds / 60) + QStringLiteral("m ago");
  return justNow;
}

Entrance sectionEntrance(int index, double v, bool slideFromBottom) {
  const double start = std::min(index * 0.15, 0.9);
  const double span = std::max(1.0 - start, 0.1);
  const double t = v <= start ? 0.0 : std::clamp((v - start) / span, 0.0, 1.0);
  const double e = 1.0 - std::pow(1.0 - t, 3.0);
  Entrance entrance;
  entrance.shift = (1.0 - e) * 30.0 * (slideFromBottom ? 1.0 : -1.0);
  entrance.scale = 0.95 + 0.05 * e;
  entrance.opacity = e;
  return entrance;
}

QTransform entranceTransform(const Entrance& entrance, const QSizeF& size, bool slideFromBottom) {
  const QPointF anchor(size.width() / 2, slideFromBottom ? size.height() : 0.0);
  // Row vectors: the first factor acts first.
  return QTransform::fromTranslate(-anchor.x(), -anchor.y()) *
         QTransform::fromScale(entrance.scale, entrance.scale) *
         QTransform::fromTranslate(anchor.x(), anchor.y() + entrance.shift);
}

}  // namespace tellumo::app::messenger
