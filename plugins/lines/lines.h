// The external-side plug-in frvlines: the "External" folder of a system and the folders below it
// (trunk groups and the lines of one trunk group, external lines, external system features,
// Q.SIG-IP), their item layouts, per-system caches and resource ids.
//
// Items carry only ids; every text, icon and order comes from the service record the caches
// keep under that id. The caches live per system (the current system's id, all zero without
// one) until the module is unloaded, and are filled by the folders' enumerations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "frvtools/service_calls.h"
#include "ferovan/pidl.h"
#include "ferovan/row_folder.h"
#include "frvlines_classes.h"
#include "platform/com/runtime.h"
#include "platform/shell/idlist.h"
#include "ui/resources.h"

namespace frvlines {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// ---- resources

// Strings.
inline constexpr int IDS_COL_NAME = 101;
inline constexpr int IDS_COL_DESCRIPTION = 102;
inline constexpr int IDS_COL_BNDLNR = 103;
inline constexpr int IDS_EXTERNAL = 104;
inline constexpr int IDS_COL_XLTGTYP = 105;
inline constexpr int IDS_EXTERNAL_DESCRIPTION = 106;
inline constexpr int IDS_COL_INTRNR = 107;
inline constexpr int IDS_COL_VKR = 108;
inline constexpr int IDS_COL_BELKZ = 109;
inline constexpr int IDS_COL_STATE = 110;
inline constexpr int IDS_COL_OVERFLOW = 112;
inline constexpr int IDS_EXTERNAL_LINES = 117;
inline constexpr int IDS_TRUNK_GROUP = 118;
inline constexpr int IDS_EXTERNAL_LINES_DESCRIPTION = 119;
inline constexpr int IDS_TRUNK_GROUP_DESCRIPTION = 120;
inline constexpr int IDS_COL_CHANNELS = 121;
inline constexpr int IDS_TRUNK_GROUP_N = 122;  // "Trunk group %1!u!"
inline constexpr int IDS_COL_LINE = 123;
inline constexpr int IDS_FEATURES = 125;
inline constexpr int IDS_FEATURES_DESCRIPTION = 126;
inline constexpr int IDS_LINE_N = 127;  // "Line   %1!u!/%2!u!/%3!u!-%4!u!"
inline constexpr int IDS_QSIGIP = 128;
inline constexpr int IDS_QSIGIP_DESCRIPTION = 129;
inline constexpr int IDS_DELETE_LINE = 265;
inline constexpr int IDS_DELETE_LINES = 266;
inline constexpr int IDS_DELETE_LINE_CAPTION = 270;
inline constexpr int IDS_DELETE_LINES_CAPTION = 276;
inline constexpr int IDS_COL_QSIG_TYPE = 278;
inline constexpr int IDS_COL_QSIG_NAME = 279;
inline constexpr int IDS_COL_QSIG_BELKZ = 280;
inline constexpr int IDS_COL_QSIG_ACCESS = 281;
inline constexpr int IDS_COL_QSIG_MODULE = 283;
inline constexpr int IDS_COL_QSIG_PARTNER = 282;
inline constexpr int IDS_QSIGIP_N = 124;                    // "Q.SIG-IP (%1!u!)"
inline constexpr int IDS_QSIGIP_MODULE = 32785;             // "%1 (F: %2!u!/S: %3!u!)"
inline constexpr int IDS_QSIGIP_DELETE = 267;
inline constexpr int IDS_QSIGIP_DELETE_MANY = 268;
inline constexpr int IDS_QSIGIP_DELETE_CAPTION = 271;
inline constexpr int IDS_QSIGIP_DELETE_MANY_CAPTION = 277;
inline constexpr int IDS_QSIGIP_IN_USE = 32790;
inline constexpr int IDS_COL_LM_NUMBER = 300;
inline constexpr int IDS_COL_LM_FEATURE = 301;
inline constexpr int IDS_PROPERTIES = 306;
inline constexpr int IDS_DELETE_GROUP = 307;
inline constexpr int IDS_DELETE_GROUP_CAPTION = 308;
inline constexpr int IDS_DELETE_GROUPS = 309;
inline constexpr int IDS_DELETE_GROUPS_CAPTION = 310;
inline constexpr int IDS_COL_ACCESS_TYPE = 312;
inline constexpr int IDS_COL_ACCESSES = 313;
inline constexpr int IDS_COL_BCHANNELS = 314;
inline constexpr int IDS_MSN = 315;
inline constexpr int IDS_BAD_ACCESS_CODE = 32782;
inline constexpr int IDS_ERROR_CAPTION = 32783;
inline constexpr int IDS_DELETE_GROUP_NOTE = 32787;
inline constexpr int IDS_INFORMATION = 32788;
inline constexpr int IDS_NO_LINES = 32789;

// Menus and their commands (base 0x8000).
inline constexpr int IDM_LINES = 203;
inline constexpr int IDM_XLTG_NEW = 202, IDM_XLTG_MIXED = 208, IDM_XLTG_SV = 239;
inline constexpr int IDM_EXTERN = 210;
inline constexpr int IDM_GROUP = 211;
inline constexpr int IDM_GROUPS = 212;
inline constexpr int IDM_NEW_LINE = 214;
inline constexpr int IDM_FEATURES = 216;
inline constexpr int IDM_EXTERN_TREE = 217;
inline constexpr int IDM_MSN_GROUP = 235;
inline constexpr int IDM_QSIGIP = 232;
inline constexpr int IDM_QSIGIP_ITEMS = 233;
inline constexpr unsigned ID_EXPLORE = 32768;
inline constexpr unsigned ID_OPEN = 32769;
inline constexpr unsigned ID_PRINT = 32770;
inline constexpr unsigned ID_DELETE_LINES = 32777;
inline constexpr unsigned ID_PROPERTIES = 32778;
inline constexpr unsigned ID_NEW_LINE = 32780;
inline constexpr unsigned ID_DELETE_GROUPS = 32781;
inline constexpr unsigned ID_ASSIGNMENT = 32782;
inline constexpr unsigned ID_FEATURE_PROPERTIES = 32782;
inline constexpr unsigned ID_MSN_TABLE = 32786;
inline constexpr unsigned ID_QSIGIP_NEW = 32769;
inline constexpr unsigned ID_QSIGIP_DELETE = 32770;
inline constexpr unsigned ID_QSIGIP_PROPERTIES = 32771;

// Dialog 222, the access overview page.
inline constexpr int IDD_ACCESSES = 222;
inline constexpr int IDC_ACCESS_LIST = 201;

// Icons: the external folder (1, 2), its children and their items.
inline constexpr int IDI_EXTERNAL = 1;
inline constexpr int IDI_EXTERNAL_OPEN = 2;
inline constexpr int IDI_FEATURES = 201;
inline constexpr int IDI_LINES_OPEN = 202;
inline constexpr int IDI_LINES = 203;
inline constexpr int IDI_ROUTES = 204;
inline constexpr int IDI_GROUP_OPEN = 206;
inline constexpr int IDI_GROUP = 207;
inline constexpr int IDI_FEATURE_OFF = 211;
inline constexpr int IDI_FEATURE_ON = 217;
inline constexpr int IDI_LINE_BARRED = 218;
inline constexpr int IDI_GROUPS = 220;
inline constexpr int IDI_GROUPS_OPEN = 221;
inline constexpr int IDI_CHEAP_ROUTE = 223;
inline constexpr int IDI_LINE_FREE = 224;
inline constexpr int IDI_FEATURES_OPEN = 225;
inline constexpr int IDI_BARRING = 227;
inline constexpr int IDI_TUNNELS = 228;
inline constexpr int IDI_ANALOGUE_FREE = 229;
inline constexpr int IDI_ANALOGUE_BARRED = 231;
inline constexpr int IDI_SV_LINE_FREE = 237, IDI_SV_LINE_BARRED = 238;
inline constexpr int IDI_QSIGIP = 272;
inline constexpr int IDI_QSIGIP_OPEN = 273;

const platform::ui::ModuleResources& module_resources();

// The row-folder traits of the module's folders, whose menus are their own.
inline constexpr char kLinesTrace[] = "frvlines";
using LinesFolderTraits = Ferovan::OwnMenuRowTraits<&module_resources, kLinesTrace>;

// ---- items

// An item that names one service object by its id: cb 10, a tag, a version byte, the id.
struct IdItemBytes {
  uint16_t cb;
  char tag[3];
  uint8_t version;
  vs_id_t id;
};
static_assert(sizeof(vs_id_t) == 4);
static_assert(sizeof(IdItemBytes) == 10 && offsetof(IdItemBytes, tag) == 2 && offsetof(IdItemBytes, version) == 5 &&
              offsetof(IdItemBytes, id) == 6);

// The tags of the id items: trunk groups "bnl" 3, lines of a trunk group "bnd" 3, external lines
// "xlt" 1, Q.SIG-IP entries "qsi" 1.
struct ItemTag {
  char tag[3];
  uint8_t version;
};
inline constexpr ItemTag kGroupTag{{'b', 'n', 'l'}, 3};
inline constexpr ItemTag kLineTag{{'b', 'n', 'd'}, 3};
inline constexpr ItemTag kXltgTag{{'x', 'l', 't'}, 1};
inline constexpr ItemTag kQsigipTag{{'q', 's', 'i'}, 1};

// The tag of the line items of a trunk group's folder, or of the external-lines folder's (the
// folder of no trunk group).
inline const ItemTag& LineTagOf(const vs_id_t& bndlid) {
  static constexpr uint8_t kZero[sizeof bndlid] = {};
  return std::memcmp(&bndlid, kZero, sizeof bndlid) == 0 ? kXltgTag : kLineTag;
}

// Whether the first item of `pidl` is an id item with `tag` (cb 10, tag and version).
bool IsIdItem(LPCITEMIDLIST pidl, const ItemTag& tag);
// A new one-item list (shell allocator) naming `id`; null when memory fails.
LPITEMIDLIST MakeIdItem(const ItemTag& tag, const vs_id_t& id);
// The id of the first item; nothing when it is not an id item with `tag`.
std::optional<vs_id_t> IdOf(LPCITEMIDLIST pidl, const ItemTag& tag);

// One external-folder item: cb 26, "EXT" 1, the built-in index (117, 118, 125, 128; 0 for a
// registered child) and the class id of a registered child (zero for a built-in one).
struct ExternItemBytes {
  uint16_t cb;
  char tag[3];
  uint8_t version;
  uint8_t index[4];   // little-endian
  uint8_t clsid[16];  // the GUID's bytes
};
static_assert(sizeof(ExternItemBytes) == 26 && offsetof(ExternItemBytes, index) == 6 &&
              offsetof(ExternItemBytes, clsid) == 10);

// One row of the external system-features folder: cb 8, "Lme" 1, the row number.
struct LmeItemBytes {
  uint16_t cb;
  char tag[3];
  uint8_t version;
  uint16_t row;
};
static_assert(sizeof(LmeItemBytes) == 8 && offsetof(LmeItemBytes, row) == 6);

// ---- trunk-group caches

// The trunk groups of one system: one item per trunk group of the listed line types (analogue,
// S0, S2M, S0 and S2M tie lines, S0 MSN, in that order) and each group's record by its id.
// Records of groups that are gone stay in the map without an item until the next fill.
class CBndlListPidlContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // The record under the item's id; throws e_unknown_pidl when there is none.
  vs_bndlinfo_t FindBndl(LPCITEMIDLIST item) const;
  // Stores (or replaces) the record under its bndlid; the items stay.
  void StoreBndl(const vs_bndlinfo_t& record);
  // Whether the container holds an item equal to `item`.
  bool Contains(LPCITEMIDLIST item) const;

