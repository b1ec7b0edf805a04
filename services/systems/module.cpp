// The loadable module frvsystems: the class SystemStore with its registration (ProgIDs and the
// type library's id beside the class key) and the module's entry points.
#include "frvbase/registration.h"
#include "systems/system_store.h"

namespace {

constexpr Ferovan::RegistryRow kRows[] = {
    {platform::registry::Hive::ClassesRoot, "CLSID\\%CLSID%\\TypeLib", "", "{A307142D-06BD-11D3-AD86-00E02935D8C8}"},
};

const Ferovan::ModuleClass kClasses[] = {{
    .clsid = systems::CLSID_SystemStore,
    .create = systems::CreateSystemStore,
    .fixed_name = "SystemStore Class",
    .prog_id = "Frvsystems.SystemStore.1",
    .version_independent = "Frvsystems.SystemStore",
    .rows = kRows,
}};

Ferovan::CFrvModule g_module({"frvsystems", "frvsystems.dll", &systems::SystemsResources, kClasses});

// The objects of the catalogue count for the module's unload check.
[[maybe_unused]] const bool g_counted = (systems::SetObjectCounter(&g_module.counter()), true);

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
