// The list view module: its trace channel, its object count and its registration.
#pragma once

#include "ferovan/folder_interfaces.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"

namespace frvlistpane {

using platform::com::HRESULT;

// CLSID_FrvShellListView {a3071338-06bd-11d3-ad86-00e02935d8c8}, the class the folders create.
using Ferovan::CLSID_FrvShellListView;

// The channel "frvlistpane" every trace of the module goes to (1 errors, 3 information).
platform::TraceChannel ListPaneTrace();

// Counts the module's live objects and class-factory locks; the view and drop-source objects
// count themselves here.
platform::com::ModuleCounter& ModuleCounter();

// The module's class table. The list view class adds its row here when it is built.
const platform::com::ClassInfo* ModuleClasses(size_t* count);

// The entry points behind the module's exported functions.
HRESULT GetClassObject(platform::com::REFCLSID clsid, platform::com::REFIID riid, void** ppv);
HRESULT CanUnloadNow();
// Writes HKCR\CLSID\{class}: default "FrvShellListView Class", InprocServer32 = `module_path`
// with ThreadingModel "Apartment"; the class key is replaced whole. On failure the event
// EVTID_REGISTER_SERVER_ERROR with "frvlistpane.dll" is reported and the failure returned.
HRESULT RegisterServer(const std::string& module_path);
HRESULT RegisterServer();  // with this module's own path
// Removes the class key and everything below it; HKCR\CLSID stays.
HRESULT UnregisterServer();

}  // namespace frvlistpane
