/*
 * Creates COM objects from class ids: CoCreateInstance asks CoGetClassObject for a factory and
 * lets it build the object. That factory comes from an override, from the module the registry
 * names, or from the tables filled by register_classes. One process-wide ClassTable, guarded by
 * its mutex, holds these tables and the loaded module handles, and the lookups between ProgID and
 * CLSID read it before the registry. Beside this sit per-thread error objects, string enumerators
 * and a task allocator whose failures tests can inject.
 */
#include "platform/com/runtime.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/com/test_support.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"

namespace platform::com {

// Answers QueryInterface from a list of interface rows. A request for IUnknown gets the pointer of
// the first row, so a class must keep that row the same for all its answers: COM callers compare
// IUnknown pointers to tell whether two interfaces belong to one object.
HRESULT qi_lookup(std::initializer_list<QIEntry> table, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (table.size() == 0) return E_NOINTERFACE;
  IUnknown* found = nullptr;
  if (riid == IUnknown::iid) {
    found = table.begin()->ptr;
  } else {
    for (const auto& e : table)
      if (*e.iid == riid) {
        found = e.ptr;
        break;
      }
  }
  if (!found) return E_NOINTERFACE;
  found->AddRef();
  *ppv = found;
  return S_OK;
}

namespace {

using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

// The ClassInfo pointers are borrowed, so a ClassInfo has to outlive its entries. The mutex guards
// all four maps and is not recursive: code holding it must not call a function that locks it
// again.
struct ClassTable {
  std::mutex mu;
  std::unordered_map<GUID, const ClassInfo*, GuidHash> by_clsid;
  std::unordered_map<GUID, const ClassInfo*, GuidHash> overrides;  // stand-ins that beat the registry
  std::unordered_map<std::string, const ClassInfo*> by_progid;  // both ProgID forms
  std::unordered_map<std::string, void*> modules;               // loaded module path -> dlopen handle
};

// Never destroyed: modules may unregister during process exit in any order.
ClassTable& table() {
  static ClassTable* t = new ClassTable;
  return *t;
}

std::atomic<size_t> g_failing_allocs{0};
// Allocations to let through before the next `g_failing_allocs` fail (tests).
std::atomic<size_t> g_allocs_before_failing{0};

// Turns one ClassInfo into an IClassFactory. A living factory counts as an object of its module,
// so the module is not taken for unused while a client still holds the factory.
class ClassFactory final : public ComObject<ClassFactory, IClassFactory> {
 public:
  explicit ClassFactory(const ClassInfo& info) : info_(info) {
    if (info_.module) info_.module->object_created();
  }
  ~ClassFactory() override {
    if (info_.module) info_.module->object_destroyed();
  }
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<IClassFactory>(this)}, riid, ppv); }

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return info_.create(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    if (info_.module) info_.module->lock(lock != 0);
    return S_OK;
  }

 private:
  const ClassInfo& info_;
};

platform::TraceChannel com_trace() {
  static const platform::TraceChannel c = platform::trace_register("com");
  return c;
}

std::optional<std::string> real_path(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

// The dlopen handle of module `name` (confined by resolve_module_path), loaded once.
HRESULT load_module(const std::string& name, void** out) {
  *out = nullptr;
  std::string path;
  // The resolved path is the key in modules, so a relative name, an absolute one and a link to the
  // same file share one entry.
  if (HRESULT hr = resolve_module_path(name, &path); FAILED(hr)) return hr;
  ClassTable& t = table();
  {
    // The lock ends before dlopen, because loading runs the module's static initialisers; one that
    // called register_classes while this thread held the mutex would deadlock.
    std::lock_guard g(t.mu);
    auto it = t.modules.find(path);
    if (it != t.modules.end()) {
      *out = it->second;
      return S_OK;
    }
  }
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps
  // equally named exports, such as DllGetClassObject, from serving other modules.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    platform::trace(com_trace(), 1, "cannot load module %s: %s", path.c_str(), why ? why : "unknown error");
    return CO_E_DLLNOTFOUND;
  }
  std::lock_guard g(t.mu);
  // emplace leaves an existing entry alone. When two threads load the same path, dlopen counts
  // both loads, and the dlclose gives back the extra count while the stored handle stays valid.
  auto [it, added] = t.modules.emplace(path, handle);  // modules stay loaded for the life of the process
  if (!added) ::dlclose(handle);                       // another thread was first
  *out = it->second;
  return S_OK;
}

