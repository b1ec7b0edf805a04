/*
 * Hands out the plug-in's resource module and, for tests, resets the item container, the
 * candidates and the accounts together.
 */
#include "accounts.h"
#include "candidates.h"
#include "frvprovider_res.h"
#include "provider.h"

namespace frvprovider {
const platform::ui::ModuleResources& module_resources() { return frvprovider_resources(); }

namespace testing {
void reset_state() {
  Ferovan::GetCurrentSystemContainer<CSIPPidlContainer>().Reset();
  reset_candidates();
  reset_accounts();
}
}  // namespace testing
}  // namespace frvprovider
