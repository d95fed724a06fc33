#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

// The rules of the driver's Messages tab that need no screen: chat ids, the list's order and
// counts, time labels, partner profile lookups and their normalised form, and avatar sources.
namespace tellumo::app::driver_messages {

// A set that remembers the order its entries were added in (pins and hidden chats are listed
// and stored in that order).
class OrderedSet final {
 public:
  OrderedSet() = default;
  explicit OrderedSet(const QStringList& entries);
  [[nodiscard]] bool contains(const QString& entry) const { return _index.contains(entry); }
  bool insert(const QString& entry);
  bool remove(const QString& entry);
  [[nodiscard]] const QStringList& entries() const { return _entries; }
  [[nodiscard]] int size() const { return int(_entries.size()); }

 private:
  QStringList _entries;
  QSet<QString> _index;
};

// The summary's order, 0 for a direct conversation (absent, null, 0 or unreadable).
[[nodiscard]] qint64 orderIdOf(const Json& summary);
// "order_<id>", or "direct_" and the partner's user name ("unknown" when it is missing).
[[nodiscard]] QString chatIdOf(const Json& summary);
// A group's `groupId` as text, empty when it is missing.
[[nodiscard]] QString groupChatIdOf(const Json& group);
[[nodiscard]] QString otherUsername(const Json& summary);
[[nodiscard]] int unreadCountOf(const Json& summary);

struct ListItem {
  enum class Type { group, order };
  Type type = Type::order;
  const Json* data = nullptr;
  bool isPinned = false;
  QString id;
};
// Groups first, then the conversations whose partner is not blocked, pinned items moved before
// the others with the order kept otherwise.
[[nodiscard]] std::vector<ListItem> listItems(const Json& groups, const Json& conversations,
                                              const OrderedSet& pinned, const OrderedSet& blocked);
// The positive unread counts of conversations with partners that are not blocked.
[[nodiscard]] int unreadTotal(const Json& conversations, const OrderedSet& blocked);

// "Now", "5m", "3h", "2d", else day and month of the value's own date ("5.3"); empty for a
// value that is no date-time.
[[nodiscard]] QString formatMessageTime(const Json& value, const QDateTime& now);
[[nodiscard]] QString formatMessageTime(const QDateTime& time, const QDateTime& now);

// 400 ms plus 80 ms per row, at most 800 ms.
[[nodiscard]] int entranceDurationMs(int index);

// A chat bubble's entrance, `index` counted from the newest: 300 ms plus 50 ms per
// position, at most 500 ms.
[[nodiscard]] int bubbleEntranceMs(int index);
// A group message is one's own when `sender_id` is the current user, or the stored user name
// in any letter case; one without `sender_id` never is.
[[nodiscard]] bool isOwnGroupMessage(const Json& message, const QString& currentUserId,
                                     const std::optional<QString>& myUsername);
// The name above another member's bubble: the profile's first and last name, else its first
// name, else the message's `sender_name`, else "Member".
[[nodiscard]] QString groupMemberName(const Json* profile, const Json& message);
// The kind a group message's sender is looked up as ("customer" when it is missing).
[[nodiscard]] QString groupSenderType(const Json& message);

// Where a partner is looked up: the users table or the driver table.
enum class ProfileTable { users, drivers };
struct ProfileRequest {
  ProfileTable table = ProfileTable::users;
  QString path;  // with the name as one encoded segment
};
// "<type>_<name>": the same partner under two types is looked up twice.
[[nodiscard]] QString profileKey(const QString& username, const QString& userType);
// The first request and the one fall-back, each table tried once.
[[nodiscard]] std::vector<ProfileRequest> profileRequests(const QString& username,
                                                          const QString& userType);
// The seven-member profile of an answer's data; `driverText` and `businessText` are the shown
// kinds of the two tables.
[[nodiscard]] Json chatPartnerProfile(const Json& data, ProfileTable table,
                                      const QString& driverText, const QString& businessText);
// The picture reference of an answer's data by the rules of its table, none when empty.
[[nodiscard]] std::optional<QString> profilePicture(const Json& data, ProfileTable table);

// The card's name: the business name of a business, else "@" and the user name, else the
// full name, else `fallback`.
[[nodiscard]] QString displayName(const Json* profile, const QString& userType,
                                  const QString& fallback);
// The profile's initials, else the first letter of `customerName`, else "U".
[[nodiscard]] QString initials(const Json* profile, const QString& customerName);

// What an avatar shows for a URL: decoded bytes of a data URI, an http(s) address, or nothing.
struct AvatarSource {
  enum class Kind { none, bytes, network };
  Kind kind = Kind::none;
  QByteArray bytes;
  QString url;
};
[[nodiscard]] AvatarSource avatarSource(const QString& url);

// One hit of the user search as its row shows it.
struct UserHit {
  enum class Kind { seller, driver, buyer };
  Kind kind = Kind::buyer;
  QString id;        // `user_id`, else `username`, else `id`
  QString userType;  // `user_type`, "user" when missing
  QString title;
  QString subtitle;
  QString picture;  // the first picture member, empty when none
};
[[nodiscard]] UserHit userHit(const Json& hit, const QString& sellerText, const QString& driverText,
                              const QString& buyerText);

// Titles of the pinned and hidden lists.
[[nodiscard]] QString pinnedChatTitle(const QString& chatId, const Json& conversations,
                                      const Json& groups);
[[nodiscard]] QString hiddenChatTitle(const QString& chatId, const QString& orderNumberText);

// Removes the chat of `chatId` from the conversations (an "order_" or "direct_" id) or the
// groups (any other id).
void removeChat(const QString& chatId, Json& conversations, Json& groups);

}  // namespace tellumo::app::driver_messages
