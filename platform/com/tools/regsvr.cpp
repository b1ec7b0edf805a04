// regsvr [-u] <module>: registers (or with -u unregisters) the classes of a loadable module by
// calling its DllRegisterServer (DllUnregisterServer). The module is taken from the
// installation's module directory under the same rule as class loading.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/runtime.h"

using namespace platform::com;

namespace {

using EntryFn = HRESULT (*)();

// Linear search of a small table. A code that is not listed gets a generic text, so the result is
// never null and can go straight to a %s.
const char* hresult_text(HRESULT hr) {
  struct Entry {
    HRESULT hr;
    const char* text;
  };
  static const Entry kTexts[] = {
      {S_OK, "The operation completed successfully."},
      {S_FALSE, "The operation completed with a negative answer."},
      {E_NOTIMPL, "Not implemented."},
      {E_NOINTERFACE, "No such interface supported."},
      {E_POINTER, "Invalid pointer."},
      {E_ABORT, "Operation aborted."},
      {E_FAIL, "Unspecified error."},
      {E_UNEXPECTED, "Catastrophic failure."},
      {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
      {E_INVALIDARG, "The parameter is incorrect."},
      {E_ACCESSDENIED, "Access is denied."},
      {CLASS_E_CLASSNOTAVAILABLE, "The class is not available from this module."},
      {REGDB_E_CLASSNOTREG, "Class not registered."},
      {CO_E_DLLNOTFOUND, "The module could not be found or loaded."},
      {CO_E_ERRORINDLL, "The module has an error or lacks an entry point."},
  };
  for (const auto& e : kTexts)
    if (e.hr == hr) return e.text;
  return "Unknown error.";
}

// Returns the exit status for failed work, so main can report and leave in one statement. Wrong
// command lines leave with 2 instead.
int fail(HRESULT hr, const std::string& what) {
  std::fprintf(stderr, "regsvr: %s: 0x%08X %s\n", what.c_str(), static_cast<unsigned>(hr), hresult_text(hr));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: regsvr [-u] <module name or path>\n"
      "  registers the module's classes in the registry's hives (-u: takes them back)\n";
  bool unregister = false;
  const char* name = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // -u counts only once and only before the module name: "-u mod.so" unregisters, while "mod.so
    // -u" falls through to the usage and status 2.
    if (std::strcmp(argv[i], "-u") == 0 && !unregister && !name) {
      unregister = true;
    } else if (!name && argv[i][0] != '-') {
      name = argv[i];
    } else {
      if (argv[i][0] == '-') std::fprintf(stderr, "regsvr: unknown option %s\n", argv[i]);
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!name) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::string path;
  // The path must be resolved before dlopen, because loading a module already runs its static
  // initialisers. A refused file therefore gets no chance to execute.
  if (HRESULT hr = resolve_module_path(name, &path); FAILED(hr)) {
    return fail(hr, hr == E_ACCESSDENIED ? std::string(name) + " is not in the module directory" : name);
  }
  // RTLD_NOW binds every undefined function here, so a module with a missing symbol fails at
  // loading and not halfway through its registration.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read and may return null, so it is called once and the
    // result kept.
    const char* why = ::dlerror();
    return fail(CO_E_DLLNOTFOUND, path + (why ? std::string(" (") + why + ")" : std::string()));
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  // The lookup uses the plain name, so the module has to export its entry point with C linkage.
  auto fn = reinterpret_cast<EntryFn>(::dlsym(handle, entry));
  if (!fn) return fail(CO_E_ERRORINDLL, path + " has no " + entry + " entry point");
  HRESULT hr = fn();
  // Stricter than FAILED: S_FALSE, too, is reported as a failure and gives status 1.
  if (hr != S_OK) return fail(hr, std::string(entry) + " in " + path + " failed");
  std::printf("%s in %s succeeded.\n", entry, path.c_str());
  return 0;
}
