#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "tellumo/engine/json.h"

// The recurring questions asked of backend records, answered once.
namespace tellumo::app::json {

// What `first` passes over besides absent members.
enum Skip : unsigned {
  SkipNothing = 0,
  SkipNull = 1,
  SkipEmptyText = 2,  // ""
  SkipBlankText = 4,  // "", "  "
};

// The first member of `record` among `keys` (in that order) that is present and
// not skipped; none when `record` is not an object or no key fits.
[[nodiscard]] const Json* first(const Json& record, std::initializer_list<std::string_view> keys,
                                unsigned skip = SkipNull);

// Text form: a text as it is, an integer as digits, a real as its shortest text
// with ".0" when whole, true/false as "true"/"false", a list or map as JSON;
// none for null.
[[nodiscard]] std::optional<QString> text(const Json& value);
[[nodiscard]] QString textOr(const Json* value, const QString& fallback = {});

// A number, or a text that holds one (blanks around it allowed, "+" too);
// none for anything else, and for texts that overflow or are not finite.
[[nodiscard]] std::optional<double> number(const Json& value);

// An integer, a whole real, or a text of integer digits with an optional sign.
[[nodiscard]] std::optional<qint64> integer(const Json& value);

// The forms a record may use for "on"; each rule names its own set.
enum FlagForm : unsigned {
  FlagTrue = 1,       // the boolean true
  FlagNumberOne = 2,  // a number equal to 1 (1 or 1.0)
  FlagTextOne = 4,    // the text "1"
  FlagTextTrue = 8,   // the text "true", exactly
};
inline constexpr unsigned kCommonFlagForms = FlagTrue | FlagNumberOne | FlagTextOne | FlagTextTrue;

[[nodiscard]] bool flag(const Json& value, unsigned forms = kCommonFlagForms);
[[nodiscard]] bool flag(const Json* value, unsigned forms = kCommonFlagForms);

// The text form of `first`.
[[nodiscard]] std::optional<QString> firstText(const Json& record,
                                               std::initializer_list<std::string_view> keys,
                                               unsigned skip = SkipNull);
// The first of `keys` whose value reads as a number; members that do not are passed over.
[[nodiscard]] std::optional<double> firstNumber(const Json& record,
                                                std::initializer_list<std::string_view> keys);

// The texts of a list (members that have no text form are left out); empty for
// anything that is not a list.
[[nodiscard]] QStringList textList(const Json& value);

}  // namespace tellumo::app::json
