// The macro records of the service interface: the record family the server offers (interface 13
// with labels, interface 7, or the base interface), the list read into parsed entries and the
// set, create and delete of one macro; the system's limits; the report of a failed call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "macro_text.h"
#include "platform/com/runtime.h"
#include "ui/types.h"

namespace frvmacros {

// The record family of a session's server, chosen by the interfaces it answers.
struct MacroRoad {
  explicit MacroRoad(const frvtools::TelvoSession& session);
  telvo::ITelvo* base;
  platform::com::ComPtr<telvo::ITelvo7> v7;
  platform::com::ComPtr<telvo::ITelvo13> v13;
  bool labels() const { return static_cast<bool>(v13); }
};

// Every macro the system holds, in the system's order; throws the ComError of the call.
std::vector<EGMakroEntry> ReadMacros(const MacroRoad& road);
// Writes `entry` (its record text already checked to fit): set for a stored macro, create for a
// new one. Throws the ComError of the call, or E_INVALIDARG when the text does not fit.
void WriteMacro(const MacroRoad& road, const EGMakroEntry& entry, bool create);
void DeleteMacro(const MacroRoad& road, const EGMakroEntry& entry);

// The record number of an entry: event macros from 1000.
uint32_t RecordNumber(const EGMakroEntry& entry);

// The maximum number of macros of the current system (0 when it cannot be read: the failure is
// shown), and the longest record text with its terminator (113 below interface 7, else 256).
uint32_t MaxMacros();
size_t MaxMacroLength();

}  // namespace frvmacros
