// Menu merging: plug-ins insert the items of their menu templates into menus the host owns,
// with command identifiers moved into the range the host granted them.
#pragma once

#include "platform/com/types.h"
#include "ui/menu.h"
#include "ui/resources.h"

// Plug-in menu templates number their commands from this base.
inline constexpr unsigned kFrvMenuIdBase = 0x8000;

// Inserts copies of all items of `source` into `target` at `where`: a position when `byPosition`
// (past the end appends), else the command identifier of the target's item before which to
// insert. Inserting at any position but 0 puts a separator first. Each command identifier id
// becomes id + idFirst - idBase; a popup item keeps its own identifier and gets a copy of its
// sub-menu, merged the same way. Returns the number of identifiers used, counted from idFirst
// to the highest new one (0 when the source has no command); E_FAIL when `where` names no
// item of the target.
platform::com::HRESULT FrvInstallMenu(platform::ui::Menu& target, unsigned where, bool byPosition,
                                      const platform::ui::Menu& source, unsigned idFirst, unsigned idBase);

// Loads menu `menuId` of `module`, takes its first popup and installs it as FrvInstallMenu
// does. A missing menu gives HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND); a menu whose
// first item is no popup gives E_FAIL. The target is unchanged on failure.
platform::com::HRESULT FrvLoadAndInstallMenu(platform::ui::Menu& target, unsigned where, bool byPosition,
                                             platform::ui::ResourceRef module, int menuId, unsigned idFirst,
                                             unsigned idBase);

// S_OK and the position in `menu` (not its sub-menus) of the first item with command `id`;
// E_FAIL when none has it.
platform::com::HRESULT FrvGetMenuItemPos(const platform::ui::Menu& menu, unsigned id, unsigned& position);

// The sub-menu of the popup item with command `id` (searching sub-menus), or null.
platform::ui::Menu* FrvGetSubMenuFromID(platform::ui::Menu& menu, unsigned id);

// Deletes separators that stand first, last or directly above another separator. S_OK.
platform::com::HRESULT FrvTidyUpMenu(platform::ui::Menu& menu);
