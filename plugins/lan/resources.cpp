/*
 * Supplies the resource table from which the whole module loads texts and menus.
 */
#include "frvlan_res.h"
#include "lan.h"

namespace frvlan {
const platform::ui::ModuleResources& module_resources() { return frvlan_resources(); }
}  // namespace frvlan
