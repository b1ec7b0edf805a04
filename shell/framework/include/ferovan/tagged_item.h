// A plug-in's own one-item lists: the 3-letter tag, version byte 1, then the key's bytes as they
// lie in memory. Folders build and read their items here so that every one packs them alike.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "ferovan/container.h"
#include "ferovan/pidl.h"

namespace Ferovan {

// The longest key an item carries.
inline constexpr uint16_t kMaxTaggedKey = 8;

// A new one-item list of `tag` with `size` key bytes, which the caller frees; null when memory
// fails or the key is longer than kMaxTaggedKey.
inline LPITEMIDLIST MakeTaggedItem(const char* tag, const void* key, uint16_t size) {
  if (size > kMaxTaggedKey) return nullptr;
  uint8_t payload[4 + kMaxTaggedKey];
  std::memcpy(payload, tag, 3);
  payload[3] = 1;
  std::memcpy(payload + 4, key, size);
  CPidl p;
  if (!p.Create(payload, static_cast<uint16_t>(4 + size))) return nullptr;
  return p.Detach();
}

template <class Key>
LPITEMIDLIST MakeTaggedItem(const char* tag, Key key) {
  static_assert(std::is_trivially_copyable_v<Key> && sizeof(Key) <= kMaxTaggedKey);
  return MakeTaggedItem(tag, &key, sizeof key);
}

// True when `item` is an item of `tag` whose key is `size` bytes.
inline bool IsTaggedItem(LPCITEMIDLIST item, const char* tag, uint16_t size) {
  if (!item || platform::shell::item_cb(item) != 6u + size) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(item);
  return std::memcmp(bytes + 2, tag, 3) == 0 && bytes[5] == 1;
}

// The key of an item of `tag`; any other item throws CPidlContainer::e_unknown_pidl.
template <class Key>
Key TaggedItemKey(LPCITEMIDLIST item, const char* tag) {
  static_assert(std::is_trivially_copyable_v<Key> && sizeof(Key) <= kMaxTaggedKey);
  if (!IsTaggedItem(item, tag, sizeof(Key))) throw CPidlContainer::e_unknown_pidl();
  Key key;
  std::memcpy(&key, reinterpret_cast<const uint8_t*>(item) + 6, sizeof key);
  return key;
}

}  // namespace Ferovan
