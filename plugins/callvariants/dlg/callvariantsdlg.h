// The plug-in frvcallvariantsdlg: the call-variant dialog class, its sheet of tenant pages with
// the destination grid, and the two destination pickers.
#pragma once

#include "platform/trace.h"
#include "ui/resources.h"

namespace frvcallvariantsdlg {

inline constexpr int IDS_CAPTION = 102;
inline constexpr int IDS_INTERNAL = 104;
inline constexpr int IDS_CHARGES = 105;

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

}  // namespace frvcallvariantsdlg