HRESULT class_object_from_module(const std::string& name, REFCLSID clsid, REFIID riid, void** ppv) {
  void* handle = nullptr;
  if (HRESULT hr = load_module(name, &handle); FAILED(hr)) return hr;
  auto fn = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  if (!fn) return CO_E_ERRORINDLL;
  return fn(clsid, riid, ppv);
}

class ErrorInfo final : public ComObject<ErrorInfo, IErrorInfo, ICreateErrorInfo> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<IErrorInfo>(this), qi_entry<ICreateErrorInfo>(this)}, riid, ppv);
  }
  HRESULT GetGUID(GUID* g) override {
    if (!g) return E_POINTER;
    *g = guid_;
    return S_OK;
  }
  HRESULT GetSource(std::u16string* s) override {
    if (!s) return E_POINTER;
    *s = source_;
    return S_OK;
  }
  HRESULT GetDescription(std::u16string* s) override {
    if (!s) return E_POINTER;
    *s = description_;
    return S_OK;
  }
  HRESULT SetGUID(REFIID g) override {
    guid_ = g;
    return S_OK;
  }
  HRESULT SetSource(const WCHAR* s) override {
    source_ = s ? std::u16string(s) : std::u16string();
    return S_OK;
  }
  HRESULT SetDescription(const WCHAR* s) override {
    description_ = s ? std::u16string(s) : std::u16string();
    return S_OK;
  }

 private:
  GUID guid_;
  std::u16string source_, description_;
};

thread_local ComPtr<IErrorInfo> t_error_info;

// Walks a shared, constant list of strings. Clones share the list and own just their position, so
// cloning copies no text.
class EnumString final : public ComObject<EnumString, IEnumString> {
 public:
  EnumString(std::shared_ptr<const std::vector<std::u16string>> items, size_t pos)
      : items_(std::move(items)), pos_(pos) {}
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<IEnumString>(this)}, riid, ppv); }

  HRESULT Next(ULONG count, WCHAR** strings, ULONG* fetched) override {
    // Without fetched the caller cannot learn how many strings came, so null is accepted just for
    // a count of 1, where the return code already tells.
    if (!strings || (!fetched && count != 1)) return E_POINTER;
    ULONG n = 0;
    while (n < count && pos_ < items_->size()) {
      WCHAR* s = CoTaskMemDupWide((*items_)[pos_]);
      if (!s) {
        // All or nothing: if the third copy fails, n is 2, so strings 0 and 1 are freed and pos_
        // steps back by 2. A retry then starts with the same string.
        for (ULONG k = 0; k < n; ++k) {
          CoTaskMemFree(strings[k]);
          strings[k] = nullptr;
        }
        pos_ -= n;
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
      strings[n++] = s;
      ++pos_;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // pos_ never passes the end, so this cannot wrap. With 1 left, Skip(3) moves by 1 and returns
    // S_FALSE.
    size_t left = items_->size() - pos_;
    pos_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumString** out) override {
    if (!out) return E_POINTER;
    return EnumString::create_instance(nullptr, IEnumString::iid, reinterpret_cast<void**>(out), items_, pos_);
  }

 private:
  std::shared_ptr<const std::vector<std::u16string>> items_;
  size_t pos_;
};

}  // namespace

// Keeps pointers into the caller's array, which must stay alive until unregister_classes. A later
// registration of the same CLSID or ProgID replaces the earlier one.
void register_classes(const ClassInfo* classes, size_t count) {
  ClassTable& t = table();
  std::lock_guard g(t.mu);
  for (size_t i = 0; i < count; ++i) {
    const ClassInfo& c = classes[i];
    t.by_clsid[c.clsid] = &c;
    if (c.prog_id) t.by_progid[c.prog_id] = &c;
    if (c.version_independent) t.by_progid[c.version_independent] = &c;
  }
}

void unregister_classes(const ClassInfo* classes, size_t count) {
  ClassTable& t = table();
  std::lock_guard g(t.mu);
  for (size_t i = 0; i < count; ++i) {
    const ClassInfo& c = classes[i];
    auto it = t.by_clsid.find(c.clsid);
    // The entry goes only if it still points at this very ClassInfo; one that a later registration
    // put in its place stays.
    if (it != t.by_clsid.end() && it->second == &c) t.by_clsid.erase(it);
    for (const char* p : {c.prog_id, c.version_independent}) {
      if (!p) continue;
      auto pit = t.by_progid.find(p);
      if (pit != t.by_progid.end() && pit->second == &c) t.by_progid.erase(pit);
    }
  }
}

void register_class_override(const ClassInfo& info) {
  ClassTable& t = table();
  std::lock_guard g(t.mu);
  t.overrides[info.clsid] = &info;
}