 private:
  std::map<uint32_t, vs_bndlinfo_t> records_;
};

// The lines of one trunk group of one system: one item per line, one per port for S0 accesses
// (the first channel the search returns), and each line's record by its id.
class CBndlPidlContainer : public Ferovan::CPidlContainer {
 public:
  CBndlPidlContainer() = default;
  explicit CBndlPidlContainer(const vs_id_t& bndlid) : bndlid_(bndlid) {}
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // The record under the item's id; throws e_unknown_pidl when there is none.
  vs_xltginfo_t FindXltg(LPCITEMIDLIST item) const;
  // Appends the item of the record's line and stores the record; the container's own item (not
  // to be freed), null when memory fails.
  LPCITEMIDLIST AddXltg(const vs_xltginfo_t& record);
  // Replaces the stored record of the record's line; the items stay.
  void StoreXltg(const vs_xltginfo_t& record);
  const vs_id_t& bndlid() const { return bndlid_; }

 private:
  vs_id_t bndlid_{};
  std::map<uint32_t, vs_xltginfo_t> records_;
};

// The per-system state of the trunk-group folders: one line container per trunk group (made on
// first use) and the trunk-group records the lines show; a stale cache forgets every record.
class CBndlSystemCache {
 public:
  // The container of trunk group `bndlid`, made empty on first use. Callers hold LineLock().
  CBndlPidlContainer& GetContainer(const vs_id_t& bndlid);
  // The record of trunk group `bndlid`: the cached one, else read from the service (clearing the
  // stale mark). Nothing after a service error (shown without an owner); throws e_unknown_pidl
  // when the service answers without a record.
  std::optional<vs_bndlinfo_t> FetchBndlInfo(const vs_id_t& bndlid);
  // Every record is read again on its next fetch, not only the first one fetched.
  void SetStale() {
    records_.clear();
    stale_ = true;
  }
  bool stale() const { return stale_; }

