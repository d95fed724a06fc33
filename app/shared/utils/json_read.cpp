/*
 * Reads loosely typed JSON values as text, numbers, flags or lists. Lookups go through first,
 * which picks a member by key order and skip rules; the converters then decide by the value's
 * stored type. Values that do not fit come back as an empty optional, a null pointer, false or an
 * empty list.
 */
#include "shared/utils/json_read.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "shared/utils/decimal_format.h"

namespace tellumo::app::json {

namespace {

bool skipped(const Json& value, unsigned skip) {
  if (value.is_null()) return (skip & SkipNull) != 0;
  if (!value.is_string()) return false;
  const auto& s = value.get_ref<const std::string&>();
  if ((skip & SkipEmptyText) && s.empty()) return true;
  // Blank text covers the empty text too, so SkipBlankText works without SkipEmptyText.
  if (skip & SkipBlankText) return QString::fromStdString(s).trimmed().isEmpty();
  return false;
}

// The text without surrounding white space, an optional leading "+" dropped.
std::string numericText(const Json& value) {
  std::string s =
      QString::fromStdString(value.get_ref<const std::string&>()).trimmed().toStdString();
  // from_chars takes no leading "+", so it is removed. In "+-5" it stays, which makes the parse
  // fail instead of reading -5.
  if (!s.empty() && s.front() == '+' && (s.size() < 2 || s[1] != '-')) s.erase(0, 1);
  return s;
}

}  // namespace

const Json* first(const Json& record, std::initializer_list<std::string_view> keys, unsigned skip) {
  if (!record.is_object()) return nullptr;
  for (const std::string_view key : keys) {
    const auto it = record.find(std::string(key));
    // The pointer leads into the record itself, so it is valid only while the record lives and is
    // not changed.
    if (it != record.end() && !skipped(*it, skip)) return &*it;
  }
  return nullptr;
}

std::optional<QString> text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return std::nullopt;
    case Json::value_t::string:
      return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
      return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
      return QString::number(value.get<qint64>());
    // Read as unsigned, because values above the qint64 maximum would not survive the signed
    // branch.
    case Json::value_t::number_unsigned:
      return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
      return shortestText(value.get<double>());
    default:
      return QString::fromStdString(value.dump());
  }
}

QString textOr(const Json* value, const QString& fallback) {
  if (!value) return fallback;
  // A JSON null has no text form, so it gives the fallback just as a null pointer does.
  return text(*value).value_or(fallback);
}

std::optional<double> number(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  const std::string s = numericText(value);
  if (s.empty()) return std::nullopt;
  double result = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), result);
  // The end must be reached, so "12abc" is refused. from_chars also understands "inf" and "nan",
  // which the finite check turns away.
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(result)) {
    return std::nullopt;
  }
  return result;
}

std::optional<qint64> integer(const Json& value) {
  // is_number_integer is true for unsigned values as well; they are kept out here so that the next
  // branch can check their range.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<qint64>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<quint64>();
    if (u > static_cast<quint64>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(u);
  }
  if (value.is_number_float()) {
    // 12.0 gives 12, while 12.5 has a fraction and gives none.
    const double d = value.get<double>();
    // 2^63 itself is outside the range, so the upper bound is exclusive.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
        d >= 9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<qint64>(d);
  }
  if (!value.is_string()) return std::nullopt;
  const std::string s = numericText(value);
  qint64 result = 0;
  // Parsing stops at a decimal point, so the text "12.0" gives none although the number 12.0 is
  // accepted.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), result);
  if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return result;
}

bool flag(const Json& value, unsigned forms) {
  // A form counts only if its bit is set: with FlagTrue alone, the number 1 and the text "true"
  // are both false.
  if (value.is_boolean()) return (forms & FlagTrue) && value.get<bool>();
  if (value.is_number()) return (forms & FlagNumberOne) && value.get<double>() == 1.0;
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    return ((forms & FlagTextOne) && s == "1") || ((forms & FlagTextTrue) && s == "true");
  }
  return false;
}

bool flag(const Json* value, unsigned forms) { return value && flag(*value, forms); }

std::optional<QString> firstText(const Json& record, std::initializer_list<std::string_view> keys,
                                 unsigned skip) {
  const Json* value = first(record, keys, skip);
  return value ? text(*value) : std::nullopt;
}

std::optional<double> firstNumber(const Json& record,
                                  std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    const Json* value = first(record, {key});
    if (!value) continue;
    // Unlike firstText, an unreadable value does not end the search: with "a" holding "x" and "b"
    // holding "3", the keys a, b give 3.
    if (auto n = number(*value)) return n;
  }
  return std::nullopt;
}

QStringList textList(const Json& value) {
  QStringList texts;
  if (!value.is_array()) return texts;
  for (const Json& item : value) {
    // Nulls are dropped, so positions in the result can differ from those in the JSON list.
    if (auto t = text(item)) texts << *t;
  }
  return texts;
}

}  // namespace tellumo::app::json
