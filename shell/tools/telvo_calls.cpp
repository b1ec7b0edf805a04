// The file code's way to the service server and to the user (see telvo_calls.h): the
// library's service-session functions and error box, with a thrown bare HRESULT turned into a
// ComError so that callers catch one kind.
#include "telvo_calls.h"

#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"

namespace com = platform::com;

namespace frvtools::telvo_calls {

namespace {
template <class F>
auto as_com_error(F&& f) {
  try {
    return f();
  } catch (com::HRESULT hr) {
    throw com::ComError(hr);
  }
}
}  // namespace

com::HRESULT checked(com::HRESULT hr) {
  if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
  return hr;
}

com::HRESULT create_server(telvo::ITelvo** out) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  return FrvCreateBestTelvo(telvo::ITelvo::iid, reinterpret_cast<void**>(out));
}

void begin_session(telvo::ITelvo* server) {
  as_com_error([&] { return com::check(FrvBeginTelvoSession(server, 0)); });
}

void end_session(telvo::ITelvo* server) {
  as_com_error([&] { return com::check(FrvEndTelvoSession(server)); });
}

void ensure_connection() {
  as_com_error([] {
    FrvEnsureSystemConnection();
    return 0;
  });
}

com::HRESULT report(platform::ui::Handle owner, const com::ComError& error) { return FrvReportError(owner, error); }

void report_event(const char* name, int code) {
  try {
    FrvReportWin32ErrorEvent(name, static_cast<uint32_t>(code));
  } catch (...) {
    // the event log is a witness, never a reason to fail the file operation
  }
}

void free_result(vs_cookie_t* p) {
  if (!p) return;
  com::CoTaskMemFree(p->cookie.cookie_val);
  com::CoTaskMemFree(p);
}

void free_result(vs_cookiebytelist_t* p) {
  if (!p) return;
  com::CoTaskMemFree(p->cookie.cookie.cookie_val);
  com::CoTaskMemFree(p->bytelist.vs_bytelist_t_val);
  com::CoTaskMemFree(p);
}

void free_result(vs_fsitemsearchinfo_t* p) {
  if (!p) return;
  com::CoTaskMemFree(p->cookie.cookie.cookie_val);
  com::CoTaskMemFree(p->fsiteminfolist.vs_fsiteminfolist_t_val);
  com::CoTaskMemFree(p);
}

void free_result(vs_fsiteminfo_t* p) { com::CoTaskMemFree(p); }

}  // namespace frvtools::telvo_calls
