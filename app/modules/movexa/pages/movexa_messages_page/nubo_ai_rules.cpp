/*
 * Turns chat state into the JSON sent to a backend, and the outcome of an exchange into the text
 * to show. The functions keep no state: results depend on their arguments alone, and Mode selects
 * the branch where driver and business differ. On the way out, the name, language and earlier
 * lines are prepared separately and then combined by requestBody; on the way back, answerFor sorts
 * the exchange by status. Saving and restoring apply the same length limit.
 */
#include "modules/movexa/pages/movexa_messages_page/nubo_ai_rules.h"

#include "shared/utils/json_read.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app::nubo {

QString modeName(Mode mode) {
  return mode == Mode::driver ? QStringLiteral("driver") : QStringLiteral("business");
}

QString historyKey(Mode mode) {
  return mode == Mode::driver ? QStringLiteral("nubo_ai_chat_history")
                              : QStringLiteral("nubo_ai_chat_history_business");
}

Json line(const QString& role, const QString& text) {
  Json map = Json::object();
  map["role"] = role.toStdString();
  map["text"] = text.toStdString();
  return map;
}

QString normalizeUsername(const std::optional<QString>& name) {
  if (!name) return {};
  const QString trimmed = name->trimmed();
  // A blank name returns here as empty text, so it never becomes a lone "@".
  if (trimmed.isEmpty() || trimmed.startsWith(u'@')) return trimmed;
  return u'@' + trimmed;
}

QString usernameFor(Mode mode, const std::optional<QString>& stored) {
  // The driver's name is not even trimmed; an absent one becomes empty text.
  if (mode == Mode::driver) return stored.value_or(QString());
  return normalizeUsername(stored);
}

QString languageFor(Mode mode, const QString& selected, const QString& appLanguage) {
  if (selected.isEmpty() || selected == QLatin1String("System")) return appLanguage;
  if (mode == Mode::driver) return selected;
  // Business sends only the part before the underscore: "pt_BR" becomes "pt" and "en" stays as it
  // is, while the driver sends "pt_BR" whole.
  const int cut = selected.indexOf(u'_');
  return cut < 0 ? selected : selected.left(cut);
}

Json historyFor(Mode mode, const Json& messages) {
  Json history = Json::array();
  if (!messages.is_array() || messages.size() < 2) return history;
  // The last line is the new question, which the request carries as its message, so it is left out
  // of the history.
  const std::size_t earlier = messages.size() - 1;
  std::size_t from = 0;
  if (mode == Mode::business && earlier > std::size_t(kBusinessHistory)) {
    // With 15 lines held, 14 are earlier ones: business starts at index 4 and sends 4 to 13, the
    // driver sends 0 to 13.
    from = earlier - kBusinessHistory;
  }
  for (std::size_t i = from; i < earlier; ++i) {
    // Each line is rebuilt from its role and text, so other members of a stored line are not sent.
    history.push_back(line(json::textOr(json::first(messages[i], {"role"})),
                           json::textOr(json::first(messages[i], {"text"}))));
  }
  return history;
}

Json requestBody(const QString& message, const QString& username, const Json& history,
                 const QString& language, const QString& currency, Mode mode) {
  Json body = Json::object();
  body["message"] = message.toStdString();
  body["username"] = username.toStdString();
  body["history"] = history;
  body["language"] = language.toStdString();
  body["currency"] = currency.toStdString();
  body["assistant_mode"] = modeName(mode).toStdString();
  return body;
}

std::optional<Json> restoreHistory(const QString& stored) {
  const Json parsed = parseJsonValue(stored.toStdString());
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  Json lines = Json::array();
  for (const Json& item : parsed) {
    // One unfit item rejects the whole conversation rather than being skipped. An empty list
    // passes and restores as an empty conversation.
    if (!item.is_object()) return std::nullopt;
    for (const auto& [key, value] : item.items()) {
      if (!value.is_string()) return std::nullopt;
    }
    lines.push_back(item);
  }
  if (lines.size() > std::size_t(kStoredMessages)) {
    Json newest = Json::array();
    // Keeps the tail in its order: of 130 lines, those at 30 to 129 remain.
    for (std::size_t i = lines.size() - kStoredMessages; i < lines.size(); ++i) {
      newest.push_back(lines[i]);
    }
    return newest;
  }
  return lines;
}

Json storedHistory(const Json& messages) {
  // A value that is not a list, or is short enough, is returned unchanged; with 101 lines only the
  // oldest is dropped.
  if (!messages.is_array() || messages.size() <= std::size_t(kStoredMessages)) return messages;
  Json newest = Json::array();
  for (std::size_t i = messages.size() - kStoredMessages; i < messages.size(); ++i) {
    newest.push_back(messages[i]);
  }
  return newest;
}

Answer answerFor(Mode mode, const Exchange& exchange, const AnswerTexts& texts) {
  const bool business = mode == Mode::business;
  // Builds the failure answer for both modes. Only business shows and logs the reason; the driver
  // gets a fixed sentence.
  const auto network = [&](const QString& why) {
    Answer answer;
    if (business) {
      answer.text = QStringLiteral("Network error: ") + why;
      answer.logLine = QStringLiteral("🔴 Network error: ") + why;
    } else {
      answer.text = QStringLiteral("Network error. Please check your connection.");
    }
    return answer;
  };
  if (exchange.status == 0) {
    // The transport's own text takes precedence; the time-out flag matters only when that text is
    // empty.
    if (!exchange.error.isEmpty()) return network(exchange.error);
    return network(exchange.timedOut ? QStringLiteral("The request timed out")
                                     : QStringLiteral("No connection"));
  }
  if (exchange.status == 200) {
    if (!exchange.body || !exchange.body->is_object()) {
      return network(QStringLiteral("The reply is not JSON"));
    }
    const auto it = exchange.body->find("reply");
    // A missing or null reply counts as an assistant with nothing to say, not as a failure, so no
    // log line is written.
    if (it == exchange.body->end() || it->is_null()) {
      return {business ? texts.noResponse : QStringLiteral("Sorry, I couldn't respond."), {}};
    }
    if (!it->is_string()) return network(QStringLiteral("The reply is not a text"));
    return {QString::fromStdString(it->get<std::string>()), {}};
  }
  // Reached for every status other than 0 and 200: 503 gives "Error 503. Please try again.", which
  // is also the driver's final answer.
  Answer answer{QStringLiteral("Error %1. Please try again.").arg(exchange.status), {}};
  if (!business) return answer;
  if (!exchange.body) {
    answer.logLine = QStringLiteral("🔴 Could not parse error response: The reply is not JSON");
    return answer;
  }
  if (exchange.body->is_object()) {
    const auto it = exchange.body->find("details");
    // Details replace the general text. Without them, or when the body is not an object, the
    // status text stays and nothing is logged.
    if (it != exchange.body->end() && !it->is_null()) {
      const QString details = json::textOr(&*it);
      answer.text = QStringLiteral("Error: ") + details;
      answer.logLine = QStringLiteral("🔴 Backend error details: ") + details;
    }
  }
  return answer;
}

}  // namespace tellumo::app::nubo
