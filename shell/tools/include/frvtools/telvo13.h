// The later service interfaces ITelvo11 to ITelvo15 and their records are declared with the
// rest of the chain, generated from the slot table (telvoidl/telvo_interfaces.h); this header
// only forwards to them. The records are declared globally; the names below keep working
// under the telvo namespace too.
#pragma once

#include <telvoidl/telvo_interfaces.h>

namespace telvo {

using ::vs_codecdefinfo_t;
using ::vs_codecsearchinfo_t;
using ::vs_quickinfo2_t;
using ::vs_quickinfo3_t;
using ::vs_timeinfo_t;
using ::vs_timezone_t;

}  // namespace telvo
