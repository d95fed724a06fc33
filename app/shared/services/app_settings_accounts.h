#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tellumo::app {

// One remembered sign-in, shown at start-up. Identified by (userId, userType):
// one person may be remembered as a seller and as a driver.
struct StoredAccount {
  QString userId;
  QString userName;
  QString userEmail;
  QString userType;
  QString lastApp;        // "business" when the session had none
  QString lastLoginTime;  // local time, "yyyy-MM-ddTHH:mm:ss.zzz" (microseconds may follow)

  [[nodiscard]] bool isEmpty() const;
  [[nodiscard]] bool sameAccount(const StoredAccount& other) const {
    return userId == other.userId && userType == other.userType;
  }
  friend bool operator==(const StoredAccount&, const StoredAccount&) = default;
};

inline constexpr int kMaxStoredAccounts = 5;

// The stored text of a record: "userId=..&userName=..&.." with every value
// percent-encoded as a URI component, so any text round-trips.
[[nodiscard]] QString encodeStoredAccount(const StoredAccount& account);
// The record of a stored text; an empty record when the text cannot be decoded
// (a bad escape or bytes that are not UTF-8). Unknown keys are ignored.
[[nodiscard]] StoredAccount decodeStoredAccount(const QString& text);

// The records of the stored list, undecodable and empty ones dropped.
[[nodiscard]] QList<StoredAccount> decodeStoredAccounts(const QStringList& texts);
[[nodiscard]] QStringList encodeStoredAccounts(const QList<StoredAccount>& accounts);

// Remembers `account`: a record of the same account is replaced in place,
// another is appended. Over the limit the list is sorted newest first by
// lastLoginTime (unreadable times count as oldest) and cut to the limit.
[[nodiscard]] QList<StoredAccount> rememberAccount(QList<StoredAccount> accounts,
                                                   const StoredAccount& account);

// Percent-encoding of a URI component: letters, digits and - _ . ! ~ * ' ( )
// stay, every other UTF-8 byte becomes %XX (upper case).
[[nodiscard]] QString encodeUriComponent(const QString& text);
// The strict inverse; none for a malformed escape or invalid UTF-8. "+" stays "+".
[[nodiscard]] std::optional<QString> decodeUriComponent(const QString& text);

}  // namespace tellumo::app
