#pragma once
// Display names of folder items: the folder's own name as its parent shows it, the item's name
// behind it, and the wide STRRET that GetDisplayNameOf hands out.
#include <string>

#include "platform/com/types.h"
#include "platform/shell/idlist.h"
#include "platform/shell/strret.h"

namespace Ferovan {

// The name (flags as for GetDisplayNameOf) that the parent of the folder at the absolute list
// `folder` gives it; empty when the parent cannot be bound or does not answer.
std::string ParentGivenName(platform::shell::LPCITEMIDLIST folder, platform::com::DWORD flags);

// An item's display text: its name alone with SHGDN_INFOLDER, otherwise behind the folder's own
// name and a backslash.
std::string ItemDisplayText(platform::shell::LPCITEMIDLIST folder, platform::com::DWORD flags,
                            const std::string& item_name);

// `text` (UTF-8) as a wide STRRET in a task-allocator block; E_OUTOFMEMORY, reported, when no
// block can be had.
platform::com::HRESULT WideStrRet(const std::string& text, platform::shell::STRRET* out);

}  // namespace Ferovan
