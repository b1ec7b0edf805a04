#include "frvsubscriber/module.h"
#include "frvsubscriber_res.h"

namespace frvsubscriber {
const platform::ui::ModuleResources& module_resources() { return frvsubscriber_resources(); }
}  // namespace frvsubscriber
