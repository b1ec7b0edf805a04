// The module: class table, entry points and registration.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <iterator>

#include "platform/registry/registry.h"
#include "telvo/server.h"

#include "cache_store.h"
#include "telvo_classes.h"

namespace telvo {
namespace {

namespace reg = platform::registry;

// Offline and online objects may be aggregated (asked only for IUnknown then); the others not.
// The offline and online objects of a class answer the interfaces up to the class's version.
template <class T, unsigned Version>
HRESULT create_aggregatable(IUnknown* outer, REFIID riid, void** ppv) {
  return T::create_instance(outer, riid, ppv, Version);
}
template <class T, unsigned Version>
HRESULT create_versioned(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) {
    if (ppv) *ppv = nullptr;
    return CLASS_E_NOAGGREGATION;
  }
  return T::create_instance(nullptr, riid, ppv, Version);
}
template <class T>
HRESULT create_plain(IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) {
    if (ppv) *ppv = nullptr;
    return CLASS_E_NOAGGREGATION;
  }
  return T::create_instance(nullptr, riid, ppv);
}

// The offline, online, database and cache classes of one interface version, named after it:
// prefix "Telvo2" gives "Telvo2.TelvoOffline.1", "Telvo2.TelvoOffline" and "Telvo2Offline Class".
// clang-format off
#define TELVO_VERSION_CLASSES(prefix, version)                                                                   \
  {kTelvoClassIds[(version) - 1].offline, prefix ".TelvoOffline.1", prefix ".TelvoOffline",                     \
   prefix "Offline Class", "Apartment", create_aggregatable<CTelvoOffline, version>, &module_counter()},        \
      {kTelvoClassIds[(version) - 1].online, prefix ".TelvoOnline.1", prefix ".TelvoOnline",                    \
       prefix "Online Class", "Apartment", create_aggregatable<CTelvoOnline, version>, &module_counter()},      \
      {kTelvoClassIds[(version) - 1].database, prefix ".TelvoDatabase.1", prefix ".TelvoDatabase",              \
       prefix "Database Class", "Apartment", create_versioned<CTelvoDatabase, version>, &module_counter()},    \
      {kTelvoClassIds[(version) - 1].cache, prefix ".TelvoCache.1", prefix ".TelvoCache", prefix "Cache Class", \
       "Both", create_plain<CTelvoCache>, &module_counter()}
// clang-format on

// In the order of the module's class table: offline, online, cache, database, RPC info of version
// 10; then the classes of versions 1, 2 and 4 (the version of the engine's own database) and of
// the later versions 11 to 15, served by the same implementations up to each class's version.
// Versions 3 and 5 to 9 have no server here: a system of such a release cannot be served.
const ClassInfo kClasses[] = {
    {CLSID_Telvo10Offline, "Telvo10.TelvoOffline.1", "Telvo10.TelvoOffline", "Telvo10Offline Class", "Apartment",
     create_aggregatable<CTelvoOffline, 10>, &module_counter()},
    {CLSID_Telvo10Online, "Telvo10.TelvoOnline.1", "Telvo10.TelvoOnline", "Telvo10Online Class", "Apartment",
     create_aggregatable<CTelvoOnline, 10>, &module_counter()},
    {CLSID_Telvo10Cache, "Telvo10.TelvoCache.1", "Telvo10.TelvoCache", "Telvo10Cache Class", "Both",
     create_plain<CTelvoCache>, &module_counter()},
    {CLSID_Telvo10Database, "Telvo10.TelvoDatabase.1", "Telvo10.TelvoDatabase", "Telvo10Database Class", "Apartment",
     create_versioned<CTelvoDatabase, 10>, &module_counter()},
    {CLSID_Telvo10RpcInfo, "Telvo10.TelvoRpcInfo.1", "Telvo10.TelvoRpcInfo", "Telvo10RpcInfo Class", "Apartment",
     create_plain<CTelvoRpcInfo>, &module_counter()},
    TELVO_VERSION_CLASSES("Telvo", 1),
    TELVO_VERSION_CLASSES("Telvo2", 2),
    TELVO_VERSION_CLASSES("Telvo4", 4),
    TELVO_VERSION_CLASSES("Telvo11", 11),
    TELVO_VERSION_CLASSES("Telvo12", 12),
    TELVO_VERSION_CLASSES("Telvo13", 13),
    TELVO_VERSION_CLASSES("Telvo14", 14),
    TELVO_VERSION_CLASSES("Telvo15", 15),
};
#undef TELVO_VERSION_CLASSES

