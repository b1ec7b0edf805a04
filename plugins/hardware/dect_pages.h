// The pages of the port sheet for DECT base stations: "Fixed-Part" (location, busy limit, cable
// length, automatic measurement, enrolment) and "Radio-Part Port" (location, reflective
// environment, and the radio fixed part's number, status and additional port shown read-only).
#pragma once

#include "port_sheet.h"

namespace frvhardware {

void AddFixedPartPage(CBgItemSheet& sheet);
void AddRadioPartPortPage(CBgItemSheet& sheet);

}  // namespace frvhardware
