// The resource tables uishot can draw: each module linked into uishot registers itself by name
// (see uishot_add_module in platform/qtui/CMakeLists.txt).
#pragma once

#include "ui/resources.h"

// False when a module of that name is already registered.
bool uishot_register_module(const char* name, const platform::ui::ModuleResources& (*resources)());
