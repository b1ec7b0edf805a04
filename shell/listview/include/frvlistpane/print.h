// Printing the list view's rows as a table: a grey header band on each page with the title,
// "page / pages" and the print time, a row of column heads, the rows and thin grid lines.
// Column widths come from the printed texts, not from the screen.
#pragma once

#include <string>

#include "platform/com/types.h"
#include "platform/shell/idlist.h"
#include "ui/list_control.h"
#include "ui/print.h"

namespace frvlistpane {

// The title printed in the header band when the folder gives none.
inline constexpr const char* kDefaultPrintTitle = "List";

// The folder's name as the address bar shows it (at most 259 bytes), or "List" when the folder
// list is null or its name cannot be had.
std::string print_title(platform::shell::LPCITEMIDLIST folder);

// Prints every row of `list` on `device` as one document named `title`. E_FAIL, after telling
// the user (owner `owner`), when the printable area holds no row below the column heads; E_FAIL
// when the document could not be started or ended, or when some page, text or line failed
// (the job still runs to its end); S_OK otherwise. An empty list prints no page.
platform::com::HRESULT PrintList(platform::ui::ListControl& list, platform::ui::PrintDevice& device,
                                 const std::string& title, platform::ui::Handle owner = 0);

// The view's Print command: takes the default printer (E_FAIL without one), then lets the user
// choose in the print dialog (S_FALSE when cancelled) and prints the list there.
platform::com::HRESULT DoPrint(platform::ui::ListControl& list, const std::string& title, platform::ui::Handle owner);

}  // namespace frvlistpane
