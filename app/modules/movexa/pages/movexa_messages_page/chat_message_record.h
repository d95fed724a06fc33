#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "tellumo/engine/json.h"

// One chat message of the backend's message endpoints, read the same way by every screen that
// shows one. Records stay JSON maps; these functions only answer questions about them, and each
// accepts a record that lacks any key.
namespace tellumo::app::chat_message_record {

// The screens that read chat messages; where they read a key differently, the reader decides.
enum class Reader {
  driverMessages,  // the driver's Messages tab (conversation sheet, new-chat page, bubbles)
  orderBoard,      // the order chat of the driver's order board
  sellerList,      // the seller's conversation list
  sellerChatView,  // the seller's full-screen chat view
};

enum class ContentKind { text, image, pdf };

// Keys the readers share.
namespace key {
inline constexpr const char* id = "id";
inline constexpr const char* messageId = "message_id";
inline constexpr const char* orderId = "order_id";
inline constexpr const char* sender = "sender";
inline constexpr const char* senderId = "sender_id";
inline constexpr const char* receiver = "receiver";
inline constexpr const char* receiverId = "receiver_id";
inline constexpr const char* senderType = "sender_type";
inline constexpr const char* receiverType = "receiver_type";
inline constexpr const char* recipientType = "recipient_type";
inline constexpr const char* message = "message";
inline constexpr const char* messageText = "message_text";
inline constexpr const char* messageType = "message_type";
inline constexpr const char* fileUrl = "file_url";
inline constexpr const char* fileUrlCamel = "fileUrl";
inline constexpr const char* fileName = "file_name";
inline constexpr const char* fileType = "file_type";
inline constexpr const char* fileSize = "file_size";
inline constexpr const char* fileMimetype = "file_mimetype";
inline constexpr const char* createdAt = "created_at";
inline constexpr const char* timestamp = "timestamp";
inline constexpr const char* sentAt = "sentAt";
inline constexpr const char* isRead = "isRead";
inline constexpr const char* type = "type";
}  // namespace key

// The message's identity as text: `id`, else `message_id`, else the record's position.
[[nodiscard]] QString idText(const Json& record, int position);

// The order the message belongs to; none for a direct message.
[[nodiscard]] std::optional<qint64> orderId(const Json& record);
// A direct (personal) message: `order_id` absent, null or 0 (also as the text "0").
[[nodiscard]] bool isDirect(const Json& record);

// Text of a key, empty when absent or null.
[[nodiscard]] QString textOf(const Json& record, const char* key);
[[nodiscard]] QString sender(const Json& record);
[[nodiscard]] QString receiver(const Json& record);
// The kinds of author and addressee; the seller's screens take "user" for a missing one, the
// driver's screens an empty text. Unknown values pass through unchanged.
[[nodiscard]] QString senderType(const Json& record, Reader reader);
[[nodiscard]] QString receiverType(const Json& record, Reader reader);

// The message's text: the driver's Messages tab reads only `message_text`; the other readers
// `message` first and `message_text` second. Empty when neither is there.
[[nodiscard]] QString text(const Json& record, Reader reader);

// `message_type`, "text" when missing.
[[nodiscard]] QString messageType(const Json& record);
// What the message shows; the seller's chat view compares the type in lower case.
[[nodiscard]] ContentKind contentKind(const Json& record, Reader reader);

// Where the attachment is. The driver's bubbles take `file_url`, else `fileUrl` (each only when
// not empty as text), else the first http(s) address in `message_text`; the seller's chat view
// takes `file_url`, else `fileUrl`, trimmed, and never searches the text. None for no attachment.
[[nodiscard]] std::optional<QString> attachmentUrl(const Json& record, Reader reader);
// `file_name`, or `fallback` when missing or empty.
[[nodiscard]] QString fileName(const Json& record, const QString& fallback = {});

// When the message was written, by reader:
//  driverMessages: `created_at`, else `timestamp`, ISO-8601, in the zone the value carries;
//  orderBoard: `created_at`, else `timestamp`; a text as ISO-8601, an integer as milliseconds
//    since 1970 in local time;
//  sellerChatView: `sentAt`, else `created_at`; sellerList: `sentAt` only.
// None when absent or not a date-time.
[[nodiscard]] std::optional<QDateTime> time(const Json& record, Reader reader);
// The two-digit hour and minute a driver bubble shows, in the value's own zone; empty when the
// time does not parse.
[[nodiscard]] QString driverBubbleTime(const Json& record);

// `isRead` true or the number 1; anything else, a missing value included, is unread.
[[nodiscard]] bool isRead(const Json& record);

// Own messages, by reader.
// Driver's Messages tab: `sender` equals, ignoring case, `myUsername` (or `currentUserId` when
// there is no user name), else `currentUserId`. Every driver writes with `sender_type`
// "movexa", so that kind alone does not make a message one's own.
[[nodiscard]] bool isOwnForDriver(const Json& record, const std::optional<QString>& myUsername,
                                  const QString& currentUserId);
// Order board: `sender_type` is "driver".
[[nodiscard]] bool isOwnForOrderBoard(const Json& record);
// Seller's screens: `sender` equals one of the seller's names, ignoring case.
[[nodiscard]] bool isOwnForSeller(const Json& record, const QStringList& sellerNames);

}  // namespace tellumo::app::chat_message_record
