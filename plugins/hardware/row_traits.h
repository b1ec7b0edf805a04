// The row-folder traits of the hardware folders: their own menus, traced on the plug-in's
// channel, attributes asked without items too.
#pragma once

#include "ferovan/container.h"
#include "ferovan/folder_interfaces.h"
#include "hardware.h"

namespace frvhardware {

// The frame list and a frame's slots: the folder interfaces up to level 2.
struct HardwareRowTraits {
  static const platform::ui::ModuleResources& module_resources() { return frvhardware::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvhardware::trace_channel(); }
  struct NotHeld : Ferovan::CPidlContainer::e_unknown_pidl {};
  static constexpr unsigned kExploreCommand = 0xFFFFFFFF, kOpenCommand = 0xFFFFFFFE;  // the kit's menu is not used
  static constexpr const char* kViewGroup = "Hardware";
  static constexpr bool kAttributesWithoutItems = true;
};

// A module's objects: up to level 4; their view states are kept per module type below
// Hardware\Streams.
struct ModuleRowTraits : HardwareRowTraits {
  using Level = Ferovan::IFrvShellFolder4;
  static constexpr const char* kViewGroup = "Hardware\\Streams";
};

}  // namespace frvhardware
