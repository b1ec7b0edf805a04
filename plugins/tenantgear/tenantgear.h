// The plug-in frvtenantgear: four folders, one per tenant (division) 1 to 4, listing the
// configurations assigned to that tenant (subscribers, terminals, consoles, trunk groups), and
// the two commands that move configurations between tenants.
//
// The configurations of a system are read once into one store per system (five maps by tenant
// number, 0 for none or an unknown one, from cache key to record) that the four folders share;
// each folder keeps its own item list of its tenant's keys, so a folder object made for one
// tenant never changes what another tenant's folder lists.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "frvtenantgear_classes.h"
#include "platform/com/runtime.h"
#include "platform/shell/folder.h"
#include "platform/trace.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace frvtenantgear {

using platform::com::HRESULT;

// Strings of the module's resource table.
inline constexpr int IDS_FOLDER_NAME_1 = 101;  // .. 104
inline constexpr int IDS_FOLDER_DESCRIPTION_1 = 105;  // .. 108
inline constexpr int IDS_ONE_SELECTED = 109;
inline constexpr int IDS_SOME_SELECTED = 110;  // "The %1!d! selected configurations ..."
inline constexpr int IDS_ADD_CAPTION = 111;
inline constexpr int IDS_ADD_MESSAGE = 112;   // "... to the tenant/division %1!d!:"
inline constexpr int IDS_COLUMN_NUMBER = 120;
inline constexpr int IDS_COLUMN_TYPE = 121;
inline constexpr int IDS_COLUMN_DESCRIPTION = 122;
inline constexpr int IDS_COLUMN_TENANT = 123;
inline constexpr int IDS_GROUP_NUMBER = 127;  // "Group no."
inline constexpr int IDS_GROUP_SHORT = 128;   // "Grp"

// Menu 115 and its commands (offsets 4 and 5).
inline constexpr int IDM_EQUIPMENT = 115;
inline constexpr unsigned ID_CHANGE = 32772;
inline constexpr unsigned ID_ADD = 32773;

// The change dialog (template 113) and the add page (template 112).
inline constexpr int IDD_CHANGE = 113;
inline constexpr int IDC_NEW_TENANT = 125;
inline constexpr int IDC_CHANGE_MESSAGE = 116;
inline constexpr int IDC_CHANGE_ICON = 119;
inline constexpr int IDD_ADD = 112;
inline constexpr int IDC_ADD_MESSAGE = 126;
inline constexpr int IDC_CANDIDATES = 128;
inline constexpr int IDI_FOLDER = 1;
inline constexpr int IDI_FOLDER_OPEN = 2;
inline constexpr int IDI_EQUIPMENT = 119;

static_assert(sizeof(vs_firmequipinfo_t) == 108);

// One cached configuration: its cache key and its record (tenant number 0 to 4).
struct Entry {
  uint32_t key = 0;
  vs_firmequipinfo_t info{};
};

// The configurations of one system, by tenant number 0 to 4 and cache key.
struct EquipStore {
  std::recursive_mutex lock;
  bool filled = false;
  uint32_t generation = 0;  // raised by every fill
  uint32_t next_key = 1;
  std::map<uint32_t, vs_firmequipinfo_t> tenants[5];

  // Reads every configuration (firmequipsearch_*, batches of 5) into the maps, renumbering the
  // keys from 1; a record of no kind (rnp_typ, eg_typ, bndl_typ all 0) takes a key and is
  // skipped; a tenant above 4 is kept as 0. Throws ComError (the maps are then empty).
  void Fill();
  // The entry of `key` in tenant `tenant`'s map, or nothing.
  std::optional<Entry> Find(unsigned tenant, uint32_t key);
  // Moves the entry from its old tenant's map to the tenant of `moved` under the same key.
  void Move(const Entry& old, const vs_firmequipinfo_t& moved);
};

// The store of the current system (one per system for the life of the module).
EquipStore& CurrentStore();

// The tenant number of a record as the maps keep it: 0 for none or above 4.
unsigned TenantOf(const vs_firmequipinfo_t& info);

// Row texts (UTF-8). The call number: "(%s)" for a trunk group, the number otherwise, empty
// for an empty field.
std::string CallNumberText(const vs_firmequipinfo_t& info);
// The type: a trunk group's trunk type with "<group text> <number>" in parentheses (`group` is
// string 127 in the folder, 128 in the add list); a console's kind with its terminal text; a
// main number's or application's entry type; else the terminal text.
std::string TypeText(const vs_firmequipinfo_t& info, int group);
// The folder's sort text of the type: a trunk group as "<trunk type> <number>", a console as
// kind and terminal text joined without a blank, else the type text.
std::string TypeSortText(const vs_firmequipinfo_t& info);
// The description: the name, an exchange-line trunk group's joined international number, or
// another trunk group's remote system.
std::string DescriptionText(const vs_firmequipinfo_t& info);

// The one-item list (cb 10, "Fae", version 1, the key) of `key`; null when memory fails.
platform::shell::LPITEMIDLIST CreateItem(uint32_t key);
// The key of a list of this module's items; nothing for any other list.
std::optional<uint32_t> KeyOf(platform::shell::LPCITEMIDLIST item);

// The item lists of the four folders: a key written to tenant `to` leaves the list of `from`
// and joins that of `to` (when that list has been made).
void MoveListedItem(unsigned from, unsigned to, uint32_t key);

// "Change Assignment": moves the entries of `keys` (tenant `tenant`) to a tenant chosen in the
// change dialog, one firmequip_set each, announcing each move to `folder` (SHCNE_DELETE).
// S_OK, also after Cancel; the HRESULT of a service error, which is shown.
HRESULT ChangeAssignment(platform::ui::Handle owner, unsigned tenant, const std::vector<uint32_t>& keys,
                         platform::com::IUnknown* folder);
// "Add": takes entries of the other tenants chosen in the add sheet into tenant `tenant`,
// announcing each (SHCNE_CREATE). S_OK.
HRESULT AddToTenant(platform::ui::Handle owner, unsigned tenant, platform::com::IUnknown* folder);

// The class id of the folder of tenant 1 to 4.
const platform::com::CLSID* FolderClassOf(unsigned tenant);

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();
HRESULT CreateFa1EquipFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
HRESULT CreateFa2EquipFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
HRESULT CreateFa3EquipFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
HRESULT CreateFa4EquipFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

namespace testing {
// Forgets every system's store and folder lists, as a new process.
void reset_stores();
// The last sorted column of the add list (-1 at first), for tests.
int& last_sorted_column();
}  // namespace testing

}  // namespace frvtenantgear
