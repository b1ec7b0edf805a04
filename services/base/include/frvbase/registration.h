// The module skeleton of a plug-in: one class table gives the class factories, the unload check
// and everything the module writes to the registry and removes again.
//
// A plug-in lists its classes once:
//   const Ferovan::ModuleClass kClasses[] = {{.clsid = ..., .create = ..., .name = 101, ...}};
//   Ferovan::CFrvModule g_module({"frvfeatures", "frvfeatures.dll", &frvfeatures_resources, kClasses});
//   FEROVAN_MODULE_ENTRY_POINTS(g_module)
// Loading the module makes its classes known to the process; the entry points are
// DllGetClassObject, DllCanUnloadNow, DllRegisterServer, DllUnregisterServer and
// FrvModuleResources (the module's resources, for icons shown from its path).
//
// DllRegisterServer writes per class, in this order:
//   HKCR CLSID\{CLSID}          replaced whole; default = the name, "Description", DWORDs
//                               RequiredTelvoVersion, LastRequiredTelvoVersion,
//                               RequiredTelvoVersionMax, Offline, Online (each when given);
//                               DefaultIcon, OpenFolderIcon = "<module>,N"; InprocServer32 =
//                               the module with ThreadingModel; ProgID keys when given;
//                               shellex\PropertySheetHandlers\{handler} per sheet handler
//   HKLM <root>\<list key>      value "{clsid}" = the name
//   HKCR <ext>, <ProgID>        file types: the extension names the ProgID; the ProgID's name,
//                               DefaultIcon and shell\<verb>[\command]
//   further rows                the class's own rows (a junction, a hook)
// and then the Attributes step for every class that gives a value. A failed class registration
// reports EVTID_REGISTER_SERVER_ERROR with the module's file text and answers its failure; a
// failed Attributes step answers SELFREG_E_CLASS (the classes stay registered).
// DllUnregisterServer removes all of it: class keys, ProgIDs, list values, file types whose
// extension still names the class's ProgID, and the further rows (keys or values as marked).
// Keys shared with other modules (CLSID, a list key that still lists another class) stay; a list
// key left empty goes, so unregistering leaves the registry as it was before.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "ui/resources.h"

namespace Ferovan {

using platform::com::CLSID;
using platform::com::HRESULT;

inline constexpr HRESULT SELFREG_E_CLASS = platform::com::make_hresult(0x80040201);

// One verb of a file type: shell\<verb> with the menu text (string id, 0: none) and the command
// line (null: none), in which %Module% stands for the module's path.
struct FileVerb {
  const char* verb;
  int text = 0;
  const char* command = nullptr;
};

// A file type opened by the class: ".ext" -> ProgID; the ProgID's name (string id) and its icon
// ("<module>,N"; -1: none).
struct FileType {
  const char* extension;
  const char* prog_id;
  int description = 0;
  int icon = -1;
  std::span<const FileVerb> verbs = {};
};

// A further registry row of a class (a line of a registration script). Key, name and text may
// hold %Module%, %TheNameOfTheGame% (the class name), %Description%, %CLSID% (braced, upper case)
// and %clsid% (braced, lower case). `text` null writes the DWORD `number`. On removal
// `remove_key` deletes the key with everything below it, else only the value.
struct RegistryRow {
  platform::registry::Hive hive;
  const char* key;
  const char* name = "";
  const char* text = nullptr;
  uint32_t number = 0;
  bool remove_key = false;
};

// One class of the module's table.
struct ModuleClass {
  CLSID clsid;
  HRESULT (*create)(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
  int name = 0;                      // string id of the class name; 0: `fixed_name`
  const char* fixed_name = nullptr;  // the name where no string gives it (null: no default value)
  int description = 0;               // string id of "Description"; 0: no value
  int default_icon = -1;             // DefaultIcon "<module>,N"; -1: none
  int open_icon = -1;                // OpenFolderIcon "<module>,N"; -1: none
  std::optional<uint32_t> required_version = {};
  std::optional<uint32_t> last_required_version = {};
  std::optional<uint32_t> required_version_max = {};
  std::optional<uint32_t> offline = {};
  std::optional<uint32_t> online = {};
  std::optional<uint32_t> attributes = {};  // the Attributes step's value (0x28000000, ...)
  const char* list_key = nullptr;           // below the installation root of HKLM
  const char* prog_id = nullptr;            // with `version_independent`: ProgID keys
  const char* version_independent = nullptr;
  std::span<const CLSID> sheet_handlers = {};
  std::span<const FileType> file_types = {};
  std::span<const RegistryRow> rows = {};
  const char* threading_model = "Apartment";
};

struct ModuleDescription {
  const char* name;       // the trace channel, e.g. "frvfeatures"
  const char* file_text;  // the module in registration events, e.g. "frvfeatures.dll"
  const platform::ui::ModuleResources& (*resources)();
  std::span<const ModuleClass> classes;
};

// The module object of a plug-in, one per module with static storage.
class CFrvModule {
 public:
  explicit CFrvModule(const ModuleDescription& description);
  ~CFrvModule();
  CFrvModule(const CFrvModule&) = delete;
  CFrvModule& operator=(const CFrvModule&) = delete;

