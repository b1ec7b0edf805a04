#include "frvcheaproutedlg_res.h"
#include "lcr_dialog.h"

namespace frvcheaproutedlg {

const platform::ui::ModuleResources& module_resources() { return frvcheaproutedlg_resources(); }

}  // namespace frvcheaproutedlg
