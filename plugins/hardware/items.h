// The item identifiers of the three hardware folders. The shell stores these bytes (view state,
// absolute lists, shortcuts), so their layout is fixed: a 2-byte size, a 4-byte tag (three
// letters and a version byte), the payload, and last the GUID of the telephone system the item
// belongs to (all zero without a current system). Little-endian, no gaps.
//
//   frame item   cb 26  "hw " 4   frame id (4)                              system (16)
//   slot item    cb 24  "hwr" 4   slot number (2)                           system (16)
//   module item  cb 32  "hwb" 5   object id (4) kind (2) first (2) second (2) system (16)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include <telvoidl/telvo.h>

#include "ferovan/pidl.h"
#include "frvtools/service_calls.h"
#include "platform/com/runtime.h"

namespace frvhardware {

#pragma pack(push, 1)
struct FrameItemBytes {
  uint16_t cb;
  uint8_t tag[4];
  vs_id_t raid;
  uint8_t system[16];  // the GUID's bytes in memory order
};
struct SlotItemBytes {
  uint16_t cb;
  uint8_t tag[4];
  uint16_t slot;
  uint8_t system[16];  // the GUID's bytes in memory order
};
struct ModuleItemBytes {
  uint16_t cb;
  uint8_t tag[4];
  vs_id_t id;
  uint16_t kind;
  uint16_t first;
  uint16_t second;
  uint8_t system[16];  // the GUID's bytes in memory order
};
#pragma pack(pop)

static_assert(sizeof(platform::com::GUID) == 16);
static_assert(sizeof(FrameItemBytes) == 26 && offsetof(FrameItemBytes, tag) == 2 && offsetof(FrameItemBytes, raid) == 6 &&
              offsetof(FrameItemBytes, system) == 10);
static_assert(sizeof(SlotItemBytes) == 24 && offsetof(SlotItemBytes, slot) == 6 && offsetof(SlotItemBytes, system) == 8);
static_assert(sizeof(ModuleItemBytes) == 32 && offsetof(ModuleItemBytes, id) == 6 && offsetof(ModuleItemBytes, kind) == 10 &&
              offsetof(ModuleItemBytes, first) == 12 && offsetof(ModuleItemBytes, second) == 14 &&
              offsetof(ModuleItemBytes, system) == 16);

inline constexpr uint8_t kFrameTag[4] = {0x68, 0x77, 0x20, 0x04};   // "hw " version 4
inline constexpr uint8_t kSlotTag[4] = {0x68, 0x77, 0x72, 0x04};    // "hwr" version 4
inline constexpr uint8_t kModuleTag[4] = {0x68, 0x77, 0x62, 0x05};  // "hwb" version 5

// The kinds of module object items.
enum ModuleItemKind : uint16_t {
  kKindTerminal = 1,
  kKindExternalLine = 2,
  kKindFixedPart = 3,
  kKindV24First = 4,
  kKindV24Second = 5,
  kKindUsb = 6,
  kKindEthernet = 7,
  kKindPortHeader = 8,
  kKindPortSeparator = 9,
  kKindRadioPartPort = 10,
};

// New one-item lists (the caller owns them), stamped with the current system's GUID; null when
// memory runs out.
platform::shell::LPITEMIDLIST CreateFramePidl(vs_id_t raid);
platform::shell::LPITEMIDLIST CreateRahmenPidl(uint16_t slot);
platform::shell::LPITEMIDLIST CreateModulePidl(uint16_t kind, vs_id_t id, uint16_t first, uint16_t second);

// The first item of `list` read as each kind: nothing unless its size and whole tag (version
// byte included) match.
std::optional<FrameItemBytes> ReadFrameItem(platform::shell::LPCITEMIDLIST list);
std::optional<SlotItemBytes> ReadSlotItem(platform::shell::LPCITEMIDLIST list);
std::optional<ModuleItemBytes> ReadModuleItem(platform::shell::LPCITEMIDLIST list);

static_assert(sizeof(vs_id_t) == 4);

// A frame item of the root folder (Ferovan::CPidl with nothing of its own).
class CHardwarePidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  ~CHardwarePidl() override = default;
  // The frame id; throws e_unknown_pidl for a list whose first item is no frame item.
  vs_id_t raid() const;
};

}  // namespace frvhardware
