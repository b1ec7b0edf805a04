// The root module: its trace channels, object count, class table, exported entry points and
// everything it writes to the registry when it is registered.
#include "frvtop/module.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "frvtools/closing.h"
#include "frvtools/report.h"
#include "frvtop/about_dialog.h"
#include "frvtop/disconnect_dialog.h"
#include "frvtop/root_folder.h"
#include "frvtop/system_info_dialog.h"
#include "frvtop/system_folder_init.h"
#include "frvtop_res.h"
#include "systems/system_sheets.h"
#include "platform/shell/localized.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/notify.h"
#include "ui/resources.h"

namespace frvtop {
namespace {

namespace reg = platform::registry;
using platform::com::ClassInfo;
using platform::com::CLSID;
using platform::com::E_FAIL;
using platform::com::FAILED;
using platform::com::S_FALSE;
using platform::com::S_OK;

constexpr HRESULT SELFREG_E_CLASS = platform::com::make_hresult(0x80040201);
constexpr uint32_t kShellFolderAttributes = 0xA8000000;  // SFGAO_HASSUBFOLDER | SFGAO_FOLDER | SFGAO_BROWSABLE


const char* const kHooksKey = "Software\\Halbrick\\Ostiva Configure\\CurrentVersion\\TELVO\\Hooks";
const char* const kNameSpaceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace";
const char* const kApprovedKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// How a class is written to the registry.
enum class Script {
  Root,        // the root folder: names from the string table, the service hook, a My Computer junction
  SystemView,  // the system folder: a second My Computer junction named "ZLT"
  SystemInfo,  // the system-information dialog: a fixed name and its ProgIDs
  Standard,    // ProgID, version-independent ProgID and class key with the description
  InProcess,   // known to the process while the module is loaded; nothing in the registry
};

// The module's classes in registration order. A class takes part once its factory is linked in
// (the weak factories of module.h are null until then).
struct ModuleClass {
  CLSID clsid;
  const char* prog_id;
  const char* version_independent;
  int description;  // string id, 0: none
  Script script;
  FactoryFn create;
};

const ModuleClass kModuleClasses[] = {
    {CLSID_OstivaConfigure2, nullptr, nullptr, 0, Script::Root, &CreateSystemGroupFolder},
    {CLSID_SystemFolder, nullptr, nullptr, 0, Script::SystemView, &CreateSystemFolder},
    {CLSID_FrvDisconnectDialog, "FrvDisconnectDialog.1", "FrvDisconnectDialog", 147, Script::Standard,
     &CreateDisconnectDialog},
    {CLSID_FrvAboutDialog, "FrvAboutDialog.1", "FrvAboutDialog", 106, Script::Standard, &CreateAboutDialog},
    {CLSID_FrvSystemInfoDialog, "FrvSystemInfoDialog.1", "FrvSystemInfoDialog", 0, Script::SystemInfo,
     &CreateSystemInfoDialog},
    // The time dialog is described with the About dialog's text, as it always was.
    {CLSID_FrvTimeDialog, "FrvTimeDialog.1", "FrvTimeDialog", 106, Script::Standard, &CreateTimeDialog},
    // The sheets the system catalogue's store shows (its EditSystem and EditSystemGroup).
    {systems::CLSID_SystemSheets, nullptr, nullptr, 0, Script::InProcess, &CreateSystemSheets},
};

// The class table of the classes present, built once (static storage, as register_classes needs).
const std::vector<ClassInfo>& ClassTable() {
  static const std::vector<ClassInfo> table = [] {
    std::vector<ClassInfo> out;
    for (const ModuleClass& c : kModuleClasses)
      if (c.create)
        out.push_back(
            ClassInfo{c.clsid, c.prog_id, c.version_independent, "", "Apartment", c.create, &ModuleCounter()});
    return out;
  }();
  return table;
}

std::string OwnPath() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&OwnPath), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

// Loading the module opens its trace channels and makes its classes known to the process.
std::once_flag g_started;
struct Lifetime {
  Lifetime() {
    FrvTopModuleStart();
    platform::trace(TopTrace(), 3, "frvtop: InitInstance");
  }
  ~Lifetime() {
    platform::trace(TopTrace(), 3, "frvtop: ExitInstance");
    platform::com::unregister_classes(ClassTable().data(), ClassTable().size());
  }
};
const Lifetime g_lifetime;

void Report(frvjournal::EventID id, const char* hive, const std::string& key) {
  try {
    FrvReportEvent(frvjournal::EVTTYPE_ERROR, id, hive, key.c_str(), static_cast<const char*>(nullptr));
  } catch (const std::exception&) {
    // The caller still returns the failure; a broken event log adds nothing to it.
  }
}

// Registry writes of one registration; the first failure is reported and remembered.
class Writer {
 public:
  void Set(reg::Hive hive, const std::string& key, const std::string& name, const reg::Value& value) {
    if (reg::store().set_value(hive, key, name, value) != reg::Status::Ok) Fail(hive, key);
  }
  void Text(reg::Hive hive, const std::string& key, const std::string& name, const std::string& text) {
    Set(hive, key, name, reg::Value::string(text));
  }
  void Fail(reg::Hive hive, const std::string& key) {
    Report(frvjournal::EVTID_REG_WRITE_ERROR, hive == reg::Hive::ClassesRoot ? "HKCR" : "HKLM", key);
    failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

std::string ClassKey(const CLSID& clsid) { return "CLSID\\" + platform::com::guid_to_string(clsid); }

bool LoadText(int id, std::string* out) {
  *out = platform::ui::load_string(platform::ui::ResourceRef{&frvtop_resources()}, id);
  if (out->empty()) {
    platform::trace(TopTrace(), 1, "LoadString(,%u) failed", static_cast<unsigned>(id));
    return false;
  }
  return true;
}

void WriteServer(Writer& w, const std::string& key, const std::string& module) {
  w.Text(reg::Hive::ClassesRoot, key + "\\InprocServer32", "", module);
  w.Text(reg::Hive::ClassesRoot, key + "\\InprocServer32", "ThreadingModel", "Apartment");
}

void WriteJunction(Writer& w, const CLSID& clsid, const std::string& name, const std::string& module) {
  const std::string key = ClassKey(clsid);
  const std::string braced = platform::com::guid_to_lower_string(clsid);
  w.Text(reg::Hive::ClassesRoot, key, "", name);
  w.Text(reg::Hive::ClassesRoot, key + "\\DefaultIcon", "", module + ",0");
  WriteServer(w, key, module);
  w.Set(reg::Hive::ClassesRoot, key + "\\ShellFolder", "Attributes", reg::Value::dword(0));
  w.Text(reg::Hive::LocalMachine, std::string(kNameSpaceKey) + "\\" + braced, "", name);
  w.Text(reg::Hive::LocalMachine, kApprovedKey, braced, name);
}

void WriteProgIds(Writer& w, const ModuleClass& c, const std::string& description) {
  const std::string braced = platform::com::guid_to_lower_string(c.clsid);
  w.Text(reg::Hive::ClassesRoot, c.prog_id, "", description);
  w.Text(reg::Hive::ClassesRoot, std::string(c.prog_id) + "\\CLSID", "", braced);
  w.Text(reg::Hive::ClassesRoot, c.version_independent, "", description);
  w.Text(reg::Hive::ClassesRoot, std::string(c.version_independent) + "\\CLSID", "", braced);
  w.Text(reg::Hive::ClassesRoot, std::string(c.version_independent) + "\\CurVer", "", c.prog_id);
  const std::string key = ClassKey(c.clsid);
  w.Text(reg::Hive::ClassesRoot, key + "\\ProgID", "", c.prog_id);
  w.Text(reg::Hive::ClassesRoot, key + "\\VersionIndependentProgID", "", c.version_independent);
}

HRESULT RegisterClass(const ModuleClass& c, const std::string& module) {
  if (c.script == Script::InProcess) return S_OK;
  Writer w;
  const std::string key = ClassKey(c.clsid);
  switch (c.script) {
    case Script::Root: {
      std::string name, tip;
      if (!LoadText(IDS_THE_NAME_OF_THE_GAME, &name) || !LoadText(IDS_INFOTIP, &tip)) {
        platform::trace(TopTrace(), 1, "_Module.UpdateRegistryFromResource failed for some reason");
        return E_FAIL;
      }
      WriteJunction(w, c.clsid, name, module);
      // The name in the reader's language (the default value keeps the registering one's).
      w.Text(reg::Hive::ClassesRoot, key, platform::shell::kLocalizedName,
             platform::shell::indirect_string(module, IDS_THE_NAME_OF_THE_GAME));
      w.Text(reg::Hive::ClassesRoot, key, "InfoTip", tip);
      // The class is the service API server's call hook.
      w.Text(reg::Hive::LocalMachine, kHooksKey, platform::com::guid_to_lower_string(c.clsid), "");
      break;
    }
    case Script::SystemView:
      WriteJunction(w, c.clsid, "ZLT", module);
      break;
    case Script::SystemInfo:
      w.Text(reg::Hive::ClassesRoot, key, "", "ZLT System Info");
      WriteServer(w, key, module);
      WriteProgIds(w, c, "ZLT System Info");
      break;
    case Script::InProcess:
      break;
    case Script::Standard: {
      std::string description;
      if (!LoadText(c.description, &description)) return E_FAIL;
      w.Text(reg::Hive::ClassesRoot, key, "", description);
      WriteServer(w, key, module);
      WriteProgIds(w, c, description);
      break;
    }
  }
  if (c.script == Script::Root || c.script == Script::SystemView)
    w.Set(reg::Hive::ClassesRoot, key + "\\ShellFolder", "Attributes", reg::Value::dword(kShellFolderAttributes));
  return w.failed() ? SELFREG_E_CLASS : S_OK;
}

HRESULT UnregisterClass(const ModuleClass& c) {
  if (c.script == Script::InProcess) return S_OK;
  reg::Store& s = reg::store();
  const std::string braced = platform::com::guid_to_lower_string(c.clsid);
  bool good = true;
  auto gone = [&](reg::Status st) { good = good && (st == reg::Status::Ok || st == reg::Status::NotFound); };
  gone(s.delete_tree(reg::Hive::ClassesRoot, ClassKey(c.clsid)));
  if (c.prog_id) {
    gone(s.delete_tree(reg::Hive::ClassesRoot, c.prog_id));
    gone(s.delete_tree(reg::Hive::ClassesRoot, c.version_independent));
  }
  if (c.script == Script::Root || c.script == Script::SystemView) {
    gone(s.delete_tree(reg::Hive::LocalMachine, std::string(kNameSpaceKey) + "\\" + braced));
    gone(s.delete_value(reg::Hive::LocalMachine, kApprovedKey, braced));
  }
  if (c.script == Script::Root) gone(s.delete_value(reg::Hive::LocalMachine, kHooksKey, braced));
  if (!good) {
    platform::trace(TopTrace(), 1, "_Module.UnregisterServer() failed for some reason");
    return E_FAIL;
  }
  return S_OK;
}

// Tells the shell that My Computer changed (its junctions).
void AnnounceMyComputer() {
  platform::shell::SHChangeNotify(static_cast<int32_t>(platform::shell::SHCNE_UPDATEDIR), platform::shell::SHCNF_IDLIST,
                                  nullptr, nullptr);
}

}  // namespace

// The System-information and Time dialog classes come with their dialog code.
HRESULT CreateSystemInfoDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  return ::CreateSystemInfoDialog(outer, riid, ppv);
}
HRESULT CreateTimeDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  return ::CreateTimeDialog(outer, riid, ppv);
}

