/*
 * Gives the plug-in's code its resources through one accessor, module_resources().
 */
#include "frvpaging_res.h"
#include "paging.h"

namespace frvpaging {

const platform::ui::ModuleResources& module_resources() { return frvpaging_resources(); }

}  // namespace frvpaging
