// The music-on-hold folders of frvonhold: the rows of the setting of interface 4 and earlier
// (one record) and of interface 5 and later (one record per tenant or channel), the folders that
// show them, and the sheets their Properties command opens.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/container.h"
#include "frvtools/service_calls.h"
#include "onhold.h"
#include "platform/com/runtime.h"
#include "platform/shell/idlist.h"

namespace frvonhold {

using platform::com::HRESULT;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// Strings of the folders, rows and sheets.
inline constexpr int IDS_NAME = 101, IDS_DESCRIPTION = 102, IDS_COL_LABEL = 103, IDS_COL_SETTING = 104,
                     IDS_CHANNEL = 109, IDS_CHANNEL_PAGE = 105, IDS_TYPE = 150, IDS_EXTERN = 151,
                     IDS_ANNOUNCE1 = 152, IDS_INTERVAL1 = 153, IDS_ANNOUNCE2 = 154, IDS_INTERVAL2 = 155,
                     IDS_SECONDS = 156, IDS_NO_ACCESS_CAPTION = 157, IDS_NO_ACCESS = 158, IDS_SHEET = 159,
                     IDS_INPUT_ERROR = 160, IDS_SELECT_ACCESS = 161, IDS_726_TYPE = 162, IDS_NO_MUSIC = 163,
                     IDS_DIR1 = 164, IDS_DIR2 = 165, IDS_TENANT = 170, IDS_MUSIC_FILE = 171,
                     IDS_TENANT_PAGE = 172, IDS_INTERVAL_TOO_SHORT = 176, IDS_NO_TENANTS = 177,
                     IDS_ANNOUNCE1_NO_FILE = 178, IDS_ANNOUNCE2_NO_FILE = 179;

// Menu 181 and its commands (offset = id - 0x8000).
inline constexpr int IDM_MUSIC = 181;
inline constexpr unsigned ID_MUSIC_PROPERTIES = 32768, ID_MUSIC_EXPLORE = 32769, ID_MUSIC_OPEN = 32770,
                          ID_MUSIC_INSTALL = 32771;

// Icons: the folder closed and open (module indexes 0 and 1).
inline constexpr int IDI_MUSIC = 178, IDI_MUSIC_OPEN = 179;

// Page 159 (interface 4 and earlier) and page 181 (interface 5 and later).
inline constexpr int IDD_MUSIC = 159, IDD_MUSIC2 = 181;
inline constexpr int IDC_HEADER_ICON = 280, IDC_HEADER_TITLE = 279, IDC_TYPE = 173, IDC_ACCESS_LABEL = 169,
                     IDC_ACCESS = 176, IDC_ANNOUNCE1_ON = 171, IDC_ANNOUNCE2_ON = 172, IDC_ANNOUNCE1 = 174,
                     IDC_ANNOUNCE2 = 175, IDC_DEFAULT = 177;
// page 159
inline constexpr int IDC_DIR1 = 179, IDC_DIR2 = 180, IDC_INTERVAL1 = 160, IDC_INTERVAL2 = 161;
// page 181
inline constexpr int IDC_MUSIC_LABEL = 183, IDC_MUSIC = 184, IDC_TIME1 = 185, IDC_TIME2 = 182,
                     IDC_MUSIC_DIR = 190, IDC_ANNOUNCE_DIR = 191;

// The rows' items: "mus", version 1, the 16-bit row number.
inline constexpr char kTag[] = "mus";
LPITEMIDLIST MakeRowItem(uint16_t number);

// Thrown when a list does not hold a row of its own kind.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

enum RowKind : int32_t { kSetting = 0, kHeading = 1, kSeparator = 2 };

struct Row {
  std::string label, setting;
  int32_t image = -1;  // interface 4 and earlier: the list image (0 or -1); later: the RowKind
  int32_t fa = -1;     // interface 5 and later: the tenant 1 to 4, -1 for a separator
};

// The rows of one list, by row number; a new reading overwrites them from row 1.
class RowList : public Ferovan::CPidlContainer {
 public:
  Row Find(LPCITEMIDLIST item) const;  // throws NotHeld

 protected:
  // Stores the rows numbered from 1 and hands out their items.
  HRESULT Publish(std::vector<Row> rows, std::vector<LPITEMIDLIST>& items);
  std::map<uint16_t, Row> rows_;
};

// The list of interface 4 and earlier: one musiconhold_get.
class MusicList final : public RowList {
 public:
  HRESULT GetPidls(platform::shell::HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  ::vs_musiconhold_t record() const;

 private:
  ::vs_musiconhold_t record_{};
};

// The list of interface 5 and later: up to four musiconhold2_get.
class Music2List final : public RowList {
 public:
  HRESULT GetPidls(platform::shell::HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
  // The tenant of a row; -1 (traced) for a row the list does not hold.
  int32_t GetFaFromPidl(LPCITEMIDLIST item) const;
  std::array<::vs_musiconhold2_t, 4> records() const;
  uint32_t tenants() const;  // 0 until the list was read, then 1 or 4

 private:
  std::array<::vs_musiconhold2_t, 4> records_{};
  uint32_t tenants_ = 0;
};

MusicList& CurrentMusicList();
Music2List& CurrentMusic2List();

// The rows of the two generations (label/setting texts in the module's language).
std::vector<Row> RowsOf(const ::vs_musiconhold_t& r);
std::vector<Row> RowsOf(const std::array<::vs_musiconhold2_t, 4>& records, uint32_t tenants, uint32_t version);

// The sheet of interface 4 and earlier: one page over musiconhold_get, written by musiconhold_set.
void ShowMusicSheet(platform::ui::Handle owner);

// The per-tenant sheet over `records` (the list's copies) with `pages` pages, page `start`
// (1-based) shown first. A tenant count of 0 shows a message and no sheet. Answers the sheet's
// end code.
int ShowMusicSheet2(platform::ui::Handle owner, const std::array<::vs_musiconhold2_t, 4>& records, uint32_t pages,
                    uint32_t start);

// Install files of interface 5 and later: the music-file dialog on record 1's directories.
HRESULT InstallMusicFiles(platform::ui::Handle owner, const ::vs_musiconhold2_t& first);

// A fixed character field's text (up to its first zero or its width) and its bounded setter,
// which keeps the terminator and zero-fills the rest.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The text of a music-on-hold type: "No music" for 0, the utilities' texts for 1 and 2.
std::string TypeText(int value);

}  // namespace frvonhold
