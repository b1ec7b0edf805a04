// ostiva-run <module> <export> <file>: calls an install entry point that a module exports, the
// way file-type verbs name them ("ostiva-run frvsoftware FrvInstallRelease %1"). The module is
// taken from the installation's module directory under the same rule as class loading; the
// entry point gets the file as its command line, unchanged: the launcher is started with an
// argument vector and runs no shell.
//   void EntryPoint(HWND window, HINSTANCE instance, char* command_line, int show)
// The entry point's dialogs and wizards are drawn for a person as the desktop draws them (Qt's
// application and the drawing host, set up as zltbrowser sets them up), on the display that
// DISPLAY names. Without one nothing is called: it says so and ends with status 1.
#include <dlfcn.h>
#include <link.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/usage.h"
#include "qtui/person.h"

using namespace platform::com;

namespace {

using EntryFn = void (*)(void* window, void* instance, char* command_line, int show);
constexpr int kShowNormal = 1;

// An export is named like a C function; anything else is refused before the module is loaded.
bool is_export_name(const char* name) {
  if (!name || !(std::isalpha(static_cast<unsigned char>(*name)) || *name == '_')) return false;
  for (const char* p = name; *p; ++p)
    if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) return false;
  return std::strlen(name) <= 255;
}

// That a display is needed, in the interface language: the person meets it from a file manager
// or a shell as they meet the desktop.
std::string no_display(const std::string& entry) {
  switch (platform::process_language()) {
    case platform::Language::German:
      return "Für " + entry + " wird eine Anzeige (X-Display) benötigt (DISPLAY setzen): Es wurde nichts ausgeführt";
    case platform::Language::French:
      return "un affichage (display X) est nécessaire pour exécuter " + entry + " (définissez DISPLAY) : rien n'a été fait";
    case platform::Language::English:
      break;
  }
  return "a display is needed to run " + entry + " (set DISPLAY): nothing was done";
}

int fail(const std::string& what) {
  std::fprintf(stderr, "ostiva-run: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] =
      "usage: ostiva-run <module> <export> <file>\n  runs the export of a module of the module directory on the file;\n"
      "  its windows are drawn on the display DISPLAY names (without one nothing is run)\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "ostiva-run", kUsageText))
    return *end;
  if (argc != 4 || !*argv[1] || !*argv[3]) {
    std::fprintf(stderr, "usage: ostiva-run <module> <export> <file>\n");
    return 2;
  }
  const char* name = argv[1];
  const char* entry = argv[2];
  if (!is_export_name(entry)) return fail(std::string("'") + entry + "' is no entry point name");
  // Started from a shell or a file manager with nothing named: the modules the desktop reads.
  platform::qtui::use_the_users_registrations();

  std::string path;
  HRESULT resolved = resolve_module_path(name, &path);
  // A module named as the verbs name it ("frvsoftware") is the library file "libfrvsoftware.so".
  const std::string plain(name);
  if (resolved == CO_E_DLLNOTFOUND && plain.find('/') == std::string::npos && plain.find('.') == std::string::npos)
    resolved = resolve_module_path("lib" + plain + ".so", &path);
  if (HRESULT hr = resolved; FAILED(hr)) {
    return fail(hr == E_ACCESSDENIED ? std::string(name) + " is not in the module directory"
                                     : std::string(name) + " was not found");
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return fail(path + " could not be loaded" + (why ? std::string(" (") + why + ")" : std::string()));
  }
  // Only the module's own exports count: dlsym also finds the functions of the libraries the
  // module links ("system" of the C library).
  void* symbol = ::dlsym(handle, entry);
  Dl_info found{};
  link_map* module = nullptr;
  if (!symbol || !::dladdr(symbol, &found) || ::dlinfo(handle, RTLD_DI_LINKMAP, &module) != 0 || !module ||
      !found.dli_fname || std::strcmp(found.dli_fname, module->l_name) != 0)
    return fail(path + " has no " + entry + " entry point");
  auto fn = reinterpret_cast<EntryFn>(symbol);
  // The entry point asks a person (a log-on, a wizard): without a display none could answer.
  const platform::qtui::Display display = platform::qtui::find_display("ostiva-run", "run it from the desktop's session");
  if (display == platform::qtui::Display::Unusable) return 1;
  if (display == platform::qtui::Display::None)
    return fail(no_display(entry));
  // Qt is given the program's name alone: the file is no option of Qt's, whatever it is called.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  platform::qtui::PersonsWindows windows(qt_argc, qt_argv);
  // The entry point may write into its command line, as such entry points may.
  std::vector<char> command_line(argv[3], argv[3] + std::strlen(argv[3]) + 1);
  fn(nullptr, handle, command_line.data(), kShowNormal);
  return 0;
}
