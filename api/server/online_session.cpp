// Sessions of the online class and the version probe of the RPC information object.
#include <cstring>
#include <string>

#include "session_lock.h"
#include "telvo_classes.h"

namespace telvo {

void ReportRpcFailure(const char* operation, CLIENT* client) { RpcErrorText(operation, client); }

void CTelvoOnline::final_release() {
  platform::trace(telvo_trace(), 3, "CTelvoOnline::FinalRelease");
  const bool foreign = session_count_ > 0 && !online_session_lock().owned_by_caller();
  while (session_count_ > 0) close_session(foreign);
  ReleaseHooks();
}

HRESULT CTelvoOnline::OpenSession(TELVOSESSION* session) {
  if (!session) return static_cast<ITelvo5*>(this)->OpenSession2(nullptr);
  TELVOSESSION2 copy = session2_of(*session);
  return static_cast<ITelvo5*>(this)->OpenSession2(&copy);
}

// A record that names the system's ports: its port mapper is asked in place of the standard one,
// or its program port is connected without a lookup. A number no port can have is refused
// before anything is counted.
HRESULT CTelvoOnline::OpenSession3(TELVOSESSION3* session) {
  if (!session) return static_cast<ITelvo5*>(this)->OpenSession2(nullptr);
  if (session->uPortmapperPort > 0xFFFF || session->uProgramPort > 0xFFFF) return E_INVALIDARG;
  TELVOSESSION2 copy = session2_of(*session);
  return open_session(&copy, {static_cast<uint16_t>(session->uPortmapperPort),
                              static_cast<uint16_t>(session->uProgramPort)});
}

HRESULT CTelvoOnline::OpenSession2(TELVOSESSION2* session) { return open_session(session, {}); }

HRESULT CTelvoOnline::open_session(TELVOSESSION2* session, telvorpc::Ports ports) {
  // A null record is refused before anything is counted or told to the hooks.
  if (!session) return E_POINTER;
  if (!online_session_lock().enter()) return E_FAIL;
  if (session_count_ == 0 && !std::memchr(session->szHostName, 0, sizeof session->szHostName)) {
    // A host name without its terminator within the field is refused, never read beyond it.
    online_session_lock().leave();
    return E_INVALIDARG;
  }
  ++session_count_;
  NotifyHooks(TELVOEVENT_OPENSESSION, "");
  if (session_count_ > 1) return S_OK;
  HRESULT hr = connection_.Connect(session->szHostName, session->dwTimeout, session->uTelvoVersion, ports);
  if (FAILED(hr)) {
    session_count_ = 0;
    online_session_lock().leave();
  }
  return hr;
}

HRESULT CTelvoOnline::CloseSession() {
  if (session_count_ == 0) return S_OK;
  // The sessions belong to the thread that opened them.
  if (!online_session_lock().owned_by_caller()) {
    platform::trace(telvo_trace(), 1, "CloseSession on a thread that does not own the session");
    return E_FAIL;
  }
  return close_session(false);
}

HRESULT CTelvoOnline::close_session(bool foreign) {
  HRESULT result = S_OK;
  if (session_count_ == 1) result = connection_.Disconnect();
  NotifyHooks(TELVOEVENT_CLOSESESSION, "");
  --session_count_;
  if (foreign)
    online_session_lock().forfeit(1);
  else
    online_session_lock().leave();
  return result;
}

HRESULT CTelvoRpcInfo::GetVersions(const WCHAR* host, ULONG* low, ULONG* high) {
  if (!host) return E_POINTER;  // no connection attempt without a host
  telvorpc::CRpcConnection connection(ReportRpcFailure);
  const std::string narrow = utf16_to_utf8(host);
  uint32_t lo = 0, hi = 0;
  HRESULT hr = connection.QueryVersions(narrow.c_str(), low ? &lo : nullptr, high ? &hi : nullptr);
  if (hr == S_OK) {
    if (low) *low = lo;
    if (high) *high = hi;
  }
  return hr;
}

}  // namespace telvo
