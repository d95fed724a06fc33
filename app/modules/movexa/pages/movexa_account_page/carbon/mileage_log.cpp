/*
 * Keeps the page's mileage map, a local cache and the backend in step. A save or delete changes
 * the map and the cache first, then notes the month in a waiting list, sends it, and clears the
 * note once the backend confirms. A load shows the cache, sends what is still waiting, fetches the
 * backend's list and lays the remaining waiting months over it. In that list an object stands for
 * a save and JSON null for a delete. The coroutines can outlive the page, so after a suspension it
 * is reached only through a QPointer.
 */
#include "modules/movexa/pages/movexa_account_page/carbon/mileage_log.h"

#include <QPointer>

#include "modules/movexa/pages/movexa_account_page/carbon/mileage_rules.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/services/api_client.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"

namespace tellumo::app {

namespace {

// The checks run from the outside in: no answer, then no readable JSON, and only then the status
// number.
QString mileageFailure(const ApiResponse& reply) {
  if (!reply.answered()) return reply.error;
  if (!reply.hasJson()) return reply.jsonError;
  return QStringLiteral("status ") + QString::number(reply.status);
}

void mileageWriteCache(const Json& map) {
  (void)PreferenceStore::instance().setString(QString::fromLatin1(MileageLog::kCacheKey),
                                              mileage::encodeCache(map));
}

// A missing, unreadable or non-object text gives an empty object, so callers can iterate and look
// up without further checks.
Json mileagePending() {
  const std::optional<QString> text =
      PreferenceStore::instance().getString(QString::fromLatin1(MileageLog::kPendingKey));
  if (!text) return Json::object();
  Json pending = Json::parse(text->toStdString(), nullptr, false);
  return pending.is_object() ? pending : Json::object();
}

// Only this process writes the list, one change at a time on the UI thread.
void mileageSetPending(const QString& monthKey, std::optional<Json> entry) {
  Json pending = mileagePending();
  // Two kinds of "nothing" differ here: an optional without a value removes the month from the
  // list, while one holding JSON null is stored and means a delete still to be sent.
  if (entry) {
    pending[monthKey.toStdString()] = *entry;
  } else {
    pending.erase(monthKey.toStdString());
  }
  const QString key = QString::fromLatin1(MileageLog::kPendingKey);
  if (pending.empty()) {
    (void)PreferenceStore::instance().remove(key);
  } else {
    (void)PreferenceStore::instance().setString(key, QString::fromStdString(pending.dump()));
  }
}

QString mileagePath(const QString& id) {
  return QStringLiteral("/api/movexa/driver/") + ApiClient::segment(id) +
         QStringLiteral("/mileage");
}

// Sends one month; true once the backend took it. A failure puts it back in the waiting list.
QCoro::Task<bool> mileageSend(QString id, QString monthKey, Json entry) {
  // This function does not touch the waiting list. Its callers have the month noted there
  // beforehand and remove it only on true, so after a failure it simply stays.
  ApiResponse reply;
  if (entry.is_object()) {
    Json body = Json::object();
    body["monthKey"] = monthKey.toStdString();
    body["startKm"] = entry.value("startKm", 0.0);
    body["endKm"] = entry.value("endKm", 0.0);
    reply = co_await ApiClient::post(mileagePath(id), body);
  } else {
    reply = co_await ApiClient::del(mileagePath(id) + QStringLiteral("/") +
                                    ApiClient::segment(monthKey));
  }
  // Only status 200 counts as confirmed; any other status leaves the month waiting.
  if (reply.status == 200) co_return true;
  consoleLine((entry.is_object()
                   ? QStringLiteral("Could not save mileage entry to backend: ")
                   : QStringLiteral("Could not delete mileage entry from backend: ")) +
              mileageFailure(reply));
  co_return false;
}

// The month is noted before it is sent, so a change whose request never completes is still in the
// list at the next load. The parameters are values because the coroutine goes on using them after
// it suspends.
QCoro::Task<void> mileageSendAndRecord(QString id, QString monthKey, Json entry) {
  mileageSetPending(monthKey, entry);
  const bool sent = co_await mileageSend(id, monthKey, entry);
  // A later change of the same month may have replaced what was waiting meanwhile.
  if (sent && mileagePending().value(monthKey.toStdString(), Json("-")) == entry) {
    mileageSetPending(monthKey, std::nullopt);
  }
}

}  // namespace

void MileageLog::install() {
  MovexaAccountPage::setMileageLoad(
      [](MovexaAccountPage& page) { return _loadMileageEntries(&page); });
}

QCoro::Task<void> MileageLog::_loadMileageEntries(MovexaAccountPage* page) {
  QPointer<MovexaAccountPage> self(page);
  if (!page) co_return;
  if (const std::optional<QString> text =
          PreferenceStore::instance().getString(QString::fromLatin1(kCacheKey))) {
    // The cached readings appear before any request. A cache that cannot be decoded leaves the map
    // as it is.
    if (std::optional<Json> cached = mileage::decodeCache(*text)) {
      page->mileageMap() = std::move(*cached);
      page->rebuildNow();
    }
  }
  // Nothing has suspended yet, so `page` may still be used directly. Without an id the load ends
  // with the cached readings.
  const std::optional<QString> id = mileage::driverIdForMileage(page->accountMap().get());
  if (!id) co_return;
  // What the backend has not confirmed goes first, so the list below already holds it.
  const Json pending = mileagePending();
  // The loop runs over its own copy, since mileageSetPending rewrites the stored list meanwhile. A
  // month that fails stays listed and the next one is tried.
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    const QString month = QString::fromStdString(it.key());
    const bool sent = co_await mileageSend(*id, month, it.value());
    if (sent && mileagePending().value(it.key(), Json("-")) == it.value()) {
      mileageSetPending(month, std::nullopt);
    }
  }
  const ApiResponse reply = co_await ApiClient::get(mileagePath(*id));
  // A JSON reply that is not a 200 with success true ends the load without a log line; no reply,
  // or one without JSON, is logged below. Either way the map and the cache stay as they are.
  if (reply.answered() && reply.hasJson() &&
      (reply.status != 200 || reply.member("success") != Json(true))) {
    co_return;
  }
  std::optional<Json> months;
  if (reply.answered() && reply.hasJson()) months = mileage::backendMonths(reply.member("entries"));
  if (!months) {
    consoleLine(QStringLiteral("⚠️ Could not sync mileage from backend (using local cache): ") +
                (reply.answered() && reply.hasJson() ? QStringLiteral("unreadable mileage entry")
                                                     : mileageFailure(reply)));
    co_return;
  }
  // Months still waiting stay as the driver left them; the backend wins for all others.
  Json map = mileage::applyPending(std::move(*months), mileagePending());
  // Written before the page is tested, so the fetched list is kept even if the page is gone, and
  // before the map is moved away.
  mileageWriteCache(map);
  if (!self) co_return;
  self->mileageMap() = std::move(map);
  self->rebuildNow();
}

