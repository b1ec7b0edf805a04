// The sheets of the PIN-code folders: "Central Settings" with page 201 (the application's call
// number and post-charging), the PIN parameters page 202, the account page 225 and the
// individual PIN-code page 226 over one, several or a new PIN code. A failed write is shown
// and keeps the sheet open with the page modified.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ferovan/pidl.h"
#include "platform/com/types.h"
#include "platform/shell/idlist.h"
#include "ui/types.h"

namespace frvaccesscodes {

// Announces a change (SHCNE_* event, item of the folder) to the folder that opened a sheet.
using Notifier = std::function<void(int32_t event, platform::shell::LPCITEMIDLIST item)>;

// The central settings sheet titled with string `title_id`.
platform::com::HRESULT ShowCentralSheet(platform::ui::Handle owner, int title_id);
// The parameters of kind `index` and the standard account of `pintyp`; true when a write
// succeeded.
bool ShowParameterSheet(platform::ui::Handle owner, uint32_t index);
bool ShowAccountSheet(platform::ui::Handle owner, uint32_t pintyp);
// The sheet over the selected PIN codes, over a new one, and the deletion of the selected ones.
platform::com::HRESULT ShowPinSheet(platform::ui::Handle owner, const std::vector<Ferovan::CPidl>& items,
                                    const Notifier& notify);
platform::com::HRESULT ShowNewPinSheet(platform::ui::Handle owner, const Notifier& notify);
platform::com::HRESULT DeletePinCodes(platform::ui::Handle owner, const std::vector<Ferovan::CPidl>& items,
                                      const Notifier& notify);

}  // namespace frvaccesscodes
