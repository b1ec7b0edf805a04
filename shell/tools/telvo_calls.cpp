// The file code's way to the service server and to the user (see telvo_calls.h).
#include "telvo_calls.h"

#include "platform/trace.h"

namespace com = platform::com;

namespace frvtools::telvo_calls {

com::HRESULT create_server(telvo::ITelvo** out) {
  if (out) *out = nullptr;
  return com::REGDB_E_CLASSNOTREG;
}

void begin_session(telvo::ITelvo*) {}
void end_session(telvo::ITelvo*) {}
void ensure_connection() {}

com::HRESULT report(platform::ui::Handle, const com::ComError& error) {
  static const platform::TraceChannel ch = platform::trace_register("frvtools");
  platform::trace(ch, 1, "%s", error.what());
  return error.error();
}

void free_result(::vs_cookie_t* p) {
  if (!p) return;
  com::CoTaskMemFree(p->cookie.cookie_val);
  com::CoTaskMemFree(p);
}

void free_result(::vs_cookiebytelist_t* p) {
  if (!p) return;
  com::CoTaskMemFree(p->cookie.cookie.cookie_val);
  com::CoTaskMemFree(p->bytelist.vs_bytelist_t_val);
  com::CoTaskMemFree(p);
}

void free_result(::vs_fsitemsearchinfo_t* p) {
  if (!p) return;
  com::CoTaskMemFree(p->cookie.cookie.cookie_val);
  com::CoTaskMemFree(p->fsiteminfolist.vs_fsiteminfolist_t_val);
  com::CoTaskMemFree(p);
}

void free_result(::vs_fsiteminfo_t* p) { com::CoTaskMemFree(p); }

}  // namespace frvtools::telvo_calls
