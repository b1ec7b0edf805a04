// The resources of the Q.SIG-over-IP dialog module frvpeerdlg.
#pragma once

#include "ui/resources.h"

namespace frvpeerdlg {
const platform::ui::ModuleResources& module_resources();
}  // namespace frvpeerdlg
