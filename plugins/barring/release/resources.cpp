#include "frvbarringdlg_res.h"
#include "release.h"

namespace frvbarringdlg {

const platform::ui::ModuleResources& module_resources() { return frvbarringdlg_resources(); }

}  // namespace frvbarringdlg
