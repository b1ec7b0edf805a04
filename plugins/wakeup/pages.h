// The sheets of the wake-up folders: the settings sheet "Wake-up" with the pages General 186,
// Announcement 187 (from interface version 5) and Alarm terminal 185; the output-interface sheet
// with page 178; the data-file page 203. A failed write is shown and keeps the sheet open with
// its pages modified.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "datafile.h"
#include "ifpar.h"
#include "service.h"
#include "ui/property_sheet.h"

namespace frvwakeup {

// Runs the settings sheet over `record` (the root container's copy), opened at the page of row
// kind `start_kind`; IDOK or IDCANCEL. OK and Apply write the record when a page changed it.
int ShowSettingsSheet(platform::ui::Handle owner, const Settings& record, uint32_t start_kind);

// Announces a change (SHCNE_* event) of interface `ifid` to the folder that opened a sheet.
using InterfaceNotifier = std::function<void(int32_t event, uint32_t ifid)>;

// A new interface (the defaults of a V.24 printer port, number 65000) in its sheet; after OK it is
// created, or merged into a printer interface at its place.
platform::com::HRESULT ShowNewInterfaceSheet(platform::ui::Handle owner, const InterfaceNotifier& notify);
// The sheet of the cached interfaces `ifids` (the first one's record); after OK it is written.
platform::com::HRESULT ShowInterfaceSheet(platform::ui::Handle owner, const std::vector<uint32_t>& ifids,
                                          const InterfaceNotifier& notify);
// After the confirmation, takes the wake-up output off every one of `ifids`.
platform::com::HRESULT DeleteInterfaces(platform::ui::Handle owner, const std::vector<uint32_t>& ifids,
                                        const InterfaceNotifier& notify);

// The text of an interface as the folder and the deletion question show it: "V24-1 (1/17)",
// "V24 terminal (123/Reception)"; `with_port` adds " - 1" or " - 2" for a module port.
std::string InterfaceText(const frvifpar::Record& record, bool with_port);

// The data-file page over `info`; `release` runs when the sheet lets go of it.
platform::ui::PageHandle MakeDataFilePage(const WeckenDataFileInfo& info, std::function<void()> release);

}  // namespace frvwakeup
