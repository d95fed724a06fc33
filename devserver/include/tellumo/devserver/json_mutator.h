#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tellumo/engine/json.h"

namespace tellumo::devserver {

// How far one mutated reply may go. The sizes stay under the client's reply limit, so a
// mutated reply tests what a screen does with the shape, not the size check in front of it.
struct MutationLimits {
  int maxEdits = 3;                              // each reply gets 1..maxEdits edits
  std::size_t hugeStringBytes = 128 * 1024;      // the longest text an edit writes
  std::size_t hugeArrayBytes = 2 * 1024 * 1024;  // the printed size a grown array may reach
  std::size_t hugeArrayItems = 20000;
};

// A well-formed reply of the wrong shape, made from a seed: the same seed and input give the
// same output on every run, so a finding can be replayed. Each edit picks one value anywhere in
// the document and drops it, makes it null or empty, gives it another type, turns a number into
// text or text into a number, makes it huge, or swaps an array for an object and the reverse.
// Returns one line per edit ("/orders/0/id: number as text") for the report of a failure.
std::vector<std::string> mutateJson(Json& value, std::uint64_t seed,
                                    const MutationLimits& limits = {});
[[nodiscard]] Json mutatedJson(const Json& value, std::uint64_t seed,
                               const MutationLimits& limits = {});

// The seed of one reply: the run's seed, the request path and how many replies that path had.
[[nodiscard]] std::uint64_t replySeed(std::uint64_t runSeed, std::string_view path,
                                      std::uint64_t replyNumber);

}  // namespace tellumo::devserver
