// The folder "Central call numbers": one row per central internal number and emergency number of
// the system, with a separator row after each tenant's numbers when calls are distributed per
// tenant. The rows are read-only; Properties opens the central-number dialog on the page of the
// selected row's tenant.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ferovan/container.h"
#include <optional>

#include <telvoidl/telvo_interfaces.h>

namespace frvcentralnums {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// Items: cb 9, "ZRnr", version 1, the 16-bit row number (the row's place in its fill).
inline constexpr char kTag[] = "ZRnr";
LPITEMIDLIST MakeRowItem(uint16_t row);
std::optional<uint16_t> RowNumber(LPCITEMIDLIST item);

// Thrown when the container does not hold an item of its own kind.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

enum class RowKind { Internal, Emergency, Separator };

struct Row {
  RowKind kind = RowKind::Internal;
  std::string type, number, name;
};

class ZRnrContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  Row row(uint16_t number) const;  // throws NotHeld

 private:
  void Add(std::vector<LPITEMIDLIST>& items, const vs_zrnrinfovec_t& vector, vs_zrnrtyp_t typ);
  void AddSeparator(std::vector<LPITEMIDLIST>& items);

  std::map<uint16_t, Row> rows_;
  uint16_t next_ = 0;  // the row number the fill gives next
};

ZRnrContainer& CurrentContainer();

// Kept for the whole process, shared by every system: the kind each row number was read under
// (separators count as internal) and the row number of the separator after each tenant's
// numbers, written by a fill with tenant separation only.
std::map<int, vs_zrnrtyp_t>& RowKinds();
std::array<uint16_t, 4>& TenantEnds();

// The dialog page of row `row`: the tenant whose numbers hold it (0 for separators, emergency
// numbers and when no fill with tenant separation has run).
uint32_t StartPageOf(uint16_t row);

HRESULT CreateZRnrFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvcentralnums
