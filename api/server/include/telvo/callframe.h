// The frame around every service call: hook notification, error reports (COM error object plus
// event), event reporting, task memory and scope traces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/trace.h"
#include "telvo/interfaces.h"
#include "telvo/kfgr_error.h"

// The ONC RPC client handle (declared as the RPC library declares it).
struct __rpc_client;
typedef struct __rpc_client CLIENT;

namespace telvo {

// The process's trace channel "telvo" (level 1 failures, level 3 course of events).
platform::TraceChannel telvo_trace();

// Counts one more offline or online object; the first of the process loads the hooks named as
// value names (CLSIDs in braces) under HKLM <root>\TELVO\Hooks, in enumeration order. Names that
// are no CLSID and classes that cannot be created are skipped.
void LoadHooks();

// Counts one object off; when it was the last, releases every hook in list order.
void ReleaseHooks();

// Calls OnTelvoEvent of every hook in list order with a TELVOEVENT built from the arguments
// (`call_name` UTF-8, may be null; cut to 59 characters). Hook results are ignored.
void NotifyHooks(TELVOEVENTTYPE type, const char* call_name, bool offline, ITelvo10* object, uint32_t session_count);

// The text of an error block: the catalogue text of its code in the thread's language (or
// "The system returned error code <code>.") with the parameters as inserts. nullopt when no
// message can be made (100 or more parameters, a bad parameter number or type, an insert the
// parameters do not fill); the reason goes to the trace.
std::optional<std::string> FormatKfgrError(const kfgr_errorinfo_t* info);

// Turns an error block into the thread's error object (interface ITelvo, source the ProgID of
// `clsid`, description the message when there is one) and an EVTID_TELVO_ERROR event with the
// message as its text. Returns E_FAIL.
HRESULT ReportKfgrError(REFCLSID clsid, const char* call_name, const kfgr_errorinfo_t* info);

// Reports a failed RPC call: the RPC library's text prefixed with `call_name` (for the client's
// last error, or for the last failed client creation when `client` is null) becomes the error
// object of the online class and an EVTID_RPC_ERROR event. Returns E_NOTIMPL when the system
// does not serve the procedure, else E_FAIL.
HRESULT RpcErrorText(const char* call_name, CLIENT* client);

// Reports the calling thread's last system error (errno, read first) of `call_name`: error
// object with the system's text and an EVTID_WIN32_ERROR event (name, number, text). E_FAIL.
HRESULT ReportWin32Error(const char* call_name, REFCLSID clsid);

// "RECSTORE (<name>) returned error code <status>." as the offline class's error object; no
// event. E_FAIL.
HRESULT ReportRecstoreError(const char* entry_point, uint32_t status);

// "KFGR (<name>) returned error status." as the offline class's error object; no event. E_FAIL.
HRESULT ReportKfgrStatus(const char* routine);

// Makes a fresh error object the thread's one: GUID `iid`, source the ProgID of `clsid` when it
// is known, description `text` when not null. The text also goes to the trace.
void SetTelvoErrorInfo(REFCLSID clsid, REFIID iid, const WCHAR* text);

// Writes one event through a new event-logger object (class FrvEventLogNT); every failure of
// the logger is ignored.
void ReportTelvoEvent(int32_t type, uint32_t id, uint16_t count, const WCHAR* const* texts);

// A task-memory block of `size` bytes (the COM caller frees it). On failure traces, reports
// EVTID_OUT_OF_MEMORY with the size and returns null.
void* TelvoTaskMemAlloc(size_t size);
// CoTaskMemAlloc without trace or event (the one copy that allocates that way).
void* TaskMemAllocUnreported(size_t size);

// Traces "> name" at construction and "< name" at destruction when `level` is on at
// construction; neither line otherwise.
class CTraceScope {
 public:
  CTraceScope(platform::TraceChannel channel, int level, const char* name);
  ~CTraceScope();
  CTraceScope(const CTraceScope&) = delete;
  CTraceScope& operator=(const CTraceScope&) = delete;

 private:
  platform::TraceChannel channel_;
  int level_;
  std::optional<std::string> name_;
};

}  // namespace telvo
