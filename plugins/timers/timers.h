// The plug-in frvtimers: the folder "Adjustable times" among a system's additional folders, the
// system timers grouped under six headings (the important ones, or all after a warning), and the
// sheet with page 184 that changes one timer within its limits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo.h>

#include "frvtimers_classes.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace frvtimers {

using platform::com::HRESULT;

// Strings.
inline constexpr int IDS_COL_NO = 102, IDS_COL_DESCRIPTION = 103, IDS_COL_VALUE = 104, IDS_NAME = 105;
inline constexpr int IDS_DESCRIPTION = 106, IDS_COL_UNIT = 109, IDS_HEADING_AUDIO = 110, IDS_HEADING_VTEL = 119;
inline constexpr int IDS_WARNING_CAPTION = 116, IDS_WARNING = 117, IDS_COL_DEFAULT = 118;
inline constexpr int IDS_INPUT_ERROR = 120, IDS_TOO_SMALL = 121, IDS_TOO_LARGE = 122;
inline constexpr int IDS_TITLE = 123, IDS_DEPENDENCY = 124, IDS_GROUP_AUDIO = 125, IDS_GROUP_CALLDATA = 130;
inline constexpr int IDS_GROUP_VTEL = 131, IDS_SHEET_CAPTION = 132, IDS_NO_UNIT = 133, IDS_NOT_WRITTEN = 134;
inline constexpr int IDS_ONE_MS = 135;  // 135 to 137: the singular of milliseconds, seconds, minutes
// Menus and commands.
inline constexpr int IDM_TIMER_IMPORTANT = 213, IDM_TIMER_ALL = 214, IDM_HEADING_IMPORTANT = 216,
                     IDM_HEADING_ALL = 217;
inline constexpr unsigned ID_SHOW_IMPORTANT = 32771, ID_SHOW_ALL = 32772, ID_PROPERTIES = 32782;
// Icons.
inline constexpr int IDI_FOLDER = 201, IDI_FOLDER_OPEN = 202, IDI_IMPORTANT = 211, IDI_OTHER = 218;
// Page 184 and its controls.
inline constexpr int IDD_TIMER = 184;
inline constexpr int IDC_ICON = 195, IDC_GROUP = 211, IDC_TITLE = 209, IDC_VALUE = 176, IDC_UNIT = 207;
inline constexpr int IDC_DEFAULT = 186, IDC_DEF_VALUE = 208, IDC_DEF_UNIT = 210, IDC_MAX_VALUE = 199,
                     IDC_MAX_UNIT = 200, IDC_MIN_VALUE = 203, IDC_MIN_UNIT = 204;
inline constexpr int IDC_UPPER_LABEL = 212, IDC_UPPER = 214, IDC_LOWER_LABEL = 215, IDC_LOWER = 217,
                     IDC_NO_DEPENDENCY = 213;

// One timer as the folder lists it: its current value and unit and its default.
struct ZeitEntry {
  vs_zeiten_t ttype{};
  unsigned tvalue = 0;
  vs_zeiteinheit_t tunit{};
  unsigned tdefvalue = 0;
  vs_zeiteinheit_t tdefunit{};
};

// What the list view shows of one row; a heading's number text is one blank.
struct ZeitenRow {
  std::string number, description, value, unit, defaults;
  ZeitEntry entry;
  bool heading() const { return number == " "; }
};

// The rows in display order with their keys (heading g: g x 100, its timers g x 100 + 1, ...):
// timers of the skip list and timers without a text are left out, the others sorted by number
// within their group; with `important_only` only the important ones.
std::vector<std::pair<uint16_t, ZeitenRow>> BuildTimerRows(const std::vector<vs_zeitinfo_t>& values,
                                                           const std::vector<vs_zeitinfodef_t>& defaults,
                                                           bool important_only);
// The row of a timer entry.
ZeitenRow TimerRow(const ZeitEntry& entry);

// The process-wide display mode: only the important timers (true at load).
bool& ImportantOnly();

// Runs the timer sheet over `owner` for the timer `record` of the current system. `written`
// gets the record after each successful write. Returns the sheet's end code.
int RunTimerSheet(platform::ui::Handle owner, const vs_zeitinfo_t& record,
                  const std::function<void(const vs_zeitinfo_t&)>& written);

std::string UnitText(vs_zeiteinheit_t unit);
// The unit's text as it reads after `value`: the singular for 1 ("1 Minute"), else UnitText.
std::string UnitTextFor(unsigned value, vs_zeiteinheit_t unit);

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();
HRESULT CreateZeitenFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvtimers
