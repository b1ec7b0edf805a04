// The call-barring plug-in frvbarring: the trunk-group list folder "Call barring control" that
// the External folder lists, with "General", "All trunk groups" and every trunk group of the
// external line types; the call-barring control folder of one trunk group (or all) with its
// seven levels; and the general folder of the tenants' permissions for attendant switching.
//
// Items carry only position keys; every text comes from the per-system caches below.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "frvbarring_classes.h"
#include "platform/com/runtime.h"
#include "platform/shell/idlist.h"
#include "ui/resources.h"

namespace frvbarring {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// ---- resources

inline constexpr int IDS_NAME = 103;
inline constexpr int IDS_DESCRIPTION = 106;
inline constexpr int IDS_COL_LABEL = 105;
inline constexpr int IDS_COL_INTRNR = 107;
inline constexpr int IDS_COL_VKR = 108;
inline constexpr int IDS_COL_BELKZ = 109;
inline constexpr int IDS_COL_OVERFLOW = 112;
inline constexpr int IDS_GENERAL = 113;
inline constexpr int IDS_COL_SETTING = 115;
inline constexpr int IDS_ALL_GROUPS = 116;
inline constexpr int IDS_TRUNK_GROUP_N = 122;  // "Trunk group %1!u!"
inline constexpr int IDS_THROUGHOUT = 135;
inline constexpr int IDS_ATTENDANT = 150;
inline constexpr int IDS_LEVEL_1 = 151;  // 151..157
inline constexpr int IDS_TENANT = 170;
inline constexpr int IDS_MSN = 171;
inline constexpr int IDS_COL_BNDLNR = 32773;
inline constexpr int IDS_COL_XLTGTYP = 32774;
inline constexpr int IDS_COL_NUMBER = 32775;
inline constexpr int IDS_COL_LEVEL = 32791;
inline constexpr int IDS_COL_RELEASED = 32792;
inline constexpr int IDS_COL_BARRED = 32793;

inline constexpr int IDM_GENERAL = 181;
inline constexpr int IDM_LEVELS = 203;
inline constexpr int IDM_LIST_ITEM = 211;
inline constexpr unsigned ID_EXPLORE = 32768;
inline constexpr unsigned ID_OPEN = 32769;
inline constexpr unsigned ID_PROPERTIES = 32770;
inline constexpr unsigned ID_DELETE = 32783;

inline constexpr int IDI_GENERAL = 201;
inline constexpr int IDI_GENERAL_OPEN = 202;
inline constexpr int IDI_GROUP = 207;
inline constexpr int IDI_GROUP_OPEN = 208;
inline constexpr int IDI_ALL_OPEN = 212;
inline constexpr int IDI_ALL = 213;

const platform::ui::ModuleResources& module_resources();

// ---- the trunk-group list's cache

// Kinds of the trunk-group list's items, in their order.
enum class ItemKind : uint32_t { None = 0, General = 1, All = 2, Group = 3 };

struct ListRecord {
  ItemKind kind = ItemKind::None;
  uint32_t image = 0;
  vs_bndlinfo_t group{};  // kind Group only
};

// The line types listed, in reading order.
inline constexpr vs_xltgtyp_t kListedTypes[] = {VS_XLTGTYP_ASH,   VS_XLTGTYP_S0AS,  VS_XLTGTYP_S2MAS, VS_XLTGTYP_S0FV,
                                                VS_XLTGTYP_S2MFV, VS_XLTGTYP_QSIGIP, VS_XLTGTYP_S0MSN, VS_XLTGTYP_SIP};

// The items of one system: 1..n the trunk groups in reading order, n + 1 "All trunk groups"
// (when n > 0), then "General".
class CBndlListPidlContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // The record of the item's key; throws e_unknown_pidl for a foreign item or an unknown key.
  ListRecord Find(LPCITEMIDLIST item) const;
  // The ids of the trunk groups in key order.
  std::vector<vs_id_t> TrunkGroupIds() const;

 private:
  std::map<uint16_t, ListRecord> records_;
};

CBndlListPidlContainer& CurrentListContainer();

// Whether the first item of `pidl` is a trunk-group list item ("wkbnd" 3, 10 bytes).
bool IsListItem(LPCITEMIDLIST pidl);

// ---- the barred digits of the call-barring control folder

// The barred-digit text of `level` (2..8) from the released strings of levels 3..8 (index
// level - 2): " throughout all digits" for level 1 (2); otherwise every string that no level up
// to `level` releases, the single digits among them, in byte order.
std::string BarredDigits(int level, const std::map<int, std::vector<std::string>>& released,
                         const std::string& throughout);

// Creates the registered folder (the class factory of CLSID_OstivaConfigureWahlkontrolle).
HRESULT CreateListFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvbarring
