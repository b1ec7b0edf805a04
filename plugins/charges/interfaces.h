// The charge interface folder and its sheet: the output interfaces of the system that carry
// call charges (purpose bits 0x1 and, from interface version 3, 0x1000), created, edited on the
// interface page 419 and the output page 439, and deleted for the charge purposes only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ferovan/container.h"
#include "ifpar.h"
#include "interface_container.h"
#include "platform/com/types.h"
#include "platform/shell/idlist.h"
#include "ui/types.h"

namespace frvcharges {

// Item of the interface folder: 10 bytes, tag "if ", version 1, the interface number.
platform::shell::LPITEMIDLIST MakeInterfaceItem(uint32_t ifid);
uint32_t InterfaceNumber(platform::shell::LPCITEMIDLIST item);

class InterfaceContainer final : public frvifpar::InterfaceContainer<&MakeInterfaceItem, &InterfaceNumber> {
 public:
  // Lists the interfaces that carry call charges in this version.
  platform::com::HRESULT GetPidls(platform::shell::HWND window, Ferovan::DWORD flags,
                                  std::vector<platform::shell::LPITEMIDLIST>& items) override;
};

InterfaceContainer& CurrentInterfaceContainer();

// The sheet of a new interface (`record` with ifid 65000) or of an existing one, without a
// folder to tell of what it wrote.
platform::com::HRESULT ShowInterfaceSheet(platform::ui::Handle owner, const frvifpar::Record& record);

platform::com::HRESULT CreateInterfaceFolder(platform::shell::LPCITEMIDLIST list, platform::com::REFIID riid,
                                             void** ppv);

}  // namespace frvcharges
