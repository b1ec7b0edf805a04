// The macro folder "Macros for terminals and events": its items (tag "egm", the macro number),
// the per-system cache of parsed macros, the folder class and its commands New, Properties and
// Delete.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "ferovan/container.h"
#include "ferovan/pidl.h"
#include "macro_text.h"
#include "ui/types.h"

namespace frvmacros {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

inline constexpr char kMacroTag[] = "egm";

// A new one-item list for macro `number` (the caller frees it with the shell allocator), or null.
LPITEMIDLIST MakeMacroItem(uint32_t number);
// The number of the first item of `list` when it is a macro item (size 10, tag, version 1).
std::optional<uint32_t> MacroNumber(LPCITEMIDLIST list);

// Thrown when the cache does not hold a macro item's number.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

class MacroContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  EGMakroEntry entry(uint32_t number) const;  // throws NotHeld
  bool SetEntry(const EGMakroEntry& entry);   // false when the number is not cached
  // Caches a macro the cache does not hold and appends its item (owned by the cache), or null.
  LPCITEMIDLIST AddEntry(const EGMakroEntry& entry);
  bool Used(uint32_t number) const;
  void Forget(uint32_t number);
  // From `from` upwards the first number below `max` that no cached macro uses.
  std::optional<uint32_t> FreeNumber(uint32_t from, uint32_t max) const;
  std::vector<uint32_t> numbers() const;  // of the cached items, in order

 private:
  std::map<uint32_t, EGMakroEntry> entries_;
};

MacroContainer& CurrentMacroContainer();

// Announces a change (SHCNE_* event, item of the folder) to the folder that opened a sheet.
using Notifier = std::function<void(int32_t event, LPCITEMIDLIST item)>;

// The folder's commands, each on the current system: the sheet of a new macro, of the first of
// the selected ones, and the deletion of the selection after the question.
HRESULT NewMacro(platform::ui::Handle owner, const Notifier& notify);
HRESULT MacroProperties(platform::ui::Handle owner, const std::vector<Ferovan::CPidl>& items, const Notifier& notify);
HRESULT DeleteMacros(platform::ui::Handle owner, const std::vector<Ferovan::CPidl>& items, const Notifier& notify);

// Creates the folder (the class factory of CLSID_EGMakroFolder).
HRESULT CreateMacroFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvmacros
