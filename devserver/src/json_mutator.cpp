/*
 * Damages a JSON document in repeatable ways, so that its reader meets missing, mistyped, extreme
 * or oversized values. mutateJson seeds one generator and, for each edit, lists the document's
 * values anew, picks one, applies one of nine kinds of change and reports the place and kind. The
 * helpers draw from that same generator, so adding, dropping or reordering a draw changes what an
 * existing seed produces. replySeed derives the seed of a single reply from the run's seed, a path
 * and a count.
 */
#include "tellumo/devserver/json_mutator.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <utility>

namespace tellumo::devserver {

namespace {

// splitmix64: small, and the same numbers on every platform and library (the standard
// distributions are not), so a seed names the same reply everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : _state(seed) {}
  std::uint64_t next() {
    // The state only moves by a fixed odd step and wraps at 2^64, so it passes through all 2^64
    // values before repeating; the lines below scramble the output and leave the state alone.
    std::uint64_t z = (_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1; n > 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint64_t _state;
};

// Points into the live document. An edit can move or destroy the values pointed at, so a list of
// nodes is good for one edit only. The key counts when the parent is an object, the index when it
// is an array.
struct Node {
  Json* value;
  Json* parent;  // null for the document itself
  std::string key;
  std::size_t index = 0;
  std::string pointer;
};

// JSON Pointer escaping: the key "a/b~c" becomes "a~1b~0c", so its slash is not read as a further
// level.
std::string escapePointer(const std::string& key) {
  std::string out;
  for (const char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// Every value of the document with its place; bounded, since a grown array can hold many.
void collect(Json& value, Json* parent, std::string key, std::size_t index, std::string pointer,
             std::vector<Node>& out) {
  constexpr std::size_t kMaxNodes = 50000;
  if (out.size() >= kMaxNodes) return;
  // A value goes in before its children, so the list holds at least the document itself and
  // mutateJson never draws from an empty one. Once the cap is reached, values later in the walk
  // cannot be picked.
  out.push_back(Node{&value, parent, key, index, pointer});
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      collect(*it, &value, it.key(), 0, pointer + "/" + escapePointer(it.key()), out);
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      collect(value[i], &value, {}, i, pointer + "/" + std::to_string(i), out);
    }
  }
}

// Keeps the type and drops the content. Null has nothing to drop and becomes an empty text.
Json emptyOfKind(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      return Json::object();
    case Json::value_t::array:
      return Json::array();
    case Json::value_t::string:
      return "";
    case Json::value_t::boolean:
      return false;
    case Json::value_t::number_float:
      return 0.0;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return 0;
    default:
      return "";
  }
}

// Numbers at the edges of what readers convert: overflow on a cast, division by zero, signs.
Json oddNumber(Random& random, bool real) {
  if (real) {
    static const std::array<double, 8> reals = {
        1e308, -1e308, 5e-324, -0.0, 0.5, -2.5, 9.007199254740993e15, 123456789.987654321};
    return random.pick(reals);
  }
  static const std::array<std::int64_t, 7> integers = {std::numeric_limits<std::int64_t>::max(),
                                                       std::numeric_limits<std::int64_t>::min(),
                                                       -1,
                                                       0,
                                                       2147483648LL,
                                                       -2147483649LL,
                                                       4294967296LL};
  // This value does not fit the signed array, so it has its own draw, one time in eight.
  if (random.below(8) == 0) return std::numeric_limits<std::uint64_t>::max();
  return random.pick(integers);
}

Json oddText(Random& random) {
  // The last text is split into two literals because its second half starts with d, a hex digit,
  // which would otherwise be read as part of the escape before it.
  static const std::array<const char*, 14> texts = {"",
                                                    " ",
                                                    "abc",
                                                    "null",
                                                    "true",
                                                    "0",
                                                    "-1",
                                                    "1e999",
                                                    "NaN",
                                                    "12abc",
                                                    "\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E",
                                                    "2025-13-45T99:99:99Z",
                                                    "<b>x</b>&amp;\n\t\"'",
                                                    "\xE2\x80\xAE"
                                                    "drawkcab"};
  return random.pick(texts);
}

Json valueOfOtherType(const Json& value, Random& random) {
  // Redraws while the result is of the same kind as the value, with a limit so that the loop
  // surely ends.
  for (int attempt = 0; attempt < 8; ++attempt) {
    Json replacement;
    switch (random.below(7)) {
      case 0:
        replacement = random.below(2) == 0;
        break;
      case 1:
        replacement = oddNumber(random, false);
        break;
      case 2:
        replacement = oddNumber(random, true);
        break;
      case 3:
        replacement = oddText(random);
        break;
      case 4:
        replacement = random.below(2) ? Json::object() : Json{{"id", 1}, {"name", "x"}};
        break;
      case 5:
        replacement =
            random.below(2) ? Json::array() : Json::array({1, "a", nullptr, Json::object()});
        break;
      default:
        replacement = nullptr;
        break;
    }
    // All numbers count as one kind: 5 may become "abc" or null here, but not 0.5.
    const bool sameKind =
        replacement.type() == value.type() || (replacement.is_number() && value.is_number());
    if (!sameKind) return replacement;
  }
  // After eight failed draws a fixed value is used that still differs in type: 0 for a text, "0"
  // for anything else.
  return value.is_string() ? Json(0) : Json("0");
}

Json numberTextSwap(const Json& value, Random& random) {
  if (value.is_number() || value.is_boolean()) {
    // The printed form, the way a backend that stores everything as text would send it.
    if (random.below(4) == 0) return std::string(" ") + value.dump() + " ";
    // 42 becomes "42" and true becomes "true"; one time in four the branch above pads it to " 42
    // ".
    return value.dump();
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // The last argument turns exceptions off, so a text such as "abc" gives a discarded value
    // instead of throwing.
    const Json parsed = Json::parse(text, nullptr, false);
    // "42" becomes 42. A text like "[1]" parses as well but is neither number nor boolean, so it
    // gets an odd number.
    if (!parsed.is_discarded() && (parsed.is_number() || parsed.is_boolean())) return parsed;
    return oddNumber(random, random.below(2) == 0);
  }
  return oddNumber(random, random.below(2) == 0);
}

std::string hugeText(Random& random, std::size_t limit) {
  static const std::array<std::string_view, 8> pieces = {
      "Lorem ipsum dolor sit amet ",
      "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F ",
      "\xE5\x8C\x97\xE4\xBA\xAC ",
      "\xF0\x9F\x9A\x9A\xF0\x9F\x93\xA6 ",
      "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 ",
      "\n\t",
      "WWWWWWWWWWWWWWWW",
      "0123456789"};
  // From a quarter of the limit up to the limit itself: 400 gives 100 + below(301), which is 100
  // to 400.
  const std::size_t size = limit / 4 + random.below(limit - limit / 4 + 1);
  std::string text;
  // Pieces are appended whole, so no UTF-8 sequence is cut. The longest has 27 bytes, so the text
  // overshoots by at most 26 and the spare 32 avoid a reallocation.
  text.reserve(size + 32);
  while (text.size() < size) text += random.pick(pieces);
  return text;
}

Json hugeArray(const Json& value, Random& random, const MutationLimits& limits) {
  // An empty array is wrapped like a single value, giving [[]], because the loop below needs at
  // least one item for its modulo.
  Json items = value.is_array() && !value.empty() ? value : Json::array({value});
  std::size_t itemBytes = 2;
  // The largest printed item plus a comma sets the estimate; starting at 2 also keeps the division
  // below from dividing by zero.
  for (const Json& item : items) itemBytes = std::max(itemBytes, item.dump().size() + 1);
  const std::size_t most = std::min(limits.hugeArrayItems, limits.hugeArrayBytes / itemBytes);
  // For [12, 345] an item takes 4 bytes; with room for 1000 bytes and enough items allowed, most
  // is 250 and the count falls between 125 and 250. An array already longer than the count drawn
  // keeps its length.
  const std::size_t count =
      std::max<std::size_t>(items.size(), most / 2 + random.below(most / 2 + 1));
  Json grown = Json::array();
  for (std::size_t i = 0; i < count; ++i) grown.push_back(items[i % items.size()]);
  return grown;
}

Json arrayObjectSwap(const Json& value, Random& random) {
  if (value.is_array()) {
    Json object = Json::object();
    // ["a", "b"] becomes {"0": "a", "1": "b"}; the other way round, an object keeps its values and
    // loses its keys.
    for (std::size_t i = 0; i < value.size(); ++i) object[std::to_string(i)] = value[i];
    return object;
  }
  if (value.is_object()) {
    Json array = Json::array();
    for (const Json& member : value) array.push_back(member);
    return array;
  }
  return random.below(2) ? Json::array({value}) : Json{{"value", value}};
}

}  // namespace

std::vector<std::string> mutateJson(Json& value, std::uint64_t seed, const MutationLimits& limits) {
  Random random(seed);
  std::vector<std::string> report;
  // below gives 0 to maxEdits - 1, so there are 1 to maxEdits edits; a limit of zero or less still
  // makes one.
  const int edits = 1 + static_cast<int>(random.below(std::max(1, limits.maxEdits)));
  for (int edit = 0; edit < edits; ++edit) {
    std::vector<Node> nodes;
    // Listed again for every edit, since the previous one may have invalidated the pointers and
    // added or removed values.
    collect(value, nullptr, {}, 0, {}, nodes);
    const Node& node = nodes[random.below(nodes.size())];
    Json& target = *node.value;
    std::string what;
    switch (random.below(9)) {
      case 0:
        if (node.parent && node.parent->is_object()) {
          // From here on target refers to an erased value; only the node's own copies, such as its
          // pointer text, may still be used.
          node.parent->erase(node.key);
        } else if (node.parent) {
          node.parent->erase(node.index);
        } else {
          // The document itself has no parent to be erased from, so it turns into null.
          target = nullptr;
        }
        what = "missing";
        break;
      case 1:
        target = nullptr;
        what = "null";
        break;
      case 2:
        target = emptyOfKind(target);
        what = "empty";
        break;
      case 3:
        target = valueOfOtherType(target, random);
        what = "other type";
        break;
      case 4:
        target = numberTextSwap(target, random);
        what = "number as text or text as number";
        break;
      case 5:
        // A real is replaced by a real and an integer by an integer, so a number changes its value
        // but not its kind; anything else gets either.
        target = target.is_number() ? oddNumber(random, target.is_number_float())
                                    : oddNumber(random, random.below(2) == 0);
        what = "odd number";
        break;
      case 6:
        // With at least 4, a quarter of the limit is at least one byte, so the text is never
        // empty.
        target = hugeText(random, std::max<std::size_t>(limits.hugeStringBytes, 4));
        what = "huge text";
        break;
      case 7:
        target = hugeArray(target, random, limits);
        what = "huge array";
        break;
      default:
        target = arrayObjectSwap(target, random);
        what = "array for object or the reverse";
        break;
    }
    report.push_back((node.pointer.empty() ? std::string("/") : node.pointer) + ": " + what);
  }
  return report;
}

Json mutatedJson(const Json& value, std::uint64_t seed, const MutationLimits& limits) {
  Json copy = value;
  (void)mutateJson(copy, seed, limits);
  return copy;
}

std::uint64_t replySeed(std::uint64_t runSeed, std::string_view path, std::uint64_t replyNumber) {
  // FNV-1a over the path, then mixed with the run's seed and the count.
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char c : path) {
    // Without the cast, bytes above 127 would be sign-extended where char is signed, and the same
    // path would hash differently across platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  // The multiplier is odd, so different counts stay different modulo 2^64, and the later steps
  // keep them apart: under one run seed and path, no two counts share a seed.
  Random random(runSeed ^ hash ^ (replyNumber * 0xD6E8FEB86659FD93ULL));
  return random.next();
}

}  // namespace tellumo::devserver
