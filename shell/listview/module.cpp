#include "frvlistpane/module.h"

#include <dlfcn.h>

#include <climits>
#include <iterator>
#include <cstdlib>
#include <string>

#include "frvlistpane/view.h"
#include "frvtools/report.h"
#include "platform/registry/registry.h"

namespace frvlistpane {
namespace {

namespace reg = platform::registry;
using platform::com::ClassInfo;
using platform::com::E_FAIL;
using platform::com::FAILED;
using platform::com::S_FALSE;
using platform::com::S_OK;

// Loading the module opens its trace channel and makes its classes known to the process;
// unloading forgets them.
struct ModuleLifetime {
  ModuleLifetime() {
    platform::trace(ListPaneTrace(), 3, "frvlistpane: DLL_PROCESS_ATTACH");
    size_t count = 0;
    const ClassInfo* classes = ModuleClasses(&count);
    if (count) platform::com::register_classes(classes, count);
  }
  ~ModuleLifetime() {
    platform::trace(ListPaneTrace(), 3, "frvlistpane: DLL_PROCESS_DETACH");
    size_t count = 0;
    const ClassInfo* classes = ModuleClasses(&count);
    if (count) platform::com::unregister_classes(classes, count);
  }
} g_lifetime;

std::string own_path() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&own_path), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

std::string class_key() { return "CLSID\\" + platform::com::guid_to_lower_string(CLSID_FrvShellListView); }

HRESULT write_class_key(const std::string& path) {
  reg::Store& s = reg::store();
  const std::string key = class_key();
  const reg::Status removed = s.delete_tree(reg::Hive::ClassesRoot, key);  // replaced whole
  if (removed != reg::Status::Ok && removed != reg::Status::NotFound) return E_FAIL;
  const bool good =
      s.set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string("FrvShellListView Class")) == reg::Status::Ok &&
      s.set_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "", reg::Value::string(path)) == reg::Status::Ok &&
      s.set_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "ThreadingModel",
                  reg::Value::string("Apartment")) == reg::Status::Ok;
  return good ? S_OK : E_FAIL;
}

}  // namespace

platform::TraceChannel ListPaneTrace() {
  static const platform::TraceChannel channel = platform::trace_register("frvlistpane");
  return channel;
}

platform::com::ModuleCounter& ModuleCounter() {
  static platform::com::ModuleCounter counter;
  return counter;
}

const ClassInfo* ModuleClasses(size_t* count) {
  static const ClassInfo classes[] = {
      {CLSID_FrvShellListView, nullptr, nullptr, "FrvShellListView Class", "Apartment", &CShellListView::Create,
       &ModuleCounter()},
  };
  *count = std::size(classes);
  return classes;
}

HRESULT GetClassObject(platform::com::REFCLSID clsid, platform::com::REFIID riid, void** ppv) {
  if (!ppv) return platform::com::E_POINTER;
  *ppv = nullptr;
  size_t count = 0;
  const ClassInfo* classes = ModuleClasses(&count);
  for (size_t i = 0; i < count; ++i)
    if (classes[i].clsid == clsid) return platform::com::get_class_factory(classes[i], riid, ppv);
  return platform::com::CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow() {
  // Objects and locks together: a held class factory keeps the module as a live view does.
  const long count = ModuleCounter().objects() + ModuleCounter().locks();
  platform::trace(ListPaneTrace(), 3, "frvlistpane: lock count is %ld", count);
  return ModuleCounter().can_unload() ? S_OK : S_FALSE;
}

HRESULT RegisterServer(const std::string& module_path) {
  const HRESULT hr = write_class_key(module_path);
  if (FAILED(hr)) {
    try {
      FrvReportEvent(frvjournal::EVTTYPE_ERROR, frvjournal::EVTID_REGISTER_SERVER_ERROR, "frvlistpane.dll",
                     static_cast<const char*>(nullptr));
    } catch (const std::exception&) {
      // The installer still gets the failure below; a broken event log adds nothing to it.
    }
  }
  return hr;
}

HRESULT RegisterServer() { return RegisterServer(own_path()); }

HRESULT UnregisterServer() {
  const reg::Status st = reg::store().delete_tree(reg::Hive::ClassesRoot, class_key());
  return st == reg::Status::Ok || st == reg::Status::NotFound ? S_OK : E_FAIL;
}

}  // namespace frvlistpane

// Standard entry points of an in-process server, found with dlsym by the component runtime.
#define FRVLISTPANE_EXPORT extern "C" __attribute__((visibility("protected")))
FRVLISTPANE_EXPORT platform::com::HRESULT DllGetClassObject(platform::com::REFCLSID clsid,
                                                            platform::com::REFIID riid, void** ppv) {
  return frvlistpane::GetClassObject(clsid, riid, ppv);
}
FRVLISTPANE_EXPORT platform::com::HRESULT DllCanUnloadNow() { return frvlistpane::CanUnloadNow(); }
FRVLISTPANE_EXPORT platform::com::HRESULT DllRegisterServer() { return frvlistpane::RegisterServer(); }
FRVLISTPANE_EXPORT platform::com::HRESULT DllUnregisterServer() { return frvlistpane::UnregisterServer(); }
