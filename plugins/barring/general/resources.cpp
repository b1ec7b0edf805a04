/*
 * Routes the module's resource lookups to the table behind frvbarringgeneraldlg_resources().
 */
#include "frvbarringgeneraldlg_res.h"
#include "general.h"

namespace frvbarringgeneraldlg {

const platform::ui::ModuleResources& module_resources() { return frvbarringgeneraldlg_resources(); }

}  // namespace frvbarringgeneraldlg
