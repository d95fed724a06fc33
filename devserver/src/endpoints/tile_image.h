#pragma once

#include <string>

namespace tellumo::devserver::tiles {

// A generated map tile: a plain ground with grid lines and "z/x/y" written in
// the middle, so a screenshot shows which tile the client asked for.
// `size` is the edge in pixels (256, or 512 for high-density requests).
[[nodiscard]] std::string renderTilePng(int z, long long x, long long y, int size, bool dark);

}  // namespace tellumo::devserver::tiles
