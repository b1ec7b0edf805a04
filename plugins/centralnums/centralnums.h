// The central-number plug-in frvcentralnums: resource ids, the module's resources and its trace
// channel.
#pragma once

#include "frvcentralnums_classes.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace frvcentralnums {

// Strings.
inline constexpr int IDS_COL_TYPE = 101;
inline constexpr int IDS_COL_NUMBER = 103;
inline constexpr int IDS_COL_NAME = 104;
inline constexpr int IDS_NAME = 105;
inline constexpr int IDS_DESCRIPTION = 106;
inline constexpr int IDS_INTERNAL = 123;
inline constexpr int IDS_EMERGENCY = 125;
inline constexpr int IDS_SEPARATOR = 126;
// Icons: image 0 internal numbers, image 1 emergency numbers.
inline constexpr int IDI_INTERNAL = 201;
inline constexpr int IDI_EMERGENCY = 210;
// Menus (203 is the same menu; nothing loads it) and the one command.
inline constexpr int IDM_ROWS = 204;
inline constexpr unsigned ID_PROPERTIES = 32782;
// The command the "print" verb stands for (no menu item).
inline constexpr unsigned ID_PRINT = 32783;

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

}  // namespace frvcentralnums
