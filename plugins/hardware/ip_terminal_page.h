// The IP page of the port property sheet: the MAC address, IP address and network connection of
// the selected IP system telephones, edited in the sheet's working terminal record.
#pragma once

#include "port_sheet.h"

namespace frvhardware {

// Adds "IP" (dialog 346) over the working record's `voipinfo`; the caller adds it only when
// every selected terminal is an IP system telephone.
void AddIpTerminalPage(CBgItemSheet& sheet);

}  // namespace frvhardware
