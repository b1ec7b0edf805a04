// The component runtime: class factories, the class table of our own modules, creation by
// CLSID or ProgID (modules named in the registry are loaded with dlopen), per-thread error
// objects, task memory, the string enumerator and an exception type for HRESULT failures.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/unknown.h"

namespace platform::com {

struct IClassFactory : IUnknown {
  static constexpr IID iid = make_guid("00000001-0000-0000-C000-000000000046");
  // Creates one object; `outer` non-null asks for aggregation. Stores the interface in *ppv.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  // Holds (true) or lets go (false) the module in memory.
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// One creatable class of a module, as its class table lists it.
struct ClassInfo {
  CLSID clsid;
  const char* prog_id;               // e.g. "Telvo10.TelvoOffline.1"
  const char* version_independent;   // e.g. "Telvo10.TelvoOffline"
  const char* description;           // e.g. "Telvo10Offline Class"
  const char* threading_model;       // "Apartment", "Both", ...
  // Creates an object; must refuse aggregation where the class does not allow it.
  HRESULT (*create)(IUnknown* outer, REFIID riid, void** ppv);
  ModuleCounter* module;             // the owning module's counter (may be null)
};

// Makes the classes of a loaded module known to the process; later entries for the same
// CLSID replace earlier ones. `table` must outlive the process's use of it (static storage).
void register_classes(const ClassInfo* table, size_t count);

// Forgets the classes of `table` (a module going away).
void unregister_classes(const ClassInfo* table, size_t count);

// Puts `info` over its class for the process, before the registry and the modules' tables (a
// stand-in of a test); the last one put over a class wins. `info` must outlive its use.
void register_class_override(const ClassInfo& info);
void unregister_class_override(const ClassInfo& info);

// The class table entry of `clsid` among the registered modules, or null.
const ClassInfo* find_class(REFCLSID clsid);

// Standard class factory for one ClassInfo; counts LockServer on the class's module.
// Stores an IClassFactory in *ppv. E_NOINTERFACE when riid is neither IClassFactory nor IUnknown.
HRESULT get_class_factory(const ClassInfo& info, REFIID riid, void** ppv);

// Where a loadable module named `name` may be loaded from: a relative name is taken below
// platform::install_module_dir(); the path is resolved (symbolic links, "..") and accepted only
// when it then lies below that directory. S_OK with the resolved path in *resolved;
// CO_E_DLLNOTFOUND when the file does not exist, E_ACCESSDENIED when it lies elsewhere.
HRESULT resolve_module_path(const std::string& name, std::string* resolved);

// Address of the exported `symbol` of module `name` (confined and loaded once as a class module
// is); null when the module cannot be loaded or does not export it.
void* module_symbol(const std::string& name, const char* symbol);

// Class object of `clsid`: from a stand-in put over it, else from the module that the registry
// names under HKCR\CLSID\{clsid}\InprocServer32 (confined by resolve_module_path, loaded once
// with dlopen; its DllGetClassObject is asked), else (nothing named, or the named module failed)
// from the registered modules' tables. REGDB_E_CLASSNOTREG when no one knows the class.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, REFIID riid, void** ppv);

// Creates an object of `clsid` through its class object. Every context is served in process.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** ppv);

// "{...}" registry form to a CLSID; CO_E_CLASSSTRING for any other text.
HRESULT CLSIDFromString(const std::u16string& text, CLSID* clsid);

// ProgID -> CLSID through the class tables, else HKCR\<progid>\CLSID. REGDB_E_CLASSNOTREG if unknown.
HRESULT CLSIDFromProgID(const std::string& prog_id, CLSID* clsid);

// CLSID -> ProgID through the class tables, else HKCR\CLSID\{clsid}\ProgID. REGDB_E_CLASSNOTREG if unknown.
HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* prog_id);

// ---- Error objects -------------------------------------------------------------------------

struct IErrorInfo : IUnknown {
  static constexpr IID iid = make_guid("1CF2B120-547D-101B-8E65-08002B2BD119");
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(std::u16string* source) = 0;
  virtual HRESULT GetDescription(std::u16string* description) = 0;
};

struct ICreateErrorInfo : IUnknown {
  static constexpr IID iid = make_guid("22F03340-547D-101B-8E65-08002B2BD119");
  virtual HRESULT SetGUID(REFIID guid) = 0;
  virtual HRESULT SetSource(const WCHAR* source) = 0;
  virtual HRESULT SetDescription(const WCHAR* description) = 0;
};

// A fresh error object; the caller owns the reference.
HRESULT CreateErrorInfo(ICreateErrorInfo** out);

// Makes `info` (may be null) the calling thread's error object, replacing the previous one.
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);

// Takes the calling thread's error object: *out gets it (the caller owns it) and the thread has
// none afterwards. S_FALSE and null when there is none.
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** out);

// ---- Task memory ---------------------------------------------------------------------------

// A block of at least `size` bytes that the receiver frees with CoTaskMemFree; a request for
// 0 bytes returns a valid, non-null block. Null when memory runs out.
void* CoTaskMemAlloc(size_t size);
// Frees a block of CoTaskMemAlloc; null is ignored.
void CoTaskMemFree(void* block);
// Copies a zero-terminated wide text into task memory; null for a null text or no memory.
WCHAR* CoTaskMemDupWide(const std::u16string& text);

// ---- String enumerator ---------------------------------------------------------------------

struct IEnumString : IUnknown {
  static constexpr IID iid = make_guid("00000101-0000-0000-C000-000000000046");
  // Hands out up to `count` strings in task memory (the caller frees each). S_OK when all
  // `count` came, else S_FALSE. `fetched` may be null only when count is 1.
  virtual HRESULT Next(ULONG count, WCHAR** strings, ULONG* fetched) = 0;
  // Skips `count` strings; S_FALSE when fewer were left.
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  // A second enumerator over the same strings at the same position.
  virtual HRESULT Clone(IEnumString** out) = 0;
};

// An enumerator over a copy of `strings`; the caller owns the returned reference.
HRESULT CreateEnumString(std::vector<std::u16string> strings, IEnumString** out);

// ---- Exceptions ----------------------------------------------------------------------------

// A failed HRESULT carried as an exception, caught at the user-facing edge.
class ComError : public std::runtime_error {
 public:
  explicit ComError(HRESULT hr);
  HRESULT error() const { return hr_; }

 private:
  HRESULT hr_;
};

// Throws ComError when `hr` is a failure; returns hr otherwise.
inline HRESULT check(HRESULT hr) {
  if (FAILED(hr)) throw ComError(hr);
  return hr;
}

}  // namespace platform::com
