// The online system's IP devices: one mobility manager (type 14) "Hall 2" at 10.0.0.5.
#include <cstring>

#include "online_seeds.h"

using namespace catalogue_seeds;
using namespace telvo;
using platform::com::S_OK;

ONLINE_SEED(ip_devices) {
  telvo.on<&ITelvo11::iphwsearch_begin2>([](vs_iphwsearchfilter2_t*, vs_cookie_t** out) {
    *out = frvtools::testing::task_new(cursor_at(0));
    return S_OK;
  });
  telvo.on<&ITelvo11::iphwsearch_next4>([](vs_cookie_t* cookie, unsigned, vs_iphwsearchinfo4listinfo_t** out) {
    const size_t from = cursor_index(cookie);
    auto* batch = task_zeroed<vs_iphwsearchinfo4listinfo_t>();
    batch->cookie = cursor_at(1);
    if (from == 0) {
      batch->n = 1;
      batch->iphwinfo4list.vs_iphwinfo4list_t_len = 1;
      auto* d = task_zeroed<vs_iphwinfo4_t>();
      std::strcpy(d->name.iphwname, "Hall 2");
      d->voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(14);
      std::strcpy(d->ipaddr.ipaddr, "10.0.0.5");
      batch->iphwinfo4list.vs_iphwinfo4list_t_val = d;
    }
    *out = batch;
    return S_OK;
  });
  telvo.on<&ITelvo3::iphwsearch_end>([](vs_cookie_t, vs_bool_t** out) {
    *out = nullptr;
    return S_OK;
  });
}
