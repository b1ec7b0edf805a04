// The module skeleton: class factories from the class table, and the registry rows each class
// writes at registration and removes at unregistration.
#include "frvbase/registration.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "frvbase/events.h"
#include "platform/shell/localized.h"

namespace Ferovan {

namespace reg = platform::registry;
namespace com = platform::com;

namespace {

std::string ClassKey(const CLSID& clsid) { return "CLSID\\" + com::guid_to_string(clsid); }

const char* HiveName(reg::Hive hive) {
  switch (hive) {
    case reg::Hive::ClassesRoot:
      return "HKCR";
    case reg::Hive::CurrentUser:
      return "HKCU";
    case reg::Hive::LocalMachine:
      break;
  }
  return "HKLM";
}

void Report(frvjournal::EventID id, const char* text, const char* text2 = nullptr) noexcept {
  try {
    FrvReportEvent(frvjournal::EVTTYPE_ERROR, id, text, text2, static_cast<const char*>(nullptr));
  } catch (...) {
    // The caller still answers the failure; a broken event log adds nothing to it.
  }
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The replacement values of one class's rows.
struct Replacements {
  std::string module, name, description, clsid, clsid_lower;
  std::string operator()(const char* text) const {
    std::string out = text ? text : "";
    out = Replace(std::move(out), "%Module%", module);
    out = Replace(std::move(out), "%TheNameOfTheGame%", name);
    out = Replace(std::move(out), "%Description%", description);
    out = Replace(std::move(out), "%CLSID%", clsid);
    return Replace(std::move(out), "%clsid%", clsid_lower);
  }
};

// Writes of one class; the first failure is traced and remembered.
class Writer {
 public:
  explicit Writer(platform::TraceChannel trace) : trace_(trace) {}
  void Set(reg::Hive hive, const std::string& key, const std::string& name, const reg::Value& value) {
    if (failed_) return;
    if (reg::store().set_value(hive, key, name, value) != reg::Status::Ok) {
      platform::trace(trace_, 1, "Cannot write %s\\%s", HiveName(hive), key.c_str());
      failed_ = true;
    }
  }
  void Text(reg::Hive hive, const std::string& key, const std::string& name, const std::string& text) {
    Set(hive, key, name, reg::Value::string(text));
  }
  void Dword(const std::string& key, const char* name, const std::optional<uint32_t>& value) {
    if (value) Set(reg::Hive::ClassesRoot, key, name, reg::Value::dword(*value));
  }
  void Key(reg::Hive hive, const std::string& key) {
    if (!failed_ && reg::store().create_key(hive, key) != reg::Status::Ok) {
      platform::trace(trace_, 1, "Cannot create %s\\%s", HiveName(hive), key.c_str());
      failed_ = true;
    }
  }
  bool failed() const { return failed_; }

 private:
  platform::TraceChannel trace_;
  bool failed_ = false;
};

// Removal of one class; a key or value that is missing already counts as removed.
struct Remover {
  bool good = true;
  void Tree(reg::Hive hive, const std::string& key) { Check(reg::store().delete_tree(hive, key)); }
  void Value(reg::Hive hive, const std::string& key, const std::string& name) {
    Check(reg::store().delete_value(hive, key, name));
  }
  // A list key left with nothing in it goes too: registration made it for the class's entry.
  void ListValue(reg::Hive hive, const std::string& key, const std::string& name) {
    Value(hive, key, name);
    reg::Store& s = reg::store();
    const auto values = s.value_names(hive, key);
    const auto keys = s.subkeys(hive, key);
    if (values && keys && values->empty() && keys->empty()) Check(s.delete_tree(hive, key));
  }
  void Check(reg::Status st) { good = good && (st == reg::Status::Ok || st == reg::Status::NotFound); }
};

}  // namespace

CFrvModule::CFrvModule(const ModuleDescription& description)
    : description_(description), trace_(platform::trace_register(description.name)) {
  for (const ModuleClass& c : description_.classes)
    infos_.push_back(com::ClassInfo{c.clsid, c.prog_id, c.version_independent, c.fixed_name ? c.fixed_name : "",
                                    c.threading_model, c.create, &counter_});
  com::register_classes(infos_.data(), infos_.size());
}

CFrvModule::~CFrvModule() { com::unregister_classes(infos_.data(), infos_.size()); }

HRESULT CFrvModule::GetClassObject(com::REFCLSID clsid, com::REFIID riid, void** ppv) {
  if (!ppv) return com::E_POINTER;
  *ppv = nullptr;
  for (const com::ClassInfo& info : infos_)
    if (info.clsid == clsid) return com::get_class_factory(info, riid, ppv);
  return com::CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CFrvModule::CanUnloadNow() { return counter_.can_unload() ? com::S_OK : com::S_FALSE; }

HRESULT CFrvModule::RegisterClass(const ModuleClass& c, const std::string& module_path) {
  platform::ui::ModuleScope scope(resources());
  Replacements replace{module_path, {}, {}, com::guid_to_string(c.clsid), com::guid_to_lower_string(c.clsid)};
  auto load = [&](int id, std::string* out) {
    *out = platform::ui::load_string(id);
    if (out->empty()) platform::trace(trace_, 1, "LoadString(,%u) failed", static_cast<unsigned>(id));
    return !out->empty();
  };
  if (c.name ? !load(c.name, &replace.name) : false) return com::E_FAIL;
  if (!c.name && c.fixed_name) replace.name = c.fixed_name;
  if (c.description && !load(c.description, &replace.description)) return com::E_FAIL;

  Writer w(trace_);
  reg::Store& s = reg::store();
  const std::string key = ClassKey(c.clsid);
  s.delete_tree(reg::Hive::ClassesRoot, key);  // the class key is replaced whole
  if (c.name || c.fixed_name) w.Text(reg::Hive::ClassesRoot, key, "", replace.name);
  if (c.description) w.Text(reg::Hive::ClassesRoot, key, "Description", replace.description);
  // References to the module's strings, so that every reader sees them in their own language.
  if (c.name) w.Text(reg::Hive::ClassesRoot, key, platform::shell::kLocalizedName, platform::shell::indirect_string(module_path, c.name));
  if (c.description)
    w.Text(reg::Hive::ClassesRoot, key, platform::shell::kLocalizedDescription, platform::shell::indirect_string(module_path, c.description));
  w.Dword(key, "RequiredTelvoVersion", c.required_version);
  w.Dword(key, "LastRequiredTelvoVersion", c.last_required_version);
  w.Dword(key, "RequiredTelvoVersionMax", c.required_version_max);
  w.Dword(key, "Offline", c.offline);
  w.Dword(key, "Online", c.online);
  if (c.default_icon >= 0)
    w.Text(reg::Hive::ClassesRoot, key + "\\DefaultIcon", "", module_path + "," + std::to_string(c.default_icon));
  if (c.open_icon >= 0)
    w.Text(reg::Hive::ClassesRoot, key + "\\OpenFolderIcon", "", module_path + "," + std::to_string(c.open_icon));
  w.Text(reg::Hive::ClassesRoot, key + "\\InprocServer32", "", module_path);
  w.Text(reg::Hive::ClassesRoot, key + "\\InprocServer32", "ThreadingModel", c.threading_model);
  if (c.prog_id && c.version_independent) {
    const std::string progid_name = replace.name;
    w.Text(reg::Hive::ClassesRoot, c.prog_id, "", progid_name);
    w.Text(reg::Hive::ClassesRoot, std::string(c.prog_id) + "\\CLSID", "", replace.clsid_lower);
    w.Text(reg::Hive::ClassesRoot, c.version_independent, "", progid_name);
    w.Text(reg::Hive::ClassesRoot, std::string(c.version_independent) + "\\CLSID", "", replace.clsid_lower);
    w.Text(reg::Hive::ClassesRoot, std::string(c.version_independent) + "\\CurVer", "", c.prog_id);
    w.Text(reg::Hive::ClassesRoot, key + "\\ProgID", "", c.prog_id);
    w.Text(reg::Hive::ClassesRoot, key + "\\VersionIndependentProgID", "", c.version_independent);
  }
  for (const CLSID& handler : c.sheet_handlers)
    w.Key(reg::Hive::ClassesRoot, key + "\\shellex\\PropertySheetHandlers\\" + com::guid_to_string(handler));
  if (c.list_key)
    w.Text(reg::Hive::LocalMachine, reg::join(reg::kRoot, c.list_key), replace.clsid_lower, replace.name);

  for (const FileType& type : c.file_types) {
    std::string description;
    if (type.description && !load(type.description, &description)) return com::E_FAIL;
    s.delete_tree(reg::Hive::ClassesRoot, type.prog_id);
    w.Text(reg::Hive::ClassesRoot, type.extension, "", type.prog_id);
    w.Text(reg::Hive::ClassesRoot, type.prog_id, "", description);
    if (type.icon >= 0)
      w.Text(reg::Hive::ClassesRoot, std::string(type.prog_id) + "\\DefaultIcon", "",
             module_path + "," + std::to_string(type.icon));
    for (const FileVerb& verb : type.verbs) {
      const std::string verb_key = std::string(type.prog_id) + "\\shell\\" + verb.verb;
      std::string text;
      if (verb.text && !load(verb.text, &text)) return com::E_FAIL;
      if (verb.text)
        w.Text(reg::Hive::ClassesRoot, verb_key, "", text);
      else
        w.Key(reg::Hive::ClassesRoot, verb_key);
      if (verb.command) w.Text(reg::Hive::ClassesRoot, verb_key + "\\command", "", replace(verb.command));
    }
  }

  for (const RegistryRow& row : c.rows) {
    if (row.text)
      w.Text(row.hive, replace(row.key), replace(row.name), replace(row.text));
    else
      w.Set(row.hive, replace(row.key), replace(row.name), reg::Value::dword(row.number));
  }
  return w.failed() ? SELFREG_E_CLASS : com::S_OK;
}

HRESULT CFrvModule::RegisterServer(const std::string& module_path) {
  HRESULT result = com::S_OK;
  for (const ModuleClass& c : description_.classes) {
    result = RegisterClass(c, module_path);
    if (com::FAILED(result)) break;
  }
  if (com::FAILED(result)) {
    Report(frvjournal::EVTID_REGISTER_SERVER_ERROR, description_.file_text);
    return result;
  }
  for (const ModuleClass& c : description_.classes)
    if (c.attributes && !RegisterShellFolderAttributes(c.clsid, *c.attributes)) return SELFREG_E_CLASS;
  return result;
}

bool CFrvModule::UnregisterClass(const ModuleClass& c) {
  Remover r;
  reg::Store& s = reg::store();
  const Replacements replace{{}, {}, {}, com::guid_to_string(c.clsid), com::guid_to_lower_string(c.clsid)};
  r.Tree(reg::Hive::ClassesRoot, ClassKey(c.clsid));
  if (c.prog_id && c.version_independent) {
    r.Tree(reg::Hive::ClassesRoot, c.prog_id);
    r.Tree(reg::Hive::ClassesRoot, c.version_independent);
  }
  if (c.list_key) r.ListValue(reg::Hive::LocalMachine, reg::join(reg::kRoot, c.list_key), replace.clsid_lower);
  for (const FileType& type : c.file_types) {
    r.Tree(reg::Hive::ClassesRoot, type.prog_id);
    // An extension that another program has taken over since stays theirs.
    if (s.get_value(reg::Hive::ClassesRoot, type.extension, "") == reg::Value::string(type.prog_id))
      r.Tree(reg::Hive::ClassesRoot, type.extension);
  }
  for (const RegistryRow& row : c.rows) {
    if (row.remove_key)
      r.Tree(row.hive, replace(row.key));
    else
      r.Value(row.hive, replace(row.key), replace(row.name));
  }
  return r.good;
}

HRESULT CFrvModule::UnregisterServer() {
  bool good = true;
  for (const ModuleClass& c : description_.classes) good = UnregisterClass(c) && good;
  if (!good) {
    platform::trace(trace_, 1, "_Module.UnregisterServer() failed for some reason");
    return com::E_FAIL;
  }
  return com::S_OK;
}

bool RegisterShellFolderAttributes(const CLSID& clsid, uint32_t attributes) {
  const std::string key = ClassKey(clsid);
  static const platform::TraceChannel trace = platform::trace_register("frvtools");
  if (reg::store().create_key(reg::Hive::ClassesRoot, key) != reg::Status::Ok) {
    platform::trace(trace, 1, "Cannot create HKCR\\%s", key.c_str());
    Report(frvjournal::EVTID_REG_WRITE_ERROR, "HKCR", key.c_str());
    return false;
  }
  if (reg::store().set_value(reg::Hive::ClassesRoot, key, "Attributes", reg::Value::dword(attributes)) !=
      reg::Status::Ok) {
    platform::trace(trace, 1, "RegSetValueEx(%s, \"Attributes\", %u) failed", key.c_str(), attributes);
    Report(frvjournal::EVTID_REG_WRITE_ERROR, "HKCR", key.c_str());
    return false;
  }
  return true;
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (!::dladdr(address, &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

}  // namespace Ferovan
