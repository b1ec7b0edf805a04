// The client module frvsignon2: the class ConnectionManager, whose objects forward every call to
// the user's frvsignond (started from the program folder beside the module folder by the first
// call that makes a connection).
#include "frvbase/registration.h"
#include "platform/paths.h"
#include "signon/remote.h"
#include "ui/resources.h"

namespace {

// The module has no dialogs or texts of its own.
const platform::ui::ModuleResources& NoResources() {
  static const platform::ui::ModuleResources resources{"frvsignon2", {}, {}, {}, {}, {}, {}};
  return resources;
}

// $FRVSIGNOND, else frvsignond in the programs folder beside the module folder.
std::string DaemonPath() {
  if (const char* path = std::getenv("FRVSIGNOND"); path && *path) return path;
  return platform::install_module_dir() + "/../bin/frvsignond";
}

platform::com::HRESULT CreateManager(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv) {
  if (outer) {
    if (ppv) *ppv = nullptr;
    return platform::com::CLASS_E_NOAGGREGATION;
  }
  return signon::CreateRemoteManager(DaemonPath(), riid, ppv);
}

const Ferovan::ModuleClass kClasses[] = {{
    .clsid = signon::CLSID_ConnectionManager,
    .create = CreateManager,
    .fixed_name = "ConnectionManager Class",
    .prog_id = "Frvsignon2.ConnectionManager.1",
    .version_independent = "Frvsignon2.ConnectionManager",
}};

Ferovan::CFrvModule g_module({"frvsignon2", "frvsignon2.exe", &NoResources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
