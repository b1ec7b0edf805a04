// Reporting failures to the event log of the service software, which a technician can export
// later.
//
// The event log is kept by the event logger (frvjournal); every event creates its class
// FrvEventLogNT in process and releases it again. Traces of these functions go to "frvtools"
// at level 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frvjournal/frvjournal.h"
#include "platform/com/runtime.h"

// Writes one event with the texts `text`, ... (UTF-8) up to a terminating null pointer. A
// missing event logger is traced and nothing else happens; a failure of the logger itself is
// thrown as FrvComError.
void FrvReportEvent(frvjournal::EventType type, frvjournal::EventID id, const char* text, ...)
    __attribute__((sentinel));

// Traces "Out of memory (%u bytes)" and writes EVTID_OUT_OF_MEMORY with the size in decimal.
void FrvReportOutOfMemoryEvent(size_t bytes);

// Traces "CoCreateInstance(%s, ..., %s, ...) failed (0x%x)" and writes EVTID_CI_ERROR with the
// class id and interface id in registry form and "0x%x" of `hr` (lower case, no leading zeros).
void FrvReportCIErrorEvent(const platform::com::CLSID& clsid, const platform::com::IID& iid, platform::com::HRESULT hr);

// Reports the thread's last system error (errno) of the function `name`: traces
// "%s failed: %s" and writes EVTID_WIN32_ERROR with the name, the code in decimal and the
// system's text for it, or "<no info available>" when the code has none.
void FrvReportWin32ErrorEvent(const char* name);
// The same for an error code the caller already holds.
void FrvReportWin32ErrorEvent(const char* name, uint32_t code);

// Exports the events written between `from` and `to` (seconds since 1970 UTC) to `file`
// (UTF-8 path). E_FAIL when the event logger cannot be created; the export's own failure is
// thrown as FrvComError; otherwise its result.
platform::com::HRESULT FrvExportEventLog(const char* file, uint32_t from, uint32_t to);
