// The telephone-book folder: one row per entry of the name search, then per entry of the
// speed-dial search, each held per system in the container below under a key numbered per fill.
#pragma once

#include <telvoidl/telvo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferovan/container.h"
#include "ferovan/folder_interfaces.h"

namespace frvdirectory {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

inline constexpr char kTag[] = "teb";

// The key of an item of this folder (8 bytes: size, "teb", version 1, 16-bit key), or nothing.
std::optional<uint16_t> ItemKey(LPCITEMIDLIST item);

// Thrown when the container does not hold an item of this folder.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

class BookContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  vs_tbeinfo_t record(uint16_t key) const;  // throws NotHeld
  // The options text shown for `key`, kept for sorting by it.
  void SetOptions(uint16_t key, const std::string& text);
  std::string options(uint16_t key) const;  // throws NotHeld
  // Every cached record in key order.
  std::vector<vs_tbeinfo_t> records() const;
  // A row's column text (ColumnText) made where the record is held; the options text is kept
  // as SetOptions keeps it. Throws NotHeld.
  std::string column_text(uint16_t key, int column);
  // The texts of columns 0..columns-1 of a row, each as column_text gives it, in one call (the
  // record's own fields without a copy). Throws NotHeld.
  void row_cells(uint16_t key, int columns, const std::function<void(int, std::string_view)>& cell);
  // Whether a row shows the internal entry's icon. Throws NotHeld.
  bool internal_icon(uint16_t key) const;
  // How two rows sort by `column` (CompareEntries with their options texts). Throws NotHeld.
  int compare(uint16_t a, uint16_t b, int column) const;
  // One key per row for `column` (0 to 5), ordering the rows as compare does. Throws NotHeld.
  Ferovan::FrvSortKey sort_key(uint16_t key, int column) const;

 private:
  struct Cached {
    explicit Cached(const vs_tbeinfo_t& r) : record(r) {}
    vs_tbeinfo_t record;
    std::string options;
  };
  static constexpr size_t kKeys = 0x10000;  // the 16-bit keys
  const Cached& held(uint16_t key) const;  // under lock_; throws NotHeld
  // By key: the keys are handed out in order from 0 as the entries are read.
  std::vector<Cached> entries_;
};

BookContainer& CurrentBookContainer();

// The texts of one row (column 0 to 5; other columns empty).
std::string ColumnText(const vs_tbeinfo_t& entry, int column);
// The options text: barring, private call and no dial by name or networked, joined by ", ".
std::string OptionsText(const vs_tbeinfo_t& entry);
// How two entries sort by `column` (-1, 0, 1), the options texts given for column 5.
int CompareEntries(const vs_tbeinfo_t& a, const vs_tbeinfo_t& b, int column, const std::string& options_a = {},
                   const std::string& options_b = {});

// Creates the folder (the class factory of CLSID_OstivaConfigureTelBuch).
HRESULT CreateBookFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvdirectory
