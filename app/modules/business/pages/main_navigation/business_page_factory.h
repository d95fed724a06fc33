#pragma once

#include <functional>

class QWidget;

// The five pages of the business shell, in the order of its page index. Each call builds a new
// page: the shell keeps only the pages on screen and builds them again on every visit.
namespace tellumo::app::business_pages {

inline constexpr int kPageCount = 5;

// A new page for `index` (below 0 counts as 0, above 4 as 4), without a parent.
[[nodiscard]] QWidget* create(int index);

// Tests watch or replace what the shell builds; an empty function restores the real pages.
using Factory = std::function<QWidget*(int index)>;
void setFactoryForTesting(Factory factory);

}  // namespace tellumo::app::business_pages
