// The module frvipgrants: the DHCP-lease folder below the network folders of online systems of
// interface version 13 and later.
#include "ferovan/registration.h"
#include "ipgrants.h"

namespace {

const Ferovan::ModuleClass kClasses[] = {{
    .clsid = frvipgrants::CLSID_DhcpLeaseFolder,
    .create = frvipgrants::CreateDhcpLeaseFolder,
    .name = frvipgrants::IDS_DISPLAY_NAME,
    .description = frvipgrants::IDS_DESCRIPTION,
    .default_icon = 0,
    .open_icon = 1,
    .required_version = 13,
    .offline = 0,
    .attributes = 0x28000000,  // folder, browsable
    .list_key = "RootFolders\\NetFolders",
}};

Ferovan::CFrvModule g_module({"frvipgrants", "frvipgrants.dll", &frvipgrants::module_resources, kClasses});

}  // namespace

FEROVAN_MODULE_ENTRY_POINTS(g_module)