  // The class factory of `clsid`; CLASS_E_CLASSNOTAVAILABLE for a class not in the table.
  HRESULT GetClassObject(platform::com::REFCLSID clsid, platform::com::REFIID riid, void** ppv);
  // S_OK when no factory, object or lock of the module is alive, else S_FALSE.
  HRESULT CanUnloadNow();
  // Writes the registry rows of every class for the module at `module_path` (see above).
  HRESULT RegisterServer(const std::string& module_path);
  // Removes them; E_FAIL (after removing what it can) when a key or value cannot be removed.
  HRESULT UnregisterServer();

  platform::com::ModuleCounter& counter() { return counter_; }
  const platform::ui::ModuleResources& resources() const { return description_.resources(); }
  platform::TraceChannel trace() const { return trace_; }

 private:
  HRESULT RegisterClass(const ModuleClass& c, const std::string& module_path);
  bool UnregisterClass(const ModuleClass& c);

  ModuleDescription description_;
  platform::com::ModuleCounter counter_;
  std::vector<platform::com::ClassInfo> infos_;
  platform::TraceChannel trace_;
};

// Writes the DWORD "Attributes" directly under HKCR CLSID\{clsid}. A key that cannot be made or
// a value that cannot be written is traced, reported as EVTID_REG_WRITE_ERROR with "HKCR" and
// the key path, and answers false.
bool RegisterShellFolderAttributes(const CLSID& clsid, uint32_t attributes);

// The resolved path of the loaded module that holds `address`; empty when none does.
std::string ModulePathOf(const void* address);

}  // namespace Ferovan

// The exported entry points of a module whose module object is `module`.
#define FEROVAN_MODULE_ENTRY_POINTS(module)                                                                 \
  extern "C" __attribute__((visibility("protected"))) platform::com::HRESULT DllGetClassObject(            \
      platform::com::REFCLSID clsid, platform::com::REFIID riid, void** ppv) {                              \
    return (module).GetClassObject(clsid, riid, ppv);                                                       \
  }                                                                                                         \
  extern "C" __attribute__((visibility("protected"))) platform::com::HRESULT DllCanUnloadNow() {           \
    return (module).CanUnloadNow();                                                                         \
  }                                                                                                         \
  extern "C" __attribute__((visibility("protected"))) platform::com::HRESULT DllRegisterServer() {         \
    return (module).RegisterServer(Ferovan::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer))); \
  }                                                                                                         \
  extern "C" __attribute__((visibility("protected"))) platform::com::HRESULT DllUnregisterServer() {       \
    return (module).UnregisterServer();                                                                     \
  }                                                                                                         \
  extern "C" __attribute__((visibility("protected"))) const platform::ui::ModuleResources*                \
  FrvModuleResources() {                                                                                    \
    return &(module).resources();                                                                           \
  }
