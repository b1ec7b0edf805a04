#include "items.h"

#include <cstring>

#include "ferovan/container.h"
#include "frvtools/system.h"
#include "platform/shell/idlist.h"

namespace frvhardware {

namespace shell = platform::shell;

namespace {

platform::com::GUID current_system() {
  platform::com::GUID id{};
  if (platform::com::FAILED(FrvGetCurrentSystemId(id))) id = platform::com::GUID{};
  return id;
}

// A one-item list of `bytes` (whose first two bytes are the size, set here).
template <class Bytes>
shell::LPITEMIDLIST make(Bytes bytes, const uint8_t (&tag)[4]) {
  bytes.cb = sizeof(Bytes);
  std::memcpy(bytes.tag, tag, 4);
  const platform::com::GUID system = current_system();
  std::memcpy(bytes.system, &system, sizeof bytes.system);
  Ferovan::CPidl p;
  // The item's payload is everything after the size, which CPidl::Create writes itself.
  if (!p.Create(reinterpret_cast<const uint8_t*>(&bytes) + 2, sizeof(Bytes) - 2)) return nullptr;
  return p.Detach();
}

template <class Bytes>
std::optional<Bytes> read(shell::LPCITEMIDLIST list, const uint8_t (&tag)[4]) {
  if (!list || shell::item_cb(list) != sizeof(Bytes)) return std::nullopt;
  Bytes bytes;
  std::memcpy(static_cast<void*>(&bytes), list, sizeof(Bytes));
  if (std::memcmp(bytes.tag, tag, 4) != 0) return std::nullopt;
  return bytes;
}

}  // namespace

shell::LPITEMIDLIST CreateFramePidl(vs_id_t raid) {
  FrameItemBytes b{};
  b.raid = raid;
  return make(b, kFrameTag);
}

shell::LPITEMIDLIST CreateRahmenPidl(uint16_t slot) {
  SlotItemBytes b{};
  b.slot = slot;
  return make(b, kSlotTag);
}

shell::LPITEMIDLIST CreateModulePidl(uint16_t kind, vs_id_t id, uint16_t first, uint16_t second) {
  ModuleItemBytes b{};
  b.id = id;
  b.kind = kind;
  b.first = first;
  b.second = second;
  return make(b, kModuleTag);
}

std::optional<FrameItemBytes> ReadFrameItem(shell::LPCITEMIDLIST list) { return read<FrameItemBytes>(list, kFrameTag); }
std::optional<SlotItemBytes> ReadSlotItem(shell::LPCITEMIDLIST list) { return read<SlotItemBytes>(list, kSlotTag); }
std::optional<ModuleItemBytes> ReadModuleItem(shell::LPCITEMIDLIST list) {
  return read<ModuleItemBytes>(list, kModuleTag);
}

vs_id_t CHardwarePidl::raid() const {
  auto item = ReadFrameItem(list());
  if (!item) throw Ferovan::CPidlContainer::e_unknown_pidl();
  return item->raid;
}

}  // namespace frvhardware
