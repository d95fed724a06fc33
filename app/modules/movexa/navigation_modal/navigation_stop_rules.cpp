/*
 * Turns order records, ids, times and waiting seconds into the values the navigation screen saves,
 * compares and shows. The functions keep no state between calls and work on their arguments, apart
 * from the driver id lookup, which reads the preferences. For ids, recordId picks the JSON value,
 * sameIdValue compares two of them and idText makes the text for paths and logs. Unusable input
 * comes back as an empty optional, a JSON null or a default, so callers test the result.
 * sectionLayout is the longest path: it gathers the sections, settles the index, then derives
 * shares and title from both.
 */
#include "modules/movexa/navigation_modal/navigation_stop_rules.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include "shared/services/app_settings.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"
#include "tellumo/engine/json_text.h"

namespace tellumo::app::navstops {

namespace {

// A decimal integer text, digits with an optional sign; nothing else.
std::optional<qint64> decimalInteger(const QString& text) {
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, 10);
  // ok is also false for a number beyond 64 bits, so an overflowing text gives none instead of a
  // wrong id.
  if (!ok) return std::nullopt;
  return value;
}

// Accepts an id as integer, real or text, as long as it is above zero: 42, 42.7 and "42" all give
// 42, while 0.5, -3 and "abc" give none.
std::optional<qint64> positiveIdOf(const Json& value) {
  if (value.is_number_integer()) {
    const qint64 id = value.get<qint64>();
    return id > 0 ? std::optional<qint64>(id) : std::nullopt;
  }
  if (value.is_number_float()) {
    const double id = value.get<double>();
    // The bound lies below the largest 64-bit value, about 9.22e18, because casting a real outside
    // that range is undefined. NaN and infinity are turned away for the same reason.
    if (std::isfinite(id) && id >= 1 && id < 9.0e18) return static_cast<qint64>(id);
    return std::nullopt;
  }
  if (value.is_string()) {
    const std::optional<qint64> id = decimalInteger(QString::fromStdString(value.get<std::string>()));
    if (id && *id > 0) return id;
  }
  return std::nullopt;
}

// A whole number held as a JSON number; none for anything else.
std::optional<qint64> wholeNumber(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // 33.0 passes as 33 and 33.5 does not. Below 1e15 a double still holds whole numbers exactly,
    // so the cast loses nothing.
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e15) return qint64(v);
  }
  return std::nullopt;
}

void eraseCodes(Json& record) {
  // These are the keys the security code is read from. A spelling added to the readers must be
  // added here too, or it would reach the preferences. Erasing an absent key does nothing.
  for (const char* key : {"securityCode", "security_code", "qrCode", "qr_code"}) {
    record.erase(key);
  }
}

}  // namespace

// UTC times end in "Z"; other times keep their own clock reading and carry no offset.
QString isoTime(const QDateTime& time) {
  if (time.timeSpec() == Qt::UTC || time.timeZone() == QTimeZone::utc()) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
  }
  return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json timeJson(const std::optional<QDateTime>& time) {
  // An invalid time is handled like a missing one, so no empty text gets into a record.
  if (!time || !time->isValid()) return nullptr;
  return isoTime(*time).toStdString();
}

Json positionJson(LatLng position) {
  return Json{{"lat", position.latitude}, {"lng", position.longitude}};
}

Json recordId(const Json& record) {
  // "order_id" comes before "id", so a record holding both is known by its order id.
  if (const Json* id = json::first(record, {"order_id", "id"})) return *id;
  return nullptr;
}

QString idText(const Json& id) { return json::text(id).value_or(QString()); }

// Compares within one kind: 7 equals 7.0, but the number 7 and the text "7" differ. A null equals
// nothing, not even another null, so records without an id are not taken for duplicates.
bool sameIdValue(const Json& a, const Json& b) {
  if (a.is_null() || b.is_null()) return false;
  if (a.is_number() && b.is_number()) {
    if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
    return a.get<qint64>() == b.get<qint64>();
  }
  if (a.is_string() && b.is_string()) return a.get<std::string>() == b.get<std::string>();
  return false;
}

