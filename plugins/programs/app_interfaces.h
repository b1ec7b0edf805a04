// The application interface folder "Interfaces" below the application folder: every interface
// of the system with its place, applications, message destination, charge and wake-up output and
// state; its commands (new, properties, delete) and the computer-interface sheet with its one
// page, which writes a new interface, merges it into one at the same place or updates a stored one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ferovan/container.h"
#include "ifpar.h"
#include "interface_container.h"
#include "platform/com/types.h"
#include "platform/shell/idlist.h"
#include "programs.h"

namespace frvprograms {

// Item of the interface folder: 10 bytes, tag "aif", version 1, the interface number.
platform::shell::LPITEMIDLIST MakeAppIfItem(uint32_t ifid);
uint32_t AppIfNumber(platform::shell::LPCITEMIDLIST item);  // throws e_unknown_pidl for another item

class AppIfContainer final : public frvifpar::InterfaceContainer<&MakeAppIfItem, &AppIfNumber> {
 public:
  // Lists every interface; before interface version 3 the records name no tenant: each is the first.
  platform::com::HRESULT GetPidls(platform::shell::HWND window, Ferovan::DWORD flags,
                                  std::vector<platform::shell::LPITEMIDLIST>& items) override;
};

AppIfContainer& CurrentAppIfContainer();

// Creates the interface folder for the absolute list `list`; `stale` clears its cache first.
platform::com::HRESULT CreateAppIfFolder(platform::shell::LPCITEMIDLIST list, bool stale, platform::com::REFIID riid,
                                         void** ppv);

// What the sheet tells its folder after a write: the record the system holds, whether it is new
// to the folder.
using AppIfWritten = std::function<void(const frvifpar::Record& record, bool created)>;

// The sheet of a new interface (`record` with ifid 65000) or of a stored one; `written` hears
// of every successful write.
platform::com::HRESULT RunAppIfSheet(platform::shell::HWND owner, const frvifpar::Record& record, AppIfWritten written);

}  // namespace frvprograms
