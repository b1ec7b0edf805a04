// Texts of the window model itself (its resource table res/platform_ui.res.tsv).
#pragma once

#include <string>

#include "platform_ui_res.h"

namespace platform::ui {

inline constexpr int kStrMaxChars = 1;
inline constexpr int kStrPropTitle = 2;
inline constexpr int kStrPasteRefused = 3;
inline constexpr int kStrMaxOneChar = 4;  // kStrMaxChars for a limit of one

inline std::string ui_string(int id) { return load_string(ResourceRef{&platform_ui_resources()}, id); }

}  // namespace platform::ui