// The About box's class comes with its dialog code.
HRESULT CreateAboutDialog(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  for (const ClassInfo& c : about_dialog_classes())
    if (c.clsid == CLSID_FrvAboutDialog) return c.create(outer, riid, ppv);
  if (ppv) *ppv = nullptr;
  return platform::com::CLASS_E_CLASSNOTAVAILABLE;
}

platform::TraceChannel TopTrace() {
  static const platform::TraceChannel channel = platform::trace_register("frvtop");
  return channel;
}

platform::TraceChannel TelvoTrace() {
  static const platform::TraceChannel channel = platform::trace_register("telvo");
  return channel;
}

platform::com::ModuleCounter& ModuleCounter() {
  static platform::com::ModuleCounter counter;
  return counter;
}

HRESULT GetClassObject(platform::com::REFCLSID clsid, platform::com::REFIID riid, void** ppv) {
  if (!ppv) return platform::com::E_POINTER;
  *ppv = nullptr;
  for (const ClassInfo& c : ClassTable())
    if (c.clsid == clsid) return platform::com::get_class_factory(c, riid, ppv);
  return platform::com::CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow() {
  const long count = ModuleCounter().objects() + ModuleCounter().locks();
  platform::trace(TopTrace(), 3, "frvtop: lock count is %ld", count);
  if (!ModuleCounter().can_unload()) return S_FALSE;
  platform::trace(TopTrace(), 3, "frvtop: DllCanUnloadNow => S_OK");
  return S_OK;
}

HRESULT RegisterServer(const std::string& module_path) {
  HRESULT result = S_OK;
  for (const ModuleClass& c : kModuleClasses) {
    if (!c.create) continue;
    if (HRESULT hr = RegisterClass(c, module_path); FAILED(hr) && !FAILED(result)) result = hr;
  }
  if (FAILED(result)) {
    Report(frvjournal::EVTID_REGISTER_SERVER_ERROR, "frvtop.dll", std::string());
    return result;
  }
  AnnounceMyComputer();
  return S_OK;
}

HRESULT RegisterServer() { return RegisterServer(OwnPath()); }

HRESULT UnregisterServer() {
  HRESULT result = S_OK;
  for (const ModuleClass& c : kModuleClasses) {
    if (!c.create) continue;
    if (HRESULT hr = UnregisterClass(c); FAILED(hr)) {
      result = hr;
      break;
    }
  }
  AnnounceMyComputer();
  return result;
}

}  // namespace frvtop

void FrvTopModuleStart() {
  frvtop::TopTrace();
  frvtop::TelvoTrace();
  std::call_once(frvtop::g_started, [] {
    const auto& table = frvtop::ClassTable();
    platform::com::register_classes(table.data(), table.size());
  });
}

// Standard entry points of an in-process server, found with dlsym by the component runtime.
#define FRVTOP_EXPORT extern "C" __attribute__((visibility("protected")))
FRVTOP_EXPORT platform::com::HRESULT DllGetClassObject(platform::com::REFCLSID clsid, platform::com::REFIID riid,
                                                       void** ppv) {
  return frvtop::GetClassObject(clsid, riid, ppv);
}
FRVTOP_EXPORT platform::com::HRESULT DllCanUnloadNow() { return frvtop::CanUnloadNow(); }
FRVTOP_EXPORT platform::com::HRESULT DllRegisterServer() { return frvtop::RegisterServer(); }
FRVTOP_EXPORT platform::com::HRESULT DllUnregisterServer() { return frvtop::UnregisterServer(); }
// The module's resources, for the icons its registered locations ("<module>,<index>") name.
FRVTOP_EXPORT const platform::ui::ModuleResources* FrvModuleResources() { return &frvtop_resources(); }
