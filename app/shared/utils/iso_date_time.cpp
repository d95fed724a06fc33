/*
 * Parses ISO date-times in two stages. A cursor first reads the layout into plain fields, trying
 * several year lengths; parseIsoDateTime then checks the ranges of date and clock time and builds
 * the QDateTime. Only the zone offset is checked for range while it is being read.
 */
#include "shared/utils/iso_date_time.h"

namespace tellumo::app {

namespace {

// Reading position over a text it does not own. eat and digits move forward only on success, so a
// caller can try an optional part and carry on from the same place.
class IsoCursor {
 public:
  explicit IsoCursor(QStringView text) : _text(text) {}

  [[nodiscard]] bool atEnd() const { return _at >= _text.size(); }
  [[nodiscard]] bool peek(char c) const { return !atEnd() && _text[_at] == QLatin1Char(c); }
  bool eat(char c) {
    if (!peek(c)) return false;
    ++_at;
    return true;
  }
  // Exactly `count` ASCII digits.
  bool digits(int count, int* value) {
    if (_at + count > _text.size()) return false;
    int result = 0;
    for (int i = 0; i < count; ++i) {
      const char16_t c = _text[_at + i].unicode();
      if (c < u'0' || c > u'9') return false;
      result = result * 10 + (c - u'0');
    }
    _at += count;
    *value = result;
    return true;
  }
  // One or more digits as milliseconds: the first three count, the rest is cut off.
  bool fraction(int* milliseconds) {
    int count = 0;
    int result = 0;
    while (!atEnd() && _text[_at] >= QLatin1Char('0') && _text[_at] <= QLatin1Char('9')) {
      if (count < 3) result = result * 10 + (_text[_at].unicode() - u'0');
      ++count;
      ++_at;
    }
    // Fills up to three places, so ".5" becomes 500 and ".05" becomes 50.
    for (int i = count; i < 3; ++i) result *= 10;
    *milliseconds = result;
    return count > 0;
  }

 private:
  QStringView _text;
  qsizetype _at = 0;
};

// The defaults matter: a bare date keeps midnight and stays unzoned, which means local time.
struct IsoFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  bool zoned = false;
  int offsetSeconds = 0;
};

bool readTime(IsoCursor& at, IsoFields& fields) {
  if (!at.digits(2, &fields.hour)) return false;
  const bool colon = at.eat(':');
  // Minutes may be missing, but not after a colon: "09" is accepted and "09:" is refused. Whatever
  // follows is left for readZone.
  if (!at.digits(2, &fields.minute)) return !colon;
  const bool secondColon = at.eat(':');
  if (!at.digits(2, &fields.second)) return !secondColon;
  if (at.eat('.') || at.eat(',')) return at.fraction(&fields.millisecond);
  return true;
}

bool readZone(IsoCursor& at, IsoFields& fields) {
  const bool blank = at.eat(' ');
  if (at.eat('Z') || at.eat('z')) {
    fields.zoned = true;
    return true;
  }
  int sign = 0;
  if (at.eat('+')) {
    sign = 1;
  } else if (at.eat('-')) {
    sign = -1;
  }
  // A blank alone is no zone, and nothing may follow it.
  if (sign == 0) return !blank;
  int hours = 0;
  int minutes = 0;
  if (!at.digits(2, &hours)) return false;
  const bool colon = at.eat(':');
  // Accepts "+01", "+0100" and "+01:00"; with "+01" the minutes keep their 0.
  if (!at.digits(2, &minutes) && colon) return false;
  if (hours > 23 || minutes > 59) return false;
  fields.zoned = true;
  // "-05:30" gives -(18000 + 1800) = -19800 seconds.
  fields.offsetSeconds = sign * (hours * 3600 + minutes * 60);
  return true;
}

std::optional<IsoFields> readWithYearDigits(QStringView text, int yearDigits) {
  IsoCursor at(text);
  IsoFields fields;
  int sign = 1;
  if (at.eat('-')) {
    sign = -1;
  } else {
    (void)at.eat('+');
  }
  if (!at.digits(yearDigits, &fields.year)) return std::nullopt;
  fields.year *= sign;
  (void)at.eat('-');
  if (!at.digits(2, &fields.month)) return std::nullopt;
  (void)at.eat('-');
  if (!at.digits(2, &fields.day)) return std::nullopt;
  if (!at.atEnd()) {
    if (!at.eat('T') && !at.eat(' ')) return std::nullopt;
    if (!readTime(at, fields)) return std::nullopt;
    if (!at.atEnd() && !readZone(at, fields)) return std::nullopt;
  }
  // Leftover characters refuse the whole reading, which also lets the caller go on to a shorter
  // year.
  if (!at.atEnd()) return std::nullopt;
  return fields;
}

}  // namespace

std::optional<QDateTime> parseIsoDateTime(QStringView text) {
  std::optional<IsoFields> fields;
  // A compact date ("20250301") leaves the year's length open: the longest that reads wins.
  for (int yearDigits = 6; yearDigits >= 4 && !fields; --yearDigits) {
    // "20250301" fails with six digits (202503, 01, no day) and with five (20250, 30, then a
    // single "1"), and reads with four as 2025, 03, 01. Ranges play no part in this choice.
    fields = readWithYearDigits(text, yearDigits);
  }
  if (!fields) return std::nullopt;
  // ISO counts a year 0 (1 BC); the calendar here goes from -1 to 1.
  const int year = fields->year <= 0 ? fields->year - 1 : fields->year;
  const QDate date(year, fields->month, fields->day);
  if (!date.isValid() || fields->hour > 23 || fields->minute > 59 || fields->second > 59) {
    return std::nullopt;
  }
  const QTime time(fields->hour, fields->minute, fields->second, fields->millisecond);
  if (!fields->zoned) {
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid()) return std::nullopt;
    return local;
  }
  // The offset is subtracted to reach UTC: 09:30 at +01:00 becomes 08:30.
  return QDateTime(date, time, Qt::UTC).addSecs(-fields->offsetSeconds);
}

}  // namespace tellumo::app
