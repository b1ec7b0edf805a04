/*
 * Forwards the module's resource accessor, so other sources need only tunnels.h.
 */
#include "frvtunnels_res.h"
#include "tunnels.h"

namespace frvtunnels {

const platform::ui::ModuleResources& module_resources() { return frvtunnels_resources(); }

}  // namespace frvtunnels