void unregister_class_override(const ClassInfo& info) {
  ClassTable& t = table();
  std::lock_guard g(t.mu);
  auto it = t.overrides.find(info.clsid);
  if (it != t.overrides.end() && it->second == &info) t.overrides.erase(it);
}

namespace {
const ClassInfo* find_override(REFCLSID clsid) {
  ClassTable& t = table();
  std::lock_guard g(t.mu);
  auto it = t.overrides.find(clsid);
  return it == t.overrides.end() ? nullptr : it->second;
}
}  // namespace

const ClassInfo* find_class(REFCLSID clsid) {
  ClassTable& t = table();
  std::lock_guard g(t.mu);
  auto it = t.by_clsid.find(clsid);
  return it == t.by_clsid.end() ? nullptr : it->second;
}

HRESULT get_class_factory(const ClassInfo& info, REFIID riid, void** ppv) {
  return ClassFactory::create_instance(nullptr, riid, ppv, info);
}

HRESULT resolve_module_path(const std::string& name, std::string* resolved) {
  if (!resolved) return E_POINTER;
  resolved->clear();
  if (name.empty()) return CO_E_DLLNOTFOUND;
  const std::string dir_name = platform::install_module_dir();
  auto dir = real_path(dir_name);
  const std::string full = name.front() == '/' ? name : dir_name + "/" + name;
  auto file = real_path(full);
  if (!file) {
    platform::trace(com_trace(), 1, "module %s not found", full.c_str());
    return CO_E_DLLNOTFOUND;
  }
  // Only regular files strictly below the module directory: a registry entry must not be able
  // to load code from anywhere else, whether by an absolute path, "..", or a symbolic link.
  struct stat st {};
  // With dir "/opt/mods" (9 characters), "/opt/mods/a.so" has '/' at index 9 and passes, while
  // "/opt/mods2/a.so" shares the prefix but has '2' there and fails. A root directory already ends
  // in '/', hence its own case. If dir could not be resolved, nothing passes.
  const bool below = dir && file->size() > dir->size() + 1 && file->compare(0, dir->size(), *dir) == 0 &&
                     ((*file)[dir->size()] == '/' || *dir == "/");
  if (!below || ::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    platform::trace(com_trace(), 1, "refused to load module %s (%s): not below the module directory %s",
                    name.c_str(), file->c_str(), dir_name.c_str());
    return E_ACCESSDENIED;
  }
  *resolved = *file;
  return S_OK;
}

void* module_symbol(const std::string& name, const char* symbol) {
  void* handle = nullptr;
  if (FAILED(load_module(name, &handle))) return nullptr;
  return ::dlsym(handle, symbol);
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD /*clsctx*/, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // A stand-in put over a class comes first. Then the registry decides which module serves a
  // class, as regsvr last wrote it, whichever modules the process has loaded; a class it does not
  // name (or whose module cannot serve it) comes from the loaded modules' own tables.
  if (const ClassInfo* stand_in = find_override(clsid)) return get_class_factory(*stand_in, riid, ppv);
  const ClassInfo* info = find_class(clsid);
  auto path = registry::get_string(registry::Hive::ClassesRoot,
                                   "CLSID\\" + guid_to_string(clsid) + "\\InprocServer32", "");
  if (path && !path->empty()) {
    const HRESULT hr = class_object_from_module(*path, clsid, riid, ppv);
    // If the loaded tables know the class, a failing module is passed over. Otherwise the module's
    // own error goes back, which says more than REGDB_E_CLASSNOTREG, for example CO_E_DLLNOTFOUND
    // for a missing file.
    if (SUCCEEDED(hr) || !info) return hr;
  }
  if (info) return get_class_factory(*info, riid, ppv);
  return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, clsctx, IClassFactory::iid, factory.put_void());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(outer, riid, ppv);
}

HRESULT CLSIDFromString(const std::u16string& text, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  std::string narrow = utf16_to_utf8(text);
  // Requires the braced form: 32 hex digits, 4 hyphens and 2 braces make 38 characters. On failure
  // *clsid keeps its old value.
  auto g = narrow.size() == 38 ? parse_guid(narrow) : std::nullopt;
  if (!g) return CO_E_CLASSSTRING;
  *clsid = *g;
  return S_OK;
}

