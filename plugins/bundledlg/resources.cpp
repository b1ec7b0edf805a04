#include "frvbundledlg/module.h"
#include "frvbundledlg_res.h"

namespace frvbundledlg {

const platform::ui::ModuleResources& module_resources() { return frvbundledlg_resources(); }

}  // namespace frvbundledlg