 private:
  std::map<uint32_t, std::unique_ptr<CBndlPidlContainer>> containers_;
  std::map<uint32_t, vs_bndlinfo_t> records_;
  bool stale_ = false;
};

// The lock of the line containers and the record caches; taken before a container's own lock.
std::recursive_mutex& LineLock();
// The current system's cache.
CBndlSystemCache& CurrentBndlCache();
// The current system's list container.
CBndlListPidlContainer& CurrentBndlList();

// The record of a line of trunk group `bndlid`: S_OK, or E_FAIL when the item is unknown.
HRESULT GetLineRecord(vs_xltginfo_t& record, LPCITEMIDLIST item, const vs_id_t& bndlid);
// Removes the line item from trunk group `bndlid`'s container: S_OK when the container holds no
// item at all or held this one, E_FAIL when not. The record stays.
HRESULT RemoveLine(const vs_id_t& bndlid, LPCITEMIDLIST item);
// The record of a trunk-group item of the current list container: S_OK, or E_FAIL when unknown.
HRESULT GetBndlRecord(LPCITEMIDLIST item, vs_bndlinfo_t& record);

// ---- orders and texts

// The order of two trunk-line access numbers: country, area code and number in turn, each by
// the value of its leading hexadecimal digits and then by its text. A strict order.
int CompareIntrnr(const vs_intrnr_t& a, const vs_intrnr_t& b);
// The order of two trunk groups by the "access number / tie line" column: antyp, then for two
// tie lines the partner names, else the access numbers.
int CompareGroupAccess(const vs_bndlinfo_t& a, const vs_bndlinfo_t& b);
// The order by the access-code column: the number of codes, then their text.
int CompareGroupCodes(const vs_bndlinfo_t& a, const vs_bndlinfo_t& b);
// The access-code text (empty without codes).
std::string GroupCodesText(const vs_bndlinfo_t& group);
// "Trunk group <bndlnr>".
std::string GroupText(unsigned bndlnr);

// ---- folders

// The external folder's factory (the module's only registered class).
HRESULT CreateExternFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
// The built-in children, made only by the external folder (and the tests).
HRESULT CreateBndlListFolder(platform::com::REFIID riid, void** ppv);
HRESULT CreateBndlFolder(const vs_id_t& bndlid, platform::com::REFIID riid, void** ppv);
// The external-lines folder: the trunk-group folder of no trunk group, listing every line.
HRESULT CreateXltgFolder(platform::com::REFIID riid, void** ppv);
HRESULT CreateQsigipFolder(platform::com::REFIID riid, void** ppv);
HRESULT CreateLmextFolder(platform::com::REFIID riid, void** ppv);

// Shows the access overview sheet modally over `owner`.
void ShowAccessSheet(HWND owner);

}  // namespace frvlines
