// The module frvweblinks: the web-link folder at the top level of every system.
#include "ferovan/registration.h"
#include "weblinks.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {{
    .clsid = frvweblinks::CLSID_UrlFolder,
    .create = frvweblinks::CreateUrlFolder,
    .name = frvweblinks::IDS_DISPLAY_NAME,
    .description = frvweblinks::IDS_FOLDER_DESCRIPTION,
    .default_icon = 0,
    .open_icon = 1,
    .attributes = 0x28000000,  // folder, browsable
    .list_key = "RootFolders",
}};

Ferovan::CFrvModule g_module({"frvweblinks", "frvweblinks.dll", &frvweblinks::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