// The page and the cache change before the first suspension, so the driver sees the new reading
// without waiting for the backend. Without an id nothing is queued or sent.
QCoro::Task<void> MileageLog::_saveMileageEntry(MovexaAccountPage* page, QString monthKey,
                                                double startKm, double endKm) {
  if (!page) co_return;
  Json entry = Json::object();
  entry["startKm"] = startKm;
  entry["endKm"] = endKm;
  page->mileageMap()[monthKey.toStdString()] = entry;
  page->rebuildNow();
  mileageWriteCache(page->mileageMap());
  const std::optional<QString> id = mileage::driverIdForMileage(page->accountMap().get());
  if (!id) co_return;
  co_await mileageSendAndRecord(*id, monthKey, entry);
}

QCoro::Task<void> MileageLog::_deleteMileageEntry(MovexaAccountPage* page, QString monthKey) {
  if (!page) co_return;
  page->mileageMap().erase(monthKey.toStdString());
  page->rebuildNow();
  mileageWriteCache(page->mileageMap());
  const std::optional<QString> id = mileage::driverIdForMileage(page->accountMap().get());
  if (!id) co_return;
  // The null entry marks a delete, both in the waiting list and for mileageSend.
  co_await mileageSendAndRecord(*id, monthKey, Json());
}

}  // namespace tellumo::app