// Goes through the keys twice, first for numbers and then for texts, so a text is looked at only
// when no key gave a usable number. Zero and negative values are passed over in both rounds.
std::optional<qint64> driverIdFromPreferences() {
  const PreferenceStore& prefs = PreferenceStore::instance();
  static const char* const kKeys[] = {"driver_id", "user_id", "driverId", "userId"};
  for (const char* key : kKeys) {
    if (const std::optional<qint64> stored = prefs.getInt(QString::fromLatin1(key))) {
      if (*stored > 0) return stored;
    } else if (const std::optional<double> real = prefs.getDouble(QString::fromLatin1(key))) {
      if (const std::optional<qint64> id = positiveIdOf(Json(*real))) return id;
    }
  }
  for (const char* key : kKeys) {
    if (const std::optional<QString> stored = prefs.getString(QString::fromLatin1(key))) {
      const std::optional<qint64> id = decimalInteger(*stored);
      if (id && *id > 0) return id;
    }
  }
  return std::nullopt;
}

std::optional<qint64> driverIdFromToken(const QString& token) {
  // A JSON Web Token has three parts separated by dots; another shape is turned away before
  // decoding.
  if (token.isEmpty() || token.split(u'.').size() != 3) return std::nullopt;
  const std::optional<Json> payload = AppSettings::tokenPayload(token);
  if (!payload) return std::nullopt;
  for (const char* key : {"driver_id", "driverId", "user_id", "userId", "id"}) {
    const auto it = payload->find(key);
    if (it == payload->end()) continue;
    // A key with an unusable value does not end the search. The general "id" is the last one
    // tried.
    if (const std::optional<qint64> id = positiveIdOf(*it)) return id;
  }
  return std::nullopt;
}

// Works on a copy, so the caller's record keeps its codes. The nested "order" is cleared as well,
// because _extractSecurityCodeFromOrder also finds codes there.
Json withoutCodes(const Json& record) {
  Json copy = record;
  if (!copy.is_object()) return copy;
  eraseCodes(copy);
  const auto nested = copy.find("order");
  if (nested != copy.end() && nested->is_object()) eraseCodes(*nested);
  return copy;
}

// With 60 free minutes and 3400 seconds elapsed, 200 seconds remain, progress is about 0.94 and
// expiringSoon is set. At 3600 seconds overFree takes over and expiringSoon is off, so the two are
// never set together.
WaitingFigures waitingFigures(int freeMinutes, int elapsed) {
  WaitingFigures f;
  f.freeSeconds = freeMinutes * 60;
  f.elapsed = elapsed;
  f.remaining = f.freeSeconds - elapsed;
  f.overFree = f.remaining <= 0;
  // Without free time the division is avoided and progress stays 0, although overFree is already
  // true at 0 seconds.
  f.progress = f.freeSeconds > 0 ? std::clamp(double(elapsed) / f.freeSeconds, 0.0, 1.0) : 0.0;
  f.expiringSoon = f.remaining > 0 && f.remaining <= 300;
  return f;
}

// Charges by the second and without rounding: 30 free minutes, 2700 seconds elapsed and a rate of
// 40 leave 900 paid seconds, a quarter of an hour, thus 10. The last free second still costs
// nothing.
double waitingCharge(int freeMinutes, int elapsed, double ratePerHour) {
  const int free = freeMinutes * 60;
  if (elapsed <= free) return 0.0;
  return double(elapsed - free) / 3600.0 * ratePerHour;
}

// Leading units that are zero are dropped, later ones are kept: 59 gives "59s", 3600 gives "1h 0m
// 0s" and 3725 gives "1h 2m 5s".
QString formatWaitingTime(int seconds) {
  const int h = seconds / 3600;
  const int m = (seconds % 3600) / 60;
  const int s = seconds % 60;
  if (h > 0) return QStringLiteral("%1h %2m %3s").arg(h).arg(m).arg(s);
  if (m > 0) return QStringLiteral("%1m %2s").arg(m).arg(s);
  return QStringLiteral("%1s").arg(s);
}

QString formatClock(const std::optional<QDateTime>& time) {
  if (!time || !time->isValid()) return QStringLiteral("--:--");
  return time->toLocalTime().toString(QStringLiteral("HH:mm"));
}

