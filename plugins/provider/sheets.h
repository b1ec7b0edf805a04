// The provider property sheet and the provider wizard as the folder opens them.
#pragma once

#include "provider.h"
#include "ui/types.h"

namespace Ferovan {
struct IFrvShellChangeNotify;
}

namespace frvprovider {

// Shows the property sheet of the cached provider `item` over `owner`; after a write the
// folder's cache gets the stored record and `folder` hears SHCNE_UPDATEITEM for the item.
// Throws a ComError (E_UNEXPECTED for an item the cache does not hold, or a failed load step).
void ShowProviderSheet(platform::ui::Handle owner, Ferovan::IFrvShellChangeNotify* folder, LPCITEMIDLIST item);
// The same over a record the caller read itself: nothing goes to the folder's cache. True when
// something was written.
bool ShowProviderSheet(platform::ui::Handle owner, ProviderRecord& record);

// Runs the SIP trunk wizard (or with `tie_line` the SIP tie-line wizard). True when a provider
// was created; `created` then holds the record the service returned.
bool RunProviderWizard(platform::ui::Handle owner, bool tie_line, ProviderRecord& created);

}  // namespace frvprovider
