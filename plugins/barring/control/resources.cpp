#include "control.h"
#include "frvbarring_res.h"

namespace frvbarring {

const platform::ui::ModuleResources& module_resources() { return frvbarring_resources(); }

}  // namespace frvbarring
