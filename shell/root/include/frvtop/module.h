// The root module's classes, entry points and registration.
//
// Each class of the module is created by a factory defined in the file that builds the class.
// The factories below are weak: a class whose file is not part of the module is neither
// registered nor creatable, and starts being both as soon as its factory is linked in.
#pragma once

#include <string>

#include "platform/com/runtime.h"

namespace frvtop {

using platform::com::HRESULT;
using FactoryFn = HRESULT (*)(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

// CSystemFolder {a3071440-...}.
HRESULT CreateSystemFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv)
    __attribute__((weak));
// CFrvAboutDialog {a307133b-...}.
HRESULT CreateAboutDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) __attribute__((weak));
// CFrvSystemInfoDialog {a30713bf-...}.
HRESULT CreateSystemInfoDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv)
    __attribute__((weak));
// CFrvTimeDialog {a30713af-...}.
HRESULT CreateTimeDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) __attribute__((weak));
// CFrvDisconnectDialog (defined with the dialog).
HRESULT CreateDisconnectDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
// The system catalogue's sheets, CLSID_SystemSheets (defined with the sheets).
HRESULT CreateSystemSheets(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

// The entry points behind the module's exported functions.
HRESULT GetClassObject(platform::com::REFCLSID clsid, platform::com::REFIID riid, void** ppv);
HRESULT CanUnloadNow();
// Writes the registration of every class the module holds, with `module_path` as the server.
HRESULT RegisterServer(const std::string& module_path);
HRESULT RegisterServer();  // with this module's own path
HRESULT UnregisterServer();

}  // namespace frvtop
