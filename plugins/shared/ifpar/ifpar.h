// Interface records of the service API as the plug-ins hold them: always in the newest,
// 244-byte layout, sent to a server in the prefix its interface version takes, with the six
// interface operations dispatched to the interface that version offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "platform/com/runtime.h"

namespace frvifpar {

using Record = ::vs_ifpar4_t;

// The interface number of a record that is not yet stored in the telephone system.
inline constexpr uint32_t kNewIfid = 65000;

// Purpose bits of `applikationen`.
inline constexpr uint32_t kPurposeChargeRecording = 0x1;
inline constexpr uint32_t kPurposeWakeUp = 0x200;
inline constexpr uint32_t kPurposeChargePrinter = 0x1000;
inline constexpr uint32_t kPurposeCharges = kPurposeChargeRecording | kPurposeChargePrinter;

// The record generation a service interface version uses: 1 (132 bytes), 2 (140), 3 (180,
// versions 3 to 12) or 4 (244, version 13 and above and a reported version 0).
int Generation(platform::com::ULONG version);
// The bytes a record of the version's generation has.
size_t RecordSize(platform::com::ULONG version);

// The leading fields every generation shares.
inline ::vs_ifpar3_t& Head(Record& r) { return r.ifpar3; }
inline const ::vs_ifpar3_t& Head(const Record& r) { return r.ifpar3; }

// A record of an older layout (`size` leading bytes of the newest) widened to the newest; the
// fields it lacks are zero.
Record Widen(const void* data, size_t size);

// True when the record serves any of the purposes in `bits`.
inline bool HasPurpose(const Record& r, uint32_t bits) { return (r.ifpar3.applikationen & bits) != 0; }

// Fixed character fields of the record, which need not be terminated, as text.
std::string CallNumber(const Record& r);    // egrnr
std::string TerminalName(const Record& r);  // egname
std::string IpAddress(const Record& r);     // ipaddr
// Copies `text` into egrnr, cut to the field's size and padded with zeros.
void SetCallNumber(Record& r, const std::string& text);

// The six operations on `server` at interface `version`. Every one throws the ComError of the
// call (E_NOINTERFACE naming the interface when the server lacks it); records are passed in
// the version's prefix and answers widened.
std::vector<Record> List(telvo::ITelvo* server, platform::com::ULONG version);
Record Get(telvo::ITelvo* server, platform::com::ULONG version, const Record& in);
void Set(telvo::ITelvo* server, platform::com::ULONG version, const Record& in);
Record Create(telvo::ITelvo* server, platform::com::ULONG version, const Record& in);
// Removes the use of interface `ifid` for the purposes `bits`.
void Delete(telvo::ITelvo* server, platform::com::ULONG version, uint32_t ifid, uint32_t bits);
// The system's defaults for output type `art` on port kind `typ`.
Record Default(telvo::ITelvo* server, platform::com::ULONG version, uint32_t art, uint32_t typ);

}  // namespace frvifpar
