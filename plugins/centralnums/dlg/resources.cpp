#include "centralnumsdlg.h"
#include "frvcentralnumsdlg_res.h"

namespace frvcentralnumsdlg {

const platform::ui::ModuleResources& module_resources() { return frvcentralnumsdlg_resources(); }

}  // namespace frvcentralnumsdlg
