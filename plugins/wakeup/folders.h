// The wake-up folders: the registered root "Wake-up/appointment call" (the sub-folder "Output
// interfaces" and, in the list only, the application's settings grouped by separator rows) and
// the output-interface folder below it. Each keeps its items per system in a container; the rows
// open the sheets of pages.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datafile.h"
#include "ferovan/container.h"
#include "ifpar.h"
#include "service.h"

namespace frvwakeup {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// Items: cb, a 3-letter tag, version 1 and the key ("wek": 16-bit row number, "awe": 32-bit
// interface number).
inline constexpr char kRootTag[] = "wek";
inline constexpr char kInterfaceTag[] = "awe";
LPITEMIDLIST MakeRootItem(uint16_t number);
LPITEMIDLIST MakeInterfaceItem(uint32_t ifid);
std::optional<uint32_t> RootNumber(LPCITEMIDLIST item);
std::optional<uint32_t> InterfaceNumber(LPCITEMIDLIST item);

// Thrown when a container does not hold an item of its own kind.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

// What a row of the root is: the sub-folder, a general, alarm-terminal or announcement
// setting, a separator. The kind chooses the page the Properties command opens.
enum RowKind : uint32_t { kSubFolder = 0, kGeneral = 2, kAlarm = 3, kAnnouncement = 4, kSeparator = 5 };

struct RootRow {
  std::string designation, setting;
  int image = -1;
  RowKind kind = kSeparator;
};

class RootContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  RootRow row(uint16_t number) const;  // throws NotHeld
  // The settings record as the last fill read it (zero before).
  Settings settings() const;

 private:
  std::map<uint16_t, RootRow> rows_;
  Settings settings_{};
};

class InterfaceContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  frvifpar::Record record(uint32_t ifid) const;  // throws NotHeld
  bool Update(const frvifpar::Record& record);
  // Appends the record's item and stores the record (replacing one of the same number).
  void Add(const frvifpar::Record& record);
  // Removes the item of `ifid` from the list (the record stays until the next fill).
  void Remove(uint32_t ifid);
  std::vector<uint32_t> numbers() const;  // of the listed items, in order
};

// The number of interfaces the last fill received (all applications), moved by one for each row
// added or removed, and the system's maximum (0 until read).
uint32_t& InterfaceCount();
uint32_t& InterfaceMaximum();

RootContainer& CurrentRootContainer();
InterfaceContainer& CurrentInterfaceContainer();

// The description of the data file at `path`: its entry "language.ini" unpacked into a
// temporary file (removed again), read bounded. E_FAIL for a file that is no archive, has no such
// entry or an entry beyond kDataFileIniLimit.
HRESULT ReadDataFileInfo(const std::string& path, WeckenDataFileInfo& out);

// Opens the music-file dialog with the settings' three directories (nothing when the music or
// the announcement directory is empty); the dialog's answer, or the creation failure.
HRESULT InstallFiles(platform::ui::Handle owner, const Settings& settings);

// Creates the root folder (the class factory of CLSID_OstivaConfigureWakeUp).
HRESULT CreateRootFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvwakeup
