// The time-announcement page of the music-file sheet and the dialog that uploads one language
// archive into the folder the system assigned to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <telvoidl/telvo.h>

#include "readers.h"
#include "ui/property_sheet.h"

namespace frvholdfilesdlg {

inline constexpr int IDS_TIME_TAB = 134, IDS_LANGUAGE_COLUMN = 135, IDS_REPLACE_LANGUAGE = 136, IDS_NO_INI = 137,
                     IDS_IVM_LANGUAGE_KEPT = 138, IDS_NO_APPLICATION = 139, IDS_OTHER_APPLICATION = 140,
                     IDS_UNKNOWN_LANGUAGE = 141, IDS_IVM_LANGUAGE_STAYS = 142, IDS_IVM_NOTE = 144,
                     IDS_NO_SPACE = 168, IDS_FAULTY = 169, IDS_PREPARED = 171, IDS_COPIED = 172,
                     IDS_NOT_INSTALLED = 173, IDS_CANCELLED = 174, IDS_LANGUAGE0 = 180;
inline constexpr unsigned kTimerTransfer = 314;


// The display text of a language of the time announcement.
std::string LanguageName(vs_language_t language);

// The page; `most` languages at the most, `wrote` runs whenever the page changed the system.
std::shared_ptr<platform::ui::PropertyPage> MakeTimePage(const std::string& dir, uint32_t most,
                                                         std::function<void()> wrote);

// Uploads the archive's content into `target` with progress and Cancel; true when installed.
bool RunTimeInstall(platform::ui::Handle owner, const std::string& archive, const vs_path_t& target,
                    vs_language_t language);

}  // namespace frvholdfilesdlg
