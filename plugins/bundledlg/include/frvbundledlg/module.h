// The resources of the trunk-group dialog module frvbundledlg.
#pragma once

#include "ui/resources.h"

namespace frvbundledlg {
const platform::ui::ModuleResources& module_resources();
}  // namespace frvbundledlg
