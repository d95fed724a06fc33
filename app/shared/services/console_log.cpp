/*
 * Sends Qt's log messages to stdout or stderr with their secrets masked. consoleLine hands text to
 * qInfo; once installConsoleSink has run, the handler passes it through maskSecrets, which works
 * in two passes, first bearer tokens, then named fields.
 */
#include "shared/services/console_log.h"

#include <QRegularExpression>
#include <cstdio>

namespace tellumo::app {

namespace {

const QRegularExpression& bearerPattern() {
  static const QRegularExpression re(QStringLiteral(R"((Bearer\s+)[A-Za-z0-9\-._~+/=]+)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// "token": "x", token=x, password: x ... in JSON bodies, query strings and prose. A word in
// front of the key ("Status code: 200") is captured: with some words the key names no secret.
const QRegularExpression& fieldPattern() {
  // Group 1 is the optional word before the key, group 2 the key up to its separator, group 3 the
  // value; maskSecrets relies on these numbers. In "token=abc&x=1" group 3 is "abc", since an
  // unquoted value ends at the ampersand.
  static const QRegularExpression re(
      QStringLiteral(
          R"((?:\b([A-Za-z0-9]+) )?)"
          R"((["']?\b(?:auth_token|access_token|refresh_token|id_token|token|password|new_password|)"
          R"(current_password|currentPassword|newPassword|passwd|secret|api_key|apikey|key|code|)"
          R"(two_factor_code|twoFACode|twoFactorCode|twofa|)"
          R"(otp|cvc|cvv|card_number|cardNumber|account_number|accountNumber|iban)\b["']?\s*[:=]\s*))"
          R"(("[^"]*"|'[^']*'|[^\s,&}\]"']+))"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// "Status code", "Error code", "Country code": the key is a label of its own, not a secret.
bool consoleLogNamesNoSecret(const QString& word, const QString& key) {
  static const QStringList harmless = {
      QStringLiteral("status"),   QStringLiteral("error"),    QStringLiteral("exit"),
      QStringLiteral("http"),     QStringLiteral("response"), QStringLiteral("country"),
      QStringLiteral("dial"),     QStringLiteral("postal"),   QStringLiteral("zip"),
      QStringLiteral("language"), QStringLiteral("currency")};
  const QString bare = key.trimmed().remove(QLatin1Char('"')).remove(QLatin1Char('\''));
  const int end = bare.indexOf(QRegularExpression(QStringLiteral("[\\s:=]")));
  const QString name = (end < 0 ? bare : bare.left(end)).toLower();
  return name == QLatin1String("code") && harmless.contains(word.toLower());
}

// true, false and null carry no secret ("Has 2FA Code: true").
bool consoleLogIsFlag(const QString& value) {
  return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
         value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
         value.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

void sink(QtMsgType type, const QMessageLogContext&, const QString& message) {
  const QByteArray line = maskSecrets(message).toUtf8();
  std::FILE* out = (type == QtDebugMsg || type == QtInfoMsg) ? stdout : stderr;
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
  std::fputc('\n', out);
  // Flushed on each line because std::abort need not write out buffered output, so a fatal message
  // could be lost.
  std::fflush(out);
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

QString maskSecrets(const QString& text) {
  QString masked = text;
  // Bearer tokens go first: in "token: Bearer abc" the field pass takes only the word "Bearer" as
  // the value, and with that word gone "abc" would no longer be recognised.
  masked.replace(bearerPattern(), QStringLiteral("\\1***"));
  QString out;
  qsizetype from = 0;
  for (QRegularExpressionMatchIterator it = fieldPattern().globalMatch(masked); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    // A skipped match leaves `from` where it was, so its text is copied unchanged with the next
    // piece or the tail.
    if (consoleLogIsFlag(match.captured(3)) ||
        consoleLogNamesNoSecret(match.captured(1), match.captured(2)))
      continue;
    out += QStringView(masked).mid(from, match.capturedStart(3) - from);
    out += QStringLiteral("***");
    from = match.capturedEnd(3);
  }
  out += QStringView(masked).mid(from);
  return out;
}

void installConsoleSink() { qInstallMessageHandler(sink); }

// Without noquote, QDebug would put the line in quotes and escape its special characters.
void consoleLine(const QString& line) { qInfo().noquote() << line; }

}  // namespace tellumo::app
