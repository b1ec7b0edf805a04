// The macro sheet: page 189 over one macro (a stored one, or a new one with the number
// kNewMacro) and its step dialogs. OK and Apply write the macro; a failed write is shown and
// keeps the sheet open with the page modified, and the folder's cache changes only after the
// system took the macro.
#pragma once

#include <string>
#include <vector>

#include "ferovan/pidl.h"
#include "folder.h"
#include "macro_text.h"
#include "ui/types.h"

namespace frvmacros {

// Runs the sheet titled `caption` over `entry` (`items`: the selected macros, none for a new
// one). Answers the sheet's end code (IDOK or IDCANCEL).
int ShowMacroSheet(platform::ui::Handle owner, std::string caption, std::vector<Ferovan::CPidl> items,
                   const EGMakroEntry& entry, const Notifier& notify);

}  // namespace frvmacros
