#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>
#include <string_view>

// Images that records carry as Base64 text, bare or inside a data URI.
namespace tellumo::app::base64_image {

// Standard Base64 and nothing else: the alphabet A-Z a-z 0-9 + /, a length that is a multiple
// of four, at most two "=" and only at the end, and no bits left over in the last group. None
// for an empty text and for anything that breaks one of these rules (blanks and line breaks
// included), so a damaged text never turns into half an image.
[[nodiscard]] std::optional<QByteArray> decodeStrict(QStringView text);
// The same of text held as UTF-8 (a record's own string, not widened first).
[[nodiscard]] std::optional<QByteArray> decodeStrict(std::string_view text);

// The encoded part of a data URI taken as the text after its last comma; the whole text when it
// has none.
[[nodiscard]] QStringView afterLastComma(QStringView text);
// The encoded part taken as the text between the first and the second comma (to the end when
// there is no second); the whole text when it has no comma.
[[nodiscard]] QStringView betweenFirstAndSecondComma(QStringView text);
[[nodiscard]] std::string_view betweenFirstAndSecondComma(std::string_view text);

}  // namespace tellumo::app::base64_image
