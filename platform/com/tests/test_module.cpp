// A module known only through the registry: its class is created after dlopen.
#include <cstdio>
#include <string>

#include "platform/registry/registry.h"
#include "test_module_iface.h"

using namespace comtest;

namespace {

// The one class this module serves. ICounter2 derives from ICounter, so a single object and a
// single Answer stand behind both interfaces.
class ModuleCounterObject final : public ComObject<ModuleCounterObject, ICounter2> {
 public:
  // Both ids have an entry of their own, so a caller may ask for the base interface or the derived
  // one.
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<ICounter>(this), qi_entry<ICounter2>(this)}, riid, ppv);
  }
  // The fixed 42 is what the module directory test expects after loading the class through the
  // registry.
  HRESULT Answer(int* out) override {
    *out = 42;
    return S_OK;
  }
};

HRESULT create(IUnknown* outer, REFIID riid, void** ppv) {
  // Aggregation is refused before any object exists, so create_instance can be given a null outer.
  if (outer) return CLASS_E_NOAGGREGATION;
  return ModuleCounterObject::create_instance(nullptr, riid, ppv);
}

const ClassInfo kClass{kModuleClass, "ComTest.Module.1", "ComTest.Module", "ComTest Module", "Both", create, nullptr};

}  // namespace

// C linkage keeps the exported name unmangled, and default visibility keeps it in the dynamic
// symbol table, so a lookup by name can find it.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!(clsid == kModuleClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return get_class_factory(kClass, riid, ppv);
}

// Registration writes the class's keys into the process's registry store.
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  namespace reg = platform::registry;
  const std::string key = "CLSID\\" + guid_to_string(kModuleClass);
  auto& s = reg::store();
  // The second write runs only if the first succeeded. The stored module name is fixed:
  // registering a copy named mod.so still records libcom_test_module.so.
  bool ok = s.set_value(reg::Hive::ClassesRoot, key, "", reg::Value::string("ComTest Module")) == reg::Status::Ok &&
            s.set_value(reg::Hive::ClassesRoot, key + "\\InprocServer32", "",
                        reg::Value::string("libcom_test_module.so")) == reg::Status::Ok;
  return ok ? S_OK : E_FAIL;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  namespace reg = platform::registry;
  auto st = reg::store().delete_tree(reg::Hive::ClassesRoot, "CLSID\\" + guid_to_string(kModuleClass));
  // A key that is already gone counts as success, so unregistering twice gives S_OK both times.
  return st == reg::Status::Ok || st == reg::Status::NotFound ? S_OK : E_FAIL;
}

// An install entry point: writes what it was given beside the named file.
extern "C" __attribute__((visibility("default"))) void ComTestInstall(void* window, void* instance, char* command_line,
                                                                      int show) {
  const std::string file = command_line;
  if (FILE* f = std::fopen((file + ".installed").c_str(), "w")) {
    // With command line "a", a null window, a non-null instance and show 5, the file a.installed
    // holds "a|1|1|5".
    std::fprintf(f, "%s|%d|%d|%d", command_line, window == nullptr, instance != nullptr, show);
    std::fclose(f);
  }
}
