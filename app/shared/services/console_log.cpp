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

// "token": "x", token=x, password: x ... in JSON bodies, query strings and prose.
const QRegularExpression& fieldPattern() {
  static const QRegularExpression re(
      QStringLiteral(
          R"((["']?\b(?:auth_token|access_token|refresh_token|id_token|token|password|new_password|)"
          R"(current_password|passwd|secret|api_key|apikey|key|code|two_factor_code|otp|cvc|cvv|)"
          R"(card_number|cardNumber|iban)\b["']?\s*[:=]\s*)("[^"]*"|'[^']*'|[^\s,&}\]"']+))"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

void sink(QtMsgType type, const QMessageLogContext&, const QString& message) {
  const QByteArray line = maskSecrets(message).toUtf8();
  std::FILE* out = (type == QtDebugMsg || type == QtInfoMsg) ? stdout : stderr;
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
  std::fputc('\n', out);
  std::fflush(out);
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

QString maskSecrets(const QString& text) {
  QString masked = text;
  masked.replace(bearerPattern(), QStringLiteral("\\1***"));
  masked.replace(fieldPattern(), QStringLiteral("\\1***"));
  return masked;
}

void installConsoleSink() { qInstallMessageHandler(sink); }

void consoleLine(const QString& line) { qInfo().noquote() << line; }

}  // namespace tellumo::app
