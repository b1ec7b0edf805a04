// The shell folder of one telephone system: it lists the feature folders the installed plug-ins
// registered under HKLM "...\CurrentVersion\RootFolders", filtered by the session's permissions,
// the system's service-interface version and whether the system is offline or online, and binds
// to a feature folder by creating its class. Before listing it makes sure the system can be used:
// it finds the system when it has none (a backup file, the start-up system), and for an online
// system it logs on and shows the quick-info dialog or the redundancy warning.
//
// The feature-folder item menu (CSystemContextMenu: open, explore, properties with the "General"
// page and the pages of the class's PropertySheetHandlers) lives beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "platform/com/unknown.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "frvtop/system_folder_init.h"
#include "systems/interfaces.h"
#include "ui/property_sheet.h"

namespace frvtop {

using platform::com::GUID;
using platform::com::HRESULT;

// What the system folder knows of one listed feature folder, refreshed at each fill.
struct SubFolderInfo {
  int32_t imageIndex = -1;        // in the folder's image list; -1 until CreateImageList ran
  uint32_t attributes = 0;        // "Attributes" of the class key, or 0xA8000000
  GUID clsid{};
  char name[256] = {};            // default value of the class key (at most 255 bytes)
  char description[256] = {};     // "Description" (at most 255 bytes)
  char iconLocation[280] = {};    // DefaultIcon: "file,index"; empty when missing
  char serverPath[260] = {};      // InprocServer32; empty when missing
};

// The root folder hands the folder its system through ISystemFolderInit (frvtop/system_folder_init.h).

// Creates a system folder (no aggregation).
HRESULT CreateSystemFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

// Creates the item menu of feature folders: `items` are the selected one-item lists of the system
// folder, `infos` their records in the same order, `folder` the folder's absolute list. The menu
// captures the current system.
HRESULT CreateSystemContextMenu(const std::vector<platform::shell::LPCITEMIDLIST>& items,
                                const std::vector<SubFolderInfo>& infos, platform::shell::LPCITEMIDLIST folder,
                                platform::com::REFIID riid, void** ppv);

// The "General" page (dialog 233) of one feature folder: icon, name and description.
platform::ui::PageHandle MakeSubFolderPage(const SubFolderInfo& info);

// How "Open" and "Explore" of the item menu reach the window host: `verb` is "open" (navigate the
// owner window) or "explore" (a new window) on the absolute list. Without an opener the commands
// go through ShellExecuteExA with the list, which the window host serves.
using FolderOpener = std::function<void(platform::shell::HWND owner, const char* verb, platform::shell::LPCITEMIDLIST list)>;
void SetFolderOpener(FolderOpener open);

// The registry key of the feature folders below HKLM.
std::string RootFoldersKey();

// Opens the path of a file item ("FSO" v1, the UTF-8 absolute path) at the end of `list`;
// empty when the last item is not one.
std::string FilePathOfList(platform::shell::LPCITEMIDLIST list);

}  // namespace frvtop
