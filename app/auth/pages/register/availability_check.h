#pragma once

#include <QObject>
#include <QString>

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

  AvailabilityCheck(Kind kind, int debounceMs, int timeoutMs, QObject* parent = nullptr);

  // Runs on every change of the field's text.
  void onTextChanged(const QString& text);
  [[nodiscard]] Availability availability() const { return _availability; }
  [[nodiscard]] bool isRunning() const { return _running; }
  [[nodiscard]] bool isTimerPending() const;

 signals:
  void changed();

 private:
  QCoro::Task<void> check(QString value, quint64 generation);
  void set(Availability availability, bool running);

  Kind _kind;
  int _timeoutMs;
  QTimer* _timer;
  QString _pending;
  quint64 _generation = 0;
  Availability _availability = Availability::Undetermined;
  bool _running = false;
};

}  // namespace tellumo::app
