// The sheets of the charge folders and their pages: "Call data" with the general page 208,
// "Call data recording" with the terminal page 508 and the charge-call page 507 (terminal
// folder) or with the central page 327 and the format page 333 (central folder). Every page
// writes on OK and Apply only what changed; a failed write is shown and keeps the sheet open
// with the page modified.
#pragma once

#include <cstdint>

#include <telvoidl/telvo.h>

#include "platform/com/types.h"
#include "ui/types.h"

namespace frvcharges {

// The sheet of the general charge folder.
platform::com::HRESULT ShowGeneralSheet(platform::ui::Handle owner);
// The sheet of the terminal folder; `number` is the row it was opened from (0: the folder's
// own menu). Rows 30 and above open it on the charge-call page.
platform::com::HRESULT ShowTerminalSheet(platform::ui::Handle owner, uint16_t number);
// The sheet of the central folder; rows 30 to 49 open it on the format page.
platform::com::HRESULT ShowCentralSheet(platform::ui::Handle owner, uint16_t number);

// The central record of the current system: gebzentral_get on interface version 1 (its
// `verbart` in place of `rundung`), else gebzentral2_get. Throws the ComError of the call.
vs_gebzentral2_t ReadCentralRecord(platform::com::ULONG version);

}  // namespace frvcharges
