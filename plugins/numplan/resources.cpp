/*
 * Forwards the module's resource lookup to the table behind frvnumplan_resources().
 */
#include "frvnumplan_res.h"
#include "numplan.h"

namespace frvnumplan {

const platform::ui::ModuleResources& module_resources() { return frvnumplan_resources(); }

}  // namespace frvnumplan
