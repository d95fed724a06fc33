/*
 * Turns remembered sign-ins into single texts for the preference store and back, and keeps their
 * list within its limit. Values are percent-encoded before they are joined, so an "&" or "="
 * inside a value cannot be mistaken for a separator when the text is split again. A record that
 * cannot be decoded comes back empty, and the list decoder uses that emptiness to drop it.
 */
#include "shared/services/app_settings_accounts.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <optional>

namespace tellumo::app {

namespace {

// Where records with an unreadable login time sort.
constexpr qint64 kOldest = std::numeric_limits<qint64>::min();

// Accepts both letter cases; -1 marks a character that is no hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Microseconds since the epoch of a stored login time; none when unreadable.
std::optional<qint64> loginMicros(const QString& text) {
  // "yyyy-MM-ddTHH:mm:ss.zzz" and optionally three more digits.
  if (text.size() != 23 && text.size() != 26) return std::nullopt;
  // The text carries no offset, so Qt reads it as local time.
  const QDateTime time = QDateTime::fromString(text.left(23), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  // Counted in microseconds so that two logins within one millisecond still sort: a fraction of
  // .123456 adds 123 * 1000 + 456 = 123456.
  qint64 micros = time.toMSecsSinceEpoch() * 1000;
  if (text.size() == 26) {
    bool ok = false;
    const int extra = text.mid(23).toInt(&ok);
    // toInt() accepts a sign, so "+12" would pass as three digits without this test.
    if (!ok || text[23] == u'+' || text[23] == u'-') return std::nullopt;
    micros += extra;
  }
  return micros;
}

}  // namespace

bool StoredAccount::isEmpty() const {
  return userId.isEmpty() && userName.isEmpty() && userEmail.isEmpty() && userType.isEmpty() &&
         lastApp.isEmpty() && lastLoginTime.isEmpty();
}

QString encodeUriComponent(const QString& text) {
  // Qt already leaves letters, digits and - . _ ~ alone; the second argument adds the other marks
  // to keep. A space becomes %20 and "&" becomes %26. The result is plain ASCII, so Latin-1 loses
  // nothing.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

std::optional<QString> decodeUriComponent(const QString& text) {
  // Works on bytes because one escape stands for one byte and a character may need several:
  // "%C3%A9" is the single letter é.
  const QByteArray in = text.toUtf8();
  QByteArray bytes;
  bytes.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      bytes += in[i];
      continue;
    }
    // Both digits must exist: in "%4" the size is 2 and i + 2 is 2, so the text is refused.
    if (i + 2 >= in.size()) return std::nullopt;
    const int high = hexValue(in[i + 1]);
    const int low = hexValue(in[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "%2F" this is 2 * 16 + 15 = 47, the slash.
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Stateless makes a character cut off at the end an error instead of leaving it pending for more
  // input. The conversion runs when the QString is built, so hasError() is meaningful only after
  // that.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8.decode(bytes);
  if (utf8.hasError()) return std::nullopt;
  return decoded;
}

QString encodeStoredAccount(const StoredAccount& account) {
  const std::pair<const char*, const QString*> fields[] = {
      {"userId", &account.userId},       {"userName", &account.userName},
      {"userEmail", &account.userEmail}, {"userType", &account.userType},
      {"lastApp", &account.lastApp},     {"lastLoginTime", &account.lastLoginTime},
  };
  QStringList pairs;
  for (const auto& [key, value] : fields) {
    pairs << QString::fromLatin1(key) + u'=' + encodeUriComponent(*value);
  }
  return pairs.join(u'&');
}

StoredAccount decodeStoredAccount(const QString& text) {
  StoredAccount account;
  for (const QString& pair : text.split(u'&', Qt::SkipEmptyParts)) {
    // Splits at the first "=". A part without one is skipped and does not spoil the record.
    const qsizetype equals = pair.indexOf(u'=');
    if (equals < 0) continue;
    const auto key = decodeUriComponent(pair.left(equals));
    const auto value = decodeUriComponent(pair.mid(equals + 1));
    // One bad part discards the whole record, including fields already read.
    if (!key || !value) return {};
    if (*key == u"userId")
      account.userId = *value;
    else if (*key == u"userName")
      account.userName = *value;
    else if (*key == u"userEmail")
      account.userEmail = *value;
    else if (*key == u"userType")
      account.userType = *value;
    else if (*key == u"lastApp")
      account.lastApp = *value;
    else if (*key == u"lastLoginTime")
      account.lastLoginTime = *value;
  }
  return account;
}

QList<StoredAccount> decodeStoredAccounts(const QStringList& texts) {
  QList<StoredAccount> accounts;
  for (const QString& text : texts) {
    StoredAccount account = decodeStoredAccount(text);
    if (!account.isEmpty()) accounts << std::move(account);
  }
  return accounts;
}

QStringList encodeStoredAccounts(const QList<StoredAccount>& accounts) {
  QStringList texts;
  for (const StoredAccount& account : accounts) texts << encodeStoredAccount(account);
  return texts;
}

// Works on its own copy, so the caller's list stays as it was until the result is assigned.
QList<StoredAccount> rememberAccount(QList<StoredAccount> accounts, const StoredAccount& account) {
  const auto same = std::find_if(accounts.begin(), accounts.end(),
                                 [&](const StoredAccount& a) { return a.sameAccount(account); });
  if (same != accounts.end()) {
    *same = account;
  } else {
    accounts << account;
  }
  // Up to the limit the order is left alone, so a repeated sign-in keeps its place.
  if (accounts.size() <= kMaxStoredAccounts) return accounts;

  // With six records the one that sorts last is dropped. Equal times keep their stored order, so
  // of two unreadable ones the later goes first.
  std::stable_sort(accounts.begin(), accounts.end(),
                   [](const StoredAccount& a, const StoredAccount& b) {
                     return loginMicros(a.lastLoginTime).value_or(kOldest) >
                            loginMicros(b.lastLoginTime).value_or(kOldest);
                   });
  accounts.resize(kMaxStoredAccounts);
  return accounts;
}

}  // namespace tellumo::app
