#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "tellumo/engine/json.h"

class QSizeF;
class QTransform;

// The seller messenger's data rules as pure functions: which records are listed, the fixed form
// of a message, who the seller is, unread counts and the grouping into conversations.
namespace tellumo::app::messenger {

// Names by which the signed-in seller is recognised in `sender` and `receiver`.
struct SellerNames {
  // Matched ignoring case (own message, addressed to the seller, the header's unread total).
  QStringList forms;
  // The names a conversation's unread count takes, compared with `exactCase`.
  QStringList exactForms;
  Qt::CaseSensitivity exactCase = Qt::CaseSensitive;

  [[nodiscard]] bool matches(const QString& name) const;
  [[nodiscard]] bool matchesExactly(const QString& name) const;
};

// The eight display-name forms: N, N1, n, n1, F, F1, f, f1 (F the first word of N).
[[nodiscard]] QStringList currentUserVariations(const QString& currentUser);

// The seller is the account name when one is stored (the backend writes it into messages);
// the display-name forms serve only without one. "Unknown" is never the seller.
[[nodiscard]] SellerNames sellerNames(const std::optional<QString>& username,
                                      const std::optional<QString>& displayName);

// A record of the delivery service: `sender` or `receiver` contains "movexa", ignoring case.
[[nodiscard]] bool isDeliveryServiceTraffic(const Json& record);

// The message map: the eighteen keys, values in their JSON types.
[[nodiscard]] Json toMessageMap(Json record);

// The accepted records of a reply's `messages`, filtered and normalised.
[[nodiscard]] Json normaliseMessages(Json records);

// Unread messages addressed to the seller.
[[nodiscard]] int unreadTotal(const Json& messages, const SellerNames& names);

// "personal_<partner>" or "order_<id>_<partner>", the partner in lower case.
[[nodiscard]] QString conversationKey(const Json& message, const QString& partner);

// The partner of a message, or none when the message is not the seller's or is skipped.
[[nodiscard]] std::optional<QString> partnerOf(const Json& message, const SellerNames& names);

// The time of an ISO-8601 text in milliseconds since 1970, as QDateTime reads it with
// milliseconds; none when it does not parse.
[[nodiscard]] std::optional<qint64> isoMsecs(const QString& text);

// Conversation records (id, otherPerson, lastMessage, lastMessageTime, unreadCount, messages,
// order_id), pinned first, then newest first.
[[nodiscard]] Json groupConversations(const Json& messages, const SellerNames& names,
                                      const QStringList& pinned);

// The grouping without copies of the messages: `records` as groupConversations gives them but
// without "messages"; `members[i]` holds the positions in `messages` of record i's messages.
// `unreadTotal` is unreadTotal(messages, names), counted in the same pass.
struct ConversationGroups {
  Json records = Json::array();
  std::vector<std::vector<std::size_t>> members;
  int unreadTotal = 0;
};
[[nodiscard]] ConversationGroups groupConversationIndex(const Json& messages,
                                                        const SellerNames& names,
                                                        const QStringList& pinned);
// normaliseMessages(records) and groupConversationIndex of the result, in one pass.
struct NormalisedMessages {
  Json messages = Json::array();
  ConversationGroups groups;
};
[[nodiscard]] NormalisedMessages normaliseAndGroup(Json records, const SellerNames& names,
                                                   const QStringList& pinned);
// The messages of record `i`, copied from `messages`.
[[nodiscard]] Json conversationMessages(const ConversationGroups& groups, std::size_t i,
                                        const Json& messages);
// Record `i` with its messages, as groupConversations gives it.
[[nodiscard]] Json conversationWithMessages(const ConversationGroups& groups, std::size_t i,
                                            const Json& messages);

// True when `a` sorts before `b`.
[[nodiscard]] bool conversationBefore(const Json& a, const Json& b, const QStringList& pinned);

// The short age of a time text against `now`: "now", "5m", "3h", "2d"; empty when it does not
// parse.
[[nodiscard]] QString formatTime(const QString& isoText, const QDateTime& now);

// The messages that stay after deleting the conversations shown with `partner`: every message
// whose partner is that name, ignoring case as the grouping does, is removed.
[[nodiscard]] Json withoutConversation(const Json& messages, const QString& partner,
                                       const SellerNames& names);

// The age of a block: "2d ago", "3h ago", "5m ago", else `justNow`; empty when the text does
// not parse.
[[nodiscard]] QString formatBlockedTime(const QString& isoText, const QDateTime& now,
                                        const QString& justNow);

// Where a list element stands in the staggered entrance, for the controller's value v (0..1).
struct Entrance {
  double shift = 0;  // px, positive: below its place
  double scale = 1;
  double opacity = 1;
};
[[nodiscard]] Entrance sectionEntrance(int index, double v, bool slideFromBottom);
// How an element of `size` is drawn for `entrance`, in its own coordinates: scaled about its
// bottom centre when rising (its top centre when dropping in), then shifted.
[[nodiscard]] QTransform entranceTransform(const Entrance& entrance, const QSizeF& size,
                                           bool slideFromBottom);

}  // namespace tellumo::app::messenger
