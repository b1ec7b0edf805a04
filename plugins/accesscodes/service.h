// What the PIN-code folders and pages share about the service interface: answers in task
// memory, the interface version, the report of a failed call and the reads and writes of the
// records several of them use.
#pragma once

#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "accesscodes.h"
#include "ferovan/guards.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "records.h"
#include "ui/types.h"

namespace frvaccesscodes {

inline constexpr int IDS_RANGE = 300;  // "%1!d!" and "%2!d!" the bounds

// The PIN parameters in the 64-byte form: apppinpar2 from interface version 5, the 52-byte
// apppinpar below (widened). Each opens its own session; throws the ComError of a call.
vs_apppinpar2_t ReadPinParameters(platform::com::ULONG version);
void WritePinParameters(platform::com::ULONG version, const vs_apppinpar2_t& record);

// The application's call number in the form of the version (1: the 64-byte record, 2: the
// 76-byte record, from 3: apppinrnr); throws the ComError of a call.
AppNumber ReadAppNumber(platform::com::ULONG version);
void WriteAppNumber(platform::com::ULONG version, AppNumber& number);

// The general charge settings in the 44-byte form (geballg on version 1, widened); in its own
// session or in `session`.
vs_geballg2_t ReadGeneralCharges(platform::com::ULONG version);
vs_geballg2_t ReadGeneralCharges(const frvtools::TelvoSession& session, platform::com::ULONG version);

// The standard accounts (`defaults`: the system's default values), in the system's order.
std::vector<vs_gebktodef_t> ReadStandardAccounts(bool defaults);

// The PIN-code search of the system, batches of 20, in the order the system answers: `each`
// sees every code. A batch shorter than 20 ends the search. Throws the ComError of a call.
template <class Each>
void SearchPinCodes(telvo::ITelvo* server, Each&& each);

}  // namespace frvaccesscodes

#include "service_search.inc"
