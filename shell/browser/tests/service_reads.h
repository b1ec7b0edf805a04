// What a test reads back through a service session of its own: the lists the tests of several
// folders compare a window's work with. A refused call fails the test and gives what was read.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/guards.h"
#include "platform/com/runtime.h"

namespace zlt::testing {

// Every IP hardware object the service lists, ten a batch.
inline std::vector<vs_iphwinfo3_t> ip_devices(telvo::ITelvo8* t8) {
  using platform::com::CoTaskMemFree;
  std::vector<vs_iphwinfo3_t> out;
  vs_iphwsearchfilter_t all = VS_IPHWSEARCHMASK_ALL;
  vs_cookie_t* cookie = nullptr;
  if (t8->iphwsearch_begin(&all, &cookie) != platform::com::S_OK) {
    ADD_FAILURE() << "iphwsearch_begin refused";
    return out;
  }
  vs_cookie_t at = *cookie;
  for (int guard = 0; guard < 100; ++guard) {
    vs_iphwsearch_next3_arg_t next{at, 10};
    vs_iphwsearchinfo3listinfo_t* batch = nullptr;
    if (t8->iphwsearch_next3(&next, &batch) != platform::com::S_OK) {
      ADD_FAILURE() << "iphwsearch_next3 refused after " << out.size() << " objects";
      break;
    }
    const vs_iphwinfo3list_t& list = batch->iphwinfo3list;
    out.insert(out.end(), list.vs_iphwinfo3list_t_val, list.vs_iphwinfo3list_t_val + list.vs_iphwinfo3list_t_len);
    CoTaskMemFree(list.vs_iphwinfo3list_t_val);
    if (at.cookie.cookie_val != cookie->cookie.cookie_val) CoTaskMemFree(at.cookie.cookie_val);
    at = batch->cookie;
    const bool done = batch->n == 0 || at.cookie.cookie_len == 0;
    CoTaskMemFree(batch);
    if (done) break;
  }
  vs_bool_t* ended = nullptr;
  EXPECT_EQ(t8->iphwsearch_end(at, &ended), platform::com::S_OK);
  CoTaskMemFree(ended);
  if (at.cookie.cookie_val != cookie->cookie.cookie_val) CoTaskMemFree(at.cookie.cookie_val);
  CoTaskMemFree(cookie->cookie.cookie_val);
  CoTaskMemFree(cookie);
  return out;
}

// The external lines on port `port` of module `module`.
inline std::vector<vs_xltginfo_t> lines_on(telvo::ITelvo8* server, vs_id_t module, unsigned port) {
  vs_xltginfolist_t* list = nullptr;
  if (server->xltginfolist_get(module, port, &list) != platform::com::S_OK) {
    ADD_FAILURE() << "xltginfolist_get refused for port " << port;
    return {};
  }
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_xltginfolist_t> guard(list);
  return {list->vs_xltginfolist_t_val, list->vs_xltginfolist_t_val + list->vs_xltginfolist_t_len};
}

// The terminals on port `port` of module `module`.
inline std::vector<vs_eginfo2_t> terminals_on(telvo::ITelvo8* server, vs_id_t module, unsigned port) {
  vs_eginfo2list_t* list = nullptr;
  if (server->eginfo2list_get(module, port, &list) != platform::com::S_OK) {
    ADD_FAILURE() << "eginfo2list_get refused for port " << port;
    return {};
  }
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_eginfo2list_t> guard(list);
  return {list->vs_eginfo2list_t_val, list->vs_eginfo2list_t_val + list->vs_eginfo2list_t_len};
}

}  // namespace zlt::testing
