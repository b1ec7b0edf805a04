// The PIN-code folders: the registered root "PIN code" (three sub-folders and, in the list
// only, a separator and the application's settings), the individual PIN codes, the standard
// accounts and the PIN parameters. Each keeps its items per system in a container; the rows
// open the sheets of pages.h.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "ferovan/container.h"
#include "records.h"

namespace frvaccesscodes {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// The text a separator row carries in both columns; it is drawn as a rule.
inline constexpr const char* kSeparator = "Separator";

// Items: cb, a 3-letter tag, version 1 and the key (16 bits for the root, 32 bits below it).
inline constexpr char kRootTag[] = "pna";
inline constexpr char kPinTag[] = "pni";
inline constexpr char kAccountTag[] = "pnk";
inline constexpr char kParameterTag[] = "pnp";

// A new one-item list (the caller frees it with the shell allocator), or null.
LPITEMIDLIST MakeRootItem(uint16_t kind);
LPITEMIDLIST MakeKeyItem(const char* tag, uint32_t key);
// The key of the first item of `list` when it has the size, tag and version of `tag`; nothing
// otherwise.
std::optional<uint32_t> ItemKey(LPCITEMIDLIST list, const char* tag);

// Thrown when a container does not hold an item of its own kind.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

struct RootRow {
  std::string label;
  std::string setting;
  int image = -1;  // 0, 1, 2 for the sub-folders, -1 for rows
};

class RootContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  RootRow row(uint16_t kind) const;  // throws NotHeld
  std::vector<uint16_t> kinds() const;  // of the last fill, in order

 private:
  std::map<uint16_t, RootRow> rows_;
  std::vector<uint16_t> order_;
  vs_apppinpar2_t parameters_{};
  vs_apppinrnr_t number_{};
};

class PinContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  vs_apppincode_t record(uint32_t pinid) const;  // throws NotHeld
  bool UpdateRecord(const vs_apppincode_t& record);
  // Stores the record and appends its item; the item (owned by the container) or null.
  LPCITEMIDLIST AddRecord(const vs_apppincode_t& record);
  void Forget(uint32_t pinid);
  std::vector<uint32_t> ids() const;  // of the cached items, in order
  uint32_t last_type() const;
  vs_geballg2_t general() const;

 private:
  std::unordered_map<uint32_t, vs_apppincode_t> records_;  // by id: asked for every cell and comparison
  uint32_t last_type_ = VS_PINTYP_PERSONAL;
  vs_geballg2_t general_{};
};

class AccountContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  vs_gebktodef_t record(uint32_t pintyp) const;  // throws NotHeld
  bool UpdateRecord(const vs_gebktodef_t& record);

 private:
  std::map<uint32_t, vs_gebktodef_t> records_;
};

// One row of the parameters folder: a kind's parameters and its index.
struct ParameterRow {
  vs_pinpar2_t values{};
  uint32_t index = 0;
};

class ParameterContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  ParameterRow row(uint32_t index) const;  // throws NotHeld
  void UpdateRow(const ParameterRow& row);
  vs_apppinpar2_t whole() const;  // as the last fill read it

 private:
  std::map<uint32_t, ParameterRow> rows_;
  vs_apppinpar2_t whole_{};
};

// The containers of the current system.
RootContainer& CurrentRootContainer();
PinContainer& CurrentPinContainer();
AccountContainer& CurrentAccountContainer();
ParameterContainer& CurrentParameterContainer();

// Creates the root folder (the class factory of CLSID_OstivaConfigurePinCode).
HRESULT CreateRootFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvaccesscodes
