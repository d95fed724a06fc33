/*
 * Keeps one-time codes under a subject and purpose, each good for one right answer and a limited
 * number of wrong ones. A queue of keys and serials remembers the order in which codes were set,
 * so the oldest can be dropped when the store is full. Replaced or used codes leave their queue
 * item behind, and its serial no longer matches a stored entry. One mutex guards the codes and the
 * queue.
 */
#include "tellumo/devserver/code_store.h"

#include "tellumo/devserver/crypto.h"

namespace tellumo::devserver {

std::string CodeStore::randomDigits(int digits) {
  std::string code;
  while (static_cast<int>(code.size()) < digits) {
    // Bytes of 250 and above are dropped so that every digit is equally likely.
    const auto byte = static_cast<unsigned char>(crypto::randomBytes(1)[0]);
    // The 250 values kept give each digit 25 of them; 137 becomes '7', while 253 is drawn again.
    if (byte < 250) code.push_back(static_cast<char>('0' + byte % 10));
  }
  return code;
}

std::string CodeStore::issue(const std::string& subject, const std::string& purpose, int digits) {
  std::string code = randomDigits(digits);
  set(subject, purpose, code);
  return code;
}

void CodeStore::set(const std::string& subject, const std::string& purpose,
                    const std::string& code) {
  std::lock_guard lock(_mutex);
  Key key{subject, purpose};
  // Only a new key can need room; replacing a code leaves the number of codes as it was.
  if (_codes.find(key) == _codes.end() && _codes.size() >= kMaxCodes) voidOldest();
  const std::uint64_t serial = ++_serial;
  _codes[key] = Entry{code, kMaxAttempts, serial};
  // The key is moved only now, after the map has taken its own copy.
  _order.emplace_back(std::move(key), serial);
  if (_order.size() > 2 * kMaxCodes) {
    // Drops the stale items, keeping the order of the live ones.
    std::deque<std::pair<Key, std::uint64_t>> live;
    for (auto& item : _order) {
      const auto it = _codes.find(item.first);
      if (it != _codes.end() && it->second.serial == item.second) live.push_back(std::move(item));
    }
    _order.swap(live);
  }
}

void CodeStore::voidOldest() {
  while (!_order.empty()) {
    // Moved into locals first, because pop_front() destroys the item.
    const auto [key, serial] = std::move(_order.front());
    _order.pop_front();
    const auto it = _codes.find(key);
    if (it != _codes.end() && it->second.serial == serial) {
      _codes.erase(it);
      return;
    }
  }
}

bool CodeStore::verify(const std::string& subject, const std::string& purpose,
                       std::string_view code) {
  std::lock_guard lock(_mutex);
  const auto it = _codes.find({subject, purpose});
  if (it == _codes.end()) return false;
  if (crypto::constantTimeEquals(it->second.code, code)) {
    _codes.erase(it);
    return true;
  }
  // The last wrong try removes the code, so even the right one fails afterwards.
  if (--it->second.attemptsLeft <= 0) _codes.erase(it);
  return false;
}

bool CodeStore::renew(const std::string& subject, const std::string& purpose,
                      const std::string& code) {
  std::lock_guard lock(_mutex);
  const auto it = _codes.find({subject, purpose});
  if (it == _codes.end()) return false;
  // Only the text changes: the tries left and the place in the queue stay as they were.
  it->second.code = code;
  return true;
}

std::optional<std::string> CodeStore::peek(const std::string& subject,
                                           const std::string& purpose) const {
  std::lock_guard lock(_mutex);
  const auto it = _codes.find({subject, purpose});
  if (it == _codes.end()) return std::nullopt;
  return it->second.code;
}

}  // namespace tellumo::devserver
