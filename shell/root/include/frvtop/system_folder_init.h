// How the root folder hands a system folder the system it binds to. The system folder is
// created by its class id, so the root reaches it only through interfaces: after
// IPersistFolder::Initialize the root asks for this one and gives the system.
#pragma once

#include "platform/com/unknown.h"
#include "systems/interfaces.h"

namespace frvtop {

// CLSID_OstivaConfigure3, the system folder class.
inline constexpr platform::com::CLSID CLSID_SystemFolder =
    platform::com::make_guid("a3071440-06bd-11d3-ad86-00e02935d8c8");

struct ISystemFolderInit : platform::com::IUnknown {
  static constexpr platform::com::IID iid = platform::com::make_guid("6d3c29a1-4f7e-4b52-9c18-2e5a70b4d913");
  // Gives the folder its system (the folder keeps a reference). E_UNEXPECTED when the folder
  // already has one: a folder's system is never replaced.
  virtual platform::com::HRESULT SetSystem(systems::ISystem* system) = 0;
};

}  // namespace frvtop
