// The multiple-line-key folder frvmultikeys {a3071411-06bd-11d3-ad86-00e02935d8c8}: one item per
// multiple-line key group (a master key and the further keys on other terminals that serve the
// same line), read by the multiple-line search. Groups of teams are shown only while the user's
// "ShowTeams" setting is on. Delete unsets the further keys of a group (never its master key);
// Properties opens the multiple-line-key dialog.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "frvtools/record_text.h"
#include "platform/com/types.h"
#include "ui/resources.h"

namespace frvmultikeys {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// Commands (menu 209 of the items, menu 210 of the folder).
inline constexpr unsigned kProperties = 32787, kDelete = 32788, kToggleTeams = 32792;
inline constexpr int IDM_ITEMS = 209, IDM_FOLDER = 210;
// Column titles.
inline constexpr int IDS_MASTER = 111, IDS_NAME = 112, IDS_KEYTYPE = 113, IDS_TERMINAL = 114, IDS_MULTIPLE = 115,
                     IDS_TEAMTYPE = 116, IDS_KEYS = 117, IDS_COUNT = 118;
inline constexpr int IDS_CONFIRM = 207, IDS_ASK = 208;
// Records per mfssearch_next.
inline constexpr unsigned kBatch = 10;
// Search masks: every kind of group, or the groups outside teams.
inline constexpr unsigned kMaskAll = 0xFFFFFFFFu, kMaskNoTeams = 0x01;

const platform::ui::ModuleResources& module_resources();

// The user's "ShowTeams" setting (HKCU ...\Mehrfach): on only for a REG_DWORD of 1.
bool LoadShowTeams();
void SaveShowTeams(bool on);

// One group as the search delivered it, with a copy of its key list.
struct MfsGroup {
  vs_mfsinfo_t info{};
  std::vector<vs_mfsta_t> keys;
  // The record with its key list pointing into `keys` (valid while this object lives).
  vs_mfsinfo_t record() const;
};

// The terminals column for a buffer of `size` bytes: the non-empty terminal numbers of the key
// list joined by ", "; when the next number would not fit, the text ends in "..." (the last number
// taken and its comma dropped first when "..." would not fit after it).
std::string KeysText(const MfsGroup& group, size_t size = 256);
// The same numbers joined without separators, for sorting.
std::string KeysKey(const MfsGroup& group);

// The groups of one system: the index of each is its position in the order of the last search.
class MfsCache final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // The group of an item; e_unknown_pidl for an index the last search did not deliver.
  MfsGroup Find(LPCITEMIDLIST item) const;

 private:
  std::map<uint32_t, MfsGroup> groups_;
};

LPITEMIDLIST MakeMfsItem(uint32_t index);
uint32_t IndexOf(LPCITEMIDLIST item);

HRESULT CreateFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvmultikeys
