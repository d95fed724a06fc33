#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QTimer;

namespace tellumo::app {

struct IbanBankRecord {
  QString name;
  QString bic;
  bool operator==(const IbanBankRecord&) const = default;
};

// Who asked for a lookup and where its answer goes. Callbacks get non-empty texts only.
// When `context` was given and has been destroyed by the time an answer is ready, the answer
// is dropped, so a closed form never receives a write.
struct IbanLookupClient {
  QPointer<QObject> context;
  bool hasContext = false;
  std::function<void(const QString&)> onBankDetected;
  std::function<void(const QString&)> onBicDetected;

  [[nodiscard]] bool gone() const { return hasContext && context.isNull(); }
};

// The online bank lookup shared by every IBAN field of the process: one debounce timer, the
// IBAN of the last lookup that started, and an in-memory cache of every answer (kept for the
// life of the process, never written anywhere). Failures are silent: no callback, no cache
// entry, no log line.
class IbanLookup final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultDebounceMs = 450;
  static constexpr int kDefaultTimeoutMs = 4000;

  static IbanLookup& instance();

  // A qualifying edit of `compactIban`. A cached IBAN is answered at once; the IBAN of the
  // last started lookup is not asked again; any other restarts the debounce timer, so a
  // newer edit in any field replaces a lookup that has not started yet.
  void schedule(const QString& compactIban, IbanLookupClient client);

  [[nodiscard]] std::optional<IbanBankRecord> cached(const QString& compactIban) const;
  [[nodiscard]] QString lastStarted() const { return _lastStarted; }
  [[nodiscard]] bool isPending() const;

  // Tests shorten the waits and start every case from an empty state.
  void setDebounceMs(int ms) { _debounceMs = ms; }
  void setTimeoutMs(int ms) { _timeoutMs = ms; }
  void reset();

 signals:
  // A lookup has ended (answered, failed or dropped); tests wait for it.
  void lookupFinished(const QString& compactIban);

 private:
  IbanLookup();
  void startPending();
  QCoro::Task<void> lookup(QString compactIban, IbanLookupClient client);

  QHash<QString, IbanBankRecord> _cache;
  QString _lastStarted;
  QTimer* _debounce;
  QString _pendingIban;
  IbanLookupClient _pendingClient;
  int _debounceMs = kDefaultDebounceMs;
  int _timeoutMs = kDefaultTimeoutMs;
  quint64 _generation = 0;
};

}  // namespace tellumo::app
