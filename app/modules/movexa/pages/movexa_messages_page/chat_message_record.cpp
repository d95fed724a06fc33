/*
 * Answers questions about one chat message held as a JSON record, so that screens with different
 * key habits share one reading. The functions are stateless and look up keys through
 * `json::first`, then turn the value into text, a number or a time with a fixed fallback. Where
 * screens differ, the `Reader` argument picks the keys or the default. The public functions build
 * on each other: `contentKind` on `messageType`, `driverBubbleTime` on `time`, and the ownership
 * tests on `sender` or `senderType`.
 */
#include "modules/movexa/pages/movexa_messages_page/chat_message_record.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "shared/utils/json_read.h"

namespace tellumo::app::chat_message_record {

namespace {

QString chatRecordTextOr(const Json* value, const QString& fallback = {}) {
  return json::textOr(value, fallback);
}

// Takes a null pointer or a value that is not a string as no time. The parsed value is not
// converted, so it keeps the zone or offset written in the text.
std::optional<QDateTime> chatRecordIsoTime(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value->get_ref<const std::string&>()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(text, Qt::ISODate);
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

// A non-empty text form of `file_url` or `fileUrl`, or none.
std::optional<QString> chatRecordNonEmptyText(const Json& record, const char* name) {
  const Json* value = json::first(record, {name});
  if (!value) return std::nullopt;
  const std::optional<QString> text = json::text(*value);
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

QString idText(const Json& record, int position) {
  // The lookup settles on one value. If that value has no text form the position is used, and the
  // other key is not tried.
  if (const Json* value = json::first(record, {key::id, key::messageId})) {
    if (const std::optional<QString> text = json::text(*value)) return *text;
  }
  return QString::number(position);
}

std::optional<qint64> orderId(const Json& record) {
  const Json* value = json::first(record, {key::orderId});
  if (!value) return std::nullopt;
  const std::optional<qint64> id = json::integer(*value);
  // Zero counts as no order here, so a caller that gets a number can use it as a real order id.
  if (!id || *id == 0) return std::nullopt;
  return id;
}

bool isDirect(const Json& record) {
  const Json* value = json::first(record, {key::orderId});
  if (!value) return true;
  const std::optional<qint64> id = json::integer(*value);
  // Not the exact opposite of `orderId`: for a value that cannot be read as an integer, this
  // returns false while `orderId` returns none.
  return id && *id == 0;
}

QString textOf(const Json& record, const char* name) {
  return chatRecordTextOr(json::first(record, {name}));
}

QString sender(const Json& record) { return textOf(record, key::sender); }

QString receiver(const Json& record) { return textOf(record, key::receiver); }

QString senderType(const Json& record, Reader reader) {
  const bool seller = reader == Reader::sellerList || reader == Reader::sellerChatView;
  return chatRecordTextOr(json::first(record, {key::senderType}),
                          seller ? QStringLiteral("user") : QString());
}

QString receiverType(const Json& record, Reader reader) {
  const bool seller = reader == Reader::sellerList || reader == Reader::sellerChatView;
  return chatRecordTextOr(json::first(record, {key::receiverType}),
                          seller ? QStringLiteral("user") : QString());
}

QString text(const Json& record, Reader reader) {
  if (reader == Reader::driverMessages) return textOf(record, key::messageText);
  return chatRecordTextOr(json::first(record, {key::message, key::messageText}));
}

QString messageType(const Json& record) {
  return chatRecordTextOr(json::first(record, {key::messageType}), QStringLiteral("text"));
}

ContentKind contentKind(const Json& record, Reader reader) {
  QString type = messageType(record);
  // Only this reader folds the case: a type of "PDF" is a pdf in the seller's chat view and plain
  // text for the other readers.
  if (reader == Reader::sellerChatView) type = type.toLower();
  if (type == QLatin1String("image")) return ContentKind::image;
  if (type == QLatin1String("pdf")) return ContentKind::pdf;
  return ContentKind::text;
}

std::optional<QString> attachmentUrl(const Json& record, Reader reader) {
  if (reader == Reader::sellerChatView || reader == Reader::sellerList) {
    // One lookup chooses the key, so a value that is blank after trimming ends the search. The
    // other readers below test each key in turn and go on past an empty one.
    const QString url =
        chatRecordTextOr(json::first(record, {key::fileUrl, key::fileUrlCamel})).trimmed();
    if (url.isEmpty()) return std::nullopt;
    return url;
  }
  if (auto url = chatRecordNonEmptyText(record, key::fileUrl)) return url;
  if (auto url = chatRecordNonEmptyText(record, key::fileUrlCamel)) return url;
  // Static, so the pattern is built once. The match runs up to the next whitespace or the end of
  // the text.
  static const QRegularExpression address(QStringLiteral(R"(https?://\S+)"));
  const QRegularExpressionMatch match = address.match(textOf(record, key::messageText));
  if (match.hasMatch()) return match.captured(0);
  return std::nullopt;
}

QString fileName(const Json& record, const QString& fallback) {
  const QString name = textOf(record, key::fileName);
  return name.isEmpty() ? fallback : name;
}

std::optional<QDateTime> time(const Json& record, Reader reader) {
  switch (reader) {
    case Reader::driverMessages:
      return chatRecordIsoTime(json::first(record, {key::createdAt, key::timestamp}));
    case Reader::orderBoard: {
      const Json* value = json::first(record, {key::createdAt, key::timestamp});
      // Integers must be caught before the ISO parser, which accepts strings only and would answer
      // none for them.
      if (value && value->is_number_integer()) {
        return QDateTime::fromMSecsSinceEpoch(value->get<qint64>()).toLocalTime();
      }
      return chatRecordIsoTime(value);
    }
    case Reader::sellerChatView:
      return chatRecordIsoTime(json::first(record, {key::sentAt, key::createdAt}));
    case Reader::sellerList:
      return chatRecordIsoTime(json::first(record, {key::sentAt}));
  }
  return std::nullopt;
}

QString driverBubbleTime(const Json& record) {
  const std::optional<QDateTime> at = time(record, Reader::driverMessages);
  if (!at) return {};
  // Reads the clock time without converting it: a value ending in "T09:05:00Z" shows "09:05" in
  // whatever zone the device is.
  return at->time().toString(QStringLiteral("HH:mm"));
}

bool isRead(const Json& record) {
  return json::flag(json::first(record, {key::isRead}), json::FlagTrue | json::FlagNumberOne);
}

bool isOwnForDriver(const Json& record, const std::optional<QString>& myUsername,
                    const QString& currentUserId) {
  const QString author = sender(record).toLower();
  // Without this check, a missing sender would equal an empty user name or id and count as the
  // driver's own message.
  if (author.isEmpty()) return false;
  // A user name that is present but empty matches nothing here, and the id comparison below then
  // decides.
  const QString name = myUsername ? *myUsername : currentUserId;
  if (author == name.toLower()) return true;
  return author == currentUserId.toLower();
}

bool isOwnForOrderBoard(const Json& record) {
  return senderType(record, Reader::orderBoard) == QLatin1String("driver");
}

bool isOwnForSeller(const Json& record, const QStringList& sellerNames) {
  const QString author = sender(record);
  // A message without a sender belongs to no one, whatever the list of names holds.
  if (author.isEmpty()) return false;
  for (const QString& name : sellerNames) {
    if (!name.isEmpty() && author.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

}  // namespace tellumo::app::chat_message_record
