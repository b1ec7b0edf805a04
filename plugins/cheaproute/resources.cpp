/*
 * Passes on the reference from frvcheaproute_resources as the module's resources.
 */
#include "cheaproute.h"
#include "frvcheaproute_res.h"

namespace frvcheaproute {

const platform::ui::ModuleResources& module_resources() { return frvcheaproute_resources(); }

}  // namespace frvcheaproute
