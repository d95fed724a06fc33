/*
 * Finds the bank name and BIC for an IBAN by asking a web service, with one process-wide object
 * holding the debounce timer, the cache and the waiting request. An edit enters through schedule,
 * which answers from the cache or parks the IBAN with its client until the timer fires.
 * startPending then hands both to the lookup coroutine, which caches a usable reply and delivers
 * it. Clients are checked for being gone before each callback, and a generation number keeps
 * replies from before a reset out of the cache.
 */
#include "shared/widgets/iban_lookup.h"

#include <qcoro/qcoronetworkreply.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

#include "config/app_config.h"
#include "shared/services/network_access.h"
#include "tellumo/engine/json.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app {

namespace {

// A missing key or a value that is not a string gives an empty text, which deliver treats as
// nothing to report.
QString trimmedText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>()).trimmed();
}

void deliver(const IbanLookupClient& client, const IbanBankRecord& record) {
  if (client.gone()) return;
  if (!record.name.isEmpty() && client.onBankDetected) client.onBankDetected(record.name);
  // The first callback may have closed the form that asked.
  if (client.gone()) return;
  if (!record.bic.isEmpty() && client.onBicDetected) client.onBicDetected(record.bic);
}

}  // namespace

// Created on the first call and never deleted, so no destructor of it runs during process exit.
IbanLookup& IbanLookup::instance() {
  static IbanLookup* lookup = new IbanLookup();
  return *lookup;
}

IbanLookup::IbanLookup() : _debounce(new QTimer(this)) {
  _debounce->setSingleShot(true);
  connect(_debounce, &QTimer::timeout, this, &IbanLookup::startPending);
}

void IbanLookup::schedule(const QString& compactIban, IbanLookupClient client) {
  // An answer already known is shown again at once, even for the IBAN just looked up.
  if (const auto it = _cache.constFind(compactIban); it != _cache.constEnd()) {
    deliver(client, *it);
    return;
  }
  // _lastStarted is set when a request begins, not when it succeeds, so this also holds back an
  // IBAN that is in flight or has failed.
  if (compactIban == _lastStarted) return;
  _pendingIban = compactIban;
  _pendingClient = std::move(client);
  _debounce->start(_debounceMs);
}

std::optional<IbanBankRecord> IbanLookup::cached(const QString& compactIban) const {
  const auto it = _cache.constFind(compactIban);
  if (it == _cache.constEnd()) return std::nullopt;
  return *it;
}

bool IbanLookup::isPending() const { return _debounce->isActive(); }

void IbanLookup::reset() {
  _debounce->stop();
  _cache.clear();
  _lastStarted.clear();
  _pendingIban.clear();
  _pendingClient = {};
  _debounceMs = kDefaultDebounceMs;
  _timeoutMs = kDefaultTimeoutMs;
  // Lookups still in flight must not fill the emptied cache.
  ++_generation;
}

void IbanLookup::startPending() {
  // Both members are emptied before anything else runs, so the shared object no longer holds the
  // client's callbacks once the wait is over.
  QString iban = std::exchange(_pendingIban, QString());
  IbanLookupClient client = std::exchange(_pendingClient, IbanLookupClient{});
  if (iban.isEmpty()) return;
  if (client.gone()) {
    // No request is made for a closed form, but the signal still ends the wait of anyone
    // listening.
    emit lookupFinished(iban);
    return;
  }
  lookup(std::move(iban), std::move(client));
}

// The parameters are taken by value because the coroutine goes on using them after its caller has
// returned.
QCoro::Task<void> IbanLookup::lookup(QString compactIban, IbanLookupClient client) {
  QPointer<IbanLookup> self(this);
  const quint64 generation = _generation;
  _lastStarted = compactIban;

  QUrl url(AppConfig::current().ibanServiceUrl + QStringLiteral("/validate/") +
           QString::fromLatin1(QUrl::toPercentEncoding(compactIban)));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("getBIC"), QStringLiteral("true"));
  query.addQueryItem(QStringLiteral("validateBankCode"), QStringLiteral("true"));
  url.setQuery(query);
  QNetworkRequest request(url);
  request.setRawHeader("Accept", "application/json");
  QPointer<QNetworkReply> reply = publicNetwork().get(request);

  // A total wait: the transfer time-out of Qt only counts silence.
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply, [reply]() {
    // Aborting finishes the reply with an error, which resumes the await below and fails the error
    // check.
    if (reply) reply->abort();
  });
  timer.start(_timeoutMs);
  co_await reply.data();
  timer.stop();
  if (!self || !reply) co_return;
  reply->deleteLater();

  std::optional<IbanBankRecord> record;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (reply->error() == QNetworkReply::NoError && status.toInt() == 200) {
    const QByteArray body = reply->readAll();
    const Json json = parseJsonValue(std::string_view(body.constData(), std::size_t(body.size())));
    if (json.is_object()) {
      const auto bank = json.find("bankData");
      if (bank != json.end() && bank->is_object()) {
        // A bankData object without usable texts still makes a record: it is cached with empty
        // fields and triggers no callback.
        record = IbanBankRecord{trimmedText(*bank, "name"), trimmedText(*bank, "bic")};
      }
    }
  }
  // A reset during the wait moves the generation from, say, 0 to 1, so this reply is neither
  // cached nor delivered.
  if (record && generation == _generation) {
    _cache.insert(compactIban, *record);
    deliver(client, *record);
  }
  emit lookupFinished(compactIban);
}

}  // namespace tellumo::app

#include "moc_iban_lookup.cpp"
