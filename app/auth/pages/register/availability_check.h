#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "auth/pages/register/register_widgets.h"

class QTimer;

namespace tellumo::app {

// The live check of a user name or an e-mail address while it is typed: a pause in typing
// sends one anonymous request, and only the answer to the latest edit is taken, so a slow
// answer for an older text never overwrites a newer one. Failures leave it undetermined.
class AvailabilityCheck final : public QObject {
  Q_OBJECT
 public:
  enum class Kind { Username, Email };

  // How a registration decides what to check and how to read the answer.
  struct Rules {
    // The text sent for what was typed, or none when it is not worth a check.
    std::function<std::optional<QString>(const QString& typed)> value;
    // Sent as "scope" with a user-name check when not empty.
    QString scope;
    // A text equal to the last answered one, whose availability is known, sends nothing.
    bool skipAnsweredText = false;
    // While a check is on its way the availability is undetermined.
    bool forgetWhileChecking = false;
    // Only a 200 reply is an answer; other statuses leave it undetermined.
    bool okStatusOnly = false;
    // Sends "Content-Type" and "Accept" as application/json.
    bool jsonHeaders = false;
  };
  // The seller registration's: trimmed text (e-mail lower-cased), names of three characters
  // and addresses with an at-sign, scope "seller".
  [[nodiscard]] static Rules sellerRules(Kind kind);

  AvailabilityCheck(Kind kind, int debounceMs, int timeoutMs, QObject* parent = nullptr);
  AvailabilityCheck(Kind kind, Rules rules, int debounceMs, int timeoutMs,
                    QObject* parent = nullptr);

  // Runs on every change of the field's text.
  void onTextChanged(const QString& text);
  // Sends `value` at once, in place of a pending one; finishes when its answer is applied (or
  // dropped because the text changed meanwhile).
  QCoro::Task<void> checkNow(QString value);
  [[nodiscard]] Availability availability() const { return _availability; }
  [[nodiscard]] bool isRunning() const { return _running; }
  [[nodiscard]] bool isTimerPending() const;
  // The text of the last answer that was applied.
  [[nodiscard]] QString lastAnswered() const { return _lastAnswered; }

 signals:
  void changed();
  // An answer was applied (not a failure).
  void answered(tellumo::app::Availability availability);

 private:
  QCoro::Task<void> check(QString value, quint64 generation);
  void set(Availability availability, bool running);

  Kind _kind;
  Rules _rules;
  int _timeoutMs;
  QTimer* _timer;
  QString _pending;
  QString _lastAnswered;
  quint64 _generation = 0;
  Availability _availability = Availability::Undetermined;
  bool _running = false;
};

}  // namespace tellumo::app