HRESULT CLSIDFromProgID(const std::string& prog_id, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  {
    ClassTable& t = table();
    // Here the loaded tables win over the registry, the reverse of CoGetClassObject. The lock is
    // dropped before the registry is read.
    std::lock_guard g(t.mu);
    auto it = t.by_progid.find(prog_id);
    if (it != t.by_progid.end()) {
      *clsid = it->second->clsid;
      return S_OK;
    }
  }
  auto text = registry::get_string(registry::Hive::ClassesRoot, prog_id + "\\CLSID", "");
  auto g = text ? parse_guid(*text) : std::nullopt;
  if (!g) return REGDB_E_CLASSNOTREG;
  *clsid = *g;
  return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* prog_id) {
  if (!prog_id) return E_POINTER;
  if (const ClassInfo* info = find_class(clsid); info && info->prog_id) {
    *prog_id = info->prog_id;
    return S_OK;
  }
  auto text = registry::get_string(registry::Hive::ClassesRoot, "CLSID\\" + guid_to_string(clsid) + "\\ProgID", "");
  if (!text) return REGDB_E_CLASSNOTREG;
  *prog_id = *text;
  return S_OK;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
  if (!out) return E_POINTER;
  return ErrorInfo::create_instance(nullptr, ICreateErrorInfo::iid, reinterpret_cast<void**>(out));
}

HRESULT SetErrorInfo(DWORD, IErrorInfo* info) {
  // The new reference is taken before the old one is dropped, so passing the object already stored
  // works. A null info just empties the slot.
  if (info) info->AddRef();
  t_error_info = ComPtr<IErrorInfo>::attach(info);
  return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** out) {
  if (!out) return E_POINTER;
  *out = t_error_info.detach();
  return *out ? S_OK : S_FALSE;
}

// Behaves like malloc until a test arms a failure. With 2 calls to let through and 1 to fail, the
// first two count the skip down to 0 and get memory, the third takes pending from 1 to 0 and gets
// null, and the fourth is normal again.
void* CoTaskMemAlloc(size_t size) {
  size_t pending = g_failing_allocs.load();
  if (pending > 0) {
    size_t skip = g_allocs_before_failing.load();
    while (skip > 0)
      if (g_allocs_before_failing.compare_exchange_weak(skip, skip - 1)) return std::malloc(size == 0 ? 1 : size);
  }
  while (pending > 0) {
    if (g_failing_allocs.compare_exchange_weak(pending, pending - 1)) return nullptr;
  }
  // malloc(0) may return null, which callers would take for lack of memory, so one byte is
  // requested instead.
  return std::malloc(size == 0 ? 1 : size);
}

void CoTaskMemFree(void* block) { std::free(block); }

WCHAR* CoTaskMemDupWide(const std::u16string& text) {
  auto* p = static_cast<WCHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!p) return nullptr;
  std::memcpy(p, text.data(), text.size() * sizeof(WCHAR));
  p[text.size()] = 0;
  return p;
}

HRESULT CreateEnumString(std::vector<std::u16string> strings, IEnumString** out) {
  if (!out) return E_POINTER;
  auto items = std::make_shared<const std::vector<std::u16string>>(std::move(strings));
  return EnumString::create_instance(nullptr, IEnumString::iid, reinterpret_cast<void**>(out), items, size_t{0});
}

namespace {
std::string hresult_text(HRESULT hr) {
  // Prefix, 8 digits and terminator need 19 bytes. The cast prints the bit pattern of a negative
  // code, so E_NOINTERFACE gives "HRESULT 0x80004002".
  char buf[32];
  std::snprintf(buf, sizeof buf, "HRESULT 0x%08X", static_cast<uint32_t>(hr));
  return buf;
}
}  // namespace

ComError::ComError(HRESULT hr) : std::runtime_error(hresult_text(hr)), hr_(hr) {}

namespace testing {

// Forgets module handles, injected failures and the calling thread's pending error. Registered
// classes and overrides stay, as do error objects of other threads.
void reset_com_state() {
  ClassTable& t = table();
  {
    std::lock_guard g(t.mu);
    t.modules.clear();  // handles stay open: code of a module may still be referenced
  }
  t_error_info.reset();
  g_failing_allocs.store(0);
  g_allocs_before_failing.store(0);
}

void fail_next_task_allocs(size_t count) {
  // The skip count is set before the failure count, because CoTaskMemAlloc reads the skips after
  // it sees a pending failure; arming first could pair it with an outdated skip.
  g_allocs_before_failing.store(0);
  g_failing_allocs.store(count);
}

void fail_task_alloc_after(size_t successes) {
  g_allocs_before_failing.store(successes);
  g_failing_allocs.store(1);
}

}  // namespace testing
}  // namespace platform::com
