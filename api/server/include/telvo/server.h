// The module's classes and entry points.
#pragma once

#include "telvo/interfaces.h"

namespace telvo {

// Module entry points under names of their own (the exported DllGetClassObject etc. forward
// here), so that a process linking several of our modules reaches the right one.
// Class object of one of the five classes; CLASS_E_CLASSNOTAVAILABLE for any other CLSID.
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
// S_OK when no object and no server lock of the module is alive, else S_FALSE.
HRESULT CanUnloadNow();
// Writes the registry entries of the five classes under HKCR; E_FAIL when the registry fails.
HRESULT RegisterServer();
// Removes the class entries.
HRESULT UnregisterServer();
// Explicit end of the module's work in a process: saves the cache's subscriber names when one
// was added since the last save. Nothing of this runs from a static destructor.
void ShutdownModule();

}  // namespace telvo
