// The System-information and Time dialog classes of the root module: both open the system
// property sheet for the current system, the first with all its pages (and as a shell
// property-sheet extension), the second with the clock page alone.
#pragma once

#include <span>

#include "ferovan/folder_interfaces.h"
#include "platform/com/runtime.h"

inline constexpr platform::com::CLSID CLSID_FrvSystemInfoDialog =
    platform::com::make_guid("A30713BF-06BD-11D3-AD86-00E02935D8C8");
inline constexpr platform::com::CLSID CLSID_FrvTimeDialog =
    platform::com::make_guid("A30713AF-06BD-11D3-AD86-00E02935D8C8");

struct IFrvSystemInfoDialog : Ferovan::IFrvDialog {
  static constexpr platform::com::IID iid = platform::com::make_guid("A3071430-06BD-11D3-AD86-00E02935D8C8");
  // Does nothing.
  virtual platform::com::HRESULT Reserved() = 0;
};

// Factories of the two classes (aggregation: the System-information dialog only).
platform::com::HRESULT CreateSystemInfoDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
platform::com::HRESULT CreateTimeDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

namespace frvtop {
// The class rows of the two dialog classes, for the module's class table.
std::span<const platform::com::ClassInfo> system_dialog_classes();
}  // namespace frvtop
