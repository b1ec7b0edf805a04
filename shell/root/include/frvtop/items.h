// The items of the root module: a system group or system of the catalogue ("ZLT" v1, 24 bytes)
// listed by the root folder, and a feature folder of one system ("SYS" v2, 542 bytes) listed by
// the system folder.
//
// Both are stored byte for byte (Explorer keeps item lists across sessions, and drag blocks carry
// them), so the payloads are read and written through memcpy at fixed offsets, never as structs
// laid over the list. A list that arrives from outside is checked (pidl_check) before it is read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ferovan/pidl.h"
#include "platform/com/types.h"
#include "platform/shell/idlist.h"

namespace frvtop {

using Ferovan::CPidl;
using platform::com::GUID;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

namespace detail {
inline bool has_tag(LPCITEMIDLIST pidl, uint16_t cb, const char (&tag)[4], uint8_t version) {
  if (platform::shell::item_cb(pidl) != cb) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pidl);
  return std::memcmp(bytes + 2, tag, 3) == 0 && bytes[5] == version;
}
inline GUID read_guid(LPCITEMIDLIST pidl, size_t offset) {
  GUID id{};
  std::memcpy(&id, reinterpret_cast<const uint8_t*>(pidl) + offset, sizeof id);
  return id;
}
// A NUL-terminated text inside a fixed field; a field without terminator gives all its bytes.
inline std::string read_text(LPCITEMIDLIST pidl, size_t offset, size_t width) {
  const char* field = reinterpret_cast<const char*>(pidl) + offset;
  size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return std::string(field, n);
}
}  // namespace detail

// A system group or a system of the catalogue, as the root folder lists it.
//   0 u16 cb = 24 | 2 "ZLT" | 5 u8 version 1 | 6 u16 kind (bit 0: group) | 8 GUID id
class CSystemGroupPidl : public CPidl {
 public:
  static constexpr uint16_t kSize = 24;
  static constexpr uint8_t kVersion = 1;
  static constexpr size_t kKindOffset = 6;
  static constexpr size_t kIdOffset = 8;
  static constexpr uint16_t kGroup = 1;
  static constexpr uint16_t kSystem = 0;
  static_assert(kIdOffset + sizeof(GUID) == kSize);

  using CPidl::CPidl;

  // The first item of `pidl` is one of these (cb 24, "ZLT", version 1).
  static bool IsOwnItem(LPCITEMIDLIST pidl) { return detail::has_tag(pidl, kSize, "ZLT", kVersion); }

  // A new one-item list for the caller to own (null when memory fails).
  static LPITEMIDLIST Make(bool group, const GUID& id) {
    uint8_t payload[kSize - 2] = {'Z', 'L', 'T', kVersion};
    uint16_t kind = group ? kGroup : kSystem;
    payload[kKindOffset - 2] = static_cast<uint8_t>(kind & 0xFF);
    payload[kKindOffset - 1] = static_cast<uint8_t>(kind >> 8);
    std::memcpy(payload + (kIdOffset - 2), &id, sizeof id);
    CPidl item;
    if (!item.Create(payload, sizeof payload)) return nullptr;
    return item.Detach();
  }

  bool IsValidFormat() const { return IsOwnItem(list()); }
  // Meaningful only when IsValidFormat().
  bool IsGroup() const { return (Kind() & 1) != 0; }
  bool IsSystem() const { return !IsGroup(); }
  uint16_t Kind() const {
    const auto* b = reinterpret_cast<const uint8_t*>(list()) + kKindOffset;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  GUID Id() const { return detail::read_guid(list(), kIdOffset); }
};

// A feature folder of one system, as the system folder lists it. Texts are ANSI, terminated
// inside their field.
//   0 u16 cb = 542 | 2 "SYS" | 5 u8 version 2 | 6 CLSID | 22 char[260] name | 282 char[260] description
class CSystemPidl : public CPidl {
 public:
  static constexpr uint16_t kSize = 542;
  static constexpr uint8_t kVersion = 2;
  static constexpr size_t kClsidOffset = 6;
  static constexpr size_t kNameOffset = 22;
  static constexpr size_t kDescriptionOffset = 282;
  static constexpr size_t kTextWidth = 260;
  static_assert(kClsidOffset + sizeof(GUID) == kNameOffset);
  static_assert(kDescriptionOffset + kTextWidth == kSize);

  using CPidl::CPidl;

  static bool IsOwnItem(LPCITEMIDLIST pidl) { return detail::has_tag(pidl, kSize, "SYS", kVersion); }

  // A new one-item list for the caller to own (null when memory fails). Texts longer than their
  // field less the terminator are cut to it.
  static LPITEMIDLIST Make(const GUID& clsid, std::string_view name, std::string_view description) {
    uint8_t payload[kSize - 2] = {};
    std::memcpy(payload, "SYS", 3);
    payload[3] = kVersion;
    std::memcpy(payload + (kClsidOffset - 2), &clsid, sizeof clsid);
    std::memcpy(payload + (kNameOffset - 2), name.data(), std::min(name.size(), kTextWidth - 1));
    std::memcpy(payload + (kDescriptionOffset - 2), description.data(), std::min(description.size(), kTextWidth - 1));
    CPidl item;
    if (!item.Create(payload, sizeof payload)) return nullptr;
    return item.Detach();
  }

  bool IsValidFormat() const { return IsOwnItem(list()); }
  // Meaningful only when IsValidFormat().
  GUID Clsid() const { return detail::read_guid(list(), kClsidOffset); }
  std::string Name() const { return detail::read_text(list(), kNameOffset, kTextWidth); }
  std::string Description() const { return detail::read_text(list(), kDescriptionOffset, kTextWidth); }
};

}  // namespace frvtop