// Hours appear only from 3600 seconds on: 65 gives "01:05" and 3725 gives "01:02:05".
QString formatLoadingClock(int seconds) {
  const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  const int h = seconds / 3600;
  const int m = (seconds % 3600) / 60;
  const int s = seconds % 60;
  if (h > 0) return two(h) + u':' + two(m) + u':' + two(s);
  return two(m) + u':' + two(s);
}

// Derives the vehicle's section blocks, the chosen one and a title. The early returns hand back an
// untouched layout, and shown is set only at the end, when all parts are filled.
SectionLayout sectionLayout(const Json& order, const QString& backText) {
  SectionLayout layout;
  if (!order.is_object()) return layout;
  const bool hasIndex = order.contains("section_index") && !order["section_index"].is_null();
  const bool hasSections = order.contains("vehicle_sections");
  if (!hasIndex && !hasSections) return layout;

  Json sections = Json::array();
  if (hasSections) {
    const Json& raw = order["vehicle_sections"];
    if (raw.is_array()) {
      sections = raw;
    } else if (raw.is_string()) {
      // The list may also arrive as JSON text. Text that cannot be parsed is logged and leaves the
      // list empty, which leads to the fallback below.
      const Json parsed = parseJsonValue(raw.get<std::string>());
      if (parsed.is_discarded()) {
        consoleLine(QStringLiteral("Error parsing vehicle_sections: the text is no valid JSON"));
      } else if (parsed.is_array()) {
        sections = parsed;
      }
    }
  }
  // Elements that are not maps name no section.
  Json maps = Json::array();
  for (const Json& entry : sections) {
    if (entry.is_object()) maps.push_back(entry);
  }
  // An index without usable sections is placed on a standard vehicle of three parts, whose shares
  // of 33, 34 and 33 add up to 100. Without an index there is nothing to show.
  if (maps.empty()) {
    if (!hasIndex) return layout;
    maps = Json::array({Json{{"name", "Front"}, {"percentage", 33}},
                        Json{{"name", "Middle"}, {"percentage", 34}},
                        Json{{"name", backText.toStdString()}, {"percentage", 33}}});
  }

  int index = 0;
  if (hasIndex) {
    const Json& raw = order["section_index"];
    if (raw.is_number_integer()) {
      // Clamped before narrowing to int, so a huge number cannot wrap into a valid index and the
      // index + 1 in the title cannot overflow.
      index = int(std::clamp<qint64>(raw.get<qint64>(), -1000000, 1000000));
    } else if (raw.is_string()) {
      bool ok = false;
      const int parsed = QString::fromStdString(raw.get<std::string>()).trimmed().toInt(&ok);
      index = ok ? parsed : 0;
    }
  }
  layout.index = index;

  const int count = int(maps.size());
  // count is at least 1 here, because an empty list has returned or been filled above. Four
  // sections give 25 each.
  const int defaultShare = 100 / count;
  for (const Json& entry : maps) {
    SectionBlock block;
    block.name = entry.contains("name") && entry["name"].is_string()
                     ? QString::fromStdString(entry["name"].get<std::string>())
                     : QString();
    const std::optional<qint64> share =
        entry.contains("percentage") ? wholeNumber(entry["percentage"]) : std::nullopt;
    // Every block keeps a share of at least 1: a percentage of 0 becomes 1, and so does the
    // default of 0 that more than 100 sections produce. A missing or fractional percentage takes
    // the default.
    block.share = int(std::max<qint64>(1, std::min<qint64>(share.value_or(defaultShare), 100000)));
    layout.blocks.push_back(block);
  }
  // An index outside the list marks no block but is kept for the title: index 5 among three
  // sections gives chosen -1 and "Section 6", unless the order names the section itself.
  layout.chosen = index >= 0 && index < count ? index : -1;

  const Json* name = json::first(order, {"section_name"});
  if (name && name->is_string() && !name->get<std::string>().empty()) {
    layout.title = QString::fromStdString(name->get<std::string>());
  } else if (layout.chosen >= 0 && !layout.blocks[std::size_t(layout.chosen)].name.isEmpty()) {
    layout.title = layout.blocks[std::size_t(layout.chosen)].name;
  } else {
    layout.title = QStringLiteral("Section ") + QString::number(index + 1);
  }
  layout.shown = true;
  return layout;
}

}  // namespace tellumo::app::navstops
