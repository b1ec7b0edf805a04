// The least-cost-routing plug-in frvcheaproute: the LCR folder below the External folder with one
// item per time-table entry, its menu (the LCR dialog, the public holidays, the import) and the
// public-holiday dialog. Every system has its own item cache.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/container.h"
#include "frvcheaproute_classes.h"
#include "lcr_file.h"
#include "platform/com/runtime.h"
#include "platform/shell/idlist.h"
#include "ui/resources.h"

namespace frvcheaproute {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

inline constexpr int IDS_COL_AREA = 101;
inline constexpr int IDS_COL_DAYS = 102;
inline constexpr int IDS_COL_TIME = 103;
inline constexpr int IDS_COL_PROVIDER = 104;
inline constexpr int IDS_NAME = 107;
inline constexpr int IDS_DESCRIPTION = 108;
inline constexpr int IDS_WEEKEND = 109;
inline constexpr int IDS_WEEKDAYS = 110;
inline constexpr int IDS_DEFAULT_PROVIDER = 112;
inline constexpr int IDS_IMPORT_UNREADABLE = 120;  // "%1" the file
inline constexpr int IDS_IMPORT_BAD_DATE = 121;    // "%1" line, "%2" token
inline constexpr int IDS_IMPORT_LONG_PREFIX = 122;
inline constexpr int IDS_IMPORT_LONG_NAME = 123;
inline constexpr int IDS_IMPORT_BAD_HOUR = 124;
inline constexpr int IDS_FILTER_LCR = 125;
inline constexpr int IDS_FILTER_TEXT = 126;
inline constexpr int IDS_FILTER_ALL = 127;
inline constexpr int IDS_IMPORT_CAPTION = 128;
inline constexpr int IDS_HOLIDAY_UNENCODABLE = 129;

inline constexpr int IDI_FOLDER = 204;
inline constexpr int IDI_FOLDER_OPEN = 205;
inline constexpr int IDM_LCR = 206;
inline constexpr unsigned ID_EDITLCR = 32768;
inline constexpr unsigned ID_EDITHOLI = 32769;
inline constexpr unsigned ID_IMPORTLCR = 32770;

// Public holiday dialog 207.
inline constexpr int IDD_HOLIDAYS = 207;
inline constexpr int IDC_HOLI_LIST = 201;
inline constexpr int IDC_HOLI_DATE = 202;
inline constexpr int IDC_HOLI_ADD = 205;
inline constexpr int IDC_HOLI_REMOVE = 206;

const platform::ui::ModuleResources& module_resources();

// The 4-byte key of the n-th entry of a fill (1 first): the running number's four bytes, most
// significant first, so that keys order as the entries were read.
std::array<uint8_t, 4> EntryKey(uint32_t n);

// The entries of one system: areas, providers and the time table by entry key.
class CLcrPidlContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;

  struct Entry {
    vs_lcrtimeinfo_t time{};
    std::string area;      // empty when the area is unknown
    std::string provider;  // first provider's name; empty when unknown
    bool default_provider = false;
  };
  // The entry of the item's key; throws e_unknown_pidl for a foreign item or an unknown key.
  Entry Find(LPCITEMIDLIST item) const;

 private:
  std::map<uint32_t, vs_lcrareaidinfo_t> areas_;        // by id (byte order)
  std::map<uint32_t, vs_lcrprovinfo_t> providers_;      // by id (byte order)
  std::map<std::array<uint8_t, 4>, vs_lcrtimeinfo_t> entries_;
};

// The item of the folder ("Lcr" 1, 10 bytes), recognised by its length, tag and version.
bool IsLcrItem(LPCITEMIDLIST pidl);

// Applies a read file to the current system: deletes its holidays, providers and area prefixes,
// then creates what the file holds. Service failures are shown (no owner) and the import goes on.
void ApplyLcrFile(const LcrFile& file);

// Runs the import on the user's command: asks for the file, reads and checks all of it, and only
// then replaces the system's data. A file that cannot be read or holds an error is refused with
// a message and nothing is changed.
void RunImport(HWND owner);

// Shows the public-holiday dialog over `owner`.
void ShowHolidays(HWND owner);

HRESULT CreateLcrFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvcheaproute
