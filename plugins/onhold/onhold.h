// The music-on-hold module frvonhold: the module's resources and trace channel, the
// announcement-text install wizard with its export, and the folder classes' factories
// (music.h holds the folders themselves).
#pragma once

#include <string>

#include "platform/com/unknown.h"
#include "platform/trace.h"
#include "ui/resources.h"
#include "ui/types.h"

namespace frvonhold {

const platform::ui::ModuleResources& module_resources();
platform::TraceChannel trace_channel();

inline constexpr int IDD_WELCOME = 216, IDD_PATH = 212, IDD_TRANSFER = 213, IDD_COMPLETION = 119;
inline constexpr int IDC_TITLE = 107, IDC_FILE = 212, IDC_BROWSE = 207, IDC_FIRST_LINE = 211, IDC_PROGRESS = 208,
                     IDC_DONE_TEXT = 214, IDC_RESULT = 204;
inline constexpr int IDS_CAPTION = 114, IDS_NO_FILE = 117, IDS_COPYING = 121, IDS_FAILED = 133, IDS_CANCELLED = 137,
                     IDS_OFFLINE = 145, IDS_NOT_COMPLETED = 149, IDS_OVERWRITE_CAPTION = 168, IDS_OVERWRITE = 169;
inline constexpr int kWatermark = 209, kHeader = 208;
inline constexpr unsigned kTimerTransfer = 314;

// What a run of the wizard ended with.
struct AnstextOutcome {
  int code = 0;  // the sheet's end code
  bool failed = false, cancelled = false;
};

// Shows the announcement-text install wizard over `parent` for the current system (an online
// one), starting with `file` in the file-name page.
AnstextOutcome RunAnstextWizard(platform::ui::Handle parent, const std::string& file);

// The export's body: on the current system, when it is online, the wizard for `command_line`.
void AnstextInstall(platform::ui::Handle window, const char* command_line);

// The folders' factories.
platform::com::HRESULT CreateMusicFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
platform::com::HRESULT CreateMusicFolder2(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

}  // namespace frvonhold
