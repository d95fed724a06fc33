#pragma once

#include <QString>
#include <optional>

#include "tellumo/engine/json.h"

// The assistant chat's rules, one implementation for the driver and the seller: what each mode
// sends and stores, and how an answer becomes a line of the conversation.
namespace tellumo::app::nubo {

enum class Mode { driver, business };

inline constexpr int kStoredMessages = 100;
inline constexpr int kBusinessHistory = 10;
inline constexpr int kTimeoutMs = 30000;

[[nodiscard]] QString modeName(Mode mode);
// The preference the mode keeps its conversation under.
[[nodiscard]] QString historyKey(Mode mode);

// {"role", "text"}, in that order.
[[nodiscard]] Json line(const QString& role, const QString& text);

// Trimmed, with "@" in front unless it starts with one; empty for an absent or blank name.
[[nodiscard]] QString normalizeUsername(const std::optional<QString>& name);
// The name the mode sends: the driver's as stored, the seller's normalised.
[[nodiscard]] QString usernameFor(Mode mode, const std::optional<QString>& stored);

// `selected`: the selected language ("System", a code, or code "_" country); `appLanguage`: the
// language code of the locale the app shows.
[[nodiscard]] QString languageFor(Mode mode, const QString& selected, const QString& appLanguage);

// The earlier lines sent with a question: all before the new one (driver) or the newest ten of
// them (business); empty while fewer than two lines are held.
[[nodiscard]] Json historyFor(Mode mode, const Json& messages);

// The request body, members in the order the backend reads them.
[[nodiscard]] Json requestBody(const QString& message, const QString& username, const Json& history,
                               const QString& language, const QString& currency, Mode mode);

// What a stored conversation restores: the newest hundred lines, or none when the stored value
// is not a list of maps of texts.
[[nodiscard]] std::optional<Json> restoreHistory(const QString& stored);
// The newest hundred lines as stored.
[[nodiscard]] Json storedHistory(const Json& messages);

// The outcome of one exchange, as the page receives it.
struct Exchange {
  int status = 0;  // 0: no answer (refused, time-out)
  bool timedOut = false;
  QString error;             // transport failure text
  std::optional<Json> body;  // the parsed body; none when it was no JSON
};

struct AnswerTexts {
  QString noResponse;  // business: the text of `aiNoResponse`
};

// The answer line for an exchange, and the console line a business failure writes (empty when
// none).
struct Answer {
  QString text;
  QString logLine;
};
[[nodiscard]] Answer answerFor(Mode mode, const Exchange& exchange, const AnswerTexts& texts);

}  // namespace tellumo::app::nubo
