// Context help of dialogs and property pages: F1 on a control and the "What's This?" menu show
// the control's help topic. A module's help is a folder of topic files,
//   <installation data directory>/help/<language>/<module>/<topic>
// with <language> the interface language ("en", "de", "fr") and <module> the name of the
// module's resource table; the Host shows a topic at a help identifier.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ui/resources.h"
#include "ui/types.h"

// Pairs (control identifier, help identifier); a control identifier 0 ends the map early.
using FrvHelpMap = std::span<const std::pair<uint32_t, uint32_t>>;

// What the window model hands to a help request (F1).
struct HELPINFO {
  int iCtrlId = 0;                      // the control the request is for
  platform::ui::Handle hItemHandle = 0;  // its window
  platform::ui::Point MousePos;
};

// The menu identifier of the library's "What's This?" menu and its one command.
inline constexpr int kFrvWhatsThisMenu = 592;
inline constexpr unsigned kFrvWhatsThisCommand = 32771;

// Sets `path` to the help folder of `module` in the interface language; true when it exists.
bool FrvFindHelpFile(platform::ui::ResourceRef module, std::string& path);

// Shows the help topic `topic` of `module` at the help identifier of the control `info` names.
// 1 when help was shown; 0 when the module has no help folder (traced) or the control is not
// in `map`.
int FrvOnHelpInfo(platform::ui::ResourceRef module, const HELPINFO& info, FrvHelpMap map, std::string_view topic);

// Offers the "What's This?" menu at `point` (screen) for the control `window`; when the person
// chooses it, shows the control's help as FrvOnHelpInfo does. Dismissing the menu shows nothing.
void FrvDoWhatsThisMenu(platform::ui::ResourceRef module, platform::ui::Handle window, platform::ui::Point point,
                        FrvHelpMap map, std::string_view topic);
