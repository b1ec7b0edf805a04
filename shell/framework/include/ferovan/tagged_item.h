// A plug-in's own one-item lists: a tag of 3 letters, a version byte (1 unless a stored layout
// says otherwise), then the key's bytes as they lie in memory. Folders build and read their items
// here so that every one packs them alike. Layouts that are stored or handed to other modules
// with a 4-letter tag, with or without a version byte, are named by an `ItemHead`.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "ferovan/container.h"
#include "ferovan/pidl.h"

namespace Ferovan {

// The longest key an item carries.
inline constexpr uint16_t kMaxTaggedKey = 8;

// What an item starts with: `length` tag letters (3 or 4) and, when `versioned`, a version byte.
struct ItemHead {
  char letters[4];
  uint8_t length;
  bool versioned;
  uint8_t version;

  constexpr uint16_t size() const { return static_cast<uint16_t>(length + (versioned ? 1 : 0)); }
};

// A 3-letter tag with its version byte, the common head.
constexpr ItemHead TagHead(const char* tag, uint8_t version = 1) {
  return ItemHead{{tag[0], tag[1], tag[2], 0}, 3, true, version};
}
// A 4-letter tag, with a version byte or (`versioned` false) without one.
constexpr ItemHead Tag4Head(const char* tag, bool versioned, uint8_t version = 1) {
  return ItemHead{{tag[0], tag[1], tag[2], tag[3]}, 4, versioned, version};
}

// A new one-item list of `head` with `size` key bytes, which the caller frees; null when memory
// fails or the key is longer than kMaxTaggedKey.
inline LPITEMIDLIST MakeTaggedItem(const ItemHead& head, const void* key, uint16_t size) {
  if (size > kMaxTaggedKey) return nullptr;
  uint8_t payload[5 + kMaxTaggedKey];
  std::memcpy(payload, head.letters, head.length);
  if (head.versioned) payload[head.length] = head.version;
  std::memcpy(payload + head.size(), key, size);
  CPidl p;
  if (!p.Create(payload, static_cast<uint16_t>(head.size() + size))) return nullptr;
  return p.Detach();
}

inline LPITEMIDLIST MakeTaggedItem(const char* tag, const void* key, uint16_t size) {
  return MakeTaggedItem(TagHead(tag), key, size);
}

template <class Key>
LPITEMIDLIST MakeTaggedItem(const ItemHead& head, Key key) {
  static_assert(std::is_trivially_copyable_v<Key> && sizeof(Key) <= kMaxTaggedKey);
  return MakeTaggedItem(head, &key, sizeof key);
}

template <class Key>
LPITEMIDLIST MakeTaggedItem(const char* tag, Key key) {
  return MakeTaggedItem(TagHead(tag), key);
}

// True when `item` is an item of `head` whose key is `size` bytes.
inline bool IsTaggedItem(LPCITEMIDLIST item, const ItemHead& head, uint16_t size) {
  if (!item || platform::shell::item_cb(item) != 2u + head.size() + size) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(item);
  return std::memcmp(bytes + 2, head.letters, head.length) == 0 &&
         (!head.versioned || bytes[2 + head.length] == head.version);
}

inline bool IsTaggedItem(LPCITEMIDLIST item, const char* tag, uint16_t size) {
  return IsTaggedItem(item, TagHead(tag), size);
}

// The key of an item of `head`; any other item throws CPidlContainer::e_unknown_pidl.
template <class Key>
Key TaggedItemKey(LPCITEMIDLIST item, const ItemHead& head) {
  static_assert(std::is_trivially_copyable_v<Key> && sizeof(Key) <= kMaxTaggedKey);
  if (!IsTaggedItem(item, head, sizeof(Key))) throw CPidlContainer::e_unknown_pidl();
  Key key;
  std::memcpy(&key, reinterpret_cast<const uint8_t*>(item) + 2 + head.size(), sizeof key);
  return key;
}

template <class Key>
Key TaggedItemKey(LPCITEMIDLIST item, const char* tag) {
  return TaggedItemKey<Key>(item, TagHead(tag));
}

}  // namespace Ferovan
