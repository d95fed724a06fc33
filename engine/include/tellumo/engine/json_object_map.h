/*
 * Stores the members of a JSON object in one vector and finds them by key, by scanning while there
 * are few and through a hash table of vector positions after that. Lookups and insertions share
 * one path: hashOf hashes the key, position turns the hash into a place or npos, and append adds a
 * missing member and hands the same hash on to added. A hash holds only for the index it was made
 * under, so the index must not be replaced between these steps. Erasing shifts positions and
 * therefore ends in rebuildIndex.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tellumo {

namespace json_object_map_detail {

// SipHash-1-3 with a key per index: object keys come from the network, and a hash that
// an outsider can predict lets a crafted reply pile every key into one chain.
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Mixes the four state words in place. The rotation amounts must stay within 1 to 63, as rotl
// would otherwise shift a 64-bit value by 64, which is undefined.
inline void sipRound(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

inline std::uint64_t sipHash13(std::uint64_t k0, std::uint64_t k1, std::string_view text) {
  std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0;
  std::uint64_t v1 = 0x646f72616e646f6dULL ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ULL ^ k0;
  std::uint64_t v3 = 0x7465646279746573ULL ^ k1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  const std::size_t whole = length - length % 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    // Assembled byte by byte with the first byte lowest, so the result does not depend on the
    // machine's byte order or on alignment.
    for (int b = 7; b >= 0; --b) m = (m << 8) | bytes[i + static_cast<std::size_t>(b)];
    v3 ^= m;
    sipRound(v0, v1, v2, v3);
    v0 ^= m;
  }
  // The last block holds the 0 to 7 leftover bytes, with the length modulo 256 in its top byte.
  // For "abc" it is 0x0300000000636261. The length keeps texts apart that differ only in trailing
  // zero bytes.
  std::uint64_t last = static_cast<std::uint64_t>(length & 0xff) << 56;
  for (std::size_t i = whole; i < length; ++i) {
    last |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i - whole));
  }
  v3 ^= last;
  sipRound(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sipRound(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

// Each step can be undone, so different inputs give different outputs; freshKey relies on that to
// turn consecutive counter values into distinct keys.
inline std::uint64_t splitMix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A fresh hash key. Each index keeps its own, so values built in one shared object and
// read in another agree whatever seed either of them drew.
inline std::uint64_t freshKey() {
  // Drawn once per process, on first use; the initialization of a local static is thread-safe.
  // Later keys cost only a counter step instead of another read of the random device.
  static const std::uint64_t base = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  static std::atomic<std::uint64_t> counter{0};
  // Relaxed order is enough: threads need different counter values, but no other data is published
  // through the counter.
  return splitMix(base + counter.fetch_add(1, std::memory_order_relaxed));
}

}  // namespace json_object_map_detail

// The object type of `Json`: members keep the order they were added in (request bodies and
// readers rely on it), and lookups stay constant-time for large objects through a hash
// index of positions, built once an object has more than a handful of members. Same
// interface as the library's ordered map, so the JSON library uses it unchanged.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class JsonObjectMap {
  static_assert(std::is_same_v<Key, std::string>, "object keys are texts");

 public:
  using key_type = Key;
  using mapped_type = T;
  // Keys are not const, so a reallocation moves members instead of copying whole subtrees.
  using value_type = std::pair<Key, T>;
  using Container = std::vector<value_type>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using reverse_iterator = typename Container::reverse_iterator;
  using const_reverse_iterator = typename Container::const_reverse_iterator;
  using size_type = typename Container::size_type;
  using difference_type = typename Container::difference_type;
  using reference = value_type&;
  using const_reference = const value_type&;
  using allocator_type = Allocator;
  using key_compare = std::equal_to<>;

  // Objects up to this size are searched linearly and carry no index.
  static constexpr size_type kLinearLimit = 8;

  JsonObjectMap() = default;
  // Allocator arguments are accepted for the interface and ignored; the vector uses its default
  // allocator.
  explicit JsonObjectMap(const Allocator&) {}
  // Both range constructors add through emplace, so a repeated key keeps its first place and first
  // value: a:1, b:2, a:3 becomes a:1, b:2.
  template <class It>
  JsonObjectMap(It first, It last, const Allocator& = Allocator()) {
    insert(first, last);
  }
  JsonObjectMap(std::initializer_list<value_type> init, const Allocator& = Allocator()) {
    insert(init.begin(), init.end());
  }
  // The index is copied with its hash keys, since the hashes in its table are valid only under
  // those. Positions are the same in both vectors, so nothing needs rehashing.
  JsonObjectMap(const JsonObjectMap& other)
      : _entries(other._entries),
        _index(other._index ? std::make_unique<Index>(*other._index) : nullptr) {}
  JsonObjectMap(JsonObjectMap&& other) noexcept = default;
  JsonObjectMap& operator=(const JsonObjectMap& other) {
    if (this != &other) {
      // The copy is complete before anything here changes: if it throws, this object keeps its
      // members, and `other` may even lie inside the subtree being replaced.
      JsonObjectMap copy(other);
      swap(copy);
    }
    return *this;
  }
  JsonObjectMap& operator=(JsonObjectMap&& other) noexcept {
    _entries = std::move(other._entries);
    _index = std::move(other._index);
    // The source has lost its index, so it must not keep members either; it ends up as a valid
    // empty object.
    other._entries.clear();
    return *this;
  }
  ~JsonObjectMap() = default;

  // Members and index always change hands together, as the table's positions mean nothing for
  // another vector.
  void swap(JsonObjectMap& other) noexcept {
    _entries.swap(other._entries);
    _index.swap(other._index);
  }

  // A member's value may be changed through these iterators but not its key: the index keeps the
  // hash of the key as it was added. Adding members can reallocate the vector and invalidate them.
  [[nodiscard]] iterator begin() noexcept { return _entries.begin(); }
  [[nodiscard]] iterator end() noexcept { return _entries.end(); }
  [[nodiscard]] const_iterator begin() const noexcept { return _entries.begin(); }
  [[nodiscard]] const_iterator end() const noexcept { return _entries.end(); }
  [[nodiscard]] const_iterator cbegin() const noexcept { return _entries.cbegin(); }
  [[nodiscard]] const_iterator cend() const noexcept { return _entries.cend(); }
  [[nodiscard]] reverse_iterator rbegin() noexcept { return _entries.rbegin(); }
  [[nodiscard]] reverse_iterator rend() noexcept { return _entries.rend(); }
  [[nodiscard]] const_reverse_iterator rbegin() const noexcept { return _entries.rbegin(); }
  [[nodiscard]] const_reverse_iterator rend() const noexcept { return _entries.rend(); }

  [[nodiscard]] bool empty() const noexcept { return _entries.empty(); }
  [[nodiscard]] size_type size() const noexcept { return _entries.size(); }
  [[nodiscard]] size_type max_size() const noexcept {
    return std::min<size_type>(_entries.max_size(), kMaxMembers);
  }
  [[nodiscard]] bool hasIndex() const noexcept { return _index != nullptr; }

  void clear() noexcept {
    _entries.clear();
    _index.reset();
  }

  // For a key already present, neither the key nor the arguments are consumed and the old value
  // stays. Only append forwards them, so `name` is still valid for the search before it.
  template <class K, class... Args>
  std::pair<iterator, bool> emplace(K&& key, Args&&... args) {
    const std::string_view name(key);
    const std::uint64_t hash = hashOf(name);
    if (const size_type at = position(name, hash); at != npos) return {begin() + offset(at), false};
    return {append(hash, std::forward<K>(key), std::forward<Args>(args)...), true};
  }

  std::pair<iterator, bool> insert(value_type&& value) {
    return emplace(std::move(value.first), std::move(value.second));
  }
  std::pair<iterator, bool> insert(const value_type& value) {
    return emplace(value.first, value.second);
  }
  // The position is only a hint, as for a map: new members go last.
  iterator insert(const_iterator, value_type&& value) { return insert(std::move(value)).first; }
  iterator insert(const_iterator, const value_type& value) { return insert(value).first; }
  template <
      class InputIt,
      class = std::enable_if_t<std::is_convertible_v<
          typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first) emplace(first->first, first->second);
  }

  // A missing key is added with a default-constructed value. The reference lasts only until
  // members are added or erased, because the vector may move them.
  T& operator[](std::string_view key) {
    const std::uint64_t hash = hashOf(key);
    if (const size_type at = position(key, hash); at != npos) return _entries[at].second;
    return append(hash, key)->second;
  }
  // The key is moved from only when the member is new; otherwise the caller's string is left as it
  // was.
  T& operator[](Key&& key) {
    const std::uint64_t hash = hashOf(key);
    if (const size_type at = position(key, hash); at != npos) return _entries[at].second;
    return append(hash, std::move(key))->second;
  }
  T& operator[](const Key& key) { return operator[](std::string_view(key)); }
  // Without this overload a literal would convert equally well to a string_view and to a Key, and
  // the call would be ambiguous.
  T& operator[](const char* key) { return operator[](std::string_view(key)); }
  // A const object cannot gain a member, so a missing key throws std::out_of_range here.
  const T& operator[](std::string_view key) const { return at(key); }

  T& at(std::string_view key) {
    const size_type at = position(key, hashOf(key));
    if (at == npos) throw std::out_of_range("key not found");
    return _entries[at].second;
  }
  const T& at(std::string_view key) const {
    const size_type at = position(key, hashOf(key));
    if (at == npos) throw std::out_of_range("key not found");
    return _entries[at].second;
  }

  [[nodiscard]] iterator find(std::string_view key) {
    const size_type at = position(key, hashOf(key));
    return at == npos ? end() : begin() + offset(at);
  }
  [[nodiscard]] const_iterator find(std::string_view key) const {
    const size_type at = position(key, hashOf(key));
    return at == npos ? end() : begin() + offset(at);
  }
  [[nodiscard]] size_type count(std::string_view key) const {
    return position(key, hashOf(key)) == npos ? 0 : 1;
  }

  size_type erase(std::string_view key) {
    const size_type at = position(key, hashOf(key));
    if (at == npos) return 0;
    erase(begin() + offset(at));
    return 1;
  }
  iterator erase(const_iterator pos) { return erase(pos, std::next(pos)); }
  // Each call moves the later members and rehashes the remaining keys if an index is still needed,
  // so one range is much cheaper than many single erasures. Erasing positions 2 and 3 of ten
  // leaves eight members and no index, and returns the member that was at 4.
  iterator erase(const_iterator first, const_iterator last) {
    // Taken before the erasure, which invalidates `first`.
    const difference_type from = first - cbegin();
    _entries.erase(first, last);
    // Positions after the gap moved: the index is rebuilt, as the vector itself moved them.
    rebuildIndex();
    return begin() + from;
  }

  // Order counts: the same members added in a different order compare unequal. The index takes no
  // part.
  friend bool operator==(const JsonObjectMap& a, const JsonObjectMap& b) {
    return a._entries == b._entries;
  }
  friend bool operator!=(const JsonObjectMap& a, const JsonObjectMap& b) { return !(a == b); }
  friend auto operator<=>(const JsonObjectMap& a, const JsonObjectMap& b) {
    return a._entries <=> b._entries;
  }

 private:
  static constexpr size_type npos = static_cast<size_type>(-1);
  // Positions are kept in 32 bits.
  static constexpr size_type kMaxMembers = size_type(1) << 31;

  // Open addressing with linear probing; an entry holds the low 32 bits of the key's hash
  // over its position + 1 (0 is an empty one), so growing needs no hashing.
  struct Index {
    std::uint64_t k0 = json_object_map_detail::freshKey();
    std::uint64_t k1 = json_object_map_detail::freshKey();
    std::vector<std::uint64_t> table;
  };

  static difference_type offset(size_type at) { return static_cast<difference_type>(at); }

  // Adds a member known to be missing; `hash` is its hash under the current index.
  template <class K, class... Args>
  iterator append(std::uint64_t hash, K&& key, Args&&... args) {
    // Checked before anything is added, so the object is unchanged when this throws. The limit
    // also keeps position + 1 within 32 bits.
    if (_entries.size() >= kMaxMembers) throw std::length_error("too many object members");
    _entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    added(hash);
    return std::prev(end());
  }

  // Without an index the hash is a placeholder 0 that position and added ignore, so small objects
  // never pay for hashing.
  [[nodiscard]] std::uint64_t hashOf(std::string_view key) const {
    return _index ? json_object_map_detail::sipHash13(_index->k0, _index->k1, key) : 0;
  }

  [[nodiscard]] size_type position(std::string_view key, std::uint64_t hash) const {
    if (!_index) {
      for (size_type i = 0; i < _entries.size(); ++i) {
        if (_entries[i].first == key) return i;
      }
      return npos;
    }
    const std::vector<std::uint64_t>& table = _index->table;
    // The table size is a power of two, so the mask replaces a division. With 32 slots, a low half
    // of 42 starts at slot 10 and goes on to 11, wrapping after 31.
    const size_type mask = table.size() - 1;
    const auto low = static_cast<std::uint32_t>(hash);
    // The loop ends because the table is at most half full, so a probe always reaches an empty
    // slot.
    for (size_type i = low & mask;; i = (i + 1) & mask) {
      const std::uint64_t entry = table[i];
      if (entry == 0) return npos;
      // Comparing the stored hash first avoids touching most other keys; equal low halves can
      // still belong to different keys, so the text decides.
      if (static_cast<std::uint32_t>(entry >> 32) == low) {
        const size_type at = static_cast<std::uint32_t>(entry) - 1;
        if (_entries[at].first == key) return at;
      }
    }
  }

  // Needs a free slot and a key not yet in the table, as it does not look for duplicates.
  static void place(std::vector<std::uint64_t>& table, std::uint32_t low, size_type at) {
    const size_type mask = table.size() - 1;
    size_type i = low & mask;
    while (table[i] != 0) i = (i + 1) & mask;
    // Low half 0x2A at position 9 is stored as 0x0000002A0000000A. The + 1 keeps the entry nonzero
    // even for hash 0 at position 0.
    table[i] = (static_cast<std::uint64_t>(low) << 32) | static_cast<std::uint64_t>(at + 1);
  }

  // The last member was just appended; `hash` is its hash under the current index (0
  // without one).
  void added(std::uint64_t hash) {
    if (!_index) {
      // The ninth member triggers the first build, which hashes all nine keys itself.
      if (_entries.size() > kLinearLimit) rebuildIndex();
      return;
    }
    std::vector<std::uint64_t>& table = _index->table;
    // The size already counts the new member: the 17th makes 34 > 32, so the table grows to 64
    // slots before it is placed.
    if (_entries.size() * 2 > table.size()) {
      std::vector<std::uint64_t> grown(table.size() * 2, 0);
      for (const std::uint64_t entry : table) {
        if (entry != 0) {
          place(grown, static_cast<std::uint32_t>(entry >> 32),
                static_cast<std::uint32_t>(entry) - 1);
        }
      }
      table.swap(grown);
    }
    place(table, static_cast<std::uint32_t>(hash), _entries.size() - 1);
  }

  void rebuildIndex() {
    if (_entries.size() <= kLinearLimit) {
      _index.reset();
      return;
    }
    if (!_index) _index = std::make_unique<Index>();
    // The smallest doubling with at least two slots per member: nine members need 18, so 32.
    // Tables stop at 2^32 slots, which the stored 32 hash bits can still address.
    size_type capacity = 16;
    while (capacity < _entries.size() * 2) capacity *= 2;
    _index->table.assign(capacity, 0);
    for (size_type i = 0; i < _entries.size(); ++i) {
      const std::uint64_t hash =
          json_object_map_detail::sipHash13(_index->k0, _index->k1, _entries[i].first);
      place(_index->table, static_cast<std::uint32_t>(hash), i);
    }
  }

  Container _entries;
  // Null up to kLinearLimit members; beyond that its table holds exactly one entry per member.
  std::unique_ptr<Index> _index;
};

}  // namespace tellumo