// The cache classes are not programmable.
bool is_cache_class(const ClassInfo& c) { return c.create == &create_plain<CTelvoCache>; }

// Process attach and detach of the module.
struct ModuleLife {
  ModuleLife() {
    platform::trace(telvo_trace(), 3, "DllMain: DLL_PROCESS_ATTACH");
    register_classes(kClasses, std::size(kClasses));
  }
  ~ModuleLife() {
    platform::trace(telvo_trace(), 3, "DllMain: DLL_PROCESS_DETACH");
    unregister_classes(kClasses, std::size(kClasses));
  }
} g_life;

std::string module_path() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&module_path), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

bool ok(reg::Status s) { return s == reg::Status::Ok; }

}  // namespace

ModuleCounter& module_counter() {
  static ModuleCounter* counter = new ModuleCounter;
  return *counter;
}

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  for (const auto& c : kClasses)
    if (c.clsid == clsid) return get_class_factory(c, riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

void ShutdownModule() { cache_store().SaveIfChanged(); }

HRESULT CanUnloadNow() { return module_counter().can_unload() ? S_OK : S_FALSE; }

HRESULT RegisterServer() {
  reg::Store& s = reg::store();
  const auto hkcr = reg::Hive::ClassesRoot;
  const std::string path = module_path();
  const std::string libid = guid_to_string(LIBID_TELVOLib);
  for (const auto& c : kClasses) {
    const std::string clsid = guid_to_string(c.clsid);
    const std::string key = "CLSID\\" + clsid;
    const std::string appid = "AppID\\" + clsid;
    const std::string prog = c.prog_id, indep = c.version_independent;
    auto sz = [](const std::string& v) { return reg::Value::string(v); };
    s.delete_tree(hkcr, key);  // the class and AppID keys are replaced whole
    s.delete_tree(hkcr, appid);
    bool good = ok(s.set_value(hkcr, prog, "", sz(c.description))) &&
                ok(s.set_value(hkcr, prog + "\\CLSID", "", sz(clsid))) &&
                ok(s.set_value(hkcr, indep, "", sz(c.description))) &&
                ok(s.set_value(hkcr, indep + "\\CLSID", "", sz(clsid))) &&
                ok(s.set_value(hkcr, indep + "\\CurVer", "", sz(prog))) &&
                ok(s.set_value(hkcr, key, "", sz(c.description))) &&
                ok(s.set_value(hkcr, key, "AppID", sz(clsid))) &&
                ok(s.set_value(hkcr, key + "\\ProgID", "", sz(prog))) &&
                ok(s.set_value(hkcr, key + "\\VersionIndependentProgID", "", sz(indep))) &&
                (is_cache_class(c) || ok(s.create_key(hkcr, key + "\\Programmable"))) &&
                ok(s.set_value(hkcr, key + "\\InprocServer32", "", sz(path))) &&
                ok(s.set_value(hkcr, key + "\\InprocServer32", "ThreadingModel", sz(c.threading_model))) &&
                ok(s.set_value(hkcr, key + "\\TypeLib", "", sz(libid))) &&
                ok(s.set_value(hkcr, appid, "", sz(c.description))) &&
                ok(s.set_value(hkcr, appid, "DllSurrogate", sz("")));
    if (!good) return E_FAIL;
  }
  return S_OK;
}

HRESULT UnregisterServer() {
  reg::Store& s = reg::store();
  const auto hkcr = reg::Hive::ClassesRoot;
  for (const auto& c : kClasses) {
    const std::string clsid = guid_to_string(c.clsid);
    s.delete_tree(hkcr, c.prog_id);
    s.delete_tree(hkcr, c.version_independent);
    s.delete_tree(hkcr, "CLSID\\" + clsid);
    s.delete_tree(hkcr, "AppID\\" + clsid);
  }
  return S_OK;
}

}  // namespace telvo

#define TELVO_EXPORT extern "C" __attribute__((visibility("protected")))
TELVO_EXPORT telvo::HRESULT DllGetClassObject(telvo::REFCLSID clsid, telvo::REFIID riid, void** ppv) {
  return telvo::GetClassObject(clsid, riid, ppv);
}
TELVO_EXPORT telvo::HRESULT DllCanUnloadNow() { return telvo::CanUnloadNow(); }
TELVO_EXPORT telvo::HRESULT DllRegisterServer() { return telvo::RegisterServer(); }
TELVO_EXPORT telvo::HRESULT DllUnregisterServer() { return telvo::UnregisterServer(); }
