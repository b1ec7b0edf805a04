// The event logger: two classes with the interface IFrvEventLog2. FrvEventLog appends events
// to monthly files below the user's application-data folder (Halbrick/Tessavo/Log,
// "zlt-YYMM.evl"); FrvEventLogNT writes them to the system log under the source "Ferovan".
// Both export the events of a time range as an XML document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/runtime.h"

namespace frvjournal {

using platform::com::CLSID;
using platform::com::HRESULT;
using platform::com::IID;
using platform::com::make_guid;
using platform::com::WCHAR;

enum EventType : int32_t {
  EVTTYPE_NONE = 0,
  EVTTYPE_ERROR = 1,
  EVTTYPE_WARNING = 2,
  EVTTYPE_INFORMATION = 3,
};

// The top two bits carry the severity: 11 error, 10 warning, 01 information.
enum EventID : uint32_t {
  EVTID_NONE = 0xC0000001,
  EVTID_RPC_ERROR = 0xC0000002,
  EVTID_TELVO_ERROR = 0xC0000003,
  EVTID_OUT_OF_MEMORY = 0xC0000004,
  EVTID_REG_READ_ERROR = 0x80000005,
  EVTID_REG_WRITE_ERROR = 0xC0000006,
  EVTID_FUNCTION_FAILED = 0xC0000007,
  EVTID_REGISTER_SERVER_ERROR = 0xC0000008,
  EVTID_CI_ERROR = 0xC0000009,
  EVTID_KFGR_DEFECT = 0xC000000A,
  EVTID_NEW_FOLDER = 0x4000000B,
  EVTID_WIN32_ERROR = 0xC000000C,
  EVTID_SYSTEM_RESET = 0x4000000D,
  EVTID_SYSTEM_LOGIN = 0x4000000E,
  EVTID_SYSTEM_LOGOUT = 0x4000000F,
  EVTID_RAS_DIAL_IN = 0x40000010,
  EVTID_RAS_HANG_UP = 0x40000011,
  EVTID_RAS_ERROR = 0xC0000012,
  EVTID_SOCKET_ERROR = 0xC0000013,
  EVTID_CONNECTION_ERROR = 0xC0000014,
};

struct IFrvEventLog : platform::com::IUnknown {
  static constexpr IID iid = make_guid("A3071350-06BD-11D3-AD86-00E02935D8C8");
  // Writes one event with `count` texts (`texts` may be null only when count is 0; a null
  // text counts as empty). S_OK, E_FAIL when the log cannot take it, E_POINTER for a null array.
  virtual HRESULT ReportFrvEvent(EventType type, EventID id, uint16_t count, const WCHAR* const* texts) = 0;
};

struct IFrvEventLog2 : IFrvEventLog {
  static constexpr IID iid = make_guid("A30713DA-06BD-11D3-AD86-00E02935D8C8");
  // Writes the events whose time lies in [time1, time2] into the XML file `file_name`.
  // S_OK; E_FAIL when the log cannot be read whole (no file is written then).
  virtual HRESULT Export(const WCHAR* file_name, uint32_t time1, uint32_t time2) = 0;
};

inline constexpr IID LIBID_FRVJOURNALLib = make_guid("A3071351-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_FrvEventLog = make_guid("A307134E-06BD-11D3-AD86-00E02935D8C8");
inline constexpr CLSID CLSID_FrvEventLogNT = make_guid("A307134F-06BD-11D3-AD86-00E02935D8C8");

// The event source of the system log.
inline constexpr const char* kEventSource = "Ferovan";

// The message text of an event id in the interface language (ending in CR LF, inserts %1..%3), or
// null.
const char* event_message_text(uint32_t id);

// The text of event `id` with `texts` as its inserts; empty when the id has no text or the
// inserts do not fill it.
std::string format_event_message(uint32_t id, const std::vector<std::string>& texts);

// Module entry points, under names of their own so that a process that links several of our
// modules calls the right one (the exported DllGetClassObject etc. forward here).
HRESULT GetClassObject(platform::com::REFCLSID clsid, platform::com::REFIID riid, void** ppv);
HRESULT CanUnloadNow();
// Writes both classes under HKCR and the event source under HKLM; E_FAIL when the registry fails.
HRESULT RegisterServer();
// Removes what RegisterServer wrote.
HRESULT UnregisterServer();

}  // namespace frvjournal
