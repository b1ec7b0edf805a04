/*
 * Gives the dialog module its resources, taken from the included frvaltroutedlg_res.h.
 */
#include "altroutedlg.h"
#include "frvaltroutedlg_res.h"

namespace frvaltroutedlg {

const platform::ui::ModuleResources& module_resources() { return frvaltroutedlg_resources(); }

}  // namespace frvaltroutedlg
