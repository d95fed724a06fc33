#pragma once

#include <QString>

// Texts records bring are bounded before they reach a label: laying out a text of a million
// characters takes the window tens of seconds, and one that long on a single line would also
// make its row wider than any screen. What the user copies comes from the record, whole.
namespace tellumo::app::shown_text {

// On one line (a name, a title, an address in a row): more than any window shows.
inline constexpr int kLine = 400;
// Wrapped in a card or a list row, where many such texts stand together.
inline constexpr int kBlock = 2000;
// Wrapped in a page or sheet of its own (a message, a description, a review).
inline constexpr int kPage = 10000;

// The first `limit` characters followed by "…" when the text is longer; the text itself
// otherwise. A pair of surrogates is never split.
[[nodiscard]] QString bounded(const QString& text, int limit);

}  // namespace tellumo::app::shown_text
