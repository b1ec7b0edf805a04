// The parallel-terminal folder frvparallelsets {a307137b-06bd-11d3-ad86-00e02935d8c8}: one item
// per terminal of a parallel connection (a numbering-plan entry that carries the connection's
// call number and its parallel index), read by the numbering-plan search. Open shows the
// subscriber sheet of the selected terminals; Add, Remove and New run the parallel-terminal
// wizard. On an online system with notifications on, the folder listens to numbering-plan
// changes and reads its list again.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "platform/com/types.h"
#include "ui/resources.h"

namespace frvparallelsets {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

inline constexpr unsigned kOpen = 32768, kAdd = 32769, kRemove = 32770, kNew = 32780;
inline constexpr int IDM_NEW = 202, IDM_OPEN_ONLY = 203, IDM_ITEMS = 204;
inline constexpr int IDS_TERMINAL = 107, IDS_SECOND = 108, IDS_NO = 109, IDS_NAME = 105, IDS_TYPE = 110,
                     IDS_PORT = 111, IDS_STATE = 113;
inline constexpr int IDS_ITEM = 104, IDS_PORT_TEXT = 115;
// The numbering-plan search's mask and batch size.
inline constexpr unsigned kSearchMask = 0x01200071, kBatch = 5;
// The wizard's modes.
inline constexpr uint32_t kModeNew = 0, kModeRemove = 1, kModeAdd = 2;

const platform::ui::ModuleResources& module_resources();

// One terminal of a parallel connection, as the folder keeps it.
struct ParegItemInfo {
  uint32_t identifier = 0;
  char rnr[7] = {};
  uint32_t parid = 0;
  char name[16] = {};
  vs_rnptype_t type{};
  uint32_t second_count = 0;
  vs_tlnrnr_t second[3] = {};
  vs_egtyphw_t hardware{};
  uint32_t r = 0, e = 0, a = 0, cri = 0;
  vs_rnpstate_t state{};
};

// Whether a numbering-plan entry is a terminal of a parallel connection.
bool Accepted(const vs_rnpinfo_t& entry);
ParegItemInfo InfoOf(const vs_rnpinfo_t& entry);

class ParegCache final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // The record of an item; e_unknown_pidl when the map does not hold its identifier.
  ParegItemInfo Find(LPCITEMIDLIST item) const;
  // The records of the listed items whose call number equals `info`'s.
  size_t CountSameNumber(const ParegItemInfo& info) const;

 private:
  std::map<uint32_t, ParegItemInfo> records_;
};

LPITEMIDLIST MakeParegItem(uint32_t identifier);
uint32_t IdentifierOf(LPCITEMIDLIST item);

HRESULT CreateFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvparallelsets
