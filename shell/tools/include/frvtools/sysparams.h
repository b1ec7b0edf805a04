// Facts about the current telephone system that many dialogs need: its system parameters
// (remembered per system once read), the largest block of a file call, and the bandwidth or
// channel count of an IP connection between systems.
#pragma once

#include <telvoidl/telvo.h>
#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"

// S_OK and the current system's value of `parameter` in *value (when value is not null), from
// the cache of that system or read in a service session of its own (then cached). Throws a
// ComError when there is no current system or the read fails. `server` is not used.
platform::com::HRESULT FrvGetTelvoSysParamEx(vs_sysparam_t parameter, unsigned int* value, telvo::ITelvo* server);
platform::com::HRESULT FrvGetTelvoSysParam(vs_sysparam_t parameter, unsigned int* value);

// S_OK and 1024, the most bytes per file call of the service interface. `server` is not used.
platform::com::HRESULT FrvGetTelvoMaxFileBufSize(unsigned int* size, telvo::ITelvo* server);

// Fills in `bandbreite` (guetekontext 1) or `maxipconn` (guetekontext 2) of `info`: asked of the
// telephone system from interface version 6, else (and after a service error, which is shown)
// computed from the codec's bit rate per channel. Returns `info`.
vs_qsigipinfo_t& FrvGetTelvoQsigipBwVal(vs_qsigipinfo_t& info);

namespace frvtools {

// The local computation of FrvGetTelvoQsigipBwVal; a codec and packet size without a known bit
// rate leave `info` unchanged.
void compute_qsigip_bandwidth(vs_qsigipinfo_t& info);

namespace testing {
// Forgets every remembered system parameter, as a new process would.
void reset_sysparam_cache();
}  // namespace testing

}  // namespace frvtools
